// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started from a terminal that has no display it can
// reach: help and version are printed before any window system is touched,
// and a start that needs a window says why it cannot in one line and ends,
// never aborting inside Qt.

#include "ProjectVersion.h"
#include "platform/tests/TestSupport.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::test::ProgramRun;
using platform::test::runProgram;
using platform::test::TempFolder;
using platform::test::unusedXDisplay;

class StartTest : public testing::Test {
protected:
    // Runs pelorin with exactly these variables besides a private home.
    ProgramRun run(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
        // The list given here is the whole environment the program sees, so DISPLAY,
        // WAYLAND_DISPLAY and XDG_RUNTIME_DIR reach it only when a case supplies them.
        environment.push_back("PATH=/usr/bin:/bin");
        environment.push_back("HOME=" + (work.path() / "home").string());
        // The temporary folder is also the working directory, so anything written relative to it
        // stays inside this test's folder.
        return runProgram(PELORIN_PROGRAM, arguments, std::move(environment), work.path());
    }

    // Each test gets its own folder, so checks on home/.config or on the music folder see only
    // this run's effects.
    TempFolder work;
};

struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    bool unreachableDisplay; // DISPLAY names an X display nobody serves
    bool help;               // else the version
};

class StartAnswers : public StartTest, public testing::WithParamInterface<AnswerCase> {};

// Help and version must come out even when DISPLAY names an X display nobody serves, which shows
// that these options are answered before any connection is tried.
TEST_P(StartAnswers, PrintedWithoutTouchingADisplay) {
    const AnswerCase& c = GetParam();
    std::vector<std::string> environment;
    if (c.unreachableDisplay)
        environment.push_back("DISPLAY=" + unusedXDisplay());
    const ProgramRun r = run(c.arguments, environment);

    // The message prints -status as the signal number, so a run that ended by signal is reported
    // with its stderr.
    ASSERT_TRUE(r.exited) << "ended by signal " << -r.status << '\n' << r.err;
    EXPECT_EQ(r.status, 0);
    // stderr must be empty, so any warning printed by Qt or the X libraries fails the case.
    EXPECT_EQ(r.err, "");
    if (c.help) {
        EXPECT_TRUE(r.out.starts_with("Usage: pelorin [FILE|FOLDER]...\n")) << r.out;
        // Help has to mention each of these fragments somewhere in its text; their order is not
        // checked.
        for (const char* part : {"file://", "already\nrunning", "--version", "_error.txt", "pelorin-cli"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part << " missing in\n" << r.out;
    } else {
        // The version is pasted into the expected text by literal concatenation, so
        // PELORIN_VERSION must expand to a string literal.
        EXPECT_EQ(r.out, "pelorin " PELORIN_VERSION "\n");
    }
    // A missing .config under the private home shows that answering these options never created
    // settings.
    EXPECT_FALSE(std::filesystem::exists(work.path() / "home" / ".config")) << "settings were touched";
}

// Each case's name becomes the test name, so names must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Options, StartAnswers,
    testing::Values(AnswerCase{"Help", {"--help"}, false, true}, AnswerCase{"ShortHelp", {"-h"}, false, true},
                    AnswerCase{"HelpAfterAFile", {"song.wav", "--help"}, false, true},
                    AnswerCase{"HelpWithAnUnreachableDisplay", {"--help"}, true, true},
                    AnswerCase{"Version", {"--version"}, false, false},
                    AnswerCase{"VersionWithAnUnreachableDisplay", {"--version"}, true, false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

struct NoWindowCase {
    const char* name;
    std::vector<std::string> arguments;
    // The variables that name a display; "RUNTIME" stands for a private,
    // empty runtime folder.
    std::vector<std::string> environment;
    // The text expected between the parentheses; the placeholder DISPLAY_NAME in it stands for the
    // X display chosen in the test.
    const char* reason;
};

class StartWithoutDisplay : public StartTest, public testing::WithParamInterface<NoWindowCase> {};

TEST_P(StartWithoutDisplay, SaysWhyInOneLineAndFails) {
    const NoWindowCase& c = GetParam();
    std::filesystem::create_directory(work.path() / "runtime");
    // The runtime folder gets owner-only rights (0700); it reaches the program only in cases that
    // list "RUNTIME".
    std::filesystem::permissions(work.path() / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> environment;
    std::string reason = c.reason;
    // One display name is used both in the environment and in the expected reason, so the two
    // always agree.
    const std::string xDisplay = unusedXDisplay();
    for (std::string entry : c.environment) {
        if (entry == "RUNTIME")
            entry = "XDG_RUNTIME_DIR=" + (work.path() / "runtime").string();
        if (entry == "DISPLAY=")
            entry += xDisplay;
        environment.push_back(entry);
    }
    // Only the first DISPLAY_NAME is replaced, which is enough because each reason holds at most
    // one.
    if (const auto at = reason.find("DISPLAY_NAME"); at != std::string::npos)
        reason.replace(at, std::strlen("DISPLAY_NAME"), xDisplay);
    std::filesystem::create_directory(work.path() / "music");
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) {
        // Only arguments not starting with '-' become paths in the music folder, so "--" and
        // "--help" in HelpAfterOptionsEnd stay as spelt.
        if (!argument.starts_with('-'))
            argument = (work.path() / "music" / argument).string();
    }

    const ProgramRun r = run(arguments, environment);

    ASSERT_TRUE(r.exited) << "ended by signal " << -r.status << '\n' << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared, so the reason must be the only line printed.
    EXPECT_EQ(r.err,
              "pelorin: no display to open a window on (" + reason + "); for the terminal use pelorin-cli\n");
    // Nothing was started: no report, no output.
    EXPECT_TRUE(platform::test::folderNames(work.path() / "music").empty());
}

// A reason that joins two failures with "; " means the Wayland display is tried before the X
// display; QT_QPA_PLATFORM=xcb with no DISPLAY covers a plug-in chosen by the user.
INSTANTIATE_TEST_SUITE_P(
    Sessions, StartWithoutDisplay,
    testing::Values(
        NoWindowCase{"NoDisplayAtAll", {}, {}, "DISPLAY and WAYLAND_DISPLAY are unset"},
        NoWindowCase{"FilesAndNoDisplay", {"song.wav"}, {}, "DISPLAY and WAYLAND_DISPLAY are unset"},
        // After "--" every argument is a file, even one spelt as an option.
        NoWindowCase{"HelpAfterOptionsEnd", {"--", "--help"}, {}, "DISPLAY and WAYLAND_DISPLAY are unset"},
        NoWindowCase{
            "XDisplayNobodyServes", {}, {"DISPLAY="}, "cannot connect to the X display DISPLAY_NAME"},
        NoWindowCase{"WaylandDisplayNobodyServes",
                     {},
                     {"RUNTIME", "WAYLAND_DISPLAY=wayland-none"},
                     "cannot connect to the Wayland display wayland-none"},
        // libwayland would add a complaint of its own without the folder.
        NoWindowCase{"WaylandDisplayWithoutRuntimeFolder",
                     {},
                     {"WAYLAND_DISPLAY=wayland-none"},
                     "XDG_RUNTIME_DIR, where the Wayland display wayland-none lies, is unset"},
        NoWindowCase{"NeitherAnswers",
                     {},
                     {"RUNTIME", "WAYLAND_DISPLAY=wayland-none", "DISPLAY="},
                     "cannot connect to the Wayland display wayland-none; cannot connect to the X display "
                     "DISPLAY_NAME"},
        NoWindowCase{"ChosenPluginWithoutItsDisplay",
                     {},
                     {"QT_QPA_PLATFORM=xcb"},
                     "no platform plug-in of QT_QPA_PLATFORM=xcb could start"}),
    [](const testing::TestParamInfo<NoWindowCase>& info) { return std::string(info.param.name); });

} // namespace
