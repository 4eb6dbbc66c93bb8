// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Mnemonics.h"

#include <QChar>
#include <QString>
#include <optional>
#include <set>

namespace s::gui {

namespace {

// Letters that a key of the usual keyboards types as such.
bool typable(char16_t c) {
    const QChar ch(c);
    // Characters that are neither letters nor digits are refused first. Among the listed scripts,
    // Script_Common takes in digits such as '1'.
    if (!ch.isLetterOrNumber())
        return false;
    switch (ch.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
    case QChar::Script_Arabic:
    case QChar::Script_Hebrew:
    case QChar::Script_Common:
        return true;
    default:
        return false;
    }
}

char16_t folded(char16_t c) {
    // Folding to upper case makes 'f' and 'F' claim the same entry in taken.
    return QChar(c).toUpper().unicode();
}

// The position of the letter to mark in caption, or none.
std::optional<std::size_t> pick(std::u16string_view caption, const std::set<char16_t>& taken) {
    // Word starts first.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A word start is the first character or one after a non-letter, non-digit, such as 'O' in
        // "Save Open".
        const bool wordStart = i == 0 || !QChar(caption[i - 1]).isLetterOrNumber();
        if (wordStart && typable(caption[i]) && !taken.contains(folded(caption[i])))
            return i;
    }
    // The second pass takes any free typable character, so "Format" after "File" gets 'o'.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (typable(caption[i]) && !taken.contains(folded(caption[i])))
            return i;
    }
    return std::nullopt;
}

bool hasOwnLetters(std::u16string_view caption) {
    for (const char16_t c : caption) {
        // Digits alone do not count, so a caption like "123" or one in Chinese takes its letter
        // from the English hint.
        if (typable(c) && QChar(c).isLetter())
            return true;
    }
    return false;
}

std::u16string escaped(std::u16string_view caption) {
    std::u16string out;
    for (const char16_t c : caption) {
        out += c;
        // A doubled '&' is shown as one literal '&' rather than marking the next character.
        if (c == u'&')
            out += u'&';
    }
    return out;
}

} // namespace

std::vector<std::u16string> withMnemonics(const std::vector<std::u16string>& captions,
                                          const std::vector<std::u16string>& english) {
    std::set<char16_t> taken;
    std::vector<std::u16string> out;
    out.reserve(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::u16string& caption = captions[i];
        if (hasOwnLetters(caption)) {
            const std::optional<std::size_t> at = pick(caption, taken);
            // When no letter is free, the caption is still escaped but gets no mark.
            if (!at) {
                out.push_back(escaped(caption));
                continue;
            }
            taken.insert(folded(caption[*at]));
            // The mark goes just before the chosen character, and both halves are escaped
            // separately so the single '&' survives.
            out.push_back(escaped(caption.substr(0, *at)) + u"&" + escaped(caption.substr(*at)));
            continue;
        }
        const std::u16string_view hint =
            i < english.size() ? std::u16string_view(english[i]) : std::u16string_view();
        const std::optional<std::size_t> at = pick(hint, taken);
        if (!at) {
            out.push_back(escaped(caption));
            continue;
        }
        // The key is the folded letter: "表示" with the hint "View" becomes "表示(&V)".
        const char16_t key = folded(hint[*at]);
        taken.insert(key);
        // A trailing ellipsis stays last: "開く(&O)...".
        std::u16string_view body = caption;
        std::u16string_view tail;
        // The three dots are checked before the single ellipsis character, and at most one suffix
        // is moved behind the mark.
        for (const std::u16string_view dots : {std::u16string_view(u"..."), std::u16string_view(u"\u2026")}) {
            if (body.ends_with(dots)) {
                tail = body.substr(body.size() - dots.size());
                body.remove_suffix(dots.size());
                break;
            }
        }
        out.push_back(escaped(body) + u"(&" + std::u16string(1, key) + u")" + escaped(tail));
    }
    return out;
}

std::u16string withoutMnemonic(std::u16string_view caption) {
    std::u16string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A '&' that is the last character is kept as it is. Any other '&' is dropped and the next
        // character copied, so "&&" becomes "&".
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
            // "(&X)" added for another script goes whole.
            if (caption[i] != u'&' && i >= 2 && caption[i - 2] == u'(' && i + 1 < caption.size() &&
                caption[i + 1] == u')') {
                out.pop_back();
                ++i;
                continue;
            }
        }
        out += caption[i];
    }
    return out;
}

} // namespace s::gui
