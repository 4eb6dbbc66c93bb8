// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProjectVersion.h"
#include "platform/tests/TestSupport.h"
#include "vocafy/tests/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

// The process environment as a null-terminated array of "NAME=value" strings, walked in vocafy()
// to build each child's environment.
extern char** environ;

namespace vocafy {
namespace {

using platform::test::unusedXDisplay;

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Outcome of one run of the program; exitCode stays -1 when the child did not end by exiting.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the installed program as a terminal user without any display would,
// or with the display variables given ("DISPLAY=:5").
class CliTest : public ::testing::Test {
protected:
    // Copies this process's environment minus the four display variables, appends the given ones,
    // and runs the built program with them. Because the filter runs first, a case's display list
    // holds the only display settings the child sees, whatever session the tests themselves run
    // in.
    ProgramRun vocafy(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& display = {}) {
        const std::string program = VOCAFY_PROGRAM;

        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            // Stripping these four makes "no display" and "unreachable display" the same on a
            // desktop, over SSH or in CI.
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
                !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("XDG_RUNTIME_DIR=")) {
                environment.emplace_back(entry);
            }
        }
        environment.insert(environment.end(), display.begin(), display.end());
        const platform::test::ProgramRun ran =
            platform::test::runProgram(program, arguments, std::move(environment), output.path());
        // EXPECT rather than ASSERT, so a crash still returns output for the caller's checks. The
        // message prints the negated status as the signal number.
        EXPECT_TRUE(ran.exited) << "ended by signal " << -ran.status << ": " << ran.err;
        // A run ended by a signal gets exit code -1, which no expected exit code in these tests
        // matches.
        return {ran.exited ? ran.status : -1, ran.out, ran.err};
    }

    // Holds the inputs and outputs of a test; output is the folder handed to runProgram, and it
    // also serves as the private XDG_RUNTIME_DIR in the Wayland case.
    TempDir dir;
    TempDir output;
};

// An existing .amr is replaced; stdout gets one "input -> output" line and stderr stays empty.
TEST_F(CliTest, OneFileIsConvertedOverAnOlderOutput) {
    writeFile(dir.file("msg.aud"), "frames");
    writeFile(dir.file("msg.amr"), "older output");

    const ProgramRun run = vocafy({dir.file("msg.aud")});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, dir.file("msg.aud") + " -> " + dir.file("msg.amr") + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(dir.file("msg.amr")), kHeader + "frames");
}

// Refused and unreadable files make the exit code 1, but the good files around them are still
// converted. Each stream lists its lines in argument order: a before b on stdout, VOICE.AUD before
// gone.aud on stderr.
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
    // A missing input leaves the matching earlier output untouched.
    EXPECT_EQ(readFile(dir.file("gone.amr")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir.file("VOICE.amr")));
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> display; // "RUNTIME" stands for XDG_RUNTIME_DIR, a private empty folder
    std::string reason;               // "X" stands for the X display named
};

// The CliTest fixture, run once per NoDisplayCase below.
class CliWithoutDisplay : public CliTest, public ::testing::WithParamInterface<NoDisplayCase> {};

// Qt aborts when it cannot reach a display; the program says why in one
// line instead, and fails as on a usage error.
TEST_P(CliWithoutDisplay, NoFilesSaysWhyInOneLineInsteadOfAborting) {
    // A single name is used both for DISPLAY and in the expected reason, so the two always agree.
    const std::string xDisplay = unusedXDisplay();
    std::vector<std::string> display;
    for (const std::string& variable : GetParam().display) {
        if (variable == "RUNTIME") {
            display.push_back("XDG_RUNTIME_DIR=" + output.path().string());
        } else {
            // A bare "DISPLAY=" gets the display name appended, e.g. ":5" gives "DISPLAY=:5";
            // other entries pass as written.
            display.push_back(variable == "DISPLAY=" ? variable + xDisplay : variable);
        }
    }
    std::string reason = GetParam().reason;
    // Only the final character is replaced: "cannot connect to the X display X" becomes "cannot
    // connect to the X display :5", and the earlier "X" stays.
    if (reason.ends_with(" X")) {
        reason.replace(reason.size() - 1, 1, xDisplay);
    }

    const ProgramRun run = vocafy({}, display);

    // Exit code 2, the same as for a usage error, with nothing on stdout.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vocafy: no display to open a window on (" + reason +
                           "); to convert files without one: vocafy FILE...\n");
}

// The lambda names each instance after its case's name, so names must be unique and valid test
// identifiers.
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
    // PELORIN_VERSION is a string macro joined to the literals around it at compile time.
    EXPECT_EQ(version.out, "Vocafy 1.0 (pelorin " PELORIN_VERSION ")\n");

    const ProgramRun help = vocafy({"--help"}, unreachable);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vocafy [FILE...]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    // Run with no display variables at all; the option error comes first, as a two-line message.
    const ProgramRun unknown = vocafy({"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "vocafy: unknown option '--frobnicate'\nTry 'vocafy --help'.\n");
}

} // namespace
} // namespace vocafy
