// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/convert/Setting.h"

#include <cstdint>
#include <vector>

namespace s::lang {
class Localizer;
} // namespace s::lang

namespace s::map {
class IMappedData;
} // namespace s::map

// The conversion the user set up in the main window, as the settings store
// keeps it: the chosen output format and that format's option choices. The
// command line uses it to convert as the window would.
namespace s::app {

struct StoredOption {
    const mp3conv::OptionList* list = nullptr;
    // The value the window's list shows: the stored one when the list has an
    // item with that value, else the list's first item.
    std::int32_t value = 0;
    // A value was stored and the list has an item with it.
    bool stored = false;
};

struct StoredConversion {
    std::int32_t formatId = 0;
    // "ConvertTo" named a format of the list; otherwise formatId is the
    // list's default format.
    bool formatStored = false;
    // One per drop-down row of the format's panel, top to bottom.
    std::vector<StoredOption> options;

    // The Setting the window hands to the command builder for these
    // choices: reset, the format, each row's value, the format's fixed values.
    mp3conv::Setting setting() const;
};

// Reads the window's choices from the store. The stored "ConvertTo" is the
// displayed text of the chosen row, so it is matched (ignoring case) against
// the rows' texts in the localizer's current language; no match, or a group
// header, selects the default format (".MP3"). Reads only: nothing is
// written to the store. A formatId other than 0 takes that format, with the
// options stored for it, in place of the stored choice.
StoredConversion readStoredConversion(map::IMappedData& store, lang::Localizer& localizer,
                                      std::int32_t formatId = 0);

// The same from the program's own settings, in the language the window
// would start in, without writing anything. For the command line.
StoredConversion loadStoredConversion(std::int32_t formatId = 0);

} // namespace s::app
