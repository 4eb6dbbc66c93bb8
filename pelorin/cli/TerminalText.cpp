// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalText.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace pelorin::cli {

namespace {

// Both ends are inclusive.
struct Range {
    char32_t first;
    char32_t last;
};

// Marks drawn on the character before them, and invisible formatting.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0951, 0x0957},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian Wide and Fullwidth, and the emoji terminals draw two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Each range must be non-empty and start above the end of the one before. Ranges may touch but not
// overlap. This is checked at compile time.
template <std::size_t N> constexpr bool sortedApart(const Range (&ranges)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first))
            return false;
    }
    return true;
}
// The look-up below searches them.
static_assert(sortedApart(kZeroWidth) && sortedApart(kWide));

template <std::size_t N> bool inRanges(const Range (&ranges)[N], char32_t codePoint) {
    // upper_bound finds the first range starting above codePoint, so only the range before it can
    // hold the code point. For example, U+0301 lands on {0x0483,…}, and the range before,
    // {0x0300,0x036F}, contains it.
    const Range* it =
        std::upper_bound(std::begin(ranges), std::end(ranges), codePoint,
                         [](char32_t value, const Range& range) { return value < range.first; });
    return it != std::begin(ranges) && codePoint <= (it - 1)->last;
}

bool isControl(char32_t codePoint) {
    // These are C0 controls, DEL, and the C1 block U+0080 to U+009F.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// The byte length of the longest start of text that fits in columns.
std::size_t prefixFitting(std::string_view text, int columns) {
    std::size_t at = 0;
    int used = 0;
    while (at < text.size()) {
        const Utf8Character c = utf8CharacterAt(text, at);
        const int width = codePointWidth(c.codePoint);
        // If columns is negative, even a zero-width first character breaks here, and the result is
        // 0.
        if (used + width > columns)
            break;
        used += width;
        at += c.size;
    }
    // Marks that belong to the last character kept stay with it.
    return at;
}

// The byte offset of the shortest end of text whose width is at most
// columns, taking whole characters.
std::size_t suffixFitting(std::string_view text, int columns) {
    // Offsets are gathered first because UTF-8 cannot be stepped backward without decoding again.
    // The walk from the end then takes whole characters.
    std::vector<std::pair<std::size_t, int>> characters; // offset, width
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character c = utf8CharacterAt(text, at);
        characters.emplace_back(at, codePointWidth(c.codePoint));
        at += c.size;
    }
    std::size_t start = text.size();
    int used = 0;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (used + it->second > columns)
            break;
        used += it->second;
        start = it->first;
    }
    // A combining mark cannot open the kept end without its base character.
    while (start < text.size()) {
        const Utf8Character c = utf8CharacterAt(text, start);
        // Control characters also have width 0, so they are stripped from the start of the kept
        // end too.
        if (codePointWidth(c.codePoint) != 0)
            break;
        start += c.size;
    }
    return start;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // "…", one column

} // namespace

// at must be below text.size(). Truncated or overlong sequences, bad continuation bytes,
// surrogates, values above U+10FFFF, and leads 0x80–0xC1 or 0xF5–0xFF all give {1, U+FFFD}, so
// callers advance a single byte. For example, C3 A9 gives (0x03<<6)|0x29 = U+00E9 with size 2.
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {1, lead};
    std::size_t size = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {1, 0xFFFD};
    }
    if (at + size > text.size())
        return {1, 0xFFFD};
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {1, 0xFFFD};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // For example, the overlong E0 80 80 decodes to 0, below 0x800, and is refused.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {1, 0xFFFD};
    return {size, value};
}

int codePointWidth(char32_t codePoint) {
    // A U+FFFD that comes from a bad byte is neither control nor zero-width, so it counts one
    // column.
    if (isControl(codePoint) || inRanges(kZeroWidth, codePoint))
        return 0;
    return inRanges(kWide, codePoint) ? 2 : 1;
}

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character c = utf8CharacterAt(utf8, at);
        width += codePointWidth(c.codePoint);
        at += c.size;
    }
    return width;
}

// Each control character becomes a single '?', so an escape sequence in a name cannot reach the
// terminal. A byte that does not decode is copied as it is.
std::string withoutControls(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character c = utf8CharacterAt(utf8, at);
        if (isControl(c.codePoint))
            text += '?';
        else
            text.append(utf8.substr(at, c.size));
        at += c.size;
    }
    return text;
}

std::string fitMiddle(std::string_view utf8, int columns) {
    if (displayWidth(utf8) <= columns)
        return std::string(utf8);
    if (columns <= 0)
        return {};
    // The end holds the extension: give it the larger half.
    const int room = columns - 1;
    // For example, "abcdefghij.mp3" (14 columns) in 9 gives room 8, head 4 "abcd", tail 4 ".mp3",
    // and so "abcd….mp3". A wide character that leaves the head narrower passes the difference to
    // the tail.
    const int head = room / 2;
    const std::size_t headBytes = prefixFitting(utf8, head);
    const int headWidth = displayWidth(utf8.substr(0, headBytes));
    const std::size_t tailStart = suffixFitting(utf8, room - headWidth);
    return std::string(utf8.substr(0, headBytes)) + std::string(kEllipsis) +
           std::string(utf8.substr(tailStart));
}

std::string fitEnd(std::string_view utf8, int columns) {
    if (displayWidth(utf8) <= columns)
        return std::string(utf8);
    if (columns <= 0)
        return {};
    // columns-1 columns of text are kept, plus the one-column ellipsis. With columns 1, the result
    // is "…" alone.
    return std::string(utf8.substr(0, prefixFitting(utf8, columns - 1))) + std::string(kEllipsis);
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    // The result is 0 for a null stream, a stream that is no terminal, or a failed ioctl, and also
    // when the terminal reports width 0.
    if (stream == nullptr || ::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

std::string progressLine(const ProgressLine& line, int columns) {
    constexpr int kFullBar = 30;
    constexpr int kShortestBar = 10;
    constexpr int kShortestName = 8;
    // The line uses one column fewer than the terminal has.
    const int room = std::max(columns - 1, 0);
    const std::string counter = std::to_string(line.number) + "/" + std::to_string(line.count);
    const std::string percent = " " + std::to_string(line.percent) + "%";
    const auto bar = [&](int places) {
        // The filled count is truncated. For example, overall 0.375 over 30 places gives 11 '#'
        // and 19 '.'.
        const int filled = static_cast<int>(std::clamp(line.overall, 0.0, 1.0) * places);
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(places - filled), '.') + "] " + counter;
    };
    // "[" + bar + "] " + counter, then "  " + name + percent.
    const int barFrame = 3 + displayWidth(counter);
    if (!line.name.empty()) {
        const int nameWidth = displayWidth(line.name);
        // Room for " 100%" from the start, so that the name keeps its length.
        const int nameFrame = 2 + std::max(displayWidth(percent), 5);
        const int forBoth = room - barFrame - nameFrame;
        // For example, 80 columns give room 79. "2/10" gives barFrame 7 and " 45%" gives nameFrame
        // 7, so forBoth is 65. A 20-column name gets 30 places and 35 columns, enough to show it
        // whole. A 60-column name gets 10 places and is cut to 55.
        const int places = std::clamp(forBoth - nameWidth, kShortestBar, kFullBar);
        const int nameRoom = forBoth - places;
        // When the name cannot get even min(its width, 8) columns, it is dropped and the bar is
        // drawn alone.
        if (nameRoom >= std::min(nameWidth, kShortestName))
            return bar(places) + "  " + fitMiddle(line.name, nameRoom) + percent;
    }
    const int places = std::min(room - barFrame, kFullBar);
    // Fewer than 3 places leave only the counter, cut with an ellipsis to fit.
    if (places >= 3)
        return bar(places);
    return fitEnd(counter, room);
}

} // namespace pelorin::cli
