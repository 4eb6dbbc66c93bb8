// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/RegistrySettings.h"

#include "platform/Registry.h"
#include "platform/Text.h"

#include <cstring>

namespace strimmo {

namespace {

using platform::registry::Hive;
using platform::registry::Key;

// Builds a new handle on the machine-hive settings key for every call, so no open handle is held
// between calls; m_open alone records whether the key may be used.
Key settingsKey() {
    return Key(Hive::LocalMachine, kSettingsKey);
}

} // namespace

// With create the key is made when missing and counts as open once create() yields a value;
// without it the key is only opened when it already exists, so reads never create it.
bool RegistrySettingsStore::openKey(bool create) {
    const Key key = settingsKey();
    m_open = create ? key.create().has_value() : key.exists();
    return m_open;
}

std::optional<std::string> RegistrySettingsStore::readString(std::string_view name) {
    if (!m_open)
        return std::nullopt;
    const auto read = settingsKey().readString(name);
    if (!read)
        return std::nullopt;
    return platform::toUtf8(read->text);
}

std::optional<std::int32_t> RegistrySettingsStore::readInteger(std::string_view name) {
    if (!m_open)
        return std::nullopt;
    // Only a 32-bit integer value counts; anything else stored under the
    // name reads as missing rather than as a guess.
    const auto value = settingsKey().value(name);
    // A missing value, another type or a size other than 4 bytes all give nullopt, so the caller
    // keeps its own default.
    if (!value || value->type != platform::registry::ValueType::Dword || value->data.size() != 4)
        return std::nullopt;
    std::uint32_t bits = 0;
    // Bytes go in little-endian order: data[3] enters first and ends up as the top byte, so the
    // stored bytes 2A 00 00 00 give 42.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | value->data[static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(bits);
}

// Writes do nothing before openKey succeeds, and a failed write is ignored.
void RegistrySettingsStore::writeString(std::string_view name, std::string_view value) {
    if (m_open)
        (void)settingsKey().setString(name, value);
}

void RegistrySettingsStore::writeInteger(std::string_view name, std::int32_t value) {
    if (m_open)
        (void)settingsKey().setS32(name, value);
}

void RegistrySettingsStore::deleteValue(std::string_view name) {
    if (m_open)
        (void)settingsKey().removeValue(name);
}

// Works without openKey. The parent key is removed only if it exists and no subkey is left in it,
// so a parent that still holds other keys stays.
void RegistrySettingsStore::deleteKey() {
    (void)settingsKey().remove();
    const Key maker(Hive::LocalMachine, kMakerKey);
    if (maker.exists() && maker.subKeyNames().empty())
        (void)maker.remove();
    m_open = false;
}

} // namespace strimmo
