// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Shown in place of any lone surrogate in the display forms.
constexpr char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 become a surrogate pair; for example, U+1F600 minus 0x10000 is 0xF600,
// giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Emits one to four bytes chosen by range, so the caller must pass a code point no greater than
// 0x10FFFF; for example, U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A byte that is no part of valid UTF-8 is kept in the text as the lone
// low surrogate U+DC80 + (byte - 0x80): no valid text holds one, so the
// byte comes back on the way out.
char16_t escaped(std::uint8_t byte) {
    // Callers pass only bytes 0x80 to 0xFF, so the result lies in U+DC80 to U+DCFF, the range
    // isEscape accepts; byte 0xFF becomes U+DCFF.
    return static_cast<char16_t>(0xDC00 + byte);
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// A subrange of the low surrogates, so a unit here that follows a high surrogate is read as half
// of a pair, not as a kept byte.
bool isEscape(char32_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

enum class Escapes { Restore, Replace };

std::string encode(std::u16string_view utf16, Escapes escapes) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Pairs are checked before escapes: a low unit right after a high one always joins it.
        if (isHighSurrogate(cp) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (isEscape(cp) && escapes == Escapes::Restore) {
            // Subtracting 0xDC00 gives back the original byte, 0x80 to 0xFF, written raw rather
            // than UTF-8 encoded.
            out.push_back(static_cast<char>(cp - 0xDC00));
            continue;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

} // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // A byte below 0x80 is its own code point and always a single UTF-16 unit.
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte (10xxxxxx) or a lead of 0xF8 to 0xFF starts no sequence,
            // so it is kept as an escape.
            out.push_back(escaped(lead));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // A missing or wrong continuation byte ends the try, leaving ok false.
            if (j >= n || (static_cast<std::uint8_t>(utf8[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[j]) & 0x3F);
        }
        // This rejects overlong forms (C0 80 gives 0, below min 0x80), values past 0x10FFFF (F4 90
        // 80 80), and encoded surrogates (ED A0 80 gives 0xD800).
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte: what follows it is read again on its own.
            out.push_back(escaped(lead));
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        // Skips the lead byte and all its continuation bytes at once.
        i = j;
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    return encode(utf16, Escapes::Restore);
}

std::string toDisplayUtf8(std::u16string_view utf16) {
    return encode(utf16, Escapes::Replace);
}

std::string toDisplayUtf8(std::string_view bytes) {
    return toDisplayUtf8(toUtf16(bytes));
}

std::u16string toDisplayText(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A well-formed pair is stepped over whole, so only unpaired halves are replaced.
        if (isHighSurrogate(out[i]) && i + 1 < out.size() && isLowSurrogate(out[i + 1]))
            ++i;
        else if (isHighSurrogate(out[i]) || isLowSurrogate(out[i]))
            out[i] = static_cast<char16_t>(kReplacement);
    }
    return out;
}

} // namespace platform

namespace platform {

bool isUtf8(std::string_view bytes) {
    const std::u16string text = toUtf16(bytes);
    return std::none_of(text.begin(), text.end(), [](char16_t unit) { return isEscape(unit); });
}

std::string fromWindows1252(std::string_view bytes) {
    // 0x80 to 0x9F; the five codes Windows-1252 leaves undefined stay as
    // Latin-1 has them.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::string out;
    // Only a guess: a table entry can take three UTF-8 bytes.
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        // Bytes below 0x80 and from 0xA0 on keep their value as the code point; only 0x80 to 0x9F
        // go through the table, indexed by code minus 0x80.
        appendUtf8(out, code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : code);
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact output length: four digits for each started group of three bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
    return out;
}

} // namespace platform
