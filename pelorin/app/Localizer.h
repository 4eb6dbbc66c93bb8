// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Array.h"
#include "pelorin/base/Object.h"
#include "pelorin/base/StrArray.h"
#include "pelorin/base/StrBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace s::map {
class IMappedData;
} // namespace s::map

namespace s::xml {
class Node;
} // namespace s::xml

// The converter's texts: every text it shows is a numeric id looked up in the
// current language of the language pack.
namespace s::lang {

// One language: its tag ("eng"), English name ("English"), native name
// ("Italiano") and its texts by id.
class LangPack final : public base::IObject, public base::IPoolable {
public:
    LangPack() = default;
    LangPack(const LangPack&) = delete;
    LangPack& operator=(const LangPack&) = delete;
    [[nodiscard]] static LangPack* take();

    std::u16string_view tag() const { return m_tag.view(); }
    std::u16string_view engName() const { return m_engName.view(); }
    std::u16string_view trueName() const { return m_trueName.view(); }
    void setNames(std::u16string_view tag, std::u16string_view engName, std::u16string_view trueName);
    // Comparisons that ignore case.
    bool hasTag(std::u16string_view tag) const;
    bool hasEngName(std::u16string_view name) const;

    std::size_t count() const { return m_ids.count(); }
    std::int32_t idAt(std::size_t i) const { return m_ids.at(i); }
    std::u16string_view textAt(std::size_t i) const { return m_texts.at(i).view(); }
    void add(std::int32_t id, std::u16string_view text);
    bool contains(std::int32_t id) const { return find(id).has_value(); }
    // The text of the first entry with that id.
    std::optional<std::u16string_view> find(std::int32_t id) const;

    const char16_t* className() const override { return u"s_lang_LangPack"; }
    LangPack* newInstance() const override { return take(); }
    void release() override;
    void reset() override;

private:
    str::StrBuffer m_tag;
    str::StrBuffer m_engName;
    str::StrBuffer m_trueName;
    col::ArrayS32 m_ids;
    str::StrArray m_texts;
};

class Localizer;

// Told after the current language changed (on the UI thread).
class ILanguageListener {
public:
    virtual ~ILanguageListener() = default;
    virtual void languageChanged(Localizer& localizer) = 0;
};

// The languages of the pack in pack order, the current one, and the
// listeners to tell when it changes.
//
// Pack layout (UTF-8 XML, read with s::xml::Node):
//   <lang>
//     <languages> <entry tagName="eng" engName="English" trueName="English"/> ... </languages>
//     <entries>
//       <entry id="609450">comment for translators<eng>Ready</eng><ita>Pronto</ita>...</entry>
//     </entries>
//   </lang>
// Each child of an entry is named by a language tag (ignoring case) and
// holds that language's text; the first child's text, when it names a
// language, is the fallback that every language without its own text gets,
// so a missing translation shows the English text.
class Localizer {
public:
    Localizer() = default;
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // Replaces the languages by those of the pack. No language is current
    // afterwards. A pack that cannot be parsed leaves no languages, and every
    // lookup then gives the empty text. Answers whether any language was read.
    bool load(std::span<const std::uint8_t> utf8Pack);
    bool load(const xml::Node& root);
    // The pack built into the program.
    bool loadBuiltIn();

    std::size_t languageCount() const { return m_languages.size(); }
    const LangPack& language(std::size_t index) const { return *m_languages[index]; }
    std::optional<std::size_t> currentIndex() const { return m_current; }
    // Null while no language is current.
    const LangPack* current() const { return m_current ? m_languages[*m_current] : nullptr; }

    // The current language's text for the id; the empty text when the pack
    // has none. While no language is current, the system's language is
    // chosen first. The view lives until the pack is loaded again.
    std::u16string_view text(std::int32_t id);

    // The language whose English name is name (ignoring case); else, for a
    // name beginning with "Chinese", Chinese_Simplified or else
    // Chinese_Traditional; then, for a name beginning with "Portuguese",
    // Portuguese_Brazilian, else Portuguese_Portugal, else the Chinese
    // result (so "Portuguese_Portugal" finds Portuguese_Brazilian when the
    // pack has no Portuguese_Portugal).
    std::optional<std::size_t> findByName(std::u16string_view name) const;

    // Make a language current; listeners are told when the current language
    // changed. False when there is no such language.
    bool chooseByName(std::u16string_view name);
    bool chooseByIndex(std::size_t index);

    // The language the program starts in: the stored "Language" of the top
    // section (its default being the language of systemLanguage, else the
    // first), found by name, else "English", else the first language.
    // Reads the store only. None when the pack has no languages.
    std::optional<std::size_t> startLanguage(map::IMappedData& store,
                                             std::u16string_view systemLanguage) const;
    // Makes startLanguage current and stores its English name as "Language"
    // when the stored value is missing or differs.
    void chooseAtStart(map::IMappedData& store, std::u16string_view systemLanguage);

    // The name text() uses to choose a language when none is current;
    // by default systemLanguageName(*this).
    void setSystemLanguage(std::u16string_view name) { m_systemLanguage = std::u16string(name); }

    // Listeners are not owned; remove one before it dies.
    void addListener(ILanguageListener* listener);
    void removeListener(ILanguageListener* listener);

private:
    void clear();
    void makeCurrent(std::size_t index);
    std::size_t defaultLanguage(std::u16string_view systemLanguage) const;

    std::vector<LangPack*> m_languages;
    std::optional<std::size_t> m_current;
    std::vector<ILanguageListener*> m_listeners;
    std::optional<std::u16string> m_systemLanguage;
};

// The user's interface languages from the locale, most wanted first, named
// as the converter has always named the system language: the Windows
// language constant with only its first letter in upper case ("Japanese",
// "Chinese_traditional", "Portuguese_brazilian"). The locale is the first
// of LC_ALL, LC_MESSAGES and LANG that is set; LANGUAGE, a colon-separated
// list ("fi:sv:de"), takes its place unless the locale is "C" or "POSIX".
// Entries that name no language ("C", unset, unknown) are left out.
std::vector<std::u16string> systemLanguageNames();
// The language the converter starts in when nothing is stored: the first of
// systemLanguageNames() that the pack has, else the first of them, else
// empty. The window's start and pelorin-cli both choose by this.
std::u16string systemLanguageName(const Localizer& pack);
// The same for one locale name such as "ja_JP.UTF-8" or "sr_RS@latin".
std::u16string languageNameForLocale(std::string_view locale);

} // namespace s::lang
