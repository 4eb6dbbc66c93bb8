// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "strimmo/core/Settings.h"

// The settings key in the machine hive of the registry.
namespace strimmo {

class RegistrySettingsStore final : public ISettingsStore {
public:
    bool openKey(bool create) override;
    void closeKey() override { m_open = false; }
    std::optional<std::string> readString(std::string_view name) override;
    std::optional<std::int32_t> readInteger(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, std::int32_t value) override;
    void deleteValue(std::string_view name) override;
    void deleteKey() override;

private:
    bool m_open = false;
};

} // namespace strimmo
