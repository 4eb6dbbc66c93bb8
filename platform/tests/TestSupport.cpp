// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tests/TestSupport.h"

#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/wait.h>
#include <utility>

namespace platform::test {

namespace {

// Copies the value out, because the pointer getenv answers may not outlive a later setenv or
// unsetenv. An unset variable gives nullopt, which stays distinct from a variable set to the empty
// string.
std::optional<std::string> environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The third argument 1 overwrites any existing value. nullopt removes the variable, so a restore
// returns it to unset rather than to empty.
void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

TempFolder::TempFolder() {
    // mkdtemp replaces the six X characters in place in pattern's buffer, so after success pattern
    // holds the path of the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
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

// The body runs before any member is destroyed: the hives close first, then m_configHome restores
// XDG_CONFIG_HOME, then m_folder removes the folder, in reverse order of declaration.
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
    // sqlite3_exec runs the statements in order and stops at the first failure, so m_held is true
    // only when every statement succeeded, including the INSERT of the exclusive hold.
    m_held = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

HeldHive::~HeldHive() {
    // The rollback ends the transaction and releases the file's lock before the connection closes;
    // the inserted row never reaches the hive.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

std::filesystem::path programInBuild(std::string_view name) {
    if (const auto build = environment("PROJECT_BINARY_DIR"))
        return std::filesystem::path(*build) / "bin" / name;
    std::error_code error;
    // For a test program at <build>/tests/prog, the two parent_path calls reach <build>. If the
    // link cannot be read, self is empty and the answer is the relative path bin/NAME.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "bin" / name;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the iterator range is empty and
    // the answer is "".
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // directory_iterator skips "." and "..", and throws filesystem_error when the folder cannot be
    // opened.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// environment is taken by value so its strings can be handed to posix_spawn as writable char
// pointers, each one a NAME=value entry.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::vector<std::string> environment, const std::filesystem::path& folder) {
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The program path doubles as argv[0].
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string outPath = (folder / "stdout").string();
    const std::string errPath = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These descriptors are replaced in the child only. O_TRUNC empties the capture files that an
    // earlier run left in the same folder.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: program is used as a path and PATH is not searched. A failure
    // comes back as the return value, not in errno.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun result;
    // On failure exited stays false and status stays -1, and err carries the reason.
    if (spawned != 0) {
        result.err = "cannot start " + program + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    // Example: a child killed by signal 9 gives status -9; one that calls exit(3) gives 3.
    result.status = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::string unusedXDisplay() {
    // Display numbers are tried from 150 through 999, and each is checked for both the socket and
    // the lock file.
    for (int number = 150; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    // When every number is taken, ":999" is the answer anyway.
    return ":999";
}

} // namespace platform::test
