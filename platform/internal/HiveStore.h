// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Registry.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One hive's SQLite database: where it lives, opening it safely, setting a damaged
// file aside, and the storage operations the registry's keys are made of. Keys arrive
// already split into names and their case-folded forms; the store compares folded
// forms only and keeps the names as spelled.
namespace platform::registry::internal {

struct KeyPath {
    std::vector<std::string> names; // as spelled by the caller
    std::vector<std::string> folds; // the same names, case-folded
    bool isRoot() const { return names.empty(); }
};

class HiveStore {
public:
    explicit HiveStore(Hive hive);
    ~HiveStore();
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    std::expected<bool, Error> keyExists(const KeyPath& key);
    Result createKey(const KeyPath& key);
    Result deleteKey(const KeyPath& key);
    std::expected<std::vector<std::string>, Error> subKeyNames(const KeyPath& key);
    std::expected<std::vector<NamedValue>, Error> values(const KeyPath& key);
    std::expected<Value, Error> value(const KeyPath& key, const std::string& fold);
    Result setValue(const KeyPath& key, const std::string& name, const std::string& fold, ValueType type,
                    std::span<const std::uint8_t> data);
    Result deleteValue(const KeyPath& key, const std::string& fold);

    std::filesystem::path file();
    // Closes the database and forgets the location (see closeHives).
    void close();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

HiveStore& hiveStore(Hive hive);

// How many times this process has begun to wait for another program's lock on a hive.
// A hive held for long must cost one wait, not one per access: tests count them.
std::size_t lockWaits();

} // namespace platform::registry::internal
