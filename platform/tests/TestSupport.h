// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// What the test programs of every folder share: temporary folders, the
// environment, the registry, the build's programs and files.
namespace platform::test {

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
    ScopedEnv m_configHome;
};

// Another program's hold on a hive file, through a connection of its own, until the
// end of the scope. A writer (an open write transaction) keeps other writers waiting;
// an exclusive hold keeps readers out too.
enum class HiveHold { Writer, Exclusive };

class HeldHive {
public:
    HeldHive(const std::filesystem::path& file, HiveHold hold);
    ~HeldHive();
    HeldHive(const HeldHive&) = delete;
    HeldHive& operator=(const HeldHive&) = delete;

    // Whether the hold was taken.
    bool held() const { return m_held; }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// The program of that name in the build under test (<build>/bin/NAME); the
// build copies the shipped pages into doc/ beside it. The build is the one
// named by PROJECT_BINARY_DIR (CTest sets it), else the one whose tests/
// folder holds the running test program.
std::filesystem::path programInBuild(std::string_view name);

// The whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// How a program started by runProgram ended, and what it wrote.
struct ProgramRun {
    bool exited = false; // false: ended by a signal (or never started)
    int status = -1;     // the exit status, or minus the signal
    std::string out;
    std::string err;
};

// Runs program with the arguments and exactly the environment given,
// standard input from /dev/null, its output and errors captured through
// files in folder, and waits for it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::vector<std::string> environment, const std::filesystem::path& folder);

// An X display name nobody serves here: no socket, no lock file.
std::string unusedXDisplay();

// The names of a folder's entries, sorted.
std::set<std::string> folderNames(const std::filesystem::path& folder);

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace platform::test
