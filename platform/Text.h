#pragma once

#include <string>
#include <string_view>

// Text crosses the POSIX boundary as UTF-8; the converter keeps it as UTF-16.
// Both conversions are total: a malformed sequence becomes U+FFFD, so a file
// name with stray bytes still round-trips to something printable.
namespace platform {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

} // namespace platform
