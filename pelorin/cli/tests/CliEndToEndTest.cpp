// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/tests/CliRun.h"
#include "pelorin/ffmpeg/internal/ByteOrder.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// pelorin-cli converting generated media with the real transcoder: what a
// user sees in the folder, on the terminal and in the exit status.
namespace pelorin::cli {
namespace {

using namespace std::chrono_literals;
using platform::test::folderNames;
using platform::test::readFile;
using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::RunResult;
using ::testing::StartsWith;
namespace fs = std::filesystem;

class CliEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelorin-cli-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directory(m_root / "media");
        fs::create_directory(m_root / "logs");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }

    std::string media(const std::string& name) const { return (m_root / "media" / name).string(); }
    fs::path folder() const { return m_root / "media"; }
    // Waits (30 s at most) until 1.mp3 is done and the next output is being
    // written.
    void waitForTheSecondOutput() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline &&
               !(fs::exists(media("1.mp3")) && unfinishedOutputs() == 1))
            std::this_thread::sleep_for(10ms);
    }
    // Outputs being written: hidden files with data in them.
    int unfinishedOutputs() const {
        int count = 0;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder(), error)) {
            if (entry.path().filename().string().starts_with(".pelorin-part-") && entry.file_size(error) > 0)
                ++count;
        }
        return count;
    }
    RunResult run(const std::vector<std::string>& arguments) const {
        return testing::runCli((m_root / "logs").string(), arguments);
    }

    // A sine tone made by the ffmpeg tool.
    std::string tone(const std::string& name, double seconds, const std::string& options = "-ac 2") {
        const std::string path = media(name);
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:"
            "sample_rate=44100:duration=" +
            std::to_string(seconds) + " " + options + " -fflags +bitexact '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // An MP3 file with a cover (cover.jpg beside it) and the tags of the
    // ffmpeg tool's options.
    void songWithCover(const std::string& name, const std::string& tags) {
        const std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                 "testsrc=size=16x16:duration=0.04 -frames:v 1 '" +
                                 media("cover.jpg") +
                                 "' && ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                 "sine=duration=0.3 -i '" +
                                 media("cover.jpg") +
                                 "' -map 0 -map 1 -c:v copy -disposition:v attached_pic " + tags + " '" +
                                 media(name) + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
    }
    std::string text(const std::string& name, const std::string& bytes = "just text, no media\n") {
        std::ofstream(media(name), std::ios::binary) << bytes;
        return media(name);
    }

    fs::path m_root;
};

TEST_F(CliEndToEnd, BatchWithAFailureAFolderAndAVanishedPath) {
    const std::string a = tone("a.wav", 1);
    const std::string b = tone("b.wav", 0.5, "-ac 1");
    const std::string bad = text("clip.avi");
    fs::create_directory(media("folder.wav"));
    const RunResult result = run({"-f", "mp3", a, bad, media("folder.wav"), media("gone.wav"), b});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, a + " -> " + media("a.mp3") + "\n" + b + " -> " + media("b.mp3") + "\n");
    EXPECT_THAT(result.err, HasSubstr("pelorin-cli: Conversion Failed!\n"));
    EXPECT_THAT(result.err,
                HasSubstr("pelorin-cli: Input File:  clip.avi\npelorin-cli: Output File:  clip.mp3\n"));
    EXPECT_THAT(result.err, HasSubstr("report written to " + media("_error.txt")));
    EXPECT_THAT(result.err, HasSubstr("folder.wav: no such file, or a folder; skipped"));
    EXPECT_THAT(result.err, HasSubstr("gone.wav: no such file, or a folder; skipped"));
    EXPECT_THAT(folderNames(folder()),
                ElementsAre("_error.txt", "a.mp3", "a.wav", "b.mp3", "b.wav", "clip.avi", "folder.wav"));

    // The outputs are real MP3 files of the input's length.
    const RunResult probe = run({"--probe", media("a.mp3")});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_THAT(probe.out, HasSubstr("Codec (Short Name): mp3"));
    EXPECT_THAT(probe.out, HasSubstr("Channels: 2\n"));
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// -V tells what was chosen, the command each file ran with and its time;
// the result lines on stdout stay as they are. -Q silences both. Bundled.
TEST_F(CliEndToEnd, VerboseTellsTheChoicesTheCommandsAndTheTimes) {
    const std::string a = tone("a.wav", 0.5);
    const std::string b = tone("b.wav", 0.5, "-ac 1");
    const RunResult verbose = run({"-Vj2", "-q", "9", "-v", "50", a, b});
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_THAT(verbose.out, HasSubstr(a + " -> " + media("a.mp3") + "\n"));
    EXPECT_THAT(verbose.out, Not(HasSubstr("pelorin-cli:")));
    EXPECT_THAT(verbose.err, HasSubstr("pelorin-cli: format 18 (.mp3, encoder libmp3lame)\n"));
    EXPECT_THAT(verbose.err,
                HasSubstr("pelorin-cli: quality level 9 of 9, rate the input's, channels the input's, "
                          "bits the input's, volume 50%\n"));
    EXPECT_THAT(verbose.err, HasSubstr("pelorin-cli: 2 files to convert, 2 jobs at once\n"));
    // FFmpeg's own syntax, one line per file, with the volume it was asked for.
    EXPECT_EQ(countOf(verbose.err, "pelorin-cli: running: ffmpeg -i "), 2u) << verbose.err;
    EXPECT_THAT(verbose.err, HasSubstr("-acodec libmp3lame"));
    EXPECT_THAT(verbose.err, ContainsRegex("pelorin-cli: " + a + ": converted in [0-9]+\\.[0-9]+ s\n"));
    EXPECT_THAT(verbose.err, ContainsRegex("pelorin-cli: " + b + ": converted in [0-9]+\\.[0-9]+ s\n"));
    EXPECT_THAT(verbose.err, ContainsRegex("pelorin-cli: done in [0-9]+\\.[0-9]+ s\n"));

    const RunResult quiet = run({"-Qf", "flac", a});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_THAT(quiet.out, IsEmpty());
    EXPECT_THAT(quiet.err, IsEmpty());
    EXPECT_TRUE(fs::exists(media("a.flac")));
}

TEST_F(CliEndToEnd, NamesWithBlanksAndNonAsciiLetters) {
    const std::string song = tone("Grüße aus Köln.wav", 0.5);
    const std::string broken = text("它's broken.avi");
    const RunResult result = run({"-j", "2", song, broken});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, song + " -> " + media("Grüße aus Köln.mp3") + "\n");
    EXPECT_THAT(result.err, HasSubstr("Input File:  它's broken.avi\n"));
    EXPECT_THAT(folderNames(folder()),
                ElementsAre("Grüße aus Köln.mp3", "Grüße aus Köln.wav", "_error.txt", "它's broken.avi"));
    EXPECT_THAT(readFile(media("_error.txt")), StartsWith("[Input Path]: " + broken + "\r\n[Output Path]: " +
                                                          media("它's broken.mp3") + "\r\n"));
    const RunResult probe = run({"--probe", media("Grüße aus Köln.mp3")});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_THAT(probe.out, HasSubstr("Codec (Short Name): mp3"));
}

TEST_F(CliEndToEnd, NameClashesGetNumbers) {
    const std::string input = tone("a.mp3", 0.5);
    const std::string original = readFile(input);
    EXPECT_EQ(run({input}).exitCode, 0);
    EXPECT_EQ(run({input}).exitCode, 0);
    EXPECT_EQ(readFile(input), original);
    EXPECT_THAT(folderNames(folder()), ElementsAre("a (1).mp3", "a (2).mp3", "a.mp3"));
}

TEST_F(CliEndToEnd, TwoFailuresLeaveTwoReportsWithTheCommandThatRan) {
    const std::string first = text("x.avi");
    const std::string second = text("y.avi", "other text\n");
    const RunResult dry = run({"-n", first});
    ASSERT_EQ(dry.exitCode, 0);
    const std::string command =
        dry.out.substr(dry.out.find('\n') + 1, dry.out.size() - dry.out.find('\n') - 2);

    const RunResult result = run({first, second});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(folderNames(folder()), ElementsAre("_error (1).txt", "_error.txt", "x.avi", "y.avi"));

    const std::string report = readFile(media("_error.txt"));
    EXPECT_THAT(report,
                StartsWith("[Input Path]: " + first + "\r\n[Output Path]: " + media("x.mp3") +
                           "\r\n \r\n[Video Info]:\r\nFile Name: x.avi\r\nFile Size (Bytes): 20\r\n \r\n"
                           "[Format]\r\n"));
    // The command that ran wrote to the output's unfinished file, where the
    // dry run names the output.
    const std::string ran = command.substr(0, command.rfind(' ') + 1) + media(".pelorin-part-");
    EXPECT_THAT(report, HasSubstr("\r\nNumber of Streams: 0\r\n \r\n \r\n[FFmpeg Command]:\r\n" + ran));
    EXPECT_EQ(report.substr(report.size() - 3), "\r\n ") << "no line break after the last line";
    EXPECT_THAT(report, Not(HasSubstr("\r\n\r\n")));
    EXPECT_THAT(readFile(media("_error (1).txt")), StartsWith("[Input Path]: " + second + "\r\n"));
    // A text file cannot be opened as media: the specific message.
    EXPECT_THAT(result.err, HasSubstr("Error:  The input audio format is currently not supported."));
}

TEST_F(CliEndToEnd, InterruptDuringTheSecondOfThreeFiles) {
    const std::string first = tone("1.wav", 0.5);
    // Long enough that the interrupt comes while it is converted.
    const std::string second = tone("2.wav", 300, "-ac 1");
    const std::string third = tone("3.wav", 0.5);
    const std::string logs = (m_root / "logs").string();
    const pid_t pid = testing::startCli(logs, {"-f", "mp3", first, second, third});
    ASSERT_GT(pid, 0);
    // The second output is written under a hidden name once the first file
    // is done; wait until the second conversion has written into it.
    waitForTheSecondOutput();
    ::kill(pid, SIGINT);
    const RunResult result = testing::finishCli(logs, pid);

    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(result.out, first + " -> " + media("1.mp3") + "\n");
    EXPECT_THAT(result.err, IsEmpty()) << "a cancel is no failure";
    EXPECT_THAT(folderNames(folder()), ElementsAre("1.mp3", "1.wav", "2.wav", "3.wav"));
}

TEST_F(CliEndToEnd, InterruptStopsEveryParallelJob) {
    const std::string first = tone("long1.wav", 300, "-ac 1");
    const std::string second = tone("long2.wav", 300, "-ac 1");
    const std::string third = tone("short.wav", 0.5);
    const std::string logs = (m_root / "logs").string();
    const pid_t pid = testing::startCli(logs, {"-j", "2", first, second, third});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && unfinishedOutputs() < 2)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(media("long1.mp3"))) << "an unfinished output has no final name";
    ::kill(pid, SIGTERM);
    const RunResult result = testing::finishCli(logs, pid);

    EXPECT_EQ(result.exitCode, 130);
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_THAT(folderNames(folder()), ElementsAre("long1.wav", "long2.wav", "short.wav"));
}

// A run killed outright (no chance to clean up) leaves no file under a
// final name; an update run then converts what is missing, removes the
// dead run's unfinished file and leaves the finished outputs alone; a
// second update run changes nothing and says so.
TEST_F(CliEndToEnd, AKilledRunLeavesNothingAnUpdateRunCouldTakeForDone) {
    const std::string first = tone("1.wav", 0.5);
    const std::string second = tone("2.wav", 300, "-ac 1");
    const std::string logs = (m_root / "logs").string();
    const pid_t pid = testing::startCli(logs, {"-f", "mp3", first, second});
    ASSERT_GT(pid, 0);
    waitForTheSecondOutput();
    ::kill(pid, SIGKILL);
    testing::finishCli(logs, pid);
    EXPECT_FALSE(fs::exists(media("2.mp3")));
    EXPECT_EQ(unfinishedOutputs(), 1);
    const auto firstTime = fs::last_write_time(media("1.mp3"));

    // The long input is shortened so that the update run is quick; being
    // newer than nothing, it is converted.
    fs::remove(second);
    tone("2.wav", 0.5);
    const RunResult update = run({"-u", "-f", "mp3", first, second});
    EXPECT_EQ(update.exitCode, 0) << update.err;
    EXPECT_EQ(update.out, second + " -> " + media("2.mp3") + "\n");
    EXPECT_EQ(update.err, "pelorin-cli: 1 converted, 1 up to date, 0 skipped, 0 failed\n");
    EXPECT_EQ(fs::last_write_time(media("1.mp3")), firstTime);
    EXPECT_THAT(folderNames(folder()), ElementsAre("1.mp3", "1.wav", "2.mp3", "2.wav"));

    const RunResult again = run({"--update", "-f", "mp3", first, second});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_THAT(again.out, IsEmpty());
    EXPECT_EQ(again.err, "pelorin-cli: 0 converted, 2 up to date, 0 skipped, 0 failed\n");

    // An input changed after its output was made is converted again in
    // place, with no " (1)" beside it.
    fs::last_write_time(second, fs::last_write_time(media("2.mp3")) + 1s);
    const RunResult changed = run({"-u", "-f", "mp3", first, second});
    EXPECT_EQ(changed.out, second + " -> " + media("2.mp3") + "\n");
    EXPECT_THAT(folderNames(folder()), ElementsAre("1.mp3", "1.wav", "2.mp3", "2.wav"));
}

TEST_F(CliEndToEnd, ParallelJobsWriteWhatOneJobWrites) {
    std::vector<std::string> inputs;
    for (const char* name : {"p.wav", "q.flac", "r.wav", "s.wav"})
        inputs.push_back(tone(name, 1));
    // The same name four times over, as parallel jobs would race for it.
    std::vector<std::string> arguments = {"-j", "3", "-q", "128k"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const RunResult parallel = run(arguments);
    ASSERT_EQ(parallel.exitCode, 0) << parallel.err;
    std::vector<std::string> parallelBytes;
    for (const char* name : {"p.mp3", "q.mp3", "r.mp3", "s.mp3"})
        parallelBytes.push_back(readFile(media(name)));

    for (const char* name : {"p.mp3", "q.mp3", "r.mp3", "s.mp3"})
        fs::remove(media(name));
    arguments[1] = "1";
    ASSERT_EQ(run(arguments).exitCode, 0);
    int i = 0;
    for (const char* name : {"p.mp3", "q.mp3", "r.mp3", "s.mp3"}) {
        EXPECT_FALSE(parallelBytes[i].empty());
        // Compared as a whole, not printed: the bytes are binary.
        EXPECT_TRUE(readFile(media(name)) == parallelBytes[i++]) << name;
    }
}

TEST_F(CliEndToEnd, ParallelJobsNeverShareAName) {
    std::vector<std::string> arguments = {"-j", "0", "--quiet"};
    for (const char* name : {"t.wav", "t.flac", "t.aiff", "t.mp3"})
        arguments.push_back(tone(name, 0.5));
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, IsEmpty()) << "--quiet";
    EXPECT_THAT(folderNames(folder()), ElementsAre("t (1).mp3", "t (2).mp3", "t (3).mp3", "t (4).mp3",
                                                   "t.aiff", "t.flac", "t.mp3", "t.wav"));
}

// Every file and folder under root, by path relative to it, with its size,
// modification time and bytes: equal snapshots mean nothing changed.
std::map<std::string, std::string> treeSnapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string line = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
        if (entry.is_regular_file())
            line += " " + readFile(entry.path().string());
        entries[entry.path().lexically_relative(root).string()] = line;
    }
    return entries;
}

std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CliFolders : public CliEndToEnd {
protected:
    // A short tone under a name no shell command could carry unquoted.
    void toneAt(const std::string& relative) {
        fs::create_directories((folder() / relative).parent_path());
        fs::rename(tone("tone.wav", 0.2), folder() / relative);
    }
    void textAt(const std::string& relative, const std::string& bytes) {
        std::ofstream(folder() / relative, std::ios::binary) << bytes;
    }
};

// Names from old Latin-1 disks: the outputs carry the very bytes of the
// input's name, beside it and under -o; what the terminal and the report
// show has U+FFFD in their place.
TEST_F(CliFolders, NamesThatAreNoUtf8ConvertUnderTheirOwnBytes) {
    toneAt("caf\xE9.wav");
    toneAt("old\xE9/sub\xFF.wav");
    textAt("bad\xE9.wav", "not audio");
    const RunResult beside = run({media("caf\xE9.wav")});
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_TRUE(fs::exists(folder() / "caf\xE9.mp3"));
    EXPECT_THAT(beside.out, HasSubstr("caf\xEF\xBF\xBD.wav -> "));
    EXPECT_THAT(beside.out, HasSubstr("caf\xEF\xBF\xBD.mp3\n"));

    const fs::path out = m_root / "out";
    const RunResult walked = run({"-R", "-o", out.string(), media("old\xE9")});
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    EXPECT_THAT(filesUnder(out), ElementsAre("sub\xFF.mp3"));

    const RunResult failed = run({media("bad\xE9.wav")});
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_THAT(failed.err, HasSubstr("bad\xEF\xBF\xBD.wav"));
    EXPECT_EQ(failed.err.find("bad\xE9"), std::string::npos) << "raw bytes on the terminal";
    const std::string report = readFile(folder() / "_error.txt");
    EXPECT_THAT(report, HasSubstr("bad\xEF\xBF\xBD.wav"));
    EXPECT_FALSE(fs::exists(folder() / "bad\xE9.mp3"));
}

TEST_F(CliFolders, RecursiveIntoAnOutputFolderMirrorsTheTreeAndTouchesNoInput) {
    const std::string hostile = "music/it's \"loud\" $HOME; rm -rf x.wav";
    toneAt(hostile);
    toneAt("music/Ünïcödé/日本.wav");
    toneAt("music/-dash.wav");
    toneAt("music/sub/deeper/x.wav");
    toneAt("music/.hidden/secret.wav");
    toneAt("-named.wav");
    const std::string cover = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                              "testsrc=size=16x16:duration=0.04 -frames:v 1 '" +
                              media("cover.jpg") + "'";
    ASSERT_EQ(std::system(cover.c_str()), 0) << cover;
    fs::rename(media("cover.jpg"), folder() / "music/cover.jpg");
    textAt("music/list.m3u", "#EXTM3U\n#EXTINF:1,x\nsub/deeper/x.wav\n");
    textAt("music/album.cue", "FILE \"x.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const std::string music = media("music");
    const std::string named = media("-named.wav");
    const fs::path out = m_root / "out";
    const std::map<std::string, std::string> before = treeSnapshot(folder());
    const std::string notes = "pelorin-cli: skipped (no audio): " + music + "/album.cue\n" +
                              "pelorin-cli: skipped (no audio): " + music + "/cover.jpg\n" +
                              "pelorin-cli: skipped (no audio): " + music + "/list.m3u\n";

    // A dry run names the outputs under the folder and makes none of them.
    const RunResult dry = run({"-n", "-R", "-o", out.string(), "--", music, named});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.err, notes);
    EXPECT_THAT(dry.out, HasSubstr("\n" + (out / "sub/deeper/x.mp3").string() + "\n"));
    EXPECT_THAT(dry.out, HasSubstr("\n" + (out / "-named.mp3").string() + "\n"));
    EXPECT_FALSE(fs::exists(out));

    const std::vector<std::string> arguments = {"-R", "-o", out.string(), "--", music, named};
    const RunResult first = run(arguments);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, notes + "pelorin-cli: 5 converted, 0 up to date, 3 skipped, 0 failed\n")
        << "passed-over files are no failure";
    EXPECT_THAT(first.out, HasSubstr(music + "/Ünïcödé/日本.wav -> " + (out / "Ünïcödé/日本.mp3").string()));
    const std::string hostileOut = "it's \"loud\" $HOME; rm -rf x.mp3";
    EXPECT_THAT(filesUnder(out),
                ElementsAre("-dash.mp3", "-named.mp3", hostileOut, "sub/deeper/x.mp3", "Ünïcödé/日本.mp3"));

    const std::map<std::string, std::string> firstOutputs = treeSnapshot(out);
    const RunResult second = run(arguments);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_THAT(filesUnder(out),
                ElementsAre("-dash (1).mp3", "-dash.mp3", "-named (1).mp3", "-named.mp3",
                            "it's \"loud\" $HOME; rm -rf x (1).mp3", hostileOut, "sub/deeper/x (1).mp3",
                            "sub/deeper/x.mp3", "Ünïcödé/日本 (1).mp3", "Ünïcödé/日本.mp3"));
    // The first run's outputs are left exactly as they were (their folders
    // gained the new ones).
    const std::map<std::string, std::string> secondOutputs = treeSnapshot(out);
    for (const auto& [file, state] : firstOutputs) {
        if (fs::is_directory(out / file))
            continue;
        EXPECT_TRUE(secondOutputs.at(file) == state) << file;
    }

    EXPECT_TRUE(treeSnapshot(folder()) == before) << "the inputs' tree is untouched";
    EXPECT_THAT(filesUnder(m_root), Not(Contains(::testing::HasSubstr("_error"))));
    const RunResult probe = run({"--probe", (out / "Ünïcödé/日本.mp3").string()});
    EXPECT_THAT(probe.out, HasSubstr("Codec (Short Name): mp3"));
}

// A failure under an output folder still leaves its report beside the
// input, and the status says a file failed.
TEST_F(CliFolders, FailureReportStaysBesideTheInput) {
    toneAt("in/good.wav");
    textAt("in/bad.wav", std::string(4096, 'x'));
    const fs::path out = m_root / "out";
    const RunResult result = run({"-o", out.string(), media("in/good.wav"), media("in/bad.wav")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(filesUnder(out), ElementsAre("good.mp3"));
    EXPECT_THAT(folderNames(folder() / "in"), ElementsAre("_error.txt", "bad.wav", "good.wav"));
    EXPECT_THAT(readFile(media("in/_error.txt")), HasSubstr("[Output Path]: " + (out / "bad.mp3").string()));
}

// The failure reasons of a run's stderr, in order: the line that follows
// each failure message. A message followed by anything else gives an empty
// reason, so a line of another job in between shows.
std::vector<std::string> reasonsIn(const std::string& err) {
    static const std::string kMessageEnd = "pelorin-cli: We are sorry for the inconvenience.\n";
    static const std::string kReason = "pelorin-cli: Reason:  ";
    std::vector<std::string> reasons;
    for (std::size_t at = err.find(kMessageEnd); at != std::string::npos; at = err.find(kMessageEnd, at)) {
        at += kMessageEnd.size();
        const std::size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at);
        reasons.push_back(line.starts_with(kReason) ? line.substr(kReason.size()) : std::string());
    }
    return reasons;
}

class CliFailureReason : public CliEndToEnd {
protected:
    // Bytes no demuxer takes for media, under a name that says otherwise.
    std::string noise(const std::string& name) {
        std::mt19937 generator(7);
        std::string bytes(64 * 1024, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(generator());
        return text(name, bytes);
    }
};

TEST_F(CliFailureReason, FollowsEachFailureMessageEvenWithParallelJobs) {
    const std::string first = noise("noise.wav");
    const std::string second = noise("static.wav");
    const RunResult result = run({"-j", "2", first, second});
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> reasons = reasonsIn(result.err);
    ASSERT_EQ(reasons.size(), 2u) << result.err;
    for (const std::string& reason : reasons)
        EXPECT_THAT(reason, Not(IsEmpty())) << result.err;
}

// Holds once the transcoder's run reports the stage that failed and
// FFmpeg's own text for it; until then the reason is a generic word.
TEST_F(CliFailureReason, UnreadableInputNamesTheInputAndFFmpegsText) {
    const std::string input = noise("noise.wav");
    const RunResult result = run({input});
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> reasons = reasonsIn(result.err);
    ASSERT_EQ(reasons.size(), 1u) << result.err;
    EXPECT_THAT(reasons[0], HasSubstr("noise.wav"));
    EXPECT_THAT(reasons[0], HasSubstr("Invalid data found when processing input"));
}

TEST_F(CliFailureReason, VideoWithoutSoundHasNoAudioStream) {
    const std::string video = media("silent.mp4");
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "testsrc=duration=1:size=64x64:rate=5 -an '" +
                                video + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const RunResult result = run({video});
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> reasons = reasonsIn(result.err);
    ASSERT_EQ(reasons.size(), 1u) << result.err;
    EXPECT_THAT(reasons[0], HasSubstr("no audio stream"));
}

std::string littleEndian(std::uint64_t value, std::size_t width) {
    std::string out;
    pelorin::ffmpeg::internal::appendLittleEndian(out, value, width);
    return out;
}

std::string bigEndian(std::uint64_t value, std::size_t width) {
    std::string out;
    pelorin::ffmpeg::internal::appendBigEndian(out, value, width);
    return out;
}

// Inputs whose headers are sound but which hold not one sample.
std::string headerOnlyWav() {
    const std::string format = "fmt " + littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(2, 2) +
                               littleEndian(44100, 4) + littleEndian(176400, 4) + littleEndian(4, 2) +
                               littleEndian(16, 2);
    return "RIFF" + littleEndian(4 + format.size() + 8, 4) + "WAVE" + format + "data" + littleEndian(0, 4);
}

std::string emptySoundAiff() {
    // 44100 as an 80-bit extended number.
    const std::string rate("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const std::string common =
        "COMM" + bigEndian(18, 4) + bigEndian(2, 2) + bigEndian(0, 4) + bigEndian(16, 2) + rate;
    const std::string sound = "SSND" + bigEndian(8, 4) + bigEndian(0, 4) + bigEndian(0, 4);
    return "FORM" + bigEndian(4 + common.size() + sound.size(), 4) + "AIFF" + common + sound;
}

std::string metadataOnlyFlac() {
    // STREAMINFO: block sizes, frame sizes unknown, 44100 Hz, 2 channels,
    // 16 bits, 0 samples, no MD5.
    const std::uint64_t packed =
        (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36);
    const std::string info = bigEndian(4096, 2) + bigEndian(4096, 2) + bigEndian(0, 3) + bigEndian(0, 3) +
                             bigEndian(packed, 8) + std::string(16, '\0');
    return "fLaC" + std::string("\x80", 1) + bigEndian(info.size(), 3) + info;
}

struct NoSoundCase {
    const char* name;
    const char* fileName;
    std::string (*bytes)(); // null: made by the ffmpeg tool, see below
};

void PrintTo(const NoSoundCase& c, std::ostream* out) {
    *out << c.name;
}

class NoSound : public CliFailureReason, public ::testing::WithParamInterface<NoSoundCase> {};

// An output without one sample would be reported as done and give the user
// an empty file: such a run fails, with its report and no output left.
TEST_P(NoSound, FailsAndLeavesNoOutput) {
    const NoSoundCase& c = GetParam();
    std::string input;
    if (c.bytes) {
        input = text(c.fileName, c.bytes());
    } else {
        // An audio book with its chapters, whose audio track lists no
        // sample at all.
        input = media(c.fileName);
        std::ofstream(media("chapters.txt"))
            << ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
               "title=One\n";
        const std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                 "anullsrc=r=44100:cl=stereo -i '" +
                                 media("chapters.txt") + "' -map_chapters 1 -frames:a 1 -c:a aac -f ipod '" +
                                 input + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        fs::remove(media("chapters.txt"));
        std::string bytes = readFile(input);
        const std::size_t sizes = bytes.find("stsz");
        ASSERT_NE(sizes, std::string::npos);
        bytes.replace(sizes + 12, 4, bigEndian(0, 4)); // the sample count
        text(c.fileName, bytes);
    }
    const RunResult result = run({"-f", "mp3", input});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_THAT(reasonsIn(result.err), ElementsAre("no audio could be decoded")) << result.err;
    EXPECT_THAT(folderNames(folder()), ElementsAre("_error.txt", c.fileName));
}

INSTANTIATE_TEST_SUITE_P(
    CliEndToEnd, NoSound,
    ::testing::Values(NoSoundCase{"HeaderOnlyWav", "empty.wav", &headerOnlyWav},
                      NoSoundCase{"AiffWithEmptySoundChunk", "empty.aiff", &emptySoundAiff},
                      NoSoundCase{"AmrMagicOnly", "empty.amr", [] { return std::string("#!AMR\n"); }},
                      NoSoundCase{"MetadataOnlyFlac", "empty.flac", &metadataOnlyFlac},
                      NoSoundCase{"AudioBookOfChaptersOnly", "book.m4b", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO would block the run until a writer comes, a device never ends:
// neither is opened, and nothing is made for them.
TEST_F(CliEndToEnd, InputsThatAreNoRegularFilesAreRefusedBeforeOpening) {
    const std::string fifo = media("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = media("socket.wav");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string device = media("zero.wav");
    fs::create_symlink("/dev/zero", device);
    const std::string song = tone("song.wav", 0.2);

    const RunResult result = run({"-f", "mp3", fifo, socketPath, device, song});
    ::close(listener);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, song + " -> " + media("song.mp3") + "\n");
    EXPECT_THAT(result.err, HasSubstr("pelorin-cli: " + fifo + ": not a regular file but a FIFO; skipped\n"));
    EXPECT_THAT(result.err,
                HasSubstr("pelorin-cli: " + socketPath + ": not a regular file but a socket; skipped\n"));
    EXPECT_THAT(result.err,
                HasSubstr("pelorin-cli: " + device + ": not a regular file but a device; skipped\n"));
    EXPECT_THAT(folderNames(folder()),
                ElementsAre("pipe.mp3", "socket.wav", "song.mp3", "song.wav", "zero.wav"));
    EXPECT_FALSE(fs::exists("/dev/zero.mp3"));
}

// An output folder that cannot be made gives the system's reason for the
// folder, not for the file that then could not be created in it.
TEST_F(CliFailureReason, OutputFolderThatCannotBeMadeNamesTheFolder) {
    const std::string song = tone("song.wav", 0.2);
    text("in the way", "a file");
    const std::string outputs = media("in the way") + "/out";
    const RunResult result = run({"-f", "mp3", "-o", outputs, song});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(reasonsIn(result.err),
                ElementsAre("cannot create the output folder '" + outputs + "': Not a directory"));
    EXPECT_THAT(folderNames(folder()), ElementsAre("_error.txt", "in the way", "song.wav"));
}

// An output name one byte longer than a name may be: the file fails before
// any run, with the system's reason, its report and nothing else left.
TEST_F(CliFailureReason, OutputThatCannotBeCreatedFailsBeforeTheRun) {
    const std::string title(252, 'n');
    const std::string input = text(title + ".au");
    const RunResult result = run({input});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(reasonsIn(result.err), ElementsAre("cannot create the output file '" + media(title + ".mp3") +
                                                   "': File name too long"));
    EXPECT_THAT(folderNames(folder()), ElementsAre("_error.txt", title + ".au"));
    const std::string report = readFile(media("_error.txt"));
    EXPECT_THAT(report, HasSubstr("\r\n[Error]:\r\ncannot create the output file '"));
    EXPECT_THAT(report, Not(HasSubstr("[FFmpeg Command]")));
}

// find -print0 | pelorin-cli --files-from - -0: every name arrives whole,
// blanks and line ends included; a list that names nothing does nothing.
TEST_F(CliEndToEnd, FilesFromAListOnStandardInputOrInAFile) {
    tone("one.wav", 0.2);
    tone("two\nlines.wav", 0.2);
    text("notes.txt");
    const std::string found = "cd '" + folder().string() + "' && find . -name '*.wav' -print0 | '" +
                              PELORIN_CLI + "' --quiet --files-from - -0 2>&1";
    EXPECT_EQ(pelorin::ffmpeg::testing::capture(found), "");
    EXPECT_THAT(folderNames(folder()),
                ElementsAre("notes.txt", "one.mp3", "one.wav", "two\nlines.mp3", "two\nlines.wav"));

    std::ofstream(m_root / "list.txt") << media("one.wav") << "\n\n";
    const RunResult listed = run({"-f", "flac", "--files-from", (m_root / "list.txt").string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(fs::exists(media("one.flac")));

    std::ofstream(m_root / "empty.txt") << "";
    EXPECT_EQ(run({"--files-from", (m_root / "empty.txt").string()}).exitCode, 0);
    const RunResult missing = run({"--files-from", (m_root / "none.txt").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_THAT(missing.err, HasSubstr("cannot read the file list '" + (m_root / "none.txt").string() +
                                       "': No such file or directory"));
}

// Tags and the cover go along by default; --no-tags leaves the picture
// behind.
TEST_F(CliEndToEnd, KeepsTagsAndTheCoverUnlessToldNotTo) {
    ASSERT_NO_FATAL_FAILURE(songWithCover("song.mp3", "-metadata title=Song"));
    const auto streams = [](const std::string& file) {
        return pelorin::ffmpeg::testing::capture(
            "ffprobe -v error -show_entries stream=codec_type:stream_tags=title:format_tags=title "
            "-of csv=p=0 '" +
            file + "'");
    };
    for (const auto& [folderName, extra, expected] :
         {std::tuple<std::string, std::vector<std::string>, std::string>{"kept", {}, "audio\nvideo\nSong\n"},
          {"plain", {"--no-tags"}, "audio\nSong\n"}}) {
        std::vector<std::string> arguments = {"-f", ".FLAC", "-o", (m_root / folderName).string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(media("song.mp3"));
        const RunResult result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(streams((m_root / folderName / "song.flac").string()), expected) << folderName;
    }
}

struct AliasedOutputCase {
    const char* name;
    std::string stem;  // of the input and its output
    bool outputExists; // so the output gets a number
};

void PrintTo(const AliasedOutputCase& c, std::ostream* out) {
    *out << c.name;
}

class AliasedOutput : public CliEndToEnd, public ::testing::WithParamInterface<AliasedOutputCase> {};

// A name that a command line cannot carry as it is gets an alias; the
// finishing steps of a WMA output (tags once, the cover added) must reach
// the user's file, not the alias, and leave nothing in the temporary folder.
TEST_P(AliasedOutput, WmaKeepsItsTagsOnceAndItsCover) {
    const AliasedOutputCase& c = GetParam();
    const std::string input = media(c.stem + ".mp3");
    ASSERT_NO_FATAL_FAILURE(
        songWithCover("source.mp3", "-id3v2_version 3 -metadata title=Song -metadata artist=Someone"));
    fs::rename(media("source.mp3"), input);
    std::string expectedOutput = media(c.stem + ".wma");
    if (c.outputExists) {
        text(c.stem + ".wma", "a file of the user's own");
        expectedOutput = media(c.stem + " (1).wma");
    }
    const fs::path temporary = m_root / "tmp";
    fs::create_directory(temporary);

    const RunResult result = testing::runCli((m_root / "logs").string(), {"-f", "wma", input}, {},
                                             {{"TMPDIR", temporary.string()}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(expectedOutput))) << result.out;
    EXPECT_THAT(folderNames(temporary), IsEmpty()) << "aliases and copies left behind";
    if (c.outputExists) {
        EXPECT_EQ(readFile(media(c.stem + ".wma")), "a file of the user's own");
    }

    // The tag library reads it under a plain name.
    fs::copy_file(expectedOutput, m_root / "check.wma");
    const std::string script = std::string(PELORIN_SOURCE_DIR) + "/pelorin/ffmpeg/tests/read_tags.py";
    const std::string read = pelorin::ffmpeg::testing::capture("/usr/bin/python3 '" + script + "' --tsv '" +
                                                               (m_root / "check.wma").string() + "'");
    std::vector<std::string> fields;
    std::istringstream cells(read.substr(0, read.find('\n')));
    for (std::string cell; std::getline(cells, cell, '\t');)
        fields.push_back(cell);
    ASSERT_GE(fields.size(), 7u) << read;
    EXPECT_EQ(fields[1], "Song");
    EXPECT_EQ(fields[2], "Someone");
    const std::string cover = pelorin::ffmpeg::testing::capture("sha256sum '" + media("cover.jpg") + "'");
    EXPECT_EQ(fields[5], cover.substr(0, 64)) << "the cover, once";
    EXPECT_EQ(fields[6], "1") << "a tag written twice";
}

INSTANTIATE_TEST_SUITE_P(CliEndToEnd, AliasedOutput,
                         ::testing::Values(AliasedOutputCase{"Blank", "my song", false},
                                           AliasedOutputCase{"Latin1Byte", "caf\xE9", false},
                                           AliasedOutputCase{"Quote", "say \"hi\"", false},
                                           AliasedOutputCase{"Numbered", "plain", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reasons name the user's files, never the aliases the run used for them.
TEST_F(CliFailureReason, NamesTheInputNotItsAlias) {
    const std::string input = noise("some noise.wav");
    const RunResult result = run({input});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(reasonsIn(result.err),
                ElementsAre("opening the input '" + input + "': Invalid data found when processing input"));
}

} // namespace
} // namespace pelorin::cli
