// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliSetting.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/StoredConversion.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "platform/Text.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace pelorin::cli {

namespace {

using mp3conv::FormatEntry;
using mp3conv::OptionItem;
using mp3conv::OptionList;
using mp3conv::OptionRow;
using mp3conv::OptionTarget;

// Same byte-wise lowering as the option parser's, taking a view.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Converts catalogue texts to UTF-8 through platform::toUtf8.
std::string ascii(std::u16string_view text) {
    return platform::toUtf8(text);
}

// Catalogue rows in list order with headers dropped. Key and extension lookups, and
// --list-formats, follow this order.
std::vector<const FormatEntry*> formatsInListOrder() {
    std::vector<const FormatEntry*> formats;
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        if (!row.isHeader())
            formats.push_back(row.format);
    }
    return formats;
}

// Headers and separator lines are rows of the list but never a choice.
bool isChoice(const OptionItem& item) {
    constexpr std::uint32_t kNoChoice =
        mp3conv::item_style::kHeader | mp3conv::item_style::kLine | mp3conv::item_style::kShortLine;
    return (item.listStyle & kNoChoice) == 0;
}

// Fields are initialized in declaration order (option, what, value, target), which the choices
// array in settingFor relies on.
struct Choice {
    const char* option; // as the user wrote it
    const char* what;   // for messages
    std::optional<std::int32_t> value;
    bool matches(OptionTarget target) const;
    OptionTarget target;
};

// A quality choice also matches a bit-rate list, so "-q 192k" is accepted by formats whose list is
// of bit rates.
bool Choice::matches(OptionTarget other) const {
    if (target == OptionTarget::QualityOrBitRate)
        return other == OptionTarget::QualityOrBitRate || other == OptionTarget::BitRate;
    return other == target;
}

// Shows 0 as "same", the spelling parseOptionValue accepts for it.
std::string offeredValues(const OptionList& list) {
    std::string text;
    for (const OptionItem& item : list.items) {
        if (!isChoice(item))
            continue;
        if (!text.empty())
            text += ", ";
        text += item.value == 0 ? std::string("same") : std::to_string(item.value);
    }
    return text;
}

// The list text with its runs of blanks (which line up the list) made one.
std::string formatName(const FormatEntry& format) {
    std::string name;
    for (char c : ascii(format.listText.text)) {
        if (c != ' ' || name.empty() || name.back() != ' ')
            name += c;
    }
    return name;
}

} // namespace

// A name read whole as a number is an id. "18" is looked up directly, while text that only begins
// with digits is not read as an id and goes on to the key and extension tests. Keys match
// regardless of case; an extension matches with or without its dot ("mp3" becomes ".mp3"). When
// several formats share the extension, each is listed so one can be chosen.
std::expected<std::int32_t, std::string> resolveFormat(const std::string& name) {
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (!name.empty() && error == std::errc() && end == name.data() + name.size()) {
        if (mp3conv::findFormat(id))
            return id;
        return std::unexpected("no format has the id " + name + " (ids run from 1 to 34)");
    }
    const std::string wanted = lower(name);
    const std::vector<const FormatEntry*> formats = formatsInListOrder();
    for (const FormatEntry* format : formats) {
        if (lower(ascii(format->formatKey)) == wanted)
            return format->formatId;
    }
    const std::string extension = wanted.starts_with('.') ? wanted : "." + wanted;
    std::vector<const FormatEntry*> candidates;
    for (const FormatEntry* format : formats) {
        if (lower(ascii(format->extension)) == extension)
            candidates.push_back(format);
    }
    if (candidates.size() == 1)
        return candidates.front()->formatId;
    if (candidates.empty())
        return std::unexpected("unknown format '" + name + "' (see --list-formats)");
    std::string message = "the extension '" + name + "' is written by several formats; choose one of:";
    for (const FormatEntry* format : candidates)
        message += "\n  " + std::to_string(format->formatId) + "  " + ascii(format->formatKey) + "  " +
                   formatName(*format);
    return std::unexpected(message);
}

// The format is resolved first. With --settings, the stored format replaces it unless -f was
// given. Each given value is then checked against the format's rows before anything is filled in.
std::expected<mp3conv::Setting, std::string> settingFor(const CliOptions& options) {
    std::expected<std::int32_t, std::string> formatId = resolveFormat(options.format);
    if (!formatId)
        return std::unexpected(formatId.error());
    // The window's choices, read without writing anything to its settings.
    std::optional<s::app::StoredConversion> stored;
    if (options.useStoredSettings) {
        // Passing 0 leaves the choice of format to the stored settings.
        stored = s::app::loadStoredConversion(options.formatGiven ? *formatId : 0);
        formatId = stored->formatId;
    }
    const FormatEntry& format = *mp3conv::findFormat(*formatId);

    const Choice choices[] = {
        {"--quality", "quality", options.quality, OptionTarget::QualityOrBitRate},
        {"--rate", "sample rate", options.rate, OptionTarget::SampleRate},
        {"--channels", "channel count", options.channels, OptionTarget::Channels},
        {"--bits", "sample size", options.bits, OptionTarget::BitsPerSample},
        {"--volume", "volume", options.volume, OptionTarget::Volume},
    };

    mp3conv::Setting setting;
    setting.reset();
    setting.formatId = format.formatId;
    for (const Choice& choice : choices) {
        const OptionRow* listRow = nullptr;
        const OptionRow* fixedRow = nullptr;
        // When several rows match, the last list row and the last fixed row are the ones checked.
        for (const OptionRow& row : format.optionRows) {
            const OptionTarget target = row.isFixed() ? row.fixedTarget : row.list->target;
            if (!choice.matches(target))
                continue;
            (row.isFixed() ? fixedRow : listRow) = &row;
        }
        if (!choice.value)
            continue;
        if (listRow) {
            const OptionList& list = *listRow->list;
            bool offered = false;
            for (const OptionItem& item : list.items)
                offered = offered || (isChoice(item) && item.value == *choice.value);
            if (!offered) {
                return std::unexpected(std::string(choice.option) + " " + std::to_string(*choice.value) +
                                       " is not offered for " + formatName(format) +
                                       "; choose one of: " + offeredValues(list));
            }
        } else if (fixedRow) {
            // Giving the fixed value itself is accepted; any other value is refused.
            if (fixedRow->fixedValue != *choice.value) {
                return std::unexpected(formatName(format) + " always uses the " + choice.what + " " +
                                       ascii(fixedRow->fixedText.text) + "; " + choice.option +
                                       " cannot change it");
            }
        } else {
            // With no matching row, even "same" (0) is refused for that option.
            return std::unexpected(formatName(format) + " offers no choice of " + choice.what + " (" +
                                   choice.option + ")");
        }
    }

    // As the window fills the Setting: every list at its value, then the
    // format's fixed values.
    for (const OptionRow& row : format.optionRows) {
        if (row.isFixed())
            continue;
        const OptionList& list = *row.list;
        std::int32_t value = list.defaultValue;
        if (stored) {
            for (const s::app::StoredOption& option : stored->options) {
                if (option.list == &list)
                    value = option.value;
            }
        }
        for (const Choice& choice : choices) {
            if (choice.value && choice.matches(list.target))
                value = *choice.value;
        }
        mp3conv::applyOptionValue(setting, list.target, value);
    }
    // Fixed values go in after every list, so they are what the Setting finally holds for their
    // targets.
    for (const OptionRow& row : format.optionRows) {
        if (row.isFixed())
            mp3conv::applyOptionValue(setting, row.fixedTarget, row.fixedValue);
    }
    return setting;
}

namespace {

// The window's View values where it keeps them, read without writing.
struct StoredView {
    s::lang::Localizer localizer;
    s::reg::MappedData store{s::reg::win::Root::CurrentUser, keyPath().view()};
    s::str::StrBuffer view = s::app::AppWindow(store, s::app::kMainWindowName).sectionPath(u"View");

private:
    // The key is named in the pack's words: the pack is read first.
    s::str::StrBuffer keyPath() {
        localizer.loadBuiltIn();
        return s::app::settingsKeyPath(localizer);
    }
};

} // namespace

// --no-tags wins over everything else. Without --settings, tags and cover are kept; with it,
// KeepTags decides, and a missing value (default 1) keeps them.
pelorin::ffmpeg::TagHandling tagHandlingFor(const CliOptions& options) {
    using pelorin::ffmpeg::TagHandling;
    if (options.noTags)
        return TagHandling::AsCommandLine;
    if (!options.useStoredSettings)
        return TagHandling::KeepTagsAndCover;
    StoredView stored;
    const bool keep = stored.store.getS32(stored.view.view(), u"KeepTags", 1) != 0;
    return keep ? TagHandling::KeepTagsAndCover : TagHandling::AsCommandLine;
}

// -o wins over the stored folder. folderIsStored is set only when the folder came from the window
// and is non-empty. The stored SkipConverted can turn update on, but never off.
StoredOutput storedOutputFor(const CliOptions& options) {
    StoredOutput stored;
    stored.outputFolder = options.outputFolder;
    stored.update = options.update;
    if (!options.useStoredSettings)
        return stored;
    StoredView window;
    if (options.outputFolder.empty()) {
        s::str::StrBuffer folder;
        window.store.getString(folder, window.view.view(), u"OutputFolder", u"");
        stored.outputFolder = platform::toUtf8(folder.view());
        stored.folderIsStored = !stored.outputFolder.empty();
    }
    stored.update = options.update || window.store.getS32(window.view.view(), u"SkipConverted", 0) != 0;
    return stored;
}

// Each format gets its default Setting, without stored settings, only for its sample size, which
// picks the encoder name. If settingFor fails, 0 bits are used. A literal list text is shown as
// is; any other goes through the language texts.
std::string formatListText(const mp3conv::ITextSource& texts) {
    std::string text;
    for (const FormatEntry* format : formatsInListOrder()) {
        CliOptions defaults;
        defaults.format = std::to_string(format->formatId);
        const std::expected<mp3conv::Setting, std::string> setting = settingFor(defaults);
        const std::int32_t bits = setting ? setting->bitsPerSample : 0;
        const mp3conv::TextRef& listText = format->listText;
        const std::u16string shown = listText.isLiteral() ? std::u16string(listText.text)
                                                          : texts.text(listText.languageId, listText.text);
        text += std::to_string(format->formatId) + "\t" + ascii(format->formatKey) + "\t" + ascii(shown) +
                "\t" + ascii(format->extension) + "\t" +
                std::string(mp3conv::audioCodecFor(format->formatId, bits)) + "\n";
    }
    return text;
}

} // namespace pelorin::cli
