#pragma once

#include <string>
#include <string_view>

// Text crosses the POSIX boundary as UTF-8; the converter keeps it as UTF-16.
// Both conversions are total: a malformed sequence becomes U+FFFD, so a file
// name with stray bytes still round-trips to something printable.
namespace platform {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);
// Legacy text in Windows-1252 (Latin-1, with printable characters where
// Latin-1 has control codes 0x80 to 0x9F), as old tags hold it, in UTF-8.
std::string fromWindows1252(std::string_view bytes);

} // namespace platform
