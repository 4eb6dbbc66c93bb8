// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text transformations behind playlist cleaning, on the bytes of a file.
// Both answer nothing when the file is to stay as it is.
namespace strimmo {

// Lines end at CR LF, CR or LF. When the text holds a "#" and dropping the
// lines that begin with one changes the list of lines, answers the remaining
// lines, each followed by CR LF. Every byte, NUL included, is kept as is.
std::optional<std::string> cleanM3UText(std::string_view text);

// Reads the text like an INI file (first [playlist] section, names without
// regard to case, values trimmed). For i from 1 to NumberOfEntries, a
// non-empty "Title" + i and then "Length" + i are deleted. Answers the text
// without the deleted lines (every other byte unchanged) when one was deleted.
std::optional<std::string> cleanPLSText(std::string_view text);

// NumberOfEntries the way the INI reader takes an integer: decimal, "$" or
// "0x" hexadecimal, optional sign; anything else, or a value out of range,
// gives 0.
long long parseIniInteger(std::string_view value);

} // namespace strimmo
