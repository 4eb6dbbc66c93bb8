// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Settings.h"

namespace strimmo {

// Creates the key only when asked to and the store is writable; otherwise being open just mirrors
// whether the key exists, so a read-only store without the key opens nothing and passes over every
// later read and write.
bool MemorySettingsStore::openKey(bool create) {
    if (!exists && create && writable)
        exists = true;
    m_open = exists;
    return m_open;
}

std::optional<std::string> MemorySettingsStore::readString(std::string_view name) {
    const auto it = values.find(name);
    // A closed key reads as nothing, whatever the map still holds.
    if (!m_open || it == values.end())
        return std::nullopt;
    // A value last written as an integer has no text, so it reads here as nothing.
    return it->second.text;
}

std::optional<std::int32_t> MemorySettingsStore::readInteger(std::string_view name) {
    const auto it = values.find(name);
    if (!m_open || it == values.end())
        return std::nullopt;
    return it->second.integer;
}

void MemorySettingsStore::writeString(std::string_view name, std::string_view value) {
    if (m_open && writable)
        values.insert_or_assign(std::string(name), Value{std::string(value), std::nullopt});
}

void MemorySettingsStore::writeInteger(std::string_view name, std::int32_t value) {
    if (m_open && writable)
        values.insert_or_assign(std::string(name), Value{std::nullopt, value});
}

void MemorySettingsStore::deleteValue(std::string_view name) {
    if (!m_open || !writable)
        return;
    if (const auto it = values.find(name); it != values.end())
        values.erase(it);
}

// Works whether or not the key is open and leaves it closed; a later write needs openKey(true)
// first.
void MemorySettingsStore::deleteKey() {
    if (!writable)
        return;
    values.clear();
    exists = false;
    m_open = false;
}

} // namespace strimmo
