// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace vocafy {

// Joined with kVersion, two spaces apart, to make the window's title.
inline constexpr std::string_view kProgramName = "Vocafy";
inline constexpr std::string_view kVersion = "1.0";

} // namespace vocafy
