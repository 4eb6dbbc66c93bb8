// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tests/TestSupport.h"

#include "platform/Registry.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace platform::test {

namespace {

std::optional<std::string> environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : m_name(std::move(name)), m_old(environment(m_name)) {
    setEnvironment(m_name, value);
}

ScopedEnv::~ScopedEnv() {
    setEnvironment(m_name, m_old);
}

// The hives are closed on both sides, so that no handle opened under the old
// folder is used under the new one.
RegistrySandbox::RegistrySandbox() : m_configHome("XDG_CONFIG_HOME", m_folder.path().string()) {
    platform::registry::closeHives();
}

RegistrySandbox::~RegistrySandbox() {
    platform::registry::closeHives();
}

HeldHive::HeldHive(const std::filesystem::path& file, HiveHold hold) {
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
        return;
    // An exclusive hold needs a write in the transaction to take the file's lock.
    const char* sql = hold == HiveHold::Writer
                          ? "BEGIN IMMEDIATE"
                          : "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                            "INSERT INTO keys(path, parent, name) VALUES('held', '', 'held')";
    m_held = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

HeldHive::~HeldHive() {
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

std::filesystem::path programInBuild(std::string_view name) {
    if (const auto build = environment("PROJECT_BINARY_DIR"))
        return std::filesystem::path(*build) / "bin" / name;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "bin" / name;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace platform::test
