// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/tests/CliRun.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>

// `environ` is the test process's own environment. `environmentFor` copies it, so anything the
// test has `setenv`'d before a run reaches the child.
extern char** environ;

namespace pelorin::cli::testing {

namespace {

// The test's environment as the program gets it (see runCli).
std::vector<std::string> environmentFor(const Environment& changes) {
    // A name counts as changed when any entry of `changes` names it, whether it sets or removes
    // it, and also when it is one of the four locale variables. Each changed name is left out of
    // the inherited copy, so a removal needs no further step.
    const auto changed = [&](std::string_view name) {
        for (const auto& [changedName, value] : changes) {
            if (changedName == name)
                return true;
        }
        return name == "LANGUAGE" || name == "LC_ALL" || name == "LC_MESSAGES" || name == "LANG";
    };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        // An entry without '=' is matched by its whole text, because `find` gives npos and
        // `substr` then keeps everything.
        if (!changed(variable.substr(0, variable.find('='))))
            variables.emplace_back(variable);
    }
    // Set values are appended after the inherited entries, and removals (nullopt) add nothing. A
    // name given twice in `changes` is appended twice.
    for (const auto& [name, value] : changes) {
        if (value)
            variables.push_back(name + "=" + *value);
    }
    return variables;
}

std::string readFile(const std::string& path) {
    // A missing or unreadable file makes the stream fail, so the iterator range is empty and the
    // result is "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

pid_t startCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
               const std::string& workingFolder, const Environment& environment) {
    // `argv` and `envp` point into `program`, `copies` and `variables`. These locals must stay
    // alive until `posix_spawn` returns.
    std::vector<char*> argv;
    std::string program = PELORIN_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environmentFor(environment);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string outFile = outputFolder + "/cli.out";
    const std::string errFile = outputFolder + "/cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in order, so both opens happen before the optional chdir: a
    // relative `outputFolder` is resolved from the test's own directory, not from `workingFolder`.
    // `O_TRUNC` empties output left by an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    // A failed spawn leaves `pid` at 0, which `finishCli` takes as no process, so `exitCode` stays
    // -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

RunResult finishCli(const std::string& outputFolder, pid_t pid) {
    RunResult result;
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Blocks until the child ends. A signal maps to 128 plus its number, e.g. SIGKILL (9)
        // gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Both files are read even when no process ran; they are then empty or absent.
    result.out = readFile(outputFolder + "/cli.out");
    result.err = readFile(outputFolder + "/cli.err");
    // Removing both files lets a `folderSnapshot` taken before the run equal one taken after it,
    // even when `outputFolder` is the folder being watched.
    std::filesystem::remove(outputFolder + "/cli.out");
    std::filesystem::remove(outputFolder + "/cli.err");
    return result;
}

RunResult runCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
                 const std::string& workingFolder, const Environment& environment) {
    return finishCli(outputFolder, startCli(outputFolder, arguments, workingFolder, environment));
}

std::string folderSnapshot(const std::string& folder) {
    std::set<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        lines.insert(entry.path().filename().string() + " " + std::to_string(st.st_size) + " " +
                     std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::string snapshot;
    // The set has already sorted the lines by file name, so the snapshot does not depend on
    // directory order.
    for (const std::string& line : lines)
        snapshot += line + "\n";
    return snapshot;
}

} // namespace pelorin::cli::testing
