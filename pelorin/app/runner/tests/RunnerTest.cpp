// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/runner/Runner.h"

#include "pelorin/app/runner/ParallelBatch.h"
#include "pelorin/app/runner/PendingOutput.h"
#include "pelorin/base/tests/CaseName.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mp3conv {
namespace {

using namespace std::chrono_literals;
using pelorin::ffmpeg::TranscodeProgressFn;
using pelorin::ffmpeg::TranscodeResult;
using platform::test::folderNames;
using platform::test::readFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Tests compare events, paths and file contents as UTF-8 std::string, so every UTF-16 text from
// the runner goes through this one conversion.
std::string utf8(std::u16string_view text) {
    return platform::toUtf8(text);
}

// Records every event as one line of text, with a lock, since parallel jobs
// share it. A handler for an event may block to show that the sender waits.
class RecordingSink : public IStatusSink {
public:
    // Each event becomes one line of text. Start and End carry no data, so they are recorded as
    // bare words.
    void processStatusStart() override { record("Start"); }
    void processStatusUpdate(std::int32_t total, std::int32_t current,
                             std::u16string_view outputName) override {
        // Recorded as "Update total current name". For example, progress(1, 3) for a.wav gives
        // "Update 3 1 a.mp3".
        record("Update " + std::to_string(total) + " " + std::to_string(current) + " " + utf8(outputName));
    }
    void reportError(std::u16string_view inputName, std::u16string_view outputName,
                     ResultCode result) override {
        // The line holds both file names without folders and the result code, for example
        // "ReportError x.avi x.mp3 1".
        record("ReportError " + utf8(inputName) + " " + utf8(outputName) + " " + std::to_string(result));
        // The hook runs inside the synchronous call, while the converting thread waits. This lets
        // a test look at the folder as it stands while the message would be on screen.
        if (onReportError)
            onReportError();
    }
    void processStatusEnd() override { record("End"); }
    // Outcomes are kept whole, not as text, so tests can check status, paths and reason. They
    // share the events' lock because parallel jobs finish files on several threads.
    void fileFinished(const FileOutcome& outcome) override {
        std::scoped_lock lock(m_lock);
        outcomes.push_back(outcome);
    }

    // Answers a copy taken under the lock, so a test may read while a worker still records.
    std::vector<std::string> events() const {
        std::scoped_lock lock(m_lock);
        return m_events;
    }

    // Empty unless a test sets it; reportError then calls it after recording the event.
    std::function<void()> onReportError;
    // Public and read directly once the runner is idle. Tests that run several batches on one
    // fixture clear it between batches.
    std::vector<FileOutcome> outcomes;

private:
    void record(std::string event) {
        std::scoped_lock lock(m_lock);
        m_events.push_back(std::move(event));
    }

    // Mutable so that the const events() can still lock it.
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

// The input and output paths of a command ("-i INPUT ... OUTPUT").
struct CommandPaths {
    std::string input;
    std::string output;
};

// Splits the command at whitespace. It finds the right paths only when neither path contains a
// blank, which holds for the temporary folder and for the hidden names the runner writes to.
CommandPaths pathsOf(std::u16string_view command) {
    std::istringstream tokens(utf8(command));
    std::vector<std::string> parts;
    for (std::string token; tokens >> token;)
        parts.push_back(token);
    CommandPaths paths;
    // The bound i + 1 < size makes sure a token follows "-i". With several "-i", the last one
    // wins.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "-i")
            paths.input = parts[i + 1];
    }
    // The output is the last token of the command. For an empty command both paths stay empty.
    if (!parts.empty())
        paths.output = parts.back();
    return paths;
}

// Behaviour of the fake transcoder for one input, by its file name.
struct FakeBehaviour {
    // Returned once progress has reached 3 of 3; only used when waitForCancel is off.
    TranscodeResult result = pelorin::ffmpeg::TranscodeOk;
    bool waitForCancel = false;   // writes a little, then runs until cancelled
    std::function<void()> during; // called in the middle of the run
};

// Each test gets a fresh temporary folder, a shared recording sink and a fake transcoder. The fake
// logs its runs and acts by the input's file name.
class RunnerTest : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's in place with a unique name and creates the folder. If it
    // fails, m_folder stays empty.
    RunnerTest() {
        std::string pattern = (fs::temp_directory_path() / "pelorin-runner-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
    }
    // Uses the error_code overload, so a folder that cannot be removed does not throw from the
    // destructor.
    ~RunnerTest() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    std::u16string path16(const std::string& name) const { return platform::toUtf16(path(name)); }
    // Creates or truncates the file with the given bytes and answers its full path, so it can be
    // passed straight into a queue.
    std::string touch(const std::string& name, const std::string& bytes = "input bytes") {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    // One audio stream, 3.5 seconds: progress runs to 3 seconds.
    static s::video::VideoInfo fakeProbe(std::u16string_view inputPath) {
        // Needs no file on disk. Every field is set by hand, and the report tests build their
        // expected media text from this same info.
        s::video::VideoInfo info;
        info.exists = true;
        info.filePath = std::u16string(inputPath);
        // Only the file name, which is where the media report's "File Name: x.avi" line comes
        // from.
        info.fileName = fs::path(utf8(inputPath)).filename().u16string();
        info.analysed = true;
        info.formatName = u"wav";
        info.hasAudio = true;
        info.duration = 3'500'000;
        s::video::StreamInfo stream;
        stream.type = s::video::StreamType::Audio;
        stream.codecId = 86018; // AAC
        stream.sampleRate = 44100;
        stream.channels = 2;
        stream.bitRate = 128000;
        info.streams.push_back(stream);
        return info;
    }

    // Writes the input's name into the output, reports progress 0..3 of 3,
    // and follows the behaviour set for the input's file name.
    TranscodeFunction fakeTranscoder() {
        // Captures the fixture. The runner may call this from its worker or from several parallel
        // jobs, so shared records are only touched under m_lock.
        return [this](std::u16string_view command, std::u16string_view workingFolder, int pass, float,
                      std::int64_t, void* receiver, int jobIndex, const std::atomic<std::uint8_t>* cancel,
                      TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling) {
            // The output taken from the command is the hidden unfinished file, not the final name.
            const CommandPaths paths = pathsOf(command);
            // Behaviours are keyed by the bare input name, for example "x.avi". An input with no
            // entry gets the default: succeed.
            const std::string inputName = fs::path(paths.input).filename().string();
            FakeBehaviour behaviour;
            {
                std::scoped_lock lock(m_lock);
                m_runs.push_back(inputName);
                m_workingFolders.push_back(utf8(workingFolder));
                // The behaviour is copied while the lock is held, so the run works on its own copy
                // afterwards.
                if (m_behaviours.contains(inputName))
                    behaviour = m_behaviours[inputName];
            }
            // The runner is expected to make one single-pass run per file.
            EXPECT_EQ(pass, 0);
            // Writing the input's name into the output lets tests prove that each final name holds
            // the content of its own run.
            std::ofstream(paths.output, std::ios::binary) << "converted " << inputName;
            // Progress starts at 0 of 3, which the sink sees as "Update 3 0 <output>".
            progress(0, 3, jobIndex, receiver);
            // Runs after the output exists and the first progress was sent, so a hook here acts in
            // the middle of a run.
            if (behaviour.during)
                behaviour.during();
            // Polls the cancel flag every millisecond. This needs a non-null cancel pointer, which
            // the runner and the parallel batch pass.
            if (behaviour.waitForCancel) {
                while (cancel->load() == 0)
                    std::this_thread::sleep_for(1ms);
                // A cancelled run ends without the remaining progress calls.
                return pelorin::ffmpeg::TranscodeCancelled;
            }
            // Seconds 1 to 3 give the sink "Update 3 1" through "Update 3 3".
            for (int second = 1; second <= 3; ++second)
                progress(second, 3, jobIndex, receiver);
            return behaviour.result;
        };
    }

    // Writes without the lock, so it must be called before the runner or batch starts.
    void behave(const std::string& inputName, FakeBehaviour behaviour) {
        m_behaviours[inputName] = behaviour;
    }
    // A copy taken under the lock, in the order the runs started.
    std::vector<std::string> runs() const {
        std::scoped_lock lock(m_lock);
        return m_runs;
    }

    // With this setting the tests expect outputs ending in ".mp3" and a libmp3lame command.
    static Setting mp3Setting() {
        Setting setting;
        setting.formatId = 18;
        setting.qualityLevel = 100;
        return setting;
    }

    // Runs one batch to its end on a fresh runner.
    void runBatch(const std::vector<std::string>& paths, const Setting& setting = mp3Setting()) {
        // A fresh runner per batch, destroyed at the end of this call. The shared sink keeps what
        // it recorded.
        ConversionRunner runner(sink, fakeTranscoder(), &fakeProbe);
        std::vector<std::u16string> queue;
        for (const std::string& p : paths)
            queue.push_back(platform::toUtf16(p));
        // ASSERT in a void helper only leaves the helper. The calling test goes on and then fails
        // on its own checks.
        ASSERT_TRUE(runner.drop(queue, setting));
        // Waits for the worker, so the events and files are complete once this returns.
        runner.waitIdle();
    }

    // Empty when mkdtemp failed; every path built from it is then relative.
    fs::path m_folder;
    // Shared by every runner a test makes, so events and outcomes add up across batches.
    RecordingSink sink;
    mutable std::mutex m_lock;
    // Filled by behave before a run and read by the fake under m_lock.
    std::map<std::string, FakeBehaviour> m_behaviours;
    std::vector<std::string> m_runs;
    std::vector<std::string> m_workingFolders;
};

TEST_F(RunnerTest, SendsTheEventsOfEachFileInOrder) {
    runBatch({touch("a.wav")});
    // The two "Update 100 0" lines come before the run starts, as the sink's contract describes.
    // They are followed by the fake's four progress calls with a total of 3.
    EXPECT_THAT(sink.events(),
                ElementsAre("Start", "Update 100 0 a.mp3", "Update 100 0 a.mp3", "Update 3 0 a.mp3",
                            "Update 3 1 a.mp3", "Update 3 2 a.mp3", "Update 3 3 a.mp3", "End"));
    EXPECT_EQ(readFile(path("a.mp3")), "converted a.wav");
    // The working folder passed to the transcoder is the output's folder, without a trailing
    // slash.
    EXPECT_THAT(m_workingFolders, ElementsAre(m_folder.string())) << "the output's folder, no trailing slash";
    ASSERT_EQ(sink.outcomes.size(), 1u);
    EXPECT_EQ(sink.outcomes[0].status, FileStatus::Converted);
}

// Records the thread that runs the transcoder and its nice value, as seen from inside the run.
TEST_F(RunnerTest, ConvertsOnAWorkerBelowNormalPriority) {
    const int processNice = getpriority(PRIO_PROCESS, 0);
    int workerNice = processNice;
    pid_t workerId = 0;
    TranscodeFunction recordThread = [&](std::u16string_view, std::u16string_view, int, float, std::int64_t,
                                         void*, int, const std::atomic<std::uint8_t>*, TranscodeProgressFn,
                                         pelorin::ffmpeg::TagHandling) {
        // The kernel thread id, so getpriority can read the nice value of this one thread.
        workerId = gettid();
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(workerId));
        return pelorin::ffmpeg::TranscodeOk;
    };
    ConversionRunner runner(sink, recordThread, &fakeProbe);
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("a.wav"))}, mp3Setting()));
    runner.waitIdle();
    EXPECT_NE(workerId, gettid());
    // Below normal means five nice steps above the process, capped at 19. For example, 0 gives 5
    // and 17 gives 19.
    EXPECT_EQ(workerNice, std::min(processNice + 5, 19));
}

// The folder's name ends in ".wav", so only the file test can tell it apart from an input.
TEST_F(RunnerTest, SkipsFoldersAndVanishedPathsSilently) {
    fs::create_directory(path("folder.wav"));
    runBatch({path("folder.wav"), path("gone.wav"), touch("b.wav")});
    EXPECT_THAT(runs(), ElementsAre("b.wav"));
    // No output is made for the folder or for the vanished path; only b.wav is converted.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("b.mp3", "b.wav", "folder.wav"));
    const std::vector<std::string> events = sink.events();
    EXPECT_EQ(events.front(), "Start");
    EXPECT_EQ(events.back(), "End");
    // The skipped paths still get an outcome, but no Update or ReportError event names them.
    for (const std::string& event : events)
        EXPECT_THAT(event, Not(HasSubstr("folder"))) << "a skipped path sends no event";
    // One outcome for each queued path, in queue order, including the path that does not exist.
    ASSERT_EQ(sink.outcomes.size(), 3u);
    EXPECT_EQ(sink.outcomes[0].status, FileStatus::Skipped);
    EXPECT_EQ(sink.outcomes[1].status, FileStatus::Skipped);
    EXPECT_EQ(sink.outcomes[2].status, FileStatus::Converted);
}

// The input already has the wanted name a.mp3. The first run therefore takes "a (1).mp3" and the
// second takes "a (2).mp3".
TEST_F(RunnerTest, NumbersOutputNamesAndNeverOverwritesTheInput) {
    const std::string input = touch("a.mp3", "the user's music");
    runBatch({input});
    runBatch({input});
    // The input's bytes are unchanged after both runs.
    EXPECT_EQ(readFile(input), "the user's music");
    EXPECT_THAT(folderNames(m_folder), ElementsAre("a (1).mp3", "a (2).mp3", "a.mp3"));
    EXPECT_EQ(readFile(path("a (2).mp3")), "converted a.mp3");
}

// The two results come back to the sink as the codes 1 and 4, as the expected ReportError lines
// show.
TEST_F(RunnerTest, FailedFilesLeaveNumberedReportsAndNoOutput) {
    behave("x.avi", {pelorin::ffmpeg::TranscodeFailed});
    behave("y.avi", {pelorin::ffmpeg::TranscodeInputError});
    // The report is written and the unfinished output still there while
    // the message is shown; the output goes only after the user closed it,
    // and it never had the output's name.
    std::vector<bool> outputWhileShown;
    std::vector<bool> reportWhileShown;
    // Runs inside reportError, that is after the report is written and before the partial output
    // is deleted.
    sink.onReportError = [&] {
        bool pending = false;
        for (const std::string& name : folderNames(m_folder))
            pending = pending || isPendingOutputName(name);
        // True only while a hidden unfinished file exists and neither final name has appeared.
        outputWhileShown.push_back(pending && !fs::exists(path("x.mp3")) && !fs::exists(path("y.mp3")));
        // Both inputs share one folder, so the second failure's report takes the first numbered
        // name.
        reportWhileShown.push_back(
            fs::exists(path(reportWhileShown.empty() ? "_error.txt" : "_error (1).txt")));
    };
    runBatch({touch("x.avi"), touch("y.avi")});

    // After the batch, only the two reports and the inputs remain: every hidden output is gone.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("_error (1).txt", "_error.txt", "x.avi", "y.avi"));
    EXPECT_THAT(outputWhileShown, ElementsAre(true, true));
    EXPECT_THAT(reportWhileShown, ElementsAre(true, true));
    EXPECT_THAT(sink.events(), ::testing::Contains("ReportError x.avi x.mp3 1"));
    EXPECT_THAT(sink.events(), ::testing::Contains("ReportError y.avi y.mp3 4"));
    ASSERT_EQ(sink.outcomes.size(), 2u);
    EXPECT_EQ(sink.outcomes[1].status, FileStatus::Failed);
    // The second failed file's report is "_error (1).txt", the first numbered one.
    EXPECT_EQ(utf8(sink.outcomes[1].reportPath), path("_error (1).txt"));

    const std::string report = readFile(path("_error.txt"));
    // The command line carries the first of the two blanks that follow it.
    const std::string media =
        failureReportBytes(pelorin::ffmpeg::formatMediaReport(fakeProbe(path16("x.avi"))));
    // The command as it ran, writing to the output's unfinished file.
    const std::string expected =
        "[Input Path]: " + path("x.avi") + "\r\n[Output Path]: " + path("x.mp3") +
        "\r\n \r\n[Video Info]:\r\n" + media + "\r\n \r\n \r\n[FFmpeg Command]:\r\nffmpeg -i " +
        path("x.avi") + " -y -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000 " + path(".pelorin-part-");
    EXPECT_THAT(report, StartsWith(expected));
    // The command line ends with a blank, and the report ends with the blank line that follows it.
    EXPECT_THAT(report, ::testing::EndsWith(".mp3 \r\n "));
    // fakeProbe sets no size, so the report shows 0 bytes even though the input holds bytes.
    EXPECT_THAT(media, StartsWith("File Name: x.avi\r\nFile Size (Bytes): 0\r\n \r\n[Format]\r\n"));
}

// Takes the reasons the runner sends with each failure.
class ReasonSink : public RecordingSink {
public:
    // Keeps the reason and then calls the default, which forwards to reportError, so the event
    // list also gets its line.
    void reportFailure(std::u16string_view inputName, std::u16string_view outputName, ResultCode result,
                       std::string_view reason) override {
        reasons.emplace_back(reason);
        RecordingSink::reportFailure(inputName, outputName, result, reason);
    }
    std::vector<std::string> reasons;
};

TEST_F(RunnerTest, TheReasonOfAFailedRunGoesWithItsMessageAndOutcome) {
    ReasonSink reasons;
    ConversionRunner runner(
        reasons,
        [](auto&&...) {
            // A transcoder that gives a reason returns the full outcome; it never writes an
            // output.
            return TranscodeOutcome{pelorin::ffmpeg::TranscodeFailed, "opening the encoder 'ac3': boom"};
        },
        &fakeProbe);
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("a.wav"))}, mp3Setting()));
    runner.waitIdle();
    EXPECT_THAT(reasons.reasons, ElementsAre("opening the encoder 'ac3': boom"));
    // The default reportFailure still sends the plain event, without the reason, for sinks that
    // show none.
    EXPECT_THAT(reasons.events(), ::testing::Contains("ReportError a.wav a.mp3 1"))
        << "sinks that show no reason";
    ASSERT_EQ(reasons.outcomes.size(), 1u);
    EXPECT_EQ(reasons.outcomes[0].reason, "opening the encoder 'ac3': boom");
}

// An output name one byte longer than a name may be: before, the run was
// handed a path it could not open; now the file fails before any run.
TEST_F(RunnerTest, OutputThatCannotBeCreatedFailsBeforeAnyRun) {
    // 252 characters plus ".mp3" gives a 256-byte name, one more than the usual 255-byte limit.
    // The input name, at 254 bytes, still fits.
    const std::string title(252, 'n');
    const std::string input = touch(title + ".a");
    ReasonSink reasons;
    ConversionRunner runner(reasons, fakeTranscoder(), &fakeProbe);
    ASSERT_TRUE(runner.drop({platform::toUtf16(input)}, mp3Setting()));
    runner.waitIdle();

    // The transcoder is never called, because creating the output fails first.
    EXPECT_THAT(runs(), IsEmpty());
    // The reason names the wanted output path and adds the system's error text.
    const std::string reason =
        "cannot create the output file '" + path(title + ".mp3") + "': File name too long";
    EXPECT_THAT(reasons.reasons, ElementsAre(reason));
    EXPECT_THAT(reasons.events(), ::testing::Contains("ReportError " + title + ".a " + title + ".mp3 1"));
    ASSERT_EQ(reasons.outcomes.size(), 1u);
    EXPECT_EQ(reasons.outcomes[0].status, FileStatus::Failed);
    EXPECT_EQ(reasons.outcomes[0].reason, reason);
    // No hidden file is left behind; only the report sits beside the input.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("_error.txt", title + ".a"));
    const std::string media =
        failureReportBytes(pelorin::ffmpeg::formatMediaReport(fakeProbe(platform::toUtf16(input))));
    // Without a run there is no command, so an [Error] section with the reason takes its place in
    // the report.
    EXPECT_EQ(readFile(path("_error.txt")),
              "[Input Path]: " + input + "\r\n[Output Path]: " + path(title + ".mp3") +
                  "\r\n \r\n[Video Info]:\r\n" + media + "\r\n \r\n \r\n[Error]:\r\n" + reason + " \r\n ");
}

// Fixed byte strings trace the rules: empty parts dropped, CR LF between parts, nothing after the
// last part.
TEST(FailureReport, JoinsNonEmptyLinesWithCrLfInUtf8WithoutBom) {
    // The parts "a", "b " and " " remain, joined into "a\r\nb \r\n ".
    EXPECT_EQ(failureReportBytes(u"a\n\n\nb \n \n\n"), "a\r\nb \r\n ");
    // A leading feed gives an empty first part, which is dropped.
    EXPECT_EQ(failureReportBytes(u"\nlast line without feed"), "last line without feed");
    // ü, ß and 文 become their two- and three-byte UTF-8 forms.
    EXPECT_EQ(failureReportBytes(u"Gr\u00fc\u00dfe \u6587\n"), "Gr\xC3\xBC\xC3\x9F"
                                                               "e \xE6\x96\x87");
    // Empty text gives no bytes at all.
    EXPECT_EQ(failureReportBytes(u""), "");
}

// A bare result code converts to TranscodeOutcome with no reason, so this lambda fits the function
// type.
TEST_F(RunnerTest, ReportOfAnInputWithNonAsciiNameIsUtf8) {
    // The transcoder sees the name only in its short form.
    ConversionRunner runner(
        sink, [](auto&&...) { return pelorin::ffmpeg::TranscodeFailed; }, &fakeProbe);
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("Grüße.wav"))}, mp3Setting()));
    runner.waitIdle();
    const std::string report = readFile(path("_error.txt"));
    // The report carries the full name as UTF-8 bytes.
    EXPECT_THAT(report, StartsWith("[Input Path]: " + path("Grüße.wav") + "\r\n"));
    // No UTF-8 byte-order mark at the start.
    EXPECT_THAT(report, Not(StartsWith("\xEF\xBB\xBF")));
}

// Cancels while the second of three files runs and checks that the third never starts.
TEST_F(RunnerTest, CancelDuringTheSecondOfThreeFilesStopsTheBatch) {
    ConversionRunner runner(sink, fakeTranscoder(), &fakeProbe);
    std::mutex lock;
    std::condition_variable started;
    bool secondRunning = false;
    // The hook signals that the second file's run has begun; the run then waits for the cancel.
    behave("2.wav", {pelorin::ffmpeg::TranscodeOk, true, [&] {
                         std::scoped_lock guard(lock);
                         secondRunning = true;
                         started.notify_all();
                     }});
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("1.wav")), platform::toUtf16(touch("2.wav")),
                             platform::toUtf16(touch("3.wav"))},
                            mp3Setting()));
    {
        // Bounded wait of up to 10 s, so a runner that never reaches the second file fails instead
        // of hanging.
        std::unique_lock guard(lock);
        ASSERT_TRUE(started.wait_for(guard, 10s, [&] { return secondRunning; }));
    }
    EXPECT_TRUE(runner.busy());
    // The index counts queued files from 1: it reads 2 while the second file runs and 0 once the
    // batch has ended.
    EXPECT_EQ(runner.currentIndex(), 2);
    runner.cancel();
    runner.waitIdle();

    // The third file never reaches the transcoder.
    EXPECT_THAT(runs(), ElementsAre("1.wav", "2.wav"));
    // The cancelled file's partial output is deleted, and no report is written for it.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("1.mp3", "1.wav", "2.wav", "3.wav"));
    for (const std::string& event : sink.events())
        EXPECT_THAT(event, Not(StartsWith("ReportError")));
    EXPECT_EQ(sink.events().back(), "End");
    EXPECT_FALSE(runner.busy());
    // The runner clears the request itself once the batch has ended, as waitIdle does not.
    EXPECT_FALSE(runner.cancelRequested()) << "cleared once the batch has ended";
    EXPECT_EQ(runner.currentIndex(), 0);
}

// The run returns success, but a cancel was requested by then, so the result counts as 2 and the
// output is removed.
TEST_F(RunnerTest, CancelAsARunSucceedsStillDeletesItsOutput) {
    ConversionRunner* current = nullptr;
    // The hook needs the runner, so the pointer is filled in before the drop and used during the
    // run.
    behave("late.wav", {pelorin::ffmpeg::TranscodeOk, false, [&] { current->cancel(); }});
    ConversionRunner runner(sink, fakeTranscoder(), &fakeProbe);
    current = &runner;
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("late.wav"))}, mp3Setting()));
    runner.waitIdle();
    // Only the input remains; the finished output was not given its name.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("late.wav"));
    ASSERT_EQ(sink.outcomes.size(), 1u);
    EXPECT_EQ(sink.outcomes[0].status, FileStatus::Cancelled);
    EXPECT_EQ(sink.outcomes[0].result, 2);
}

// A drop made from inside a running batch must be refused and must leave nothing queued.
TEST_F(RunnerTest, DropsWhileBusyAreIgnoredAndTheQueueEmptiesAfterwards) {
    ConversionRunner* current = nullptr;
    // Starts true, so the check fails if the hook never ran.
    bool secondDropTaken = true;
    behave("first.wav", {pelorin::ffmpeg::TranscodeOk, false,
                         [&] { secondDropTaken = current->drop({path16("other.wav")}, mp3Setting()); }});
    ConversionRunner runner(sink, fakeTranscoder(), &fakeProbe);
    current = &runner;
    touch("other.wav");
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("first.wav"))}, mp3Setting()));
    runner.waitIdle();
    EXPECT_FALSE(secondDropTaken);
    EXPECT_THAT(runs(), ElementsAre("first.wav"));

    // A new drop after the end is a new batch of its own.
    ASSERT_TRUE(runner.drop({path16("other.wav")}, mp3Setting()));
    runner.waitIdle();
    EXPECT_THAT(runs(), ElementsAre("first.wav", "other.wav"));
}

// A transcoder that reports a total of 0 seconds.
TEST_F(RunnerTest, ProgressTotalIsAtLeastOneSecond) {
    TranscodeFunction zeroTotal = [](std::u16string_view, std::u16string_view, int, float, std::int64_t,
                                     void* receiver, int jobIndex, const std::atomic<std::uint8_t>*,
                                     TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling) {
        progress(0, 0, jobIndex, receiver);
        return pelorin::ffmpeg::TranscodeOk;
    };
    ConversionRunner runner(sink, zeroTotal, &fakeProbe);
    ASSERT_TRUE(runner.drop({platform::toUtf16(touch("short.wav"))}, mp3Setting()));
    runner.waitIdle();
    // The runner raises the total to 1, so the sink never gets a zero range.
    EXPECT_THAT(sink.events(), ::testing::Contains("Update 1 0 short.mp3"));
}

// Three jobs at once, all racing for the same wanted name.
TEST_F(RunnerTest, ParallelJobsNeverShareAnOutputName) {
    // Six inputs that all want the name "x.mp3".
    std::vector<std::u16string> paths;
    for (const char* name : {"x.wav", "x.flac", "x.ogg", "x.aac", "x.m4a", "x.wma"})
        paths.push_back(platform::toUtf16(touch(name)));
    std::atomic<std::uint8_t> cancel = 0;
    const std::vector<FileOutcome> outcomes =
        runParallelBatch(paths, mp3Setting(), 3, sink, cancel, fakeTranscoder(), &fakeProbe);

    ASSERT_EQ(outcomes.size(), 6u);
    std::set<std::string> outputs;
    for (const FileOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.status, FileStatus::Converted);
        outputs.insert(utf8(outcome.outputPath));
        // Each output holds what its own run wrote.
        EXPECT_EQ(readFile(utf8(outcome.outputPath)),
                  "converted " + fs::path(utf8(outcome.inputPath)).filename().string());
    }
    // The six names are the wanted one and the first five numbers, in whatever order the jobs took
    // them.
    EXPECT_EQ(outputs, (std::set<std::string>{path("x.mp3"), path("x (1).mp3"), path("x (2).mp3"),
                                              path("x (3).mp3"), path("x (4).mp3"), path("x (5).mp3")}));
    EXPECT_EQ(sink.events().front(), "Start");
    EXPECT_EQ(sink.events().back(), "End");
}

// Each path's output goes to its own folder, made when missing and numbered
// against what that folder holds; a path without one writes beside its
// input, and a failure report stays beside the input.
TEST_F(RunnerTest, ParallelBatchWritesIntoEachPathsOutputFolder) {
    // "a.mp3" is already taken in out/deep, so a.wav's output must be numbered against it.
    fs::create_directories(path("out/deep"));
    touch("out/deep/a.mp3", "taken");
    behave("bad.wav", {pelorin::ffmpeg::TranscodeFailed, false, {}});
    const std::vector<std::u16string> paths = {path16(touch("a.wav")), path16(touch("b.wav")),
                                               path16(touch("c.wav")), path16(touch("bad.wav"))};
    // One folder per path, in order. The second has a trailing slash and does not exist yet; the
    // empty one means beside the input.
    const std::vector<std::u16string> folders = {path16("out/deep"), path16("out/new/er/"), u"",
                                                 path16("out")};
    std::atomic<std::uint8_t> cancel = 0;
    const std::vector<FileOutcome> outcomes =
        runParallelBatch(paths, mp3Setting(), 2, sink, cancel, fakeTranscoder(), &fakeProbe,
                         pelorin::ffmpeg::TagHandling::KeepTagsAndCover, folders);

    ASSERT_EQ(outcomes.size(), 4u);
    // Numbered against what the folder already holds.
    EXPECT_EQ(utf8(outcomes[0].outputPath), path("out/deep/a (1).mp3"));
    // The missing folders are created with their parents.
    EXPECT_EQ(utf8(outcomes[1].outputPath), path("out/new/er/b.mp3"));
    EXPECT_EQ(utf8(outcomes[2].outputPath), path("c.mp3"));
    EXPECT_EQ(readFile(path("out/deep/a (1).mp3")), "converted a.wav");
    // The existing file is left unchanged.
    EXPECT_EQ(readFile(path("out/deep/a.mp3")), "taken");
    EXPECT_EQ(outcomes[3].status, FileStatus::Failed);
    // bad.wav's output would go to out, but its report is written beside the input in m_folder.
    EXPECT_EQ(utf8(outcomes[3].reportPath), path("_error.txt"));
    // Nothing from the failed file stays in out; only the two folders remain.
    EXPECT_THAT(folderNames(m_folder / "out"), ElementsAre("deep", "new"));
}

TEST_F(RunnerTest, ParallelBatchStartsNothingAfterACancel) {
    std::atomic<std::uint8_t> cancel = 0;
    // One job, and the cancel is raised during the first file's run.
    behave("a.wav", {pelorin::ffmpeg::TranscodeOk, false, [&] { cancel = 1; }});
    std::vector<std::u16string> paths;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        paths.push_back(platform::toUtf16(touch(name)));
    const std::vector<FileOutcome> outcomes =
        runParallelBatch(paths, mp3Setting(), 1, sink, cancel, fakeTranscoder(), &fakeProbe);
    // Only the file that had started gets an outcome; the other three are never started.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, FileStatus::Cancelled);
    // The cancelled output is removed as well, leaving just the inputs.
    EXPECT_THAT(folderNames(m_folder), ElementsAre("a.wav", "b.wav", "c.wav", "d.wav"));
}

// Runs a drop as the window does (folders walked, trees under their own
// names in the chosen folder) and answers the outputs under out, by path.
class WindowDropTest : public RunnerTest {
protected:
    // Runs one batch with folders walked and answers one line per outcome, in order. A converted
    // file gives its output relative to m_folder; any other file gives "failed: " or "other: " and
    // its reason.
    std::vector<std::string> dropAll(const std::vector<std::string>& paths, const OutputChoice& choice) {
        ConversionRunner runner(sink, fakeTranscoder(), &fakeProbe);
        std::vector<std::u16string> queue;
        for (const std::string& p : paths)
            queue.push_back(platform::toUtf16(p));
        EXPECT_TRUE(
            runner.drop(queue, mp3Setting(), pelorin::ffmpeg::TagHandling::KeepTagsAndCover, choice, true));
        runner.waitIdle();
        std::vector<std::string> outputs;
        // Reads the fixture's shared sink, so callers clear its outcomes between drops.
        for (const FileOutcome& outcome : sink.outcomes) {
            if (outcome.status == FileStatus::Converted)
                outputs.push_back(fs::relative(utf8(outcome.outputPath), m_folder).string());
            else
                outputs.push_back(std::string(outcome.status == FileStatus::Failed ? "failed: " : "other: ") +
                                  outcome.reason);
        }
        return outputs;
    }
};

TEST_F(WindowDropTest, OutputFolderCases) {
    // Two trees named Album in different folders, and a subfolder named out inside one of them.
    for (const char* name : {"in/Album/01.wav", "in/Album/CD2/01.wav", "in/Album/out/x.wav",
                             "other/Album/01.wav", "in/single.wav"}) {
        fs::create_directories(fs::path(path(name)).parent_path());
        touch(name);
    }
    fs::create_directories(path("out"));
    // The chosen folder, which must exist before the drop.
    const OutputChoice out{path16("out"), false};
    // A file goes straight in; a folder keeps its name and tree; two folders
    // of one name share it, and their equal names are numbered.
    EXPECT_THAT(dropAll({path("in/single.wav"), path("in/Album"), path("other/Album/")}, out),
                ElementsAre("out/single.mp3", "out/Album/01.mp3", "out/Album/CD2/01.mp3",
                            "out/Album/out/x.mp3", "out/Album/01 (1).mp3"));
    sink.outcomes.clear();

    // An output folder inside the dropped tree is not walked into.
    fs::remove_all(path("out"));
    // The chosen folder lies inside the tree being dropped.
    const OutputChoice inside{path16("in/Album/out"), false};
    // in/Album/out/x.wav is not converted, because the walk does not go into the output folder.
    EXPECT_THAT(dropAll({path("in/Album")}, inside),
                ElementsAre("in/Album/out/Album/01.mp3", "in/Album/out/Album/CD2/01.mp3"));
    sink.outcomes.clear();

    // Without a choice every output lands beside its input.
    EXPECT_THAT(dropAll({path("other/Album")}, {}), ElementsAre("other/Album/01.mp3"));
    sink.outcomes.clear();

    // A folder that is gone, or that cannot be written, fails each file and
    // is never made.
    const std::string gone = path("card/Music");
    EXPECT_THAT(dropAll({path("in/single.wav")}, {platform::toUtf16(gone), false}),
                ElementsAre("failed: the output folder '" + gone + "' does not exist"));
    // Neither the folder nor its parent is created.
    EXPECT_FALSE(fs::exists(path("card")));
    sink.outcomes.clear();
    fs::create_directories(path("full"));
    // A file named Album sits where the tree's folder would have to be made.
    touch("full/Album", "a file where the folder would go");
    const std::vector<std::string> blocked = dropAll({path("in/Album")}, {path16("full"), false});
    ASSERT_FALSE(blocked.empty());
    EXPECT_THAT(blocked[0],
                StartsWith("failed: cannot create the output folder '" + path("full/Album") + "': "));
    // The blocking file keeps its bytes.
    EXPECT_EQ(readFile(path("full/Album")), "a file where the folder would go");
    sink.outcomes.clear();
    // Skipped for root, for whom the missing write permission would not stop the write.
    if (::geteuid() != 0) {
        fs::create_directories(path("locked"));
        // Readable and searchable, but not writable.
        fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        const std::vector<std::string> locked = dropAll({path("in/single.wav")}, {path16("locked"), false});
        ASSERT_EQ(locked.size(), 1u);
        EXPECT_THAT(locked[0], StartsWith("failed: cannot write in the folder '" + path("locked") + "': "));
        // Write access is restored so that the fixture's removal can empty the folder.
        fs::permissions(path("locked"), fs::perms::owner_all);
    }
}

// Update mode: an output under its own name that is at least as new as its
// input is left alone without a probe; an older one is converted again in
// place; a numbered sibling is no output of this input.
TEST_F(RunnerTest, UpdateModeCases) {
    using namespace std::chrono_literals;
    // Each case sets up an input and an optional existing output, with a chosen age relative to
    // the input.
    struct Case {
        const char* name;
        const char* existing;           // the output present before, or null
        // The output's time is set to the input's time minus this. A negative value such as -5s
        // makes the output 5 seconds newer.
        std::chrono::seconds outputAge; // how much older than the input it is
        FileStatus status;
        const char* output;
    };
    const Case cases[] = {
        {"up to date", "a.mp3", -5s, FileStatus::UpToDate, "a.mp3"},
        {"same time", "a.mp3", 0s, FileStatus::UpToDate, "a.mp3"},
        {"input newer by a second", "a.mp3", 1s, FileStatus::Converted, "a.mp3"},
        {"output missing", nullptr, 0s, FileStatus::Converted, "a.mp3"},
        {"only a numbered sibling", "a (1).mp3", -5s, FileStatus::Converted, "a.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder.
        for (const std::string& name : folderNames(m_folder))
            fs::remove(path(name));
        sink.outcomes.clear();
        const std::string input = touch("a.wav");
        const auto inputTime = fs::last_write_time(input);
        if (c.existing) {
            touch(c.existing, "old output");
            fs::last_write_time(path(c.existing), inputTime - c.outputAge);
        }
        int probes = 0;
        // Aggregate order: setting, sink, no cancel flag, transcoder, counting prober, job 0,
        // tags, no output folder, no root, update mode on.
        ConversionContext context{mp3Setting(),
                                  &sink,
                                  nullptr,
                                  fakeTranscoder(),
                                  [&](std::u16string_view p) {
                                      // The count shows whether the file was probed: an up-to-date
                                      // output must be decided without a probe.
                                      ++probes;
                                      return fakeProbe(p);
                                  },
                                  0,
                                  pelorin::ffmpeg::TagHandling::KeepTagsAndCover,
                                  {},
                                  {},
                                  true};
        s::str::StrBuffer report;
        const FileOutcome outcome = convertFile(platform::toUtf16(input), context, report);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(utf8(outcome.outputPath), path(c.output));
        EXPECT_EQ(probes, c.status == FileStatus::UpToDate ? 0 : 1);
        // An up-to-date output keeps its old bytes, while a stale one is replaced in place under
        // the same name.
        EXPECT_EQ(readFile(path(c.output)),
                  c.status == FileStatus::UpToDate ? "old output" : "converted a.wav");
        // A numbered sibling is not the input's output and is left untouched.
        if (c.existing && std::string(c.existing) != c.output) {
            EXPECT_EQ(readFile(path(c.existing)), "old output");
        }
        // No hidden unfinished file is left behind in any case.
        for (const std::string& name : folderNames(m_folder))
            EXPECT_FALSE(isPendingOutputName(name)) << name;
    }
}

// Converting to the input's own format beside it: the input is never its
// own output, and its " (1)" copy is what update mode looks at.
TEST_F(RunnerTest, UpdateModeNeverTakesTheInputForItsOutput) {
    const std::string input = touch("a.mp3", "the user's music");
    ConversionContext context{mp3Setting(),
                              &sink,
                              nullptr,
                              fakeTranscoder(),
                              &fakeProbe,
                              0,
                              pelorin::ffmpeg::TagHandling::KeepTagsAndCover,
                              {},
                              {},
                              true};
    s::str::StrBuffer report;
    // a.mp3 is the input itself, so the output goes to "a (1).mp3".
    EXPECT_EQ(convertFile(platform::toUtf16(input), context, report).status, FileStatus::Converted);
    // "a (1).mp3" is now the output's own name and is newer than the input, so nothing is done.
    EXPECT_EQ(convertFile(platform::toUtf16(input), context, report).status, FileStatus::UpToDate);
    EXPECT_EQ(readFile(input), "the user's music");
    EXPECT_THAT(folderNames(m_folder), ElementsAre("a (1).mp3", "a.mp3"));
}

// A run killed mid-file leaves its unfinished output under a hidden name
// and nothing under the final one; the next run into that folder removes
// it, and leaves alone what a live run still writes.
TEST_F(RunnerTest, LeftoversOfKilledRunsAreRemovedByTheNextRun) {
    // Forks a child that exits at once and reaps it, so the child's pid names a process that is no
    // longer running.
    const pid_t dead = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    // A name in the hidden pattern: the dead pid, a dash and 16 lowercase hexadecimal digits.
    const std::string leftover = ".pelorin-part-" + std::to_string(dead) + "-0123456789abcdef.mp3";
    touch(leftover, "short");
    // Held by a live run of another process (the lock is what counts).
    const std::string live = ".pelorin-part-1-fedcba9876543210.mp3";
    touch(live, "being written");
    const int held = ::open(path(live).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // An exclusive flock on the open file stands for a run that is still writing it.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Starts with the hidden prefix but does not match the pattern, so it is not the runner's own
    // file.
    touch(".pelorin-part-notours.mp3", "look-alike");

    runBatch({touch("b.wav")});
    // The dead run's leftover is gone, while the locked file and the look-alike remain.
    EXPECT_THAT(folderNames(m_folder), ElementsAre(live, ".pelorin-part-notours.mp3", "b.mp3", "b.wav"));
    ::close(held);
}

// A name is accepted as a pending output when it has the prefix, a decimal pid, a dash and exactly
// 16 lowercase hex digits, with or without an extension.
TEST(PendingOutputName, TellsOurHiddenFilesFromOthers) {
    EXPECT_TRUE(isPendingOutputName(".pelorin-part-12-0123456789abcdef.mp3"));
    EXPECT_TRUE(isPendingOutputName(".pelorin-part-12-0123456789abcdef"));
    // Rejected in order: an ordinary name, no pid or digits, 4 hex digits, uppercase hex, a pid
    // that is not a number, and 17 characters in place of 16.
    for (const char* other : {"song.mp3", ".pelorin-part-.mp3", ".pelorin-part-12-0123.mp3",
                              ".pelorin-part-12-0123456789ABCDEF.mp3", ".pelorin-part-x-0123456789abcdef.mp3",
                              ".pelorin-part-12-0123456789abcdefg"})
        EXPECT_FALSE(isPendingOutputName(other)) << other;
}

struct ProgressCase {
    const char* name;
    std::int32_t total;
    std::int32_t current;
    ProgressBarState expected;
};
using s::test::PrintTo;

class ProgressBar : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressBar, HalvesLargeTotalsAndCountsFromOne) {
    EXPECT_EQ(progressBarFor(GetParam().total, GetParam().current), GetParam().expected);
}

// Worked cases: 100/0 gives 101/1. 32767 is not above the limit, so it stays unhalved. 36000
// halves once to 18000, and 7201 halves to 3600. 131072 halves three times to 16384, while 131071
// goes to 65535, 32767 and 16383; each then gets +1.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressBar,
                         ::testing::Values(ProgressCase{"StartOfAFile", 100, 0, {101, 1}},
                                           ProgressCase{"EndOfAFile", 90, 90, {91, 91}},
                                           ProgressCase{"LargestUnhalved", 32767, 5, {32768, 6}},
                                           ProgressCase{"TenHours", 36000, 36000, {18001, 18001}},
                                           ProgressCase{"TenHoursOddSecond", 36000, 7201, {18001, 3601}},
                                           ProgressCase{"HalvedThreeTimes", 131072, 131071, {16385, 16384}}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             // Each case's name becomes its test name.
                             return std::string(info.param.name);
                         });

// One failure message case: the result code, the page to name and the reason text expected in the
// middle of the message.
struct MessageCase {
    const char* name;
    ResultCode result;
    const char16_t* reportPage;
    const char16_t* reason;
};

class FailureMessage : public ::testing::TestWithParam<MessageCase> {};

// Every message has the same frame: the heading, both file names, then "Error:" followed by the
// reason and the closing line.
TEST_P(FailureMessage, NamesTheFilesTheReasonAndTheReportPage) {
    const std::u16string text =
        failureMessage(EnglishTexts(), u"in.avi", u"in.mp3", GetParam().result, GetParam().reportPage);
    EXPECT_EQ(text,
              std::u16string(u"Conversion Failed!\r\n\r\nInput File:  in.avi\r\nOutput File:  in.mp3\r\n\r\n"
                             u"Error:  ") +
                  GetParam().reason + u"We are sorry for the inconvenience.");
}

constexpr const char16_t* kReportPage = u"/usr/share/doc/pelorin/report.html";
// The unknown-error reason asks for the report and puts the page on a line of its own below the
// contact line.
constexpr const char16_t* kUnknownReason =
    u"Unknown error has happened.\r\n\r\nPlease send us the \"_error.txt\" file.\r\n"
    u"How to report a problem:\r\n/usr/share/doc/pelorin/report.html\r\n\r\n";

// Code 4 gives the not-supported text without asking for a report. Codes 1 and 3 give the
// unknown-error text.
INSTANTIATE_TEST_SUITE_P(
    Results, FailureMessage,
    ::testing::Values(
        MessageCase{
            "InputNotSupported", 4, kReportPage,
            u"The input audio format is currently not supported.\r\n\r\nPlease contact the developers.\r\n"},
        MessageCase{"Failed", 1, kReportPage, kUnknownReason},
        MessageCase{"OtherCode", 3, kReportPage, kUnknownReason},
        // A missing page leaves no contact line that points at nothing.
        MessageCase{"FailedWithoutAPage", 1, u"",
                    u"Unknown error has happened.\r\n\r\nPlease send us the \"_error.txt\" file.\r\n\r\n"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(FailureMessageTexts, ComeFromTheTextSourceById) {
    // Answers "<id>" for every entry, so the expected strings show which entry id appears at each
    // place.
    class Ids final : public ITextSource {
    public:
        std::u16string text(std::int32_t id, std::u16string_view) const override {
            return u"<" + platform::toUtf16(std::to_string(id)) + u">";
        }
    };
    // For result 4, the reason and the contact entries differ from the failure case, and no page
    // appears.
    EXPECT_EQ(failureMessage(Ids(), u"a", u"b", 4, u"/p.html"),
              u"<3001000>\r\n\r\n<3002000>  a\r\n<3003000>  b\r\n\r\n<3004000>  "
              u"<3007000>\r\n\r\n<3005000>\r\n<3006000>");
    // For result 1, three entries ask for the report, followed by the page on its own line.
    EXPECT_EQ(
        failureMessage(Ids(), u"a", u"b", 1, u"/p.html"),
        u"<3001000>\r\n\r\n<3002000>  a\r\n<3003000>  b\r\n\r\n<3004000>  <3008000>\r\n\r\n<3008001>\r\n"
        u"<3008002>\r\n/p.html\r\n\r\n<3006000>");
}

} // namespace
} // namespace mp3conv
