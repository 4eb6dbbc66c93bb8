// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text crosses the POSIX boundary as UTF-8; the converter keeps it as UTF-16.
// The crossing is lossless: a byte that is no part of valid UTF-8 (a file
// name from an old Latin-1 disk) is kept in the UTF-16 text as a lone
// surrogate, U+DC80 to U+DCFF, and toUtf8 gives the same byte back, so the
// text still names the file. What people read goes through the display
// forms, where such a byte shows as U+FFFD.
namespace platform {

std::u16string toUtf16(std::string_view utf8);
// The bytes toUtf16 was given; other lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

// UTF-8 for people to read: kept bytes and every lone surrogate as U+FFFD.
std::string toDisplayUtf8(std::u16string_view utf16);
// Bytes from the system (a file name) for people to read: what is no UTF-8
// as U+FFFD.
std::string toDisplayUtf8(std::string_view bytes);
// The same text with kept bytes and lone surrogates as U+FFFD, for the
// toolkit's widgets.
std::u16string toDisplayText(std::u16string_view text);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);
// Legacy text in Windows-1252 (Latin-1, with printable characters where
// Latin-1 has control codes 0x80 to 0x9F), as old tags hold it, in UTF-8.
std::string fromWindows1252(std::string_view bytes);

// The bytes in base64 (RFC 4648, with padding), as tags and JSON carry binary
// data in text.
std::string base64(std::string_view bytes);

} // namespace platform
