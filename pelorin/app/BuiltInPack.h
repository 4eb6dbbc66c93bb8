// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace s::lang {

// The language pack built into the program (lang/pack.xml, UTF-8), so that
// no file has to be found at run time. The bytes live as long as the program.
std::span<const std::uint8_t> builtInLanguagePack();

} // namespace s::lang
