// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The registry: per hive, a tree of keys, each key holding named, typed values.
//
// Every hive is one SQLite database file:
//   HKEY_CURRENT_USER   ${XDG_CONFIG_HOME:-$HOME/.config}/lxreg/HKEY_CURRENT_USER.sqlite3
//   the machine hives   ${LXREG_MACHINE_DIR:-/var/lib/lxreg}/<HIVE>.sqlite3 (HKEY_LOCAL_MACHINE,
//                       HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG); when that folder cannot
//                       be created or written, the same name in the user's folder above.
// A hive is opened on first use and its location is fixed from then on (see closeHives).
//
// Names of keys and values are UTF-8 and compared without regard to case, one UTF-16
// unit at a time through the Unicode simple upper-case mapping ("Straße" matches
// "STRAßE", not "STRASSE"); a key keeps the spelling it was first created with. Key
// paths separate names with "\" or "/"; empty names (leading, trailing or doubled
// separators) are ignored, so "\Software\Maker\" and "Software/Maker" are one key. The
// empty path is the hive's root key. The empty value name is the key's default value.
//
// Promises:
// - Every write is one transaction, durable when it returns success: other processes
//   see it at once, and neither a crash nor `kill -9` of a writer loses it.
// - Several processes and several threads may read and write the same hive at once.
//   Reads never take the write lock, so another program's writing never holds them
//   up. A writer waits while another one keeps committing (up to 10 s), but a lock
//   that is held without any change for a quarter of a second is taken as held for
//   long, and the hive counts as unwritable for the rest of the run.
// - Opening a hive only reads it, unless its file is new and the tables are missing.
// - A hive that could not be read this run (locked against readers, unopenable) gives
//   defaults to every read and refuses every write with Unavailable until closeHives;
//   one that could not be written (locked, read-only, disk full) keeps answering
//   reads and refuses every later write. Either way a stuck lock costs a process one
//   short wait, stderr says so once, and a value that could not be read is never
//   replaced by what a caller took for its default.
// - A damaged database file (truncated, overwritten, not a database) is never written
//   over: it is renamed to "<file>.corrupt-<time>" (a name that did not exist), one line
//   on stderr says so, and a fresh, empty hive takes its place.
// Nothing here throws.
namespace platform::registry {

enum class Hive : std::uint8_t { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG".
std::string_view hiveName(Hive hive);
// The hive with that exact name (ASCII case ignored), or none.
std::optional<Hive> hiveFromName(std::string_view name);

// The file that holds the hive, with the machine folder's fallback applied (deciding
// it may create the machine folder); empty when there is no home folder to fall back to.
std::filesystem::path hiveFile(Hive hive);

// Closes every open hive and forgets their locations and failures, so that the next
// access opens them again from the environment (HOME, XDG_CONFIG_HOME, LXREG_MACHINE_DIR). For
// tests and for programs that change those variables; safe while other threads use
// the registry.
void closeHives();

// Types keep the registry's numbers; any other number read from a hive is kept as is.
enum class ValueType : std::uint32_t {
    None = 0,         // REG_NONE
    String = 1,       // REG_SZ: UTF-16LE text with its terminating NUL
    ExpandString = 2, // REG_EXPAND_SZ: the same, holding %NAME% references
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD: 4 bytes, little-endian
    Qword = 11,       // REG_QWORD: 8 bytes, little-endian
};

using Bytes = std::vector<std::uint8_t>;

struct Value {
    ValueType type = ValueType::None;
    Bytes data;
    bool operator==(const Value&) const = default;
};

struct NamedValue {
    std::string name; // as first written
    Value value;
};

enum class Error {
    NotFound,        // the key or value does not exist
    InvalidArgument, // a name holding NUL, or deleting a hive's root key
    Unavailable,     // the hive cannot be read or written this run (see above)
};

using Result = std::expected<void, Error>;

enum class Expand : bool { No, Yes };

struct StringRead {
    std::u16string text;
    bool expandable = false; // stored as ExpandString
};

// Expands %NAME% references from the environment; unknown names and a lone "%" stay as
// written. The result, with its terminating NUL, must fit kExpandLimit UTF-16 units;
// nullopt when it does not.
inline constexpr std::size_t kExpandLimit = 520;
std::optional<std::u16string> expandEnvironment(std::u16string_view text);

// The value stored for a string (UTF-16LE with a terminating NUL).
Bytes encodeString(std::u16string_view text);

// A key of a hive, by path. Creating a Key touches nothing; every operation goes to
// the database. Copyable and cheap; use from any thread.
class Key {
public:
    Key(Hive hive, std::string_view path);

    Hive hive() const { return m_hive; }
    // The path as given, with separators normalised to "\" and empty names dropped.
    const std::string& path() const { return m_path; }
    Key subKey(std::string_view relativePath) const;

    bool exists() const;
    // Creates the key and its missing parents; success when it exists already.
    Result create() const;
    // Deletes the key with its values and all its sub-keys. Error::InvalidArgument for
    // the root key, Error::NotFound when it does not exist.
    Result remove() const;
    // The names of the direct sub-keys as first written, ordered by their upper-case forms.
    std::vector<std::string> subKeyNames() const;
    // The values in the order they were first created.
    std::vector<NamedValue> values() const;

    bool hasValue(std::string_view name) const;
    std::expected<Value, Error> value(std::string_view name) const;
    // Stores the value, creating the key and its parents when missing.
    Result setValue(std::string_view name, ValueType type, std::span<const std::uint8_t> data) const;
    Result removeValue(std::string_view name) const;

    // Typed reads. Each gives the fallback when the value is missing or its size does
    // not fit, whatever its type: 8-, 16- and 32-bit integers and booleans need exactly
    // 4 bytes (a boolean is true when they are non-zero; smaller integers take the low
    // bits), 64-bit integers and doubles exactly 8, floats exactly 4.
    std::uint8_t getU8(std::string_view name, std::uint8_t fallback) const;
    std::uint16_t getU16(std::string_view name, std::uint16_t fallback) const;
    std::uint32_t getU32(std::string_view name, std::uint32_t fallback) const;
    std::uint64_t getU64(std::string_view name, std::uint64_t fallback) const;
    std::int8_t getS8(std::string_view name, std::int8_t fallback) const;
    std::int16_t getS16(std::string_view name, std::int16_t fallback) const;
    std::int32_t getS32(std::string_view name, std::int32_t fallback) const;
    std::int64_t getS64(std::string_view name, std::int64_t fallback) const;
    float getFloat(std::string_view name, float fallback) const;
    double getDouble(std::string_view name, double fallback) const;
    bool getBool(std::string_view name, bool fallback) const;

    // Strings: String values as stored (up to the first NUL); ExpandString values as
    // stored, or expanded when asked (as stored when the expansion exceeds
    // kExpandLimit); a value of no bytes, of any type, is the empty string; any other
    // type, or a missing value, gives nullopt.
    std::optional<StringRead> readString(std::string_view name, Expand expand = Expand::No) const;
    std::u16string getString(std::string_view name, std::u16string_view fallback,
                             Expand expand = Expand::No) const;
    std::string getStringUtf8(std::string_view name, std::string_view fallback,
                              Expand expand = Expand::No) const;
    // The stored bytes of any type; empty when missing.
    Bytes getBytes(std::string_view name) const;

    // Typed writes: 8-, 16- and 32-bit integers and booleans (1 or 0) as Dword, the
    // signed ones sign-extended; 64-bit integers and doubles as 8 Binary bytes, floats
    // as 4, little-endian.
    Result setDword(std::string_view name, std::uint32_t value) const;
    Result setU8(std::string_view name, std::uint8_t value) const;
    Result setU16(std::string_view name, std::uint16_t value) const;
    Result setU32(std::string_view name, std::uint32_t value) const;
    Result setU64(std::string_view name, std::uint64_t value) const;
    Result setS8(std::string_view name, std::int8_t value) const;
    Result setS16(std::string_view name, std::int16_t value) const;
    Result setS32(std::string_view name, std::int32_t value) const;
    Result setS64(std::string_view name, std::int64_t value) const;
    Result setFloat(std::string_view name, float value) const;
    Result setDouble(std::string_view name, double value) const;
    Result setBool(std::string_view name, bool value) const;
    Result setString(std::string_view name, std::u16string_view text) const;
    Result setString(std::string_view name, std::string_view utf8) const;
    Result setExpandString(std::string_view name, std::u16string_view text) const;
    Result setExpandString(std::string_view name, std::string_view utf8) const;
    Result setBytes(std::string_view name, std::span<const std::uint8_t> data) const; // Binary

private:
    Hive m_hive;
    std::string m_path;
    bool m_valid = true; // false when the path holds a NUL: every operation refuses it
};

} // namespace platform::registry
