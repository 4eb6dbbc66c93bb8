// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Numbers written as the current language writes them. The option lists
// hold rows that are no text of the language pack ("48,000 Hz",
// "10.20 kbps", "110%", "7"): each is written again after a row of the pack
// that shows the same kind of number, so that a German list reads
// "48.000 Hz" beside the pack's "44.100 Hz" and an Arabic one "٤٨٬٠٠٠ هرتز".
namespace s::lang {

// text(id) gives the current language's text of a pack id (empty when it
// has none). A row of another shape, or a language whose model row cannot
// be read, keeps english.
std::u16string localisedNumberRow(std::u16string_view english,
                                  const std::function<std::u16string(std::int32_t)>& text);

} // namespace s::lang
