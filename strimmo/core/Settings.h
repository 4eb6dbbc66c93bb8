// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Where the tag remover keeps its settings: one registry key,
// HKEY_LOCAL_MACHINE\Software\Tarvost\STRIMMO. Only departures from the
// defaults are stored.
namespace strimmo {

inline constexpr std::string_view kSettingsKey = "\\Software\\Tarvost\\STRIMMO\\";
inline constexpr std::string_view kMakerKey = "\\Software\\Tarvost\\";

// The options of the window, with their defaults.
struct Options {
    bool includeSubdirectories = true;
    bool remove1 = true;
    bool remove2 = true;
    bool cleanM3U = true;
    bool cleanPLS = true;
    bool ignoreAttributes = false;
    bool modifiedOnly = true;
    bool popupWhenFinished = true;

    bool operator==(const Options&) const = default;
};

// Registry value names of the options, in the order of the table above.
struct OptionValue {
    const char* name;
    bool Options::*member;
    bool defaultOn;
};
inline constexpr OptionValue kOptionValues[] = {
    {"Include Subdirectories", &Options::includeSubdirectories, true},
    {"Remove ID3v1", &Options::remove1, true},
    {"Remove ID3v2", &Options::remove2, true},
    {"Clean M3U", &Options::cleanM3U, true},
    {"Clean PLS", &Options::cleanPLS, true},
    {"Ignore Attributes", &Options::ignoreAttributes, false},
    {"Modified Only", &Options::modifiedOnly, true},
    {"Popup", &Options::popupWhenFinished, true},
};

// The one key the program uses. A key that cannot be opened or created is
// passed over without a message: nothing is read, or nothing is written.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // Opens the key, creating it (and its parents) when create is set.
    virtual bool openKey(bool create) = 0;
    virtual void closeKey() = 0;
    // A missing value, or one of another type, reads as nothing.
    virtual std::optional<std::string> readString(std::string_view name) = 0;
    virtual std::optional<std::int32_t> readInteger(std::string_view name) = 0;
    virtual void writeString(std::string_view name, std::string_view value) = 0;
    virtual void writeInteger(std::string_view name, std::int32_t value) = 0;
    virtual void deleteValue(std::string_view name) = 0;
    // Deletes the key with its values; then the maker's key too when no
    // other sub-key is left in it.
    virtual void deleteKey() = 0;
};

// Keeps the key in memory: for runs that must leave no trace, and tests.
class MemorySettingsStore final : public ISettingsStore {
public:
    struct Value {
        std::optional<std::string> text;
        std::optional<std::int32_t> integer;
    };

    bool openKey(bool create) override;
    void closeKey() override { m_open = false; }
    std::optional<std::string> readString(std::string_view name) override;
    std::optional<std::int32_t> readInteger(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, std::int32_t value) override;
    void deleteValue(std::string_view name) override;
    void deleteKey() override;

    bool exists = false;
    bool writable = true;
    std::map<std::string, Value, std::less<>> values;

private:
    bool m_open = false;
};

} // namespace strimmo
