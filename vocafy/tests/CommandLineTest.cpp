// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/CommandLine.h"

#include "ProjectVersion.h"
#include "vocafy/tests/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace vocafy {
namespace {

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// What runCommandLine returned, plus everything it wrote to each stream.
struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Calls runCommandLine in this process with string streams, so whole outputs can be compared
// without starting a program or setting up an environment.
RunResult run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCommandLine(arguments, out, err);
    return RunResult{code, out.str(), err.str()};
}

TEST(CommandLine, OneFileIsConverted) {
    TempDir dir;
    writeFile(dir.file("msg.aud"), "frames");
    const RunResult result = run({dir.file("msg.aud")});
    EXPECT_EQ(result.exitCode, ExitSuccess);
    EXPECT_EQ(result.out, dir.file("msg.aud") + " -> " + dir.file("msg.amr") + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir.file("msg.amr")), kHeader + "frames");
}

// Forty files with three planted faults: 7 has a refused upper-case name, 12 cannot be written,
// and 31 is never created. The expected stdout and stderr are built in the same loop, so each must
// follow argument order exactly.
TEST(CommandLine, BatchReportsEveryFileInArgumentOrder) {
    TempDir dir;
    std::vector<std::string> files;
    std::string expectedOut;
    std::string expectedErr;
    for (int i = 0; i < 40; ++i) {
        const std::string stem = dir.file("v" + std::to_string(i));
        if (i == 7) {
            files.push_back(stem + ".AUD");
            writeFile(files.back(), "refused");
            expectedErr += "vocafy: " + files.back() + ": not an .aud voice file, skipped\n";
        } else if (i == 12) {
            files.push_back(stem + ".aud");
            writeFile(files.back(), "12");
            // A folder where the output would go makes the write fail with "Is a directory".
            std::filesystem::create_directory(stem + ".amr");
            expectedErr += "vocafy: " + files.back() + ": cannot write " + stem + ".amr: Is a directory\n";
        } else if (i == 31) {
            files.push_back(stem + ".aud");
            expectedErr += "vocafy: " + files.back() + ": cannot read: No such file or directory\n";
        } else {
            files.push_back(stem + ".aud");
            writeFile(files.back(), std::to_string(i));
            expectedOut += files.back() + " -> " + stem + ".amr\n";
        }
    }

    const RunResult result = run(files);

    // One failure out of forty is enough for ExitSomeFailed.
    EXPECT_EQ(result.exitCode, ExitSomeFailed);
    EXPECT_EQ(result.out, expectedOut);
    EXPECT_EQ(result.err, expectedErr);
    // The last file is still converted, so a failure earlier in the list does not stop the batch.
    EXPECT_EQ(readFile(dir.file("v39.amr")), kHeader + "39");
    EXPECT_FALSE(std::filesystem::exists(dir.file("v7.amr")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("v31.amr")));
}

// Even when the only file is refused, the result is a failure and nothing goes to stdout.
TEST(CommandLine, LoneRefusedFileFails) {
    TempDir dir;
    writeFile(dir.file("VOICE.AUD"), "x");
    const RunResult result = run({dir.file("VOICE.AUD")});
    EXPECT_EQ(result.exitCode, ExitSomeFailed);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vocafy: " + dir.file("VOICE.AUD") + ": not an .aud voice file, skipped\n");
}

TEST(CommandLine, OptionsAndUsageErrors) {
    EXPECT_EQ(run({"--version"}).out, "Vocafy 1.0 (pelorin " PELORIN_VERSION ")\n");
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, ExitSuccess);
    EXPECT_TRUE(help.out.starts_with("Usage: vocafy [FILE...]\n"));

    // An unknown option is reported even with a file after it, and no conversion is reported.
    const RunResult unknown = run({"-x", "a.aud"});
    EXPECT_EQ(unknown.exitCode, ExitUsage);
    EXPECT_EQ(unknown.err, "vocafy: unknown option '-x'\nTry 'vocafy --help'.\n");
    // "--" with no files after it is a usage error.
    EXPECT_EQ(run({"--"}).exitCode, ExitUsage);
}

// Moves into the temporary folder so the relative name "-note.aud" resolves there, and moves back
// before checking. After "--", a name starting with "-" is taken as a file, and the report keeps
// it relative.
TEST(CommandLine, DoubleDashEndsOptions) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    writeFile("-note.aud", "dash");
    const RunResult result = run({"--", "-note.aud"});
    std::filesystem::current_path(previous);

    EXPECT_EQ(result.exitCode, ExitSuccess);
    EXPECT_EQ(result.out, "-note.aud -> -note.amr\n");
    EXPECT_EQ(readFile(dir.file("-note.amr")), kHeader + "dash");
}

} // namespace
} // namespace vocafy
