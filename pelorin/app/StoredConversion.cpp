// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/StoredConversion.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"

namespace s::app {

namespace {

// The text of ".MP3" is not matched here: this id is used whenever the stored text names no
// selectable row, and as the base that an explicit formatId may replace.
constexpr std::int32_t kDefaultFormatId = 18; // ".MP3"

// A literal row shows its own text in every language. Any other row shows the localizer's text for
// its id in the current language, so a stored choice only matches while that language is the one
// the window showed.
std::u16string_view displayedText(const mp3conv::TextRef& text, lang::Localizer& localizer) {
    return text.isLiteral() ? text.text : localizer.text(text.languageId);
}

bool listHasValue(const mp3conv::OptionList& list, std::int32_t value) {
    for (const mp3conv::OptionItem& item : list.items) {
        if (item.value == value)
            return true;
    }
    return false;
}

} // namespace

// Reset comes first, so fields no option touches keep their reset values. Each option then applies
// its value in row order. The format's fixed values are applied after all options, so where both
// write the same target the fixed value is written last. An unknown formatId gets no fixed values.
mp3conv::Setting StoredConversion::setting() const {
    mp3conv::Setting setting;
    setting.reset();
    setting.formatId = formatId;
    for (const StoredOption& option : options)
        mp3conv::applyOptionValue(setting, option.list->target, option.value);
    if (const mp3conv::FormatEntry* format = mp3conv::findFormat(formatId)) {
        for (const mp3conv::OptionRow& row : format->optionRows) {
            if (row.isFixed())
                mp3conv::applyOptionValue(setting, row.fixedTarget, row.fixedValue);
        }
    }
    return setting;
}

StoredConversion readStoredConversion(map::IMappedData& store, lang::Localizer& localizer,
                                      std::int32_t formatId) {
    AppWindow window(store, kMainWindowName);
    StoredConversion conversion;
    // The default is set before matching, so an empty, unmatched or header text leaves it in
    // place.
    conversion.formatId = kDefaultFormatId;

    str::StrBuffer stored;
    window.convertTo(stored);
    // Nothing stored selects the default, even where a row's text is empty.
    // A header is never a choice; a stored header text can only come from
    // an edited store, and the default format serves it best.
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        if (stored.isEmpty())
            break;
        const std::u16string_view text = displayedText(row.text(), localizer);
        // The length test rejects most rows before the case-blind compare; for example a stored
        // "mp3" (3 units) never reaches the compare against ".MP3" (4 units).
        if (stored.length() != text.size() || stored.compareIgnoreCase(text) != 0)
            continue;
        if (!row.isHeader()) {
            conversion.formatId = row.value();
            conversion.formatStored = true;
        }
        // The first row whose text matches ends the search, so on duplicate texts the earlier row
        // wins.
        break;
    }

    // Only a known non-zero id replaces the stored choice; formatStored is cleared because the
    // format no longer came from the store.
    if (formatId != 0 && mp3conv::findFormat(formatId)) {
        conversion.formatId = formatId;
        conversion.formatStored = false;
    }
    const mp3conv::FormatEntry* format = mp3conv::findFormat(conversion.formatId);
    if (!format)
        return conversion;
    for (const mp3conv::OptionRow& row : format->optionRows) {
        // Fixed rows get their values in setting(). An empty list is skipped so that items.front()
        // below always has an item.
        if (row.isFixed() || row.list->items.empty())
            continue;
        const mp3conv::OptionList& list = *row.list;
        // As the window's list does: the stored value (or the list's default)
        // when an item has it, else the first item.
        const std::int32_t value = window.formatOption(format->formatKey, list.valueName, list.defaultValue);
        const bool known = listHasValue(list, value);
        // With items {1, 2, 3} and a stored 7, value becomes 1 and stored is false. Stored is also
        // false when a default that matches an item was used because nothing was stored.
        StoredOption option{&list, known ? value : list.items.front().value,
                            known && window.hasFormatOption(format->formatKey, list.valueName)};
        conversion.options.push_back(option);
    }
    return conversion;
}

StoredConversion loadStoredConversion(std::int32_t formatId) {
    lang::Localizer localizer;
    // The built-in pack must be loaded before settingsKeyPath reads the settings key from it.
    localizer.loadBuiltIn();
    reg::MappedData store(reg::win::Root::CurrentUser, settingsKeyPath(localizer).view());
    // Choosing the start language makes the row texts match what the window would have shown; with
    // no start language, the built-in pack's current language stays.
    if (const auto start = localizer.startLanguage(store, lang::systemLanguageName(localizer)))
        localizer.chooseByIndex(*start);
    return readStoredConversion(store, localizer, formatId);
}

} // namespace s::app
