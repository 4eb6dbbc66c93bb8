// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProjectVersion.h"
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

// An X display number nobody serves here: no socket, no lock file.
std::string unusedXDisplay() {
    for (int number = 150; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
            return ":" + n;
        }
    }
    return ":999";
}

// Runs the installed program as a terminal user without any display would,
// or with the display variables given ("DISPLAY=:5").
class CliTest : public ::testing::Test {
protected:
    ProgramRun vocafy(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& display = {}) {
        const std::string program = VOCAFY_PROGRAM;

        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
                !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("XDG_RUNTIME_DIR=")) {
                environment.emplace_back(entry);
            }
        }
        environment.insert(environment.end(), display.begin(), display.end());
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

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> display; // "RUNTIME" stands for XDG_RUNTIME_DIR, a private empty folder
    std::string reason;               // "X" stands for the X display named
};

class CliWithoutDisplay : public CliTest, public ::testing::WithParamInterface<NoDisplayCase> {};

// Qt aborts when it cannot reach a display; the program says why in one
// line instead, and fails as on a usage error.
TEST_P(CliWithoutDisplay, NoFilesSaysWhyInOneLineInsteadOfAborting) {
    const std::string xDisplay = unusedXDisplay();
    std::vector<std::string> display;
    for (const std::string& variable : GetParam().display) {
        if (variable == "RUNTIME") {
            display.push_back("XDG_RUNTIME_DIR=" + output.path().string());
        } else {
            display.push_back(variable == "DISPLAY=" ? variable + xDisplay : variable);
        }
    }
    std::string reason = GetParam().reason;
    if (reason.ends_with(" X")) {
        reason.replace(reason.size() - 1, 1, xDisplay);
    }

    const ProgramRun run = vocafy({}, display);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vocafy: no display to open a window on (" + reason +
                           "); to convert files without one: vocafy FILE...\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, CliWithoutDisplay,
    ::testing::Values(NoDisplayCase{"NoDisplayAtAll", {}, "DISPLAY and WAYLAND_DISPLAY are unset"},
                      NoDisplayCase{
                          "XDisplayNobodyServes", {"DISPLAY="}, "cannot connect to the X display X"},
                      NoDisplayCase{"WaylandDisplayNobodyServes",
                                    {"RUNTIME", "WAYLAND_DISPLAY=wayland-none"},
                                    "cannot connect to the Wayland display wayland-none"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, VersionHelpAndUnknownOption) {
    // Answered on the terminal, also when a display is named that cannot be
    // reached: no window system is touched.
    const std::vector<std::string> unreachable{"DISPLAY=" + unusedXDisplay()};
    const ProgramRun version = vocafy({"--version"}, unreachable);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Vocafy 1.0 (pelorin " PELORIN_VERSION ")\n");

    const ProgramRun help = vocafy({"--help"}, unreachable);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vocafy [FILE...]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    const ProgramRun unknown = vocafy({"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "vocafy: unknown option '--frobnicate'\nTry 'vocafy --help'.\n");
}

} // namespace
} // namespace vocafy
