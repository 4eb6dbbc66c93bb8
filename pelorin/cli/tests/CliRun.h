#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelorin::cli::testing {

struct RunResult {
    int exitCode = -1; // 128 + signal when it was killed
    std::string out;
    std::string err;
};

// Runs pelorin-cli with the arguments as given (no shell in between) and
// collects what it printed; stdout and stderr go to files in outputFolder,
// so stdout is never a terminal. The program starts in workingFolder when
// one is given.
RunResult runCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
                 const std::string& workingFolder = {});

// The same in two steps, for tests that signal the running program.
pid_t startCli(const std::string& outputFolder, const std::vector<std::string>& arguments,
               const std::string& workingFolder = {});
RunResult finishCli(const std::string& outputFolder, pid_t pid);

// Names, sizes and modification times of a folder's entries, one a line,
// sorted: equal snapshots mean nothing was created, changed or deleted.
std::string folderSnapshot(const std::string& folder);

} // namespace pelorin::cli::testing
