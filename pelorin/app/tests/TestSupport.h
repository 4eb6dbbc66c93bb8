#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelorin::app::test {

// A fresh folder for one test, removed with its contents afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Points HKEY_CURRENT_USER at an empty hive in a folder of its own for the
// life of the object, so that tests running side by side never share
// settings and nothing touches the user's own.
class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    TempFolder m_folder;
    std::optional<std::string> m_oldConfigHome;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The program of that name in the build under test (<build>/bin/NAME); the
// build copies the shipped pages into doc/ beside it. The build is the one
// named by PROJECT_BINARY_DIR (CTest sets it), else the one whose tests/
// folder holds the running test program.
std::filesystem::path programInBuild(std::string_view name);

inline std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace pelorin::app::test
