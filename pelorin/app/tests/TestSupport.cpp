/*
 * Test fixtures that keep a test's side effects in one place and undo them when the object is
 * destroyed. TempFolder makes a unique folder with mkdtemp and deletes it recursively.
 * RegistrySandbox owns one and points XDG_CONFIG_HOME at it, calling
 * platform::registry::closeHives after the switch and again before restoring the saved value.
 * ScopedEnv saves, sets and restores one variable. programInBuild locates a built program.
 */
#include "pelorin/app/tests/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Registry.h"

namespace pelorin::app::test {

namespace {

std::optional<std::string> environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // Unset and empty are kept apart: an unset variable gives nullopt, so restoring it later
    // unsets it again.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-app-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// m_folder is declared first, so it exists before the variable points at it and is removed only
// after the destructor body restores the variable.
RegistrySandbox::RegistrySandbox() : m_oldConfigHome(environment("XDG_CONFIG_HOME"))
{
    setEnvironment("XDG_CONFIG_HOME", m_folder.path().string());
    platform::registry::closeHives();
}

RegistrySandbox::~RegistrySandbox()
{
    platform::registry::closeHives();
    setEnvironment("XDG_CONFIG_HOME", m_oldConfigHome);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : m_name(std::move(name)), m_old(environment(m_name))
{
    setEnvironment(m_name, value);
}

ScopedEnv::~ScopedEnv() { setEnvironment(m_name, m_old); }

std::filesystem::path programInBuild(std::string_view name)
{
    if (const auto build = environment("PROJECT_BINARY_DIR"))
        return std::filesystem::path(*build) / "bin" / name;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // For example, /build/tests/runner gives /build/bin/NAME. If the link can't be read, self is
    // empty and the result is the relative bin/NAME.
    return self.parent_path().parent_path() / "bin" / name;
}

} // namespace pelorin::app::test
