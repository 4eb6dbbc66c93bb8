// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, run without a display (or with one it cannot reach):
// what it prints, its exit status and the files it changed.

#include "ProjectVersion.h"
#include "platform/Registry.h"
#include "platform/tests/TestSupport.h"
#include "strimmo/tests/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace strimmo {
namespace {

using platform::test::unusedXDisplay;
using test::audioBytes;
using test::id3v1Tag;
using test::id3v2Tag;
using test::readFile;
using test::writeFile;

// Result of one run of the program. status stays -1 unless the program exited normally; out and
// err hold everything it wrote to stdout and stderr.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps text in single quotes for the shell. Each single quote inside is written as '\'' (close
// the quotes, add an escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Uses PROJECT_BINARY_DIR, or "." when it is unset, followed by /bin/strimmo.
std::string programPath() {
    const char* binary = std::getenv("PROJECT_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/bin/strimmo";
}

class CliTest : public testing::Test {
protected:
    // Points the registry at this test's own empty folder, then closes any open hives so that the
    // next key does not use a folder left over from an earlier test.
    void SetUp() override {
        ::setenv("LXREG_MACHINE_DIR", registryDir.path().c_str(), 1);
        platform::registry::closeHives();
    }
    // Closes the hives again so that the next test starts with none open.
    void TearDown() override { platform::registry::closeHives(); }

    // Runs strimmo in a clean environment, with no display unless one is
    // named in `variables` ("DISPLAY=:5").
    ProgramRun run(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& variables = {}) {
        // env -i clears the environment, so only PATH, HOME and the registry folder reach the
        // program, and DISPLAY and WAYLAND_DISPLAY are missing. The program shares the registry
        // folder with this test, so settingsKey can see what it stored.
        std::string command = "env -i PATH=/usr/bin:/bin HOME=" + quoted(home.path()) +
                              " LXREG_MACHINE_DIR=" + quoted(registryDir.path());
        // These come before the program path, so env takes them as variables to set.
        for (const std::string& variable : variables)
            command += " " + quoted(variable);
        command += " " + quoted(programPath());
        for (const std::string& argument : arguments)
            command += " " + quoted(argument);
        // stdout and stderr go to files in output, and stdin is /dev/null, so the program can
        // never wait for input.
        command += " >" + quoted(output / "out") + " 2>" + quoted(output / "err") + " </dev/null";
        ProgramRun result;
        // system returns the shell's wait status. A run ended by a signal is recorded as -1.
        const int status = std::system(command.c_str());
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(output / "out");
        result.err = readFile(output / "err");
        return result;
    }

    // The machine hive of the registry, which SetUp and run place in registryDir.
    platform::registry::Key settingsKey() const {
        return platform::registry::Key(platform::registry::Hive::LocalMachine,
                                       "\\Software\\Tarvost\\STRIMMO\\");
    }

    // dir holds the music folder, home is the program's HOME, and output catches what it prints.
    test::TempDir dir;
    test::TempDir home;
    test::TempDir registryDir;
    test::TempDir output;
};

// /s walks into sub. a.mp3 has both tags and b.mp3 has only an ID3v1 tag, so 2 ID3v1 tags and 1
// ID3v2 tag go from 2 files. /q means no settings are stored.
TEST_F(CliTest, RunWithQuitStripsPrintsTheSummaryAndStoresNothing) {
    std::filesystem::create_directories(dir / "sub");
    const std::string audio = audioBytes(2000);
    writeFile(dir / "a.mp3", id3v2Tag(100) + audio + id3v1Tag());
    writeFile(dir / "sub/b.mp3", audio + id3v1Tag());
    writeFile(dir / "list.m3u", "#EXTM3U\na.mp3\n");

    const ProgramRun r = run({dir.path(), "/s", "/t1", "/t2", "/r", "/q"});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "已经移除 2 个 ID3v1 标签和 1 个 ID3v2 标签，共计 2 个 MP3 文件。\n"
                     "已经检查和清除 1 个 M3U 文件和 0 个 PLS 文件。\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "a.mp3"), audio);
    EXPECT_EQ(readFile(dir / "sub/b.mp3"), audio);
    // The #EXTM3U header is dropped and each LF line end becomes CRLF.
    EXPECT_EQ(readFile(dir / "list.m3u"), "a.mp3\r\n");
    EXPECT_FALSE(settingsKey().exists());
}

// /q never opens a window, whatever the session: with a display named, the
// run is the same terminal run, and a display that cannot be reached is
// never even tried (Qt would abort on it).
TEST_F(CliTest, RunWithQuitNeverTouchesTheDisplay) {
    const std::string audio = audioBytes(800);
    writeFile(dir / "a.mp3", id3v2Tag(40) + audio + id3v1Tag());
    // The named display does not answer. Because of /q the program must never try it.
    const ProgramRun r = run({dir.path(), "/t1", "/t2", "/r", "/q"}, {"DISPLAY=" + unusedXDisplay()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "已经移除 1 个 ID3v1 标签和 1 个 ID3v2 标签，共计 1 个 MP3 文件。\n"
                     "已经检查和清除 0 个 M3U 文件和 0 个 PLS 文件。\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "a.mp3"), audio);
    EXPECT_FALSE(settingsKey().exists());
}

// A display that is named but does not answer is not taken for no display:
// the window was wanted, so one line says why it cannot open, and nothing
// runs.
TEST_F(CliTest, UnreachableDisplaySaysWhyInOneLine) {
    const std::string display = unusedXDisplay();
    const std::string audio = audioBytes(500);
    writeFile(dir / "a.mp3", audio + id3v1Tag());

    // The window is wanted with or without /r. Each time the exit status is 2 and the file keeps
    // its ID3v1 tag.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{dir.path(), "/t1"}, std::vector<std::string>{dir.path(), "/t1", "/r"}}) {
        const ProgramRun r = run(arguments, {"DISPLAY=" + display});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "strimmo: no display to open a window on (cannot connect to the X display " +
                             display +
                             "); in the terminal: strimmo FOLDER /t1 /t2 /r /q (strimmo --help lists the "
                             "switches)\n");
        EXPECT_EQ(readFile(dir / "a.mp3"), audio + id3v1Tag());
    }
}

// No display variable and no /q, so the window is wanted but cannot open.
TEST_F(CliTest, NoDisplayAndNoRunIsOneLine) {
    const ProgramRun r = run({dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "strimmo: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); in the "
              "terminal: strimmo FOLDER /t1 /t2 /r /q (strimmo --help lists the switches)\n");
}

// --help and --version are answered on the terminal before any display is
// looked at.
TEST_F(CliTest, VersionAndHelpWithAnUnreachableDisplay) {
    const std::vector<std::string> display{"DISPLAY=" + unusedXDisplay()};
    ProgramRun r = run({"--version"}, display);
    EXPECT_EQ(r.status, 0);
    // PELORIN_VERSION joins the string literal, so the expected text is one literal.
    EXPECT_EQ(r.out, "strimmo 1.4 (pelorin " PELORIN_VERSION ")\n");
    EXPECT_EQ(r.err, "");

    r = run({"--help"}, display);
    EXPECT_EQ(r.status, 0);
    // Only the first line of the usage is compared.
    EXPECT_TRUE(r.out.starts_with("strimmo <directory> /s /t1 /t2 /i /r /q\n")) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(settingsKey().exists());
}

TEST_F(CliTest, DashFormsAndFolderWithoutTrailingSlash) {
    const std::string audio = audioBytes(500);
    writeFile(dir / "a.MP3", audio + id3v1Tag());
    const ProgramRun r = run({"-T1", "-r", "-q", dir.path().substr(0, dir.path().size() - 1)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "a.MP3"), audio);
}

// Without /q the program stores the folder with its trailing slash and stores /i as 1. Remove
// ID3v1 gets no value, because /t1 was not given.
TEST_F(CliTest, RunWithoutQuitStoresTheFolderAndDepartingOptions) {
    writeFile(dir / "a.mp3", audioBytes(500));
    const ProgramRun r = run({dir.path(), "/i", "/r"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Closes the hives before reading, so the values come from what the program wrote.
    platform::registry::closeHives();
    EXPECT_EQ(settingsKey().getStringUtf8("Last Directory", ""), dir.path());
    EXPECT_EQ(settingsKey().getS32("Ignore Attributes", -1), 1);
    EXPECT_FALSE(settingsKey().hasValue("Remove ID3v1"));
}

// With Remove ID3v1 stored as 0, /r /q keeps the ID3v1 tag but still removes the ID3v2 tag. With
// Popup stored as 0, nothing is printed. Only a later /t1 removes the ID3v1 tag.
TEST_F(CliTest, StoredOptionOffStaysOffUnlessItsSwitchIsGiven) {
    ASSERT_TRUE(settingsKey().setS32("Remove ID3v1", 0).has_value());
    ASSERT_TRUE(settingsKey().setS32("Popup", 0).has_value());
    // Closes the hives before the program runs, so it reads the values just set.
    platform::registry::closeHives();
    const std::string audio = audioBytes(500);
    writeFile(dir / "a.mp3", id3v2Tag(10) + audio + id3v1Tag());

    ProgramRun r = run({dir.path(), "/r", "/q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ""); // no popup, no summary
    EXPECT_EQ(readFile(dir / "a.mp3"), audio + id3v1Tag());

    r = run({dir.path(), "/t1", "/r", "/q"});
    EXPECT_EQ(readFile(dir / "a.mp3"), audio);
}

// The first file claims a tag far longer than itself. It is left as it was, its message goes to
// stderr and the status becomes 1, yet the second file is still stripped.
TEST_F(CliTest, FailedFileGivesItsMessageAndStatusOneButTheRunGoesOn) {
    std::string damaged = id3v2Tag(10) + audioBytes(300);
    // Bytes 6 to 9 of an ID3v2 header hold its syncsafe size. Here they claim 90000 bytes in a
    // file of about 310 bytes.
    damaged.replace(6, 4, test::syncsafe(90000));
    writeFile(dir / "a_damaged.mp3", damaged);
    const std::string audio = audioBytes(300, 7);
    writeFile(dir / "b_good.mp3", id3v2Tag(10) + audio);

    const ProgramRun r = run({dir.path(), "/r", "/q"});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ID3v2 Tag of " + (dir / "a_damaged.mp3") +
                         " reaches past the end of the file - ID3v2 Tag not removed!\n");
    EXPECT_EQ(readFile(dir / "a_damaged.mp3"), damaged);
    EXPECT_EQ(readFile(dir / "b_good.mp3"), audio);
}

// A relative folder that does not exist fails with status 1 and a message. A missing absolute path
// is instead taken for a switch and gives the usage with status 2 (see MissingAbsoluteFolder).
TEST_F(CliTest, MissingFolderFails) {
    const ProgramRun r = run({"nowhere", "/r", "/q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Directory ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("/nowhere/ not found or empty.\n")) << r.err;
}

// arguments go before the folder, status is the expected exit status, and onStdout picks the
// stream that should hold the usage.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    bool onStdout;
};

class CliUsage : public CliTest, public testing::WithParamInterface<UsageCase> {};

// The existing folder is appended after the case's switches, so only the switches decide the
// outcome.
TEST_P(CliUsage, ShowsTheUsageAndChangesNothing) {
    const std::string bytes = audioBytes(500) + id3v1Tag();
    writeFile(dir / "a.mp3", bytes);
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back(dir.path());
    const ProgramRun r = run(arguments);
    EXPECT_EQ(r.status, GetParam().status);
    const std::string& usage = GetParam().onStdout ? r.out : r.err;
    // The printed usage has plain newlines where usageText has CRLF.
    EXPECT_NE(
        usage.find("strimmo <directory> /s /t1 /t2 /i /r /q\n\n\n\nExplanation:\n\n<directory>           "
                   "starting directory\n"),
        std::string::npos)
        << r.out << r.err;
    EXPECT_TRUE(usage.ends_with("/?                    this help\n"));
    EXPECT_EQ(readFile(dir / "a.mp3"), bytes);
    EXPECT_FALSE(settingsKey().exists());
}

// The help forms exit 0 and print on stdout, even --help with /r. An unknown switch, a missing
// absolute folder and /q without /r exit 2 and print on stderr.
INSTANTIATE_TEST_SUITE_P(
    Switches, CliUsage,
    testing::Values(UsageCase{"SlashQuestionMark", {"/?"}, 0, true}, UsageCase{"DashH", {"-h"}, 0, true},
                    UsageCase{"LongHelp", {"--help", "/r"}, 0, true},
                    UsageCase{"UnknownSwitch", {"/t3", "/r", "/q"}, 2, false},
                    UsageCase{"MissingAbsoluteFolder", {"/no/such/folder", "/r"}, 2, false},
                    UsageCase{"QuitWithoutRun", {"/q"}, 2, false}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace strimmo
