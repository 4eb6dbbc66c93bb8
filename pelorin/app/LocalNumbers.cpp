// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/LocalNumbers.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace s::lang {

namespace {

// The pack's rows each kind of number is modelled on, and their English.
constexpr std::int32_t kGroupedRow = 1300800; // "22,050 Hz"
constexpr std::int32_t kDecimalRow = 1205002; // "12.20 kbps  (Recommended)"
constexpr std::int32_t kPercentRow = 1380010; // "100%  (Default)"

// The zero of each digit set the pack's languages write.
constexpr char16_t kZeros[] = {u'0', u'\u0660', u'\u06F0'};

std::optional<int> digitValue(char16_t c) {
    for (const char16_t zero : kZeros) {
        if (c >= zero && c <= zero + 9)
            return c - zero;
    }
    return std::nullopt;
}

// A row read as: text, digits, text, digits, ..., text.
struct Shape {
    std::vector<std::u16string> between; // one more than numbers
    std::vector<std::u16string> numbers; // digits as written
    char16_t zero = u'0';
};

Shape shapeOf(std::u16string_view text) {
    Shape shape;
    shape.between.emplace_back();
    bool inNumber = false;
    for (const char16_t c : text) {
        const std::optional<int> digit = digitValue(c);
        if (digit) {
            if (!inNumber)
                shape.numbers.emplace_back();
            shape.numbers.back() += c;
            shape.zero = static_cast<char16_t>(c - *digit);
            inNumber = true;
        } else {
            if (inNumber)
                shape.between.emplace_back();
            shape.between.back() += c;
            inNumber = false;
        }
    }
    if (inNumber)
        shape.between.emplace_back();
    return shape;
}

// A pack row without its comment ("100%  (Default)" -> "100%").
std::u16string withoutComment(std::u16string text) {
    if (const std::size_t at = text.find(u"  ("); at != std::u16string::npos)
        text.resize(at);
    return text;
}

std::u16string inDigits(std::u16string_view ascii, char16_t zero) {
    std::u16string out;
    for (const char16_t c : ascii)
        out += static_cast<char16_t>(zero + (c - u'0'));
    return out;
}

// The English row and the language's model row must have the same shape
// (two numbers, or one) for the model to be read.
std::optional<std::u16string> rewritten(const Shape& english, std::u16string_view englishModel,
                                        const std::u16string& localModel) {
    const Shape from = shapeOf(englishModel);
    const Shape to = shapeOf(localModel);
    if (from.numbers.size() != english.numbers.size() || to.numbers.size() != english.numbers.size())
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < english.numbers.size(); ++i) {
        out += to.between[i];
        out += inDigits(english.numbers[i], to.zero);
    }
    out += to.between.back();
    return out;
}

bool allAsciiDigits(std::u16string_view text) {
    if (text.empty())
        return false;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

std::u16string localisedNumberRow(std::u16string_view english,
                                  const std::function<std::u16string(std::int32_t)>& text) {
    const std::u16string fallback(english);
    const Shape shape = shapeOf(english);
    if (shape.numbers.empty())
        return fallback;
    const auto model = [&](std::int32_t id) { return withoutComment(text(id)); };
    std::optional<std::u16string> out;
    if (shape.numbers.size() == 2 && shape.between[1] == u"," && shape.between[2] == u" Hz" &&
        shape.between[0].empty())
        out = rewritten(shape, u"22,050 Hz", model(kGroupedRow));
    else if (shape.numbers.size() == 2 && shape.between[1] == u"." && shape.between[2] == u" kbps" &&
             shape.between[0].empty())
        out = rewritten(shape, u"12.20 kbps", model(kDecimalRow));
    else if (shape.numbers.size() == 1 && shape.between[0].empty() && shape.between[1] == u"%")
        out = rewritten(shape, u"100%", model(kPercentRow));
    else if (allAsciiDigits(english))
        out = inDigits(english, shapeOf(model(kPercentRow)).zero);
    return out.value_or(fallback);
}

} // namespace s::lang
