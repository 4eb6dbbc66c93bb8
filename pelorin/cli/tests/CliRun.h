// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pelorin::cli::testing {

struct RunResult {
    int exitCode = -1; // 128 + signal when it was killed
    std::string out;
    std::string err;
};

// Variables set (a value) or removed (none) for one run.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs pelorin-cli with the arguments as given (no shell in between) and
// collects what it printed; stdout and stderr go to files in outputFolder,
// so stdout is never a terminal. The program starts in workingFolder when
// one is given. It gets the test's environment with the changes of
// environment, but without the locale variables that choose its language
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless environment sets them: it
// speaks English whatever the developer's locale.
RunResult runCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
                 const std::string& workingFolder = {}, const Environment& environment = {});

// The same in two steps, for tests that signal the running program.
pid_t startCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
               const std::string& workingFolder = {}, const Environment& environment = {});
RunResult finishCli(const std::string& outputFolder, pid_t pid);

// Names, sizes and modification times of a folder's entries, one a line,
// sorted: equal snapshots mean nothing was created, changed or deleted.
std::string folderSnapshot(const std::string& folder);

} // namespace pelorin::cli::testing
