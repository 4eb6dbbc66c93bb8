# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a C++ source file that holds the bytes of a file, so that the
# program carries the file inside it:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DHEADER=<header to include>
#         -DNAMESPACE=<namespace> -DFUNCTION=<name> -P EmbedFile.cmake
#
# The source defines `std::span<const std::uint8_t> NAMESPACE::FUNCTION()`
# over the file's bytes. A 0 byte follows them in memory (not in the span), so
# that an empty file still makes a valid array.
foreach(variable INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EmbedFile.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes to a line (CMake's expressions have no counted repeats).
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}"
"// Generated from ${INPUT} by EmbedFile.cmake; do not edit.
#include \"${HEADER}\"

#include <cstddef>

namespace ${NAMESPACE} {

namespace {

constexpr std::size_t kSize = ${size};
alignas(16) const std::uint8_t kBytes[kSize + 1] = {
    ${bytes}0x00};

} // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return {kBytes, kSize}; }

} // namespace ${NAMESPACE}
")
