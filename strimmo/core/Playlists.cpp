// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Playlists.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace strimmo {

namespace {

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // one past the last byte before the line break
    std::size_t next = 0;  // first byte after the line break
};

// Splits at CR LF, CR or LF; a text after the last break is a line, an empty
// text has none.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        line.end = pos;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        line.next = pos;
        lines.push_back(line);
    }
    return lines;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The value as the INI reader answers it: trimmed, one pair of enclosing
// quotes removed.
std::string_view iniValue(std::string_view raw) {
    std::string_view v = trim(raw);
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return v;
}

// Index of "Title"/"Length" + i, i in decimal without leading zeros; 0 when
// the name is no such key.
long long entryIndex(std::string_view key) {
    std::string_view digits;
    if (key.size() > 5 && equalsNoCase(key.substr(0, 5), "title"))
        digits = key.substr(5);
    else if (key.size() > 6 && equalsNoCase(key.substr(0, 6), "length"))
        digits = key.substr(6);
    else
        return 0;
    if (digits.empty() || digits.front() == '0' || digits.size() > 18)
        return 0;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<std::string> cleanM3UText(std::string_view text) {
    if (text.find('#') == std::string_view::npos)
        return std::nullopt;
    const std::vector<Line> lines = splitLines(text);
    std::string original;
    std::string cleaned;
    original.reserve(text.size() + lines.size());
    cleaned.reserve(text.size() + lines.size());
    for (const Line& line : lines) {
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        original.append(content).append("\r\n");
        if (content.empty() || content.front() != '#')
            cleaned.append(content).append("\r\n");
    }
    if (cleaned == original)
        return std::nullopt;
    return cleaned;
}

long long parseIniInteger(std::string_view value) {
    std::string_view v = trim(value);
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty())
        return 0;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
    if (ec != std::errc() || end != v.data() + v.size())
        return 0;
    // Hexadecimal spells the 32 bits of the integer, so $FFFFFFFF is -1.
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return 0;
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return negative ? -static_cast<long long>(bits) : bits;
    }
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    if (magnitude > limit)
        return 0;
    return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

std::optional<std::string> cleanPLSText(std::string_view text) {
    const std::vector<Line> lines = splitLines(text);

    // Only the first section named "playlist" counts; within it, only the
    // first line of each key name.
    std::unordered_map<std::string, std::size_t> firstOfKey;
    bool inPlaylist = false;
    bool playlistSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view content = trim(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (!content.empty() && content.front() == '[') {
            if (inPlaylist)
                break;
            const std::size_t close = content.find(']');
            const std::string_view name =
                trim(content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            if (!playlistSeen && equalsNoCase(name, "playlist")) {
                inPlaylist = true;
                playlistSeen = true;
            }
            continue;
        }
        if (!inPlaylist || content.empty())
            continue;
        const std::size_t eq = content.find('=');
        std::string key(trim(content.substr(0, eq)));
        for (char& c : key)
            c = lowerAscii(c);
        firstOfKey.emplace(std::move(key), i);
    }

    auto valueOf = [&](std::size_t lineIndex) {
        const std::string_view content =
            text.substr(lines[lineIndex].begin, lines[lineIndex].end - lines[lineIndex].begin);
        const std::size_t eq = content.find('=');
        return eq == std::string_view::npos ? std::string_view() : iniValue(content.substr(eq + 1));
    };

    const auto entries = firstOfKey.find("numberofentries");
    const long long count = entries == firstOfKey.end() ? 0 : parseIniInteger(valueOf(entries->second));
    if (count < 1)
        return std::nullopt;

    // Only keys that exist can be deleted, so looking at those is the same
    // as counting from 1 to NumberOfEntries, without the cost of a huge count.
    std::vector<bool> drop(lines.size(), false);
    bool any = false;
    for (const auto& [key, lineIndex] : firstOfKey) {
        const long long index = entryIndex(key);
        if (index >= 1 && index <= count && !valueOf(lineIndex).empty()) {
            drop[lineIndex] = true;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;

    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!drop[i])
            out.append(text.substr(lines[i].begin, lines[i].next - lines[i].begin));
    }
    return out;
}

} // namespace strimmo
