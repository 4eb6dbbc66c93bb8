// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/Localizer.h"
#include "pelorin/base/StrBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The converter names the user's language as Windows names its languages,
// because stored "Language" values and the pack's English names follow
// those names. On Windows the name came from the user's UI language id; here
// a locale name stands for that id: the language code gives the primary
// language and the territory (and modifier) the sub-language, for the few
// ids that are named by their sub-language.
namespace s::lang {

namespace {

struct PrimaryLanguage {
    std::string_view code; // ISO 639 code as locales spell it
    std::string_view name; // the Windows language constant's name
};

// Windows' primary languages by the locale codes that stand for them.
constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {"af", "AFRIKAANS"},   {"am", "AMHARIC"},       {"ar", "ARABIC"},      {"arn", "MAPUDUNGUN"},
    {"as", "ASSAMESE"},    {"az", "AZERI"},         {"ba", "BASHKIR"},     {"be", "BELARUSIAN"},
    {"bg", "BULGARIAN"},   {"bn", "BENGALI"},       {"bo", "TIBETAN"},     {"br", "BRETON"},
    {"ca", "CATALAN"},     {"co", "CORSICAN"},      {"cs", "CZECH"},       {"cy", "WELSH"},
    {"da", "DANISH"},      {"de", "GERMAN"},        {"dv", "DIVEHI"},      {"el", "GREEK"},
    {"en", "ENGLISH"},     {"es", "SPANISH"},       {"et", "ESTONIAN"},    {"eu", "BASQUE"},
    {"fa", "PERSIAN"},     {"fi", "FINNISH"},       {"fil", "FILIPINO"},   {"fo", "FAEROESE"},
    {"fr", "FRENCH"},      {"fy", "FRISIAN"},       {"ga", "IRISH"},       {"gd", "SCOTTISH_GAELIC"},
    {"gl", "GALICIAN"},    {"gsw", "ALSATIAN"},     {"gu", "GUJARATI"},    {"ha", "HAUSA"},
    {"he", "HEBREW"},      {"hi", "HINDI"},         {"hu", "HUNGARIAN"},   {"hy", "ARMENIAN"},
    {"id", "INDONESIAN"},  {"ig", "IGBO"},          {"ii", "YI"},          {"is", "ICELANDIC"},
    {"it", "ITALIAN"},     {"iu", "INUKTITUT"},     {"iw", "HEBREW"},      {"ja", "JAPANESE"},
    {"ka", "GEORGIAN"},    {"kk", "KAZAK"},         {"kl", "GREENLANDIC"}, {"km", "KHMER"},
    {"kn", "KANNADA"},     {"ko", "KOREAN"},        {"kok", "KONKANI"},    {"ks", "KASHMIRI"},
    {"ky", "KYRGYZ"},      {"lb", "LUXEMBOURGISH"}, {"lo", "LAO"},         {"lt", "LITHUANIAN"},
    {"lv", "LATVIAN"},     {"mi", "MAORI"},         {"mk", "MACEDONIAN"},  {"ml", "MALAYALAM"},
    {"mn", "MONGOLIAN"},   {"mni", "MANIPURI"},     {"moh", "MOHAWK"},     {"mr", "MARATHI"},
    {"ms", "MALAY"},       {"mt", "MALTESE"},       {"nb", "NORWEGIAN"},   {"ne", "NEPALI"},
    {"nl", "DUTCH"},       {"nn", "NORWEGIAN"},     {"no", "NORWEGIAN"},   {"nso", "SOTHO"},
    {"oc", "OCCITAN"},     {"or", "ORIYA"},         {"pa", "PUNJABI"},     {"pl", "POLISH"},
    {"prs", "DARI"},       {"ps", "PASHTO"},        {"pt", "PORTUGUESE"},  {"qu", "QUECHUA"},
    {"quz", "QUECHUA"},    {"rm", "ROMANSH"},       {"ro", "ROMANIAN"},    {"ru", "RUSSIAN"},
    {"rw", "KINYARWANDA"}, {"sa", "SANSKRIT"},      {"sah", "YAKUT"},      {"sd", "SINDHI"},
    {"se", "SAMI"},        {"si", "SINHALESE"},     {"sk", "SLOVAK"},      {"sl", "SLOVENIAN"},
    {"sq", "ALBANIAN"},    {"sr", "SERBIAN"},       {"sv", "SWEDISH"},     {"sw", "SWAHILI"},
    {"syr", "SYRIAC"},     {"ta", "TAMIL"},         {"te", "TELUGU"},      {"tg", "TAJIK"},
    {"th", "THAI"},        {"ti", "TIGRIGNA"},      {"tk", "TURKMEN"},     {"tl", "FILIPINO"},
    {"tn", "TSWANA"},      {"tr", "TURKISH"},       {"tt", "TATAR"},       {"tzm", "TAMAZIGHT"},
    {"ug", "UIGHUR"},      {"uk", "UKRAINIAN"},     {"ur", "URDU"},        {"uz", "UZBEK"},
    {"vi", "VIETNAMESE"},  {"wo", "WOLOF"},         {"xh", "XHOSA"},       {"yo", "YORUBA"},
    {"zh", "CHINESE"},     {"zu", "ZULU"},
};

struct LocaleParts {
    std::string language;  // lower case
    std::string territory; // upper case
    std::string modifier;  // lower case
};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return out;
}

// language[_territory][.codeset][@modifier]
LocaleParts splitLocale(std::string_view locale) {
    LocaleParts parts;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        parts.modifier = lowerAscii(locale.substr(at + 1));
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const auto underscore = locale.find('_');
    parts.language = lowerAscii(locale.substr(0, underscore));
    if (underscore != std::string_view::npos)
        parts.territory = upperAscii(locale.substr(underscore + 1));
    return parts;
}

// The Windows name of the language, for the ids that Windows names by their
// sub-language, and by primary language for all others.
std::string_view windowsName(const LocaleParts& parts) {
    const std::string& language = parts.language;
    const std::string& territory = parts.territory;
    if (language == "zh") {
        // 0x0004, 0x0804, 0x1004: simplified; 0x0404, 0x0C04, 0x1404: traditional.
        if (territory.empty() || territory == "CN" || territory == "SG")
            return "CHINESE_SIMPLIFIED";
        if (territory == "TW" || territory == "HK" || territory == "MO")
            return "CHINESE_TRADITIONAL";
    }
    if (language == "pt") {
        if (territory == "BR")
            return "PORTUGUESE_BRAZILIAN";
        if (territory == "PT")
            return "PORTUGUESE_PORTUGAL";
    }
    // Croatian, Bosnian and Serbian share one primary id that Windows names
    // SERBIAN; only Croatian of Croatia (0x041A) and Cyrillic Bosnian
    // (0x201A) are named apart.
    if (language == "hr")
        return territory.empty() || territory == "HR" ? "CROATIAN" : "SERBIAN";
    if (language == "bs")
        return parts.modifier == "cyrillic" ? "BOSNIAN" : "SERBIAN";
    if (language == "hsb")
        return "UPPER_SORBIAN";
    if (language == "dsb")
        return "LOWER_SORBIAN";
    for (const PrimaryLanguage& primary : kPrimaryLanguages) {
        if (primary.code == language)
            return primary.name;
    }
    return {};
}

} // namespace

std::u16string languageNameForLocale(std::string_view locale) {
    const std::string_view name = windowsName(splitLocale(locale));
    str::StrBuffer text;
    text.appendLatin1(name);
    text.toLowerCapitalised();
    return std::u16string(text.view());
}

std::vector<std::u16string> systemLanguageNames() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    std::vector<std::u16string> names;
    if (!locale)
        return names;
    // As gettext reads it: LANGUAGE, a list of languages in order of
    // preference, wins over the locale, except in the C locale, whose
    // programs must not change their words by anything else; its list
    // replaces the locale's language, and an entry "C" ends it.
    const std::string_view messages = locale;
    const char* preferred = std::getenv("LANGUAGE");
    if (messages != "C" && messages != "POSIX" && preferred && *preferred) {
        std::string_view list = preferred;
        while (!list.empty()) {
            const std::string_view entry = list.substr(0, list.find(':'));
            list.remove_prefix(std::min(list.size(), entry.size() + 1));
            if (entry == "C" || entry == "POSIX")
                break;
            if (std::u16string name = languageNameForLocale(entry); !name.empty())
                names.push_back(std::move(name));
        }
        return names;
    }
    if (std::u16string name = languageNameForLocale(messages); !name.empty())
        names.push_back(std::move(name));
    return names;
}

std::u16string systemLanguageName(const Localizer& pack) {
    const std::vector<std::u16string> names = systemLanguageNames();
    for (const std::u16string& name : names) {
        if (pack.findByName(name))
            return name;
    }
    return names.empty() ? std::u16string() : names.front();
}

} // namespace s::lang
