// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The short form of an existing file or folder, usable as one blank-free ASCII
// token on a command line. Empty when the path does not exist or no alias can be made.
//
// A path of printable ASCII without blanks is its own short form and comes back
// unchanged (relative paths too), unless it holds a '"' or starts with '-', which a
// command line would strip or read as an option. Any other existing path gets an alias:
// a symbolic link to its absolute path, named with a counter plus the path's extension
// when that extension is itself such plain ASCII (so that format guessing by name still
// works). The links live in a private folder (mode 0700, "lxshort-<pid>-XXXXXX" under
// $TMPDIR when that is plain ASCII, else /tmp) that is removed with them when the
// process ends normally; the first call also removes such folders left behind by dead
// processes of the same user, with the aliases and files of theirs they hold. Asking twice for the same path
// gives the same alias. Safe to call from several threads at once.
std::string shortPathFor(std::string_view path);

// The path an alias of this process stands for, for texts the user reads; any other
// token comes back unchanged.
std::string longPathFor(std::string_view token);

} // namespace platform
