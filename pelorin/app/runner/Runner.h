// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/InputWalk.h"
#include "pelorin/base/StrArray.h"
#include "pelorin/base/StrBuffer.h"
#include "pelorin/base/Thread.h"
#include "pelorin/base/VideoInfo.h"
#include "pelorin/convert/Setting.h"
#include "pelorin/ffmpeg/Transcoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The conversion job runner: a queue of dropped paths worked off by one
// persistent worker, file by file (probe, output name, report text, command,
// run, clean-up, failure report), talking to its owner only through status
// events. Nothing here needs a window; the main window, the terminal front
// end and the tests each implement the sink.
namespace mp3conv {

// Names of the status events, as the window's handlers know them.
inline constexpr std::u16string_view kProcessStatusStart = u"ProcessStatusStart";
inline constexpr std::u16string_view kProcessStatusUpdate = u"ProcessStatusUpdate";
inline constexpr std::u16string_view kProcessStatusEnd = u"ProcessStatusEnd";
inline constexpr std::u16string_view kReportError = u"ReportError";
// Shown by the window when Cancel is pressed; the same in every language.
inline constexpr std::u16string_view kCancelingText = u"Canceling..";

// Result of one file: the transcoder's codes, with 2 whenever a cancel was
// requested by the time the run returned.
using ResultCode = std::int32_t;

enum class FileStatus {
    Skipped, // a folder, a path that does not exist, or no regular file (the reason says which): nothing was
             // done
    Converted, // result 0
    UpToDate,  // update mode: the output exists and is at least as new as the input; nothing was done
    Failed,    // any result but 0 and 2
    Cancelled, // result 2
};

struct FileOutcome {
    FileStatus status = FileStatus::Skipped;
    ResultCode result = 0;
    std::u16string inputPath;
    std::u16string outputPath; // empty for a skipped path
    std::u16string reportPath; // the failure report, when one was written
    std::string reason;        // why a file failed or was skipped, one line of UTF-8; may be empty
};

// Receives the status events. Calls come on the thread that converts the
// file and are synchronous: the converting thread waits until the call
// returns, so the texts passed stay valid only during the call. A window
// implementation hands each call to its own thread and blocks until it has
// been handled; a sink shared by parallel jobs must lock.
class IStatusSink {
public:
    virtual ~IStatusSink() = default;
    virtual void processStatusStart() = 0;
    // total and current in seconds (100 and 0 before a run starts); the
    // output's file name without folder.
    virtual void processStatusUpdate(std::int32_t total, std::int32_t current,
                                     std::u16string_view outputName) = 0;
    // After a failed file (never after a cancelled one), once its report is
    // written and before its partial output is deleted.
    virtual void reportError(std::u16string_view inputName, std::u16string_view outputName,
                             ResultCode result) = 0;
    // What the runner sends for a failed file: reportError with why the file
    // failed (one line of UTF-8, empty when nothing is known). A sink that
    // shows the reason overrides this and shows the two together; the
    // default shows the message alone, as the window does.
    virtual void reportFailure(std::u16string_view inputName, std::u16string_view outputName,
                               ResultCode result, std::string_view /*reason*/) {
        reportError(inputName, outputName, result);
    }
    virtual void processStatusEnd() = 0;
    // While dropped folders are walked, and once more when the walk is
    // done: how many files to convert were found so far. The default
    // ignores it.
    virtual void filesFound(std::size_t) {}
    // Not one of the window's events: the outcome of every queued path, for
    // front ends that count them. The default ignores it.
    virtual void fileFinished(const FileOutcome&) {}
};

// What a run of the transcoder answers: its result code and, when it failed,
// why, in one line of UTF-8 for a person (empty when the transcoder cannot
// tell). A bare result code converts to it, with no reason.
struct TranscodeOutcome {
    TranscodeOutcome(ResultCode result = pelorin::ffmpeg::TranscodeOk, std::string reason = {})
        : result(result), reason(std::move(reason)) {}
    ResultCode result;
    std::string reason;
};

// The transcoder, injectable so that tests can run the pipeline without
// media.
using TranscodeFunction = std::function<TranscodeOutcome(
    std::u16string_view command, std::u16string_view workingFolder, int pass, float firstPassShare,
    std::int64_t inputDurationMs, void* receiver, int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
    pelorin::ffmpeg::TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling tags)>;
using ProbeFunction = std::function<s::video::VideoInfo(std::u16string_view path)>;

// pelorin::ffmpeg::runTranscoder, the facade the window uses: one run at a
// time in the output's folder. It gives no reason.
TranscodeFunction defaultTranscoder();
ProbeFunction defaultProber(); // pelorin::ffmpeg::probeMedia
// A transcoder for several runs at once that also tells why a run failed:
// each run in its own run object, leaving the process's current folder
// alone, so the paths in the command must be absolute (the command builder
// makes them so).
TranscodeFunction concurrentTranscoder();

// What converting one file needs besides its path.
struct ConversionContext {
    Setting setting;
    IStatusSink* sink = nullptr;
    const std::atomic<std::uint8_t>* cancelRequested = nullptr;
    TranscodeFunction transcode;
    ProbeFunction probe;
    int jobIndex = 0;
    pelorin::ffmpeg::TagHandling tags = pelorin::ffmpeg::TagHandling::KeepTagsAndCover;
    // The folder the output is written to, created with its parents when
    // missing; empty writes it beside the input. The failure report stays
    // beside the input either way.
    std::u16string outputFolder;
    // When not empty, the folder the user chose, which outputFolder lies in
    // or is: it must exist, or the file fails. A folder on a disk that is no
    // longer there is never made again in its mount point.
    std::u16string outputRoot;
    // Update mode: an output that exists under its own name and is at
    // least as new as the input counts as up to date and is left alone; an
    // older one is converted again and replaced.
    bool skipConverted = false;
};

// Where a batch puts its outputs, besides each file's own output folder.
struct OutputChoice {
    // The folder the user chose (ConversionContext::outputRoot); empty:
    // beside each input.
    std::u16string folder;
    bool skipConverted = false; // update mode
};

// Where an input stands in update mode.
enum class ConvertedState {
    Missing,  // no output under its own name: convert to a new name
    UpToDate, // the output is at least as new as the input
    Stale,    // the output is older: convert and replace it
};
// The output's own name of an input in update mode and where the input
// stands: the wanted path, or, when that is the input itself (a file
// converted to its own format beside it), the first numbered name, as a
// normal run would take it. Only a regular file that is not the input can
// be an output, and only a regular file has one. Two or three stats.
struct ConvertedOutput {
    ConvertedState state = ConvertedState::Missing;
    std::u16string path;
};
ConvertedOutput convertedOutput(std::u16string_view inputPath, std::int32_t formatId,
                                std::u16string_view outputFolder = {});
// The walk's test for update mode (WalkOptions::isUpToDate): whether a found
// file's output is up to date, by convertedOutput.
std::function<bool(const std::string& path, const std::string& outputFolder)>
upToDateTest(std::int32_t formatId);

// The output's path before any number is added: the input's title with the
// format's extension, in outputFolder or, when that is empty, beside the
// input.
std::u16string wantedOutputPath(std::u16string_view inputPath, std::int32_t formatId,
                                std::u16string_view outputFolder = {});

// Converts one queued path, as the worker does for every entry of the
// queue; usable on its own by front ends that run several files at once.
// The output is written to a hidden file in its folder and named only once
// it is complete and on disk, by a rename that never replaces a file: the
// wanted name or the first free one of its numbered series at that moment,
// so parallel calls never share a name. reportText receives the failure
// report of the file (rebuilt on every call).
FileOutcome convertFile(std::u16string_view inputPath, const ConversionContext& context,
                        s::str::StrBuffer& reportText);

// The failure report as written to disk: the report text split at line
// feeds, empty parts dropped, joined with CR LF, no line break at the end,
// UTF-8 without byte-order mark.
std::string failureReportBytes(std::u16string_view reportText);
// Writes the report beside the input as "_error.txt", or the first free of
// "_error (1).txt", "_error (2).txt", ...; never overwrites a file. Answers
// the path written, empty when nothing could be written.
std::u16string writeFailureReport(std::u16string_view inputFolder, std::u16string_view reportText);

// Where the texts of the failure message come from: the window backs it with
// the language pack; EnglishTexts gives the built-in English wording.
class ITextSource {
public:
    virtual ~ITextSource() = default;
    // The text of the language entry id; english is its English wording.
    virtual std::u16string text(std::int32_t id, std::u16string_view english) const = 0;
};
class EnglishTexts final : public ITextSource {
public:
    std::u16string text(std::int32_t, std::u16string_view english) const override {
        return std::u16string(english);
    }
};

// The failure message shown for "ReportError", lines joined with CR LF.
// Unless the input was refused, it asks for the report and names reportPage,
// the page that tells how to report a problem, on a line of its own below the
// contact line: a message box wraps at every "/" once a line is too wide, and
// the path alone keeps the box's whole width. Without a page the contact line
// is left out, as it would point at nothing.
std::u16string failureMessage(const ITextSource& texts, std::u16string_view inputName,
                              std::u16string_view outputName, ResultCode result,
                              std::u16string_view reportPage);

// The progress bar's range and position for a "ProcessStatusUpdate":
// total and current are halved together while total is above 32767, then the
// range is 0..total+1 at position current+1.
struct ProgressBarState {
    std::int32_t range = 0; // the upper end; the lower is 0
    std::int32_t position = 0;
    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};
ProgressBarState progressBarFor(std::int32_t total, std::int32_t current);

// The runner of the converter dialog: the queue, its lock, the busy and
// cancel flags and the worker thread, which runs at below-normal priority
// for the runner's whole life.
//
// A drop is ignored while a batch runs. The worker sends
// processStatusStart, works off the queue (testing the cancel flag before
// each file), sends processStatusEnd, and then, as the window does on that
// event, empties the queue and clears the busy and cancel flags.
// Destroying the runner cancels and waits for a running batch.
class ConversionRunner final : public s::thread::ITask {
public:
    ConversionRunner(IStatusSink& sink, TranscodeFunction transcode = defaultTranscoder(),
                     ProbeFunction probe = defaultProber());
    ~ConversionRunner() override;
    ConversionRunner(const ConversionRunner&) = delete;
    ConversionRunner& operator=(const ConversionRunner&) = delete;

    // Queues the paths in order and starts the batch with the setting and
    // the handling of tags; false (and nothing queued) while a batch runs.
    // With walkFolders, the worker first walks the dropped folders (see
    // planInputs; the tree of each keeps its name in the chosen folder),
    // telling the sink what it found, and converts what it found; without,
    // every path is converted as named into output.folder.
    bool drop(const std::vector<std::u16string>& paths, const Setting& setting,
              pelorin::ffmpeg::TagHandling tags = pelorin::ffmpeg::TagHandling::KeepTagsAndCover,
              OutputChoice output = {}, bool walkFolders = false);
    // Requests the stop without waiting: the current run stops, no further
    // file is started. Safe from any thread, also from a signal handler.
    void cancel() { m_cancelRequested.store(1, std::memory_order_relaxed); }
    // Cancels and waits until the worker is idle, then clears the request.
    void cancelAndWait();
    // Waits until the worker is idle (the batch, if any, has ended).
    void waitIdle();
    // The worker starts below normal priority, so that the window stays
    // responsive; a terminal front end leaves the choice to nice(1).
    void setWorkerPriority(s::thread::ThreadPriority priority) { m_worker.setPriority(priority); }

    bool busy() const;
    bool cancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed) != 0; }
    std::int32_t currentIndex() const { return m_currentIndex.load(std::memory_order_relaxed); }
    const std::atomic<std::uint8_t>& cancelFlag() const { return m_cancelRequested; }

    // The batch loop; runs on the worker.
    void run() override;

private:
    // The files under the dropped paths, for a batch that walks folders.
    std::vector<PlannedInput> walk(const std::vector<std::u16string>& paths, std::int32_t formatId,
                                   const OutputChoice& output);
    IStatusSink& m_sink;
    TranscodeFunction m_transcode;
    ProbeFunction m_probe;
    mutable std::mutex m_queueLock; // guards the queue, the batch's choices and m_busy
    s::str::StrArray m_queue;
    bool m_busy = false;
    std::atomic<std::uint8_t> m_cancelRequested = 0;
    std::atomic<std::int32_t> m_currentIndex = 0;
    s::str::StrBuffer m_reportText;
    Setting m_setting;
    pelorin::ffmpeg::TagHandling m_tags = pelorin::ffmpeg::TagHandling::KeepTagsAndCover;
    OutputChoice m_output;
    bool m_walkFolders = false;
    s::thread::win::Thread m_worker; // last: stopped first, while the rest still lives
};

} // namespace mp3conv
