// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::ffmpeg {

// The largest token the argument path carries: with its terminating zero it
// must fit in 780 bytes of UTF-8 and in 779 UTF-16 units.
inline constexpr std::size_t kMaxTokenBytes = 779;
inline constexpr std::size_t kMaxTokenUnits = 778;

// Splits a command text into its tokens, UTF-8 encoded: tokens are separated
// by U+0020 only (tabs and other white space are ordinary characters), runs
// of blanks give no empty tokens, and every leading and trailing '"' of a
// token is removed (quotes never group, so a token never holds a blank).
// A token that is nothing but quotes vanishes. Unpaired surrogates become
// U+FFFD. Empty when a token is longer than the limits above: such a command
// is refused as a whole rather than cut.
std::optional<std::vector<std::string>> splitCommandLine(std::u16string_view command);

} // namespace pelorin::ffmpeg
