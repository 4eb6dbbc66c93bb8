// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/Text.h"
#include "platform/internal/HiveStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace platform::registry {

namespace {

using internal::hiveStore;
using internal::KeyPath;

// A run maps every stride-th unit from first through last by adding delta.
struct UpcaseRun {
    char16_t first;
    char16_t last;
    std::uint8_t stride;
    std::int32_t delta;
};

// lower_bound in upcase relies on these runs being sorted by last.
constexpr UpcaseRun kUpcaseRuns[] = {
#include "platform/internal/UpcaseTable.inc"
};

// For a run such as first 10, last 20, stride 2, delta 5, the unit 14 becomes 19 while 15 and 9
// are returned unchanged.
char16_t upcase(char16_t unit) {
    const auto* run = std::lower_bound(std::begin(kUpcaseRuns), std::end(kUpcaseRuns), unit,
                                       [](const UpcaseRun& r, char16_t u) { return r.last < u; });
    // lower_bound finds the first run whose last is not below the unit. The unit is mapped only if
    // it also lies at or above first and falls on the stride.
    if (run == std::end(kUpcaseRuns) || unit < run->first || (unit - run->first) % run->stride != 0)
        return unit;
    return static_cast<char16_t>(unit + run->delta);
}

// Names are compared by their folded forms: the UTF-16 units upper-cased one by one,
// which is how the registry of the original platform compares names.
std::string fold(std::string_view name) {
    // Each UTF-16 unit is mapped on its own, so characters outside the 16-bit range are folded
    // only through what the table holds for their halves.
    std::u16string units = toUtf16(name);
    for (auto& unit : units)
        unit = upcase(unit);
    return toUtf8(units);
}

// The name as stored: valid UTF-8 whatever the caller passed.
std::string clean(std::string_view name) {
    return toUtf8(toUtf16(name));
}

// Names and paths holding a NUL are rejected as InvalidArgument by the Key methods.
bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        if (end > start)
            names.push_back(clean(path.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// names and folds are filled in step, so a name and its folded form share an index.
KeyPath keyPath(const std::string& normalisedPath) {
    KeyPath key;
    key.names = splitPath(normalisedPath);
    for (const auto& name : key.names)
        key.folds.push_back(fold(name));
    return key;
}

// Reads exactly four bytes, little-endian, whatever the stored type; any other length or a failed
// read gives no value.
std::optional<std::uint32_t> bits32(const std::expected<Value, Error>& value) {
    if (!value || value->data.size() != 4)
        return std::nullopt;
    const auto& d = value->data;
    return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
           std::uint32_t(d[3]) << 24;
}

// Exactly eight bytes, built from the last byte down, so byte 0 ends as the lowest.
std::optional<std::uint64_t> bits64(const std::expected<Value, Error>& value) {
    if (!value || value->data.size() != 8)
        return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | value->data[static_cast<std::size_t>(i)];
    return bits;
}

// Keeps the lowest N bytes of bits, lowest first.
template <std::size_t N> std::array<std::uint8_t, N> littleEndian(std::uint64_t bits) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// The stored text up to its first NUL; an odd last byte is no unit and is dropped.
std::u16string decodeString(const Bytes& data) {
    std::u16string text;
    // The loop stops once fewer than two bytes remain, so a trailing odd byte is never read.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

} // namespace

std::string_view hiveName(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Hive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case Hive::Users:
        return "HKEY_USERS";
    case Hive::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    }
    // A value outside the five hives gives an empty name.
    return {};
}

// Matches the full hive name with ASCII letters compared case-insensitively, so the lengths must
// be equal. Anything else gives no hive.
std::optional<Hive> hiveFromName(std::string_view name) {
    for (const Hive hive :
         {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine, Hive::Users, Hive::CurrentConfig}) {
        const auto candidate = hiveName(hive);
        if (std::ranges::equal(candidate, name, [](char a, char b) {
                const auto upper = [](char c) {
                    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
                };
                return upper(a) == upper(b);
            }))
            return hive;
    }
    return std::nullopt;
}

std::filesystem::path hiveFile(Hive hive) {
    return hiveStore(hive).file();
}

// Each of the five hive stores is closed in turn.
void closeHives() {
    for (const Hive hive :
         {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine, Hive::Users, Hive::CurrentConfig})
        hiveStore(hive).close();
}

// Each %NAME% is replaced by that environment variable, so "%HOME%x" with HOME set to /h gives
// "/hx". An unmatched % is copied as it stands. The result is refused once it would reach
// kExpandLimit, counting one unit for a terminator.
std::optional<std::u16string> expandEnvironment(std::u16string_view text) {
    std::u16string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find(u'%', pos);
        if (open == std::u16string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const std::size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string name = toUtf8(text.substr(open + 1, close - open - 1));
        // An empty name, from "%%", is never looked up and is kept as text.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out.append(toUtf16(value));
            pos = close + 1;
        } else {
            // Unknown: keep "%NAME" and let the closing "%" open the next reference.
            out.append(text.substr(open, close - open));
            // Resuming at the closing % lets it open a reference. With A unset and B set to x,
            // "%A%B%" gives "%Ax".
            pos = close;
        }
        // Checked after each reference, so very long expansions stop early instead of growing
        // without end.
        if (out.size() >= kExpandLimit)
            return std::nullopt;
    }
    if (out.size() + 1 > kExpandLimit)
        return std::nullopt;
    return out;
}

// Writes UTF-16 little-endian followed by a two-byte NUL, so empty text still gives two bytes.
Bytes encodeString(std::u16string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The path is stored with each run of separators turned into one backslash and empty names
// dropped. The key is invalid if the raw path held a NUL.
Key::Key(Hive hive, std::string_view path) : m_hive(hive) {
    const auto names = splitPath(path);
    for (const auto& name : names) {
        if (!m_path.empty())
            m_path.push_back('\\');
        m_path += name;
    }
    m_valid = !holdsNul(path);
}

Key Key::subKey(std::string_view relativePath) const {
    // The joined path is normalised again by the constructor, so an empty or slash-led relative
    // path adds no empty name.
    Key key(m_hive, m_path + "\\" + std::string(relativePath));
    // A sub-key of an invalid key stays invalid.
    key.m_valid = key.m_valid && m_valid;
    return key;
}

bool Key::exists() const {
    if (!m_valid)
        return false;
    const auto found = hiveStore(m_hive).keyExists(keyPath(m_path));
    // A store error counts the same as a missing key.
    return found && *found;
}

Result Key::create() const {
    if (!m_valid)
        return std::unexpected(Error::InvalidArgument);
    return hiveStore(m_hive).createKey(keyPath(m_path));
}

Result Key::remove() const {
    if (!m_valid)
        return std::unexpected(Error::InvalidArgument);
    return hiveStore(m_hive).deleteKey(keyPath(m_path));
}

std::vector<std::string> Key::subKeyNames() const {
    if (!m_valid)
        return {};
    // A store error gives an empty list, the same as a key with no sub-keys.
    auto names = hiveStore(m_hive).subKeyNames(keyPath(m_path));
    return names ? std::move(*names) : std::vector<std::string>();
}

std::vector<NamedValue> Key::values() const {
    if (!m_valid)
        return {};
    auto values = hiveStore(m_hive).values(keyPath(m_path));
    return values ? std::move(*values) : std::vector<NamedValue>();
}

bool Key::hasValue(std::string_view name) const {
    // True for any value the store can read, whatever its type.
    return value(name).has_value();
}

std::expected<Value, Error> Key::value(std::string_view name) const {
    if (!m_valid || holdsNul(name))
        return std::unexpected(Error::InvalidArgument);
    // Values are looked up by folded name, so names differing only in case find the same value.
    return hiveStore(m_hive).value(keyPath(m_path), fold(name));
}

Result Key::setValue(std::string_view name, ValueType type, std::span<const std::uint8_t> data) const {
    if (!m_valid || holdsNul(name))
        return std::unexpected(Error::InvalidArgument);
    // The cleaned name is kept for listing, and the folded one is used for matching.
    return hiveStore(m_hive).setValue(keyPath(m_path), clean(name), fold(name), type, data);
}

Result Key::removeValue(std::string_view name) const {
    if (!m_valid || holdsNul(name))
        return std::unexpected(Error::InvalidArgument);
    return hiveStore(m_hive).deleteValue(keyPath(m_path), fold(name));
}

std::uint8_t Key::getU8(std::string_view name, std::uint8_t fallback) const {
    const auto bits = bits32(value(name));
    // The low byte of a four-byte value is kept, so a stored 0x1FF reads as 0xFF.
    return bits ? static_cast<std::uint8_t>(*bits) : fallback;
}

std::uint16_t Key::getU16(std::string_view name, std::uint16_t fallback) const {
    const auto bits = bits32(value(name));
    return bits ? static_cast<std::uint16_t>(*bits) : fallback;
}

std::uint32_t Key::getU32(std::string_view name, std::uint32_t fallback) const {
    return bits32(value(name)).value_or(fallback);
}

std::uint64_t Key::getU64(std::string_view name, std::uint64_t fallback) const {
    // Only an eight-byte value qualifies, so a value written by setU32 gives the fallback.
    return bits64(value(name)).value_or(fallback);
}

std::int8_t Key::getS8(std::string_view name, std::int8_t fallback) const {
    const auto bits = bits32(value(name));
    // The low byte is reinterpreted as signed, so 0xFF reads as -1.
    return bits ? static_cast<std::int8_t>(static_cast<std::uint8_t>(*bits)) : fallback;
}

std::int16_t Key::getS16(std::string_view name, std::int16_t fallback) const {
    const auto bits = bits32(value(name));
    return bits ? static_cast<std::int16_t>(static_cast<std::uint16_t>(*bits)) : fallback;
}

std::int32_t Key::getS32(std::string_view name, std::int32_t fallback) const {
    const auto bits = bits32(value(name));
    return bits ? static_cast<std::int32_t>(*bits) : fallback;
}

std::int64_t Key::getS64(std::string_view name, std::int64_t fallback) const {
    const auto bits = bits64(value(name));
    return bits ? static_cast<std::int64_t>(*bits) : fallback;
}

float Key::getFloat(std::string_view name, float fallback) const {
    const auto bits = bits32(value(name));
    // The four bytes are reinterpreted as a float, matching what setFloat writes.
    return bits ? std::bit_cast<float>(*bits) : fallback;
}

double Key::getDouble(std::string_view name, double fallback) const {
    const auto bits = bits64(value(name));
    return bits ? std::bit_cast<double>(*bits) : fallback;
}

bool Key::getBool(std::string_view name, bool fallback) const {
    const auto bits = bits32(value(name));
    // Any non-zero four-byte value reads as true.
    return bits ? *bits != 0 : fallback;
}

std::optional<StringRead> Key::readString(std::string_view name, Expand expand) const {
    const auto stored = value(name);
    if (!stored)
        return std::nullopt;
    StringRead read;
    read.expandable = stored->type == ValueType::ExpandString;
    // Empty data gives empty text before the type is checked, so an empty value of any type reads
    // as a string.
    if (stored->data.empty())
        return read;
    if (stored->type != ValueType::String && stored->type != ValueType::ExpandString)
        return std::nullopt;
    read.text = decodeString(stored->data);
    // Expansion applies only to ExpandString values read with Expand::Yes. If expansion is
    // refused, the text stays unexpanded.
    if (read.expandable && expand == Expand::Yes) {
        if (auto expanded = expandEnvironment(read.text))
            read.text = std::move(*expanded);
    }
    return read;
}

std::u16string Key::getString(std::string_view name, std::u16string_view fallback, Expand expand) const {
    auto read = readString(name, expand);
    // The fallback is used when the value is missing or is not a string type.
    return read ? std::move(read->text) : std::u16string(fallback);
}

std::string Key::getStringUtf8(std::string_view name, std::string_view fallback, Expand expand) const {
    const auto read = readString(name, expand);
    return read ? toUtf8(read->text) : std::string(fallback);
}

Bytes Key::getBytes(std::string_view name) const {
    // Returns the raw bytes of any type, or nothing if the read fails.
    auto stored = value(name);
    return stored ? std::move(stored->data) : Bytes();
}

Result Key::setDword(std::string_view name, std::uint32_t value) const {
    // Writes four bytes, little-endian, as a Dword; the narrower and bool setters all use this.
    return setValue(name, ValueType::Dword, littleEndian<4>(value));
}

Result Key::setU8(std::string_view name, std::uint8_t value) const {
    return setDword(name, value);
}

Result Key::setU16(std::string_view name, std::uint16_t value) const {
    return setDword(name, value);
}

Result Key::setU32(std::string_view name, std::uint32_t value) const {
    return setDword(name, value);
}

Result Key::setU64(std::string_view name, std::uint64_t value) const {
    // 64-bit values are stored as eight Binary bytes, which only getU64, getS64 and getDouble
    // read.
    return setValue(name, ValueType::Binary, littleEndian<8>(value));
}

Result Key::setS8(std::string_view name, std::int8_t value) const {
    // Sign-extended first, so -1 is stored as 0xFFFFFFFF and reads back as -1 through getS8 or
    // getS32.
    return setDword(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

Result Key::setS16(std::string_view name, std::int16_t value) const {
    return setDword(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

Result Key::setS32(std::string_view name, std::int32_t value) const {
    return setDword(name, static_cast<std::uint32_t>(value));
}

Result Key::setS64(std::string_view name, std::int64_t value) const {
    return setValue(name, ValueType::Binary, littleEndian<8>(static_cast<std::uint64_t>(value)));
}

Result Key::setFloat(std::string_view name, float value) const {
    // The float's bits are stored as four Binary bytes rather than as a Dword.
    return setValue(name, ValueType::Binary, littleEndian<4>(std::bit_cast<std::uint32_t>(value)));
}

Result Key::setDouble(std::string_view name, double value) const {
    return setValue(name, ValueType::Binary, littleEndian<8>(std::bit_cast<std::uint64_t>(value)));
}

Result Key::setBool(std::string_view name, bool value) const {
    return setDword(name, value ? 1 : 0);
}

Result Key::setString(std::string_view name, std::u16string_view text) const {
    return setValue(name, ValueType::String, encodeString(text));
}

Result Key::setString(std::string_view name, std::string_view utf8) const {
    // The converted UTF-16 temporary lives to the end of the full expression, so the view stays
    // valid through the call.
    return setString(name, std::u16string_view(toUtf16(utf8)));
}

Result Key::setExpandString(std::string_view name, std::u16string_view text) const {
    return setValue(name, ValueType::ExpandString, encodeString(text));
}

Result Key::setExpandString(std::string_view name, std::string_view utf8) const {
    return setExpandString(name, std::u16string_view(toUtf16(utf8)));
}

Result Key::setBytes(std::string_view name, std::span<const std::uint8_t> data) const {
    return setValue(name, ValueType::Binary, data);
}

} // namespace platform::registry
