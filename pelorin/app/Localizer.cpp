// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/Localizer.h"

#include "pelorin/app/BuiltInPack.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/XmlNode.h"
#include "pelorin/base/EasyPooler.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace s::lang {

namespace {

constexpr std::u16string_view kTopSection = u"";
constexpr std::u16string_view kLanguageValue = u"Language";

// Lengths are compared first, so a mere prefix never counts as equal and compareIgnoreCase only
// has to decide between strings of the same length.
bool equalsIgnoreCase(const str::StrBuffer& a, std::u16string_view b) {
    return a.length() == b.size() && a.compareIgnoreCase(b) == 0;
}

// Only the first prefix.size() characters are compared, so "CHINESE_SIMPLIFIED" starts with
// "Chinese" here.
bool startsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    const str::StrBuffer head(text.substr(0, prefix.size()));
    return head.compareIgnoreCase(prefix) == 0;
}

} // namespace

// Packs come from a pool of LangPack objects rather than plain new.
LangPack* LangPack::take() {
    return thread::ClassPool<LangPack, 64>::take();
}

// This hands the pack back to the pool, so the caller must not touch it afterwards.
void LangPack::release() {
    thread::ClassPool<LangPack, 64>::give(this);
}

// Every field is emptied, so a pack taken again from the pool starts with no names and no texts.
void LangPack::reset() {
    m_tag.clear();
    m_engName.clear();
    m_trueName.clear();
    m_ids.clear();
    m_texts.clear();
}

void LangPack::setNames(std::u16string_view tag, std::u16string_view engName, std::u16string_view trueName) {
    m_tag.set(tag);
    m_engName.set(engName);
    m_trueName.set(trueName);
}

// Ids and texts are appended in step, so the text of m_ids[i] is always m_texts[i].
void LangPack::add(std::int32_t id, std::u16string_view text) {
    m_ids.add(id);
    m_texts.add(text);
}

bool LangPack::hasTag(std::u16string_view tag) const {
    return equalsIgnoreCase(m_tag, tag);
}

bool LangPack::hasEngName(std::u16string_view name) const {
    return equalsIgnoreCase(m_engName, name);
}

// The search is linear from the front, so when an id was added twice the text added first is
// returned.
std::optional<std::u16string_view> LangPack::find(std::int32_t id) const {
    const std::int32_t* begin = m_ids.begin();
    const std::int32_t* found = std::find(begin, m_ids.end(), id);
    if (found == m_ids.end())
        return std::nullopt;
    return m_texts.at(static_cast<std::size_t>(found - begin)).view();
}

Localizer::~Localizer() {
    clear();
}

// Each pack goes back to the pool. The current index is dropped as well, since it would otherwise
// point into the emptied list.
void Localizer::clear() {
    for (LangPack* language : m_languages)
        language->release();
    m_languages.clear();
    m_current.reset();
}

bool Localizer::loadBuiltIn() {
    return load(builtInLanguagePack());
}

// The parsed tree is taken from its pool for this call only. It is released once load(root) has
// copied names and texts into the packs.
bool Localizer::load(std::span<const std::uint8_t> utf8Pack) {
    xml::Node* root = xml::Node::take();
    root->parseUtf8(utf8Pack);
    const bool loaded = load(*root);
    root->release();
    return loaded;
}

bool Localizer::load(const xml::Node& root) {
    // Clearing first makes a second load replace the languages rather than add to them. It also
    // leaves no language current.
    clear();
    if (const xml::Node* languages = root.findChild(u"languages")) {
        str::StrBuffer tag, engName, trueName;
        for (std::size_t i = 0; i < languages->childCount(); ++i) {
            const xml::Node& entry = languages->child(i);
            if (!entry.nameEquals(u"entry", xml::NameMatch::IgnoreCase))
                continue;
            LangPack* language = LangPack::take();
            language->setNames(entry.getString(tag, u"tagName", u"").view(),
                               entry.getString(engName, u"engName", u"").view(),
                               entry.getString(trueName, u"trueName", u"").view());
            m_languages.push_back(language);
        }
    }

    const xml::Node* entries = root.findChild(u"entries");
    // With no <entries>, the languages keep no texts, and the result only says whether any
    // language was read.
    if (!entries || m_languages.empty())
        return !m_languages.empty();

    // The fallback goes to every language that has no text for the id yet.
    // Texts given by the entry itself are known without a search; only an id
    // met before in another entry needs one.
    std::unordered_set<std::int32_t> seenIds;
    std::vector<bool> given(m_languages.size());
    str::StrBuffer text, fallback;
    // Windows before Vista could not show U+019A in the Venetian texts and
    // replaced it with U+0142 while loading; every Linux font in use has the
    // letter, so the texts are kept as written.
    for (std::size_t i = 0; i < entries->childCount(); ++i) {
        const xml::Node& entry = entries->child(i);
        if (!entry.nameEquals(u"entry", xml::NameMatch::IgnoreCase))
            continue;
        // An entry without an id attribute is filed under id 0.
        const std::int32_t id = entry.getInt(u"id", 0);
        // given and fallback are reset for each entry, so nothing carries over from the entry
        // before.
        std::fill(given.begin(), given.end(), false);
        fallback.clear();
        for (std::size_t c = 0; c < entry.childCount(); ++c) {
            const xml::Node& translation = entry.child(c);
            for (std::size_t l = 0; l < m_languages.size(); ++l) {
                // A child goes to the first language whose tag it matches and to no other. A child
                // naming no language is skipped.
                if (!m_languages[l]->hasTag(translation.name()))
                    continue;
                translation.textContent(text);
                m_languages[l]->add(id, text.view());
                given[l] = true;
                // Only the first child sets the fallback, and only when it names a language.
                // Otherwise the fallback stays cleared for this entry.
                if (c == 0)
                    fallback.set(text.view());
                break;
            }
        }
        // insert's second member is false when an earlier entry already used this id. Only then is
        // the per-language contains() search needed.
        const bool seenBefore = !seenIds.insert(id).second;
        for (std::size_t l = 0; l < m_languages.size(); ++l) {
            // Example: with languages eng, ita and deu, the entry <entry
            // id="5"><eng>Ready</eng><ita>Pronto</ita></entry> gives deu the fallback "Ready". If
            // an earlier entry already gave deu a text for 5, deu gets nothing more.
            if (given[l] || (seenBefore && m_languages[l]->contains(id)))
                continue;
            m_languages[l]->add(id, fallback.view());
        }
    }
    return true;
}

std::u16string_view Localizer::text(std::int32_t id) {
    if (m_languages.empty())
        return {};
    // The first lookup chooses the language: the name given to setSystemLanguage, else the
    // system's, found by findByName, else index 0. Listeners are told of that choice from inside
    // text().
    if (!m_current) {
        const std::u16string systemLanguage =
            m_systemLanguage ? *m_systemLanguage : systemLanguageName(*this);
        makeCurrent(defaultLanguage(systemLanguage));
    }
    // An id the current language lacks gives an empty view.
    return current()->find(id).value_or(std::u16string_view{});
}

std::optional<std::size_t> Localizer::findByName(std::u16string_view name) const {
    const auto byEnglishName = [this](std::u16string_view wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < m_languages.size(); ++i) {
            if (m_languages[i]->hasEngName(wanted))
                return i;
        }
        return std::nullopt;
    };
    // An exact English name, ignoring case, wins over the prefix rules below.
    if (const auto exact = byEnglishName(name))
        return exact;
    std::optional<std::size_t> found;
    if (startsWithIgnoreCase(name, u"Chinese")) {
        found = byEnglishName(u"CHINESE_SIMPLIFIED");
        if (!found)
            found = byEnglishName(u"CHINESE_TRADITIONAL");
    }
    // Example: "Portuguese" alone finds PORTUGUESE_BRAZILIAN, or PORTUGUESE_PORTUGAL when the pack
    // lacks the Brazilian one. A Portuguese match replaces whatever the Chinese rule found.
    if (startsWithIgnoreCase(name, u"Portuguese")) {
        auto portuguese = byEnglishName(u"PORTUGUESE_BRAZILIAN");
        if (!portuguese)
            portuguese = byEnglishName(u"PORTUGUESE_PORTUGAL");
        if (portuguese)
            found = portuguese;
    }
    return found;
}

bool Localizer::chooseByName(std::u16string_view name) {
    const auto index = findByName(name);
    return index && chooseByIndex(*index);
}

bool Localizer::chooseByIndex(std::size_t index) {
    // An index that is already current still answers true, but listeners are not told again.
    if (index >= m_languages.size())
        return false;
    if (m_current != index)
        makeCurrent(index);
    return true;
}

std::size_t Localizer::defaultLanguage(std::u16string_view systemLanguage) const {
    // A system language the pack does not have falls back to index 0.
    return findByName(systemLanguage).value_or(0);
}

std::optional<std::size_t> Localizer::startLanguage(map::IMappedData& store,
                                                    std::u16string_view systemLanguage) const {
    if (m_languages.empty())
        return std::nullopt;
    const std::size_t byDefault = defaultLanguage(systemLanguage);
    str::StrBuffer stored;
    // The default handed to the store is the English name of the system's language, so a store
    // without "Language" yields that language.
    store.getString(stored, kTopSection, kLanguageValue, m_languages[byDefault]->engName());
    if (auto found = findByName(stored.view()))
        return found;
    // A stored name that findByName cannot match falls back to English, then to the first
    // language.
    return findByName(u"English").value_or(0);
}

void Localizer::chooseAtStart(map::IMappedData& store, std::u16string_view systemLanguage) {
    const auto chosen = startLanguage(store, systemLanguage);
    if (!chosen)
        return;
    chooseByIndex(*chosen);
    const std::u16string_view engName = current()->engName();
    str::StrBuffer stored;
    // The value is written only when it is missing or different. This spares a store write, and
    // with autosave a save, on each start where the stored name already matches.
    if (!store.hasValue(kTopSection, kLanguageValue) ||
        store.getString(stored, kTopSection, kLanguageValue, u"").view() != engName)
        store.setString(kTopSection, kLanguageValue, engName);
}

void Localizer::addListener(ILanguageListener* listener) {
    // Null and already-registered listeners are ignored, so each listener is told at most once per
    // change.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Localizer::removeListener(ILanguageListener* listener) {
    // std::erase removes every occurrence; a listener that was never added changes nothing.
    std::erase(m_listeners, listener);
}

void Localizer::makeCurrent(std::size_t index) {
    // The index is set before anyone is told, so a listener reading current() sees the new
    // language.
    m_current = index;
    // A listener may add or remove listeners while it is told.
    const std::vector<ILanguageListener*> listeners = m_listeners;
    // The loop runs over the copy, but each listener is checked against the live list. One removed
    // by an earlier listener is skipped, and one added during the round is not told this time.
    for (ILanguageListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->languageChanged(*this);
    }
}

} // namespace s::lang
