// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalSink.h"

#include "pelorin/cli/TerminalText.h"

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelorin::cli {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

// What a sink wrote to its two streams.
class Streams {
public:
    // Both streams are anonymous temporary files, so a test can read back everything the sink
    // wrote to each.
    Streams() : m_out(std::tmpfile()), m_err(std::tmpfile()) {}
    ~Streams() {
        std::fclose(m_out);
        std::fclose(m_err);
    }
    std::FILE* out() const { return m_out; }
    std::FILE* err() const { return m_err; }
    std::string outText() const { return read(m_out); }
    std::string errText() const { return read(m_err); }

private:
    // Flushes what the sink buffered, rewinds and reads to the end; each call returns everything
    // written so far, hence the EndsWith checks, and stopping at EOF lets the sink write again
    // afterwards without a seek.
    static std::string read(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }
    std::FILE* m_out;
    std::FILE* m_err;
};

// Builds a FileOutcome for fileFinished; the report path is empty unless given, and the sink then
// reports that the failure report could not be written.
mp3conv::FileOutcome outcome(mp3conv::FileStatus status, const char16_t* input, const char16_t* output,
                             const char16_t* report = u"") {
    mp3conv::FileOutcome result;
    result.status = status;
    result.inputPath = input;
    result.outputPath = output;
    result.reportPath = report;
    return result;
}

TEST(TerminalSink, PlainLinesNameEachConvertedFile) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Lines, 3, u"/usr/share/doc/pelorin/report.html", streams.out(),
                      streams.err());
    // In Lines mode progress updates draw nothing: stdout holds only the one result line.
    sink.processStatusStart();
    sink.processStatusUpdate(100, 0, u"a.mp3");
    sink.processStatusUpdate(90, 45, u"a.mp3");
    sink.fileFinished(outcome(mp3conv::FileStatus::Converted, u"/in/a.wav", u"/in/a.mp3"));
    // A skipped file gives no result line; its notice goes to stderr only.
    sink.fileFinished(outcome(mp3conv::FileStatus::Skipped, u"/in/gone.wav", u""));
    // Builds the multi-line failure message from the base names and the report link given to the
    // constructor; every line, empty ones too, carries the program prefix.
    sink.reportError(u"b.avi", u"b.mp3", 1);
    // The failure adds its report path after the message.
    sink.fileFinished(outcome(mp3conv::FileStatus::Failed, u"/in/b.avi", u"/in/b.mp3", u"/in/_error.txt"));
    sink.processStatusEnd();

    EXPECT_EQ(streams.outText(), "/in/a.wav -> /in/a.mp3\n");
    EXPECT_EQ(streams.errText(), "pelorin-cli: /in/gone.wav: no such file, or a folder; skipped\n"
                                 "pelorin-cli: Conversion Failed!\n"
                                 "pelorin-cli: \n"
                                 "pelorin-cli: Input File:  b.avi\n"
                                 "pelorin-cli: Output File:  b.mp3\n"
                                 "pelorin-cli: \n"
                                 "pelorin-cli: Error:  Unknown error has happened.\n"
                                 "pelorin-cli: \n"
                                 "pelorin-cli: Please send us the \"_error.txt\" file.\n"
                                 "pelorin-cli: How to report a problem:\n"
                                 "pelorin-cli: /usr/share/doc/pelorin/report.html\n"
                                 "pelorin-cli: \n"
                                 "pelorin-cli: We are sorry for the inconvenience.\n"
                                 "pelorin-cli: report written to /in/_error.txt\n");
    // Only the converted file counts as converted; the skipped and the failed one both count as
    // unfinished.
    EXPECT_EQ(sink.converted(), 1u);
    EXPECT_EQ(sink.unfinished(), 2u);
}

TEST(TerminalSink, QuietPrintsNoResultsButStillTheFailures) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Quiet, 1, u"", streams.out(), streams.err());
    // Quiet draws no progress and prints no result, yet a failure still reaches stderr.
    sink.processStatusUpdate(10, 5, u"a.mp3");
    sink.fileFinished(outcome(mp3conv::FileStatus::Converted, u"/in/a.wav", u"/in/a.mp3"));
    sink.fileFinished(outcome(mp3conv::FileStatus::Failed, u"/in/b.avi", u"/in/b.mp3"));
    EXPECT_THAT(streams.outText(), IsEmpty());
    EXPECT_THAT(streams.errText(), HasSubstr("/in/b.avi: the failure report could not be written"));
}

TEST(TerminalSink, BarShowsOverallProgressAndTheRunningFile) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Bar, 2, u"", streams.out(), streams.err());
    sink.processStatusUpdate(100, 0, u"a.mp3");
    // Each redraw starts with a carriage return and an erase to the end of the line, then the
    // 30-cell bar, the running file's number out of the count, two spaces, the name and its
    // percent.
    EXPECT_THAT(streams.outText(), EndsWith("\r\033[K[..............................] 1/2  a.mp3 0%"));
    sink.fileFinished(outcome(mp3conv::FileStatus::Converted, u"/in/a.wav", u"/in/a.mp3"));
    // The bar is wiped before the result line, so the line stands alone.
    EXPECT_THAT(streams.outText(), EndsWith("a.mp3 0%\r\033[K/in/a.wav -> /in/a.mp3\n"));
    sink.processStatusUpdate(100, 0, u"b.mp3");
    // With one of two files done, 15 of the 30 cells are filled and the number moves to 2/2.
    EXPECT_THAT(streams.outText(), EndsWith("\r\033[K[###############...............] 2/2  b.mp3 0%"));
    // A cancelled file writes no result line and no message.
    sink.fileFinished(outcome(mp3conv::FileStatus::Cancelled, u"/in/b.wav", u"/in/b.mp3"));
    sink.processStatusEnd();
    // Ending the run wipes the bar, leaving the cursor at the start of an empty line.
    EXPECT_THAT(streams.outText(), EndsWith("b.mp3 0%\r\033[K"));
    EXPECT_THAT(streams.errText(), IsEmpty()) << "a cancelled file is no failure";
    EXPECT_THAT(streams.outText(), Not(HasSubstr("/in/b.wav")));
}

// What the last redraw left on the terminal's line.
std::string lastDrawn(const std::string& out) {
    // The wipe sequence is four bytes, skipped to get what follows it; with no wipe the whole
    // output is the line.
    const std::size_t wipe = out.rfind("\r\033[K");
    return wipe == std::string::npos ? out : out.substr(wipe + 4);
}

// A long name in a narrow window used to wrap the bar onto a second row,
// which the next carriage return could not reach: a stale bar per redraw.
TEST(TerminalSink, BarFitsTheTerminalAsWideAsItIsAtEachRedraw) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Bar, 2, u"", streams.out(), streams.err());
    int columns = 40;
    // The source is asked at each redraw and captures columns by reference, so changing the
    // variable below stands for resizing the window.
    sink.setColumnSource([&columns] { return columns; });
    const std::u16string name = u"a long name\nwith a line end 日本語の名前です.mp3";
    sink.processStatusUpdate(100, 0, name);
    std::string drawn = lastDrawn(streams.outText());
    // Strictly less than the width, leaving the last column free; the name is shortened in the
    // middle, so its ".mp3" end and the percent stay.
    EXPECT_LT(displayWidth(drawn), 40) << drawn;
    EXPECT_THAT(drawn, HasSubstr("…"));
    EXPECT_THAT(drawn, Not(HasSubstr("\n"))) << "a name cannot end the bar's line";
    EXPECT_THAT(drawn, EndsWith(".mp3 0%"));

    columns = 120; // the window was widened
    sink.processStatusUpdate(100, 0, name);
    drawn = lastDrawn(streams.outText());
    // At 120 columns the whole name fits, with its line end shown as '?'.
    EXPECT_THAT(drawn, EndsWith("] 1/2  a long name?with a line end 日本語の名前です.mp3 0%"));
}

TEST(TerminalSink, PlainLinesHoldNoControlCharacters) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Lines, 1, u"", streams.out(), streams.err());
    // Still draws nothing in Lines mode.
    sink.processStatusUpdate(100, 50, u"x.mp3");
    sink.fileFinished(outcome(mp3conv::FileStatus::Converted, u"/in/x\r\033[2J.wav", u"/in/x\r\033[2J.mp3"));
    // The carriage return and the escape byte each become '?'; the printable rest of the escape
    // sequence is kept.
    EXPECT_EQ(streams.outText(), "/in/x??[2J.wav -> /in/x??[2J.mp3\n");
}

TEST(TerminalSink, VerboseNotesEachFilesTimeAndClearsTheBarFirst) {
    Streams streams;
    TerminalSink sink(ProgressDisplay::Bar, 2, u"", streams.out(), streams.err());
    // Verbose adds notes and per-file times on stderr.
    sink.setVerbose(true);
    sink.processStatusUpdate(100, 0, u"a.mp3");
    // The note needs a clean line, so the bar is wiped, the note written to stderr, and the bar
    // drawn again.
    sink.note("running: ffmpeg -i a.wav a.mp3");
    // Wiped for the note and drawn again below it.
    EXPECT_THAT(streams.outText(),
                EndsWith("a.mp3 0%\r\033[K\r\033[K[..............................] 1/2  a.mp3 0%"));
    sink.fileFinished(outcome(mp3conv::FileStatus::Converted, u"/in/a.wav", u"/in/a.mp3"));
    sink.processStatusUpdate(100, 0, u"b.mp3");
    sink.fileFinished(outcome(mp3conv::FileStatus::Failed, u"/in/b.wav", u"/in/b.mp3", u"/in/_error.txt"));
    // After a failure the report line comes before the time; times have two decimals.
    EXPECT_THAT(streams.errText(),
                MatchesRegex("pelorin-cli: running: ffmpeg -i a.wav a.mp3\n"
                             "pelorin-cli: /in/a.wav: converted in [0-9]+\\.[0-9][0-9] s\n"
                             "pelorin-cli: report written to /in/_error.txt\n"
                             "pelorin-cli: /in/b.wav: failed after [0-9]+\\.[0-9][0-9] s\n"));
}

// Parallel jobs that fail at the same moment: each message keeps its own
// reason on the line right below it, flattened to one line.
TEST(TerminalSink, EachReasonFollowsItsOwnMessage) {
    Streams streams;
    // Eight threads each send 20 failures at once.
    TerminalSink sink(ProgressDisplay::Lines, 8, u"", streams.out(), streams.err());
    {
        // std::jthread joins on destruction, so the closing of the inner block waits for all jobs
        // before stderr is read.
        std::vector<std::jthread> jobs;
        for (char job = '0'; job < '8'; ++job) {
            jobs.emplace_back([&sink, job] {
                const std::u16string name = u"f" + std::u16string(1, static_cast<char16_t>(job));
                for (int i = 0; i < 20; ++i)
                    sink.reportFailure(name + u".avi", name + u".mp3", 1,
                                       std::string("why ") + job + "\nand more");
            });
        }
    }
    std::istringstream lines(streams.errText());
    int messages = 0;
    char job = '?';
    for (std::string line; std::getline(lines, line);) {
        // Input lines end in "f<job>.avi", so the job's digit sits five characters from the end;
        // any other line ending gives '?', which no reason line matches.
        if (line.starts_with("pelorin-cli: Input File:  f"))
            job = line.back() == 'i' ? line[line.size() - 5] : '?';
        // The message's last line; the very next line must be its own job's reason, with the
        // reason's line end turned into a space.
        if (line == "pelorin-cli: We are sorry for the inconvenience.") {
            ++messages;
            std::string reason;
            std::getline(lines, reason);
            ASSERT_EQ(reason, std::string("pelorin-cli: Reason:  why ") + job + " and more");
        }
    }
    // 8 jobs times 20 calls: every message arrived, none lost or merged.
    EXPECT_EQ(messages, 8 * 20);
}

} // namespace
} // namespace pelorin::cli
