// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/tests/TestFiles.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vocafy {
namespace {

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the installed program as a terminal user without any display would.
class CliTest : public ::testing::Test {
protected:
    ProgramRun vocafy(const std::vector<std::string>& arguments) {
        const std::string program = VOCAFY_PROGRAM;

        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
                !entry.starts_with("QT_QPA_PLATFORM=")) {
                environment.emplace_back(entry);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        std::vector<std::string> argvStrings{program};
        argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : argvStrings) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        const std::string outPath = output.file("stdout");
        const std::string errPath = output.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ProgramRun run;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
            return run;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readFile(outPath);
        run.err = readFile(errPath);
        return run;
    }

    TempDir dir;
    TempDir output;
};

TEST_F(CliTest, OneFileIsConvertedOverAnOlderOutput) {
    writeFile(dir.file("msg.aud"), "frames");
    writeFile(dir.file("msg.amr"), "older output");

    const ProgramRun run = vocafy({dir.file("msg.aud")});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, dir.file("msg.aud") + " -> " + dir.file("msg.amr") + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(dir.file("msg.amr")), kHeader + "frames");
}

TEST_F(CliTest, SeveralFilesReportRefusedAndUnreadableOnesAndFail) {
    writeFile(dir.file("a.aud"), "a");
    writeFile(dir.file("VOICE.AUD"), "v");
    writeFile(dir.file("b.aud"), "b");
    writeFile(dir.file("gone.amr"), "keep me");

    const ProgramRun run =
        vocafy({dir.file("a.aud"), dir.file("VOICE.AUD"), dir.file("gone.aud"), dir.file("b.aud")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, dir.file("a.aud") + " -> " + dir.file("a.amr") + "\n" + dir.file("b.aud") + " -> " +
                           dir.file("b.amr") + "\n");
    EXPECT_EQ(run.err, "vocafy: " + dir.file("VOICE.AUD") + ": not an .aud voice file, skipped\n" +
                           "vocafy: " + dir.file("gone.aud") + ": cannot read: No such file or directory\n");
    EXPECT_EQ(readFile(dir.file("a.amr")), kHeader + "a");
    EXPECT_EQ(readFile(dir.file("b.amr")), kHeader + "b");
    EXPECT_EQ(readFile(dir.file("gone.amr")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir.file("VOICE.amr")));
}

TEST_F(CliTest, WithoutFilesOrDisplayItExplainsInsteadOfAborting) {
    const ProgramRun run = vocafy({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vocafy: no display to show the window on; to convert files without one: vocafy FILE...\n");
}

TEST_F(CliTest, VersionAndUnknownOption) {
    const ProgramRun version = vocafy({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Vocafy 1.0\n");

    const ProgramRun unknown = vocafy({"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "vocafy: unknown option '--frobnicate'\nTry 'vocafy --help'.\n");
}

} // namespace
} // namespace vocafy
