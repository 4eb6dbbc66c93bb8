// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/runner/Runner.h"

#include "pelorin/app/runner/InputWalk.h"
#include "pelorin/app/runner/PendingOutput.h"
#include "pelorin/base/FileStreams.h"
#include "pelorin/base/PathWin.h"
#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace mp3conv {

namespace {

using s::file::PathWin;
using s::str::StrBuffer;

// The result codes convertFile sets for a cancel and for an input the transcoder cannot read;
// failureMessage picks its wording by the second.
constexpr ResultCode kCancelled = pelorin::ffmpeg::TranscodeCancelled;
constexpr ResultCode kInputError = pelorin::ffmpeg::TranscodeInputError;

// What the transcoder's progress hook needs to turn a report into an event.
struct ProgressReceiver {
    IStatusSink* sink = nullptr;
    std::u16string_view outputName;
};

// The receiver is the ProgressReceiver that convertFile builds for one run. A null receiver or
// sink drops the report. A total of 0 is sent as 1, so the sink never gets a zero total. The third
// argument is not used.
int reportProgress(int positionSeconds, int totalSeconds, int, void* receiver) {
    const auto* progress = static_cast<const ProgressReceiver*>(receiver);
    if (progress && progress->sink)
        progress->sink->processStatusUpdate(std::max(totalSeconds, 1), positionSeconds, progress->outputName);
    return 0;
}

bool isCancelRequested(const ConversionContext& context) {
    return context.cancelRequested && context.cancelRequested->load(std::memory_order_relaxed) != 0;
}

std::u16string nameOf(const PathWin& path) {
    StrBuffer name;
    path.appendName(name);
    return std::u16string(name.view());
}

// The folder without its trailing slash; the root stays "/".
std::u16string workingFolderOf(const PathWin& path) {
    // A folder of "/music/" gives "/music", "/" stays "/", and a path with no folder part gives
    // ".".
    std::u16string_view folder = path.folder();
    if (folder.empty())
        return std::u16string(u".");
    if (folder.size() > 1 && folder.back() == u'/')
        folder.remove_suffix(1);
    return std::u16string(folder);
}

// A cancelled run may still hold its output open for a moment; keep trying
// for five seconds.
void discardCancelledOutput(PendingOutput& pending) {
    using namespace std::chrono_literals;
    const PathWin& output = pending.path();
    const auto deadline = std::chrono::steady_clock::now() + 5000ms;
    // discard unlinks the file and releases the lock first. The loop only retries when the name is
    // still there afterwards, every 200 ms until the deadline.
    pending.discard();
    while (output.exists() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        output.remove();
    }
}

// Each return of convertFile passes through here once.
void finish(const ConversionContext& context, const FileOutcome& outcome) {
    if (context.sink)
        context.sink->fileFinished(outcome);
}

} // namespace

TranscodeFunction defaultTranscoder() {
    using Facade = pelorin::ffmpeg::TranscodeResult (*)(
        std::u16string_view, std::u16string_view, int, float, std::int64_t, void*, int,
        const std::atomic<std::uint8_t>*, pelorin::ffmpeg::TranscodeProgressFn, pelorin::ffmpeg::TagHandling);
    // The cast fixes which runTranscoder is taken, by its exact signature.
    return static_cast<Facade>(&pelorin::ffmpeg::runTranscoder);
}

TranscodeFunction concurrentTranscoder() {
    // The working folder is ignored. The command goes to runCommand and the other arguments become
    // its options. A failure becomes a result code with the error's own description.
    return [](std::u16string_view command, std::u16string_view, int pass, float firstPassShare,
              std::int64_t inputDurationMs, void* receiver, int jobIndex,
              const std::atomic<std::uint8_t>* cancelFlag, pelorin::ffmpeg::TranscodeProgressFn progress,
              pelorin::ffmpeg::TagHandling tags) -> TranscodeOutcome {
        const pelorin::ffmpeg::TranscodeExpected<> done = pelorin::ffmpeg::runCommand(
            command, {pass, firstPassShare, inputDurationMs, receiver, jobIndex, cancelFlag, progress, tags});
        if (done)
            return pelorin::ffmpeg::TranscodeOk;
        return {pelorin::ffmpeg::resultCodeFor(done.error()), done.error().describe()};
    };
}

ProbeFunction defaultProber() {
    return [](std::u16string_view path) { return pelorin::ffmpeg::probeMedia(path); };
}

std::u16string wantedOutputPath(std::u16string_view inputPath, std::int32_t formatId,
                                std::u16string_view outputFolder) {
    // With no output folder, the output sits beside the input under its title. Otherwise it is the
    // output folder, with a slash added when missing, then the title, then the format's extension
    // in both cases.
    const PathWin input(inputPath);
    StrBuffer wanted;
    if (outputFolder.empty()) {
        input.appendFolderAndTitle(wanted);
    } else {
        wanted.append(outputFolder);
        if (outputFolder.back() != u'/')
            wanted.append(u'/');
        wanted.append(input.title());
    }
    wanted.append(outputExtensionFor(formatId));
    return std::u16string(wanted.view());
}

ConvertedOutput convertedOutput(std::u16string_view inputPath, std::int32_t formatId,
                                std::u16string_view outputFolder) {
    // path is filled in every case. state keeps its default unless both files are regular and are
    // two different files.
    ConvertedOutput found;
    PathWin output(wantedOutputPath(inputPath, formatId, outputFolder));
    struct stat in {};
    struct stat out {};
    // stat follows a link for the input, but lstat does not for the output. A link in the output's
    // place is no regular file, so it never counts as converted.
    const bool inputRead = ::stat(PathWin(inputPath).systemPath().c_str(), &in) == 0 && S_ISREG(in.st_mode);
    bool outputRead = ::lstat(output.systemPath().c_str(), &out) == 0;
    // The input itself (a file converted to its own format beside it) is
    // never its output: its first numbered name is.
    if (inputRead && outputRead && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        output = output.numbered(1);
        outputRead = ::lstat(output.systemPath().c_str(), &out) == 0;
    }
    found.path = std::u16string(output.fullPath().view());
    if (!inputRead || !outputRead || !S_ISREG(out.st_mode) ||
        (in.st_dev == out.st_dev && in.st_ino == out.st_ino))
        return found;
    // Modification times are compared to the nanosecond. Take an input of 100.5 s: an output of
    // 100.5 s is up to date (same second, equal nanoseconds), and an output of 99.9 s is stale.
    const bool asNew = out.st_mtim.tv_sec != in.st_mtim.tv_sec ? out.st_mtim.tv_sec > in.st_mtim.tv_sec
                                                               : out.st_mtim.tv_nsec >= in.st_mtim.tv_nsec;
    found.state = asNew ? ConvertedState::UpToDate : ConvertedState::Stale;
    return found;
}

std::function<bool(const std::string&, const std::string&)> upToDateTest(std::int32_t formatId) {
    return [formatId](const std::string& path, const std::string& outputFolder) {
        return convertedOutput(platform::toUtf16(path), formatId, platform::toUtf16(outputFolder)).state ==
               ConvertedState::UpToDate;
    };
}

FileOutcome convertFile(std::u16string_view inputPath, const ConversionContext& context,
                        StrBuffer& reportText) {
    FileOutcome outcome;
    outcome.inputPath = std::u16string(inputPath);
    // Update mode decides first, before any probe: a mirror that is up to
    // date costs two stats per file.
    PathWin wanted(wantedOutputPath(inputPath, context.setting.formatId, context.outputFolder));
    bool replace = false;
    // In update mode converted.path replaces wanted, so an input converted to its own format
    // beside it goes to its first numbered name. A stale output is replaced in place rather than
    // numbered.
    if (context.skipConverted) {
        const ConvertedOutput converted =
            convertedOutput(inputPath, context.setting.formatId, context.outputFolder);
        wanted = PathWin(converted.path);
        if (converted.state == ConvertedState::UpToDate) {
            outcome.status = FileStatus::UpToDate;
            outcome.outputPath = converted.path;
            finish(context, outcome);
            return outcome;
        }
        replace = converted.state == ConvertedState::Stale;
    }

    const PathWin input(inputPath);
    // A missing, unusable or folder input finishes before anything is probed or created, with no
    // status or reason set here.
    if (!input.usable() || !input.exists() || input.isFolder()) {
        finish(context, outcome);
        return outcome;
    }
    // Opening a FIFO waits for a writer that may never come, and a device
    // never ends: such an input is refused before anything is opened or
    // created.
    if (const std::string_view kind = input.specialKind(); !kind.empty()) {
        outcome.reason = "not a regular file but " + std::string(kind);
        finish(context, outcome);
        return outcome;
    }

    // Without a prober, media is a default VideoInfo, and the command is built from that.
    const s::video::VideoInfo media = context.probe ? context.probe(inputPath) : s::video::VideoInfo{};

    // A folder that cannot be made or written fails the file, with the
    // reason the system gave (a read-only disk, a file in the way).
    std::string folderFailure;
    std::error_code folderError;
    // The chosen output root must already exist: it is checked here, never made. Only the per-file
    // output folder below it is created.
    if (!context.outputRoot.empty() && !std::filesystem::is_directory(platform::toUtf8(context.outputRoot))) {
        folderFailure =
            "the output folder '" + platform::toDisplayUtf8(context.outputRoot) + "' does not exist";
    } else if (!context.outputFolder.empty() &&
               !std::filesystem::create_directories(platform::toUtf8(context.outputFolder), folderError) &&
               folderError) {
        folderFailure = "cannot create the output folder '" + platform::toDisplayUtf8(context.outputFolder) +
                        "': " + folderError.message();
    }
    // The name the output will most likely take, for the user: the one it
    // replaces, or the first free one now; the rename decides at the end.
    const PathWin shown = replace ? wanted : wanted.uniquePath();
    // pending holds a file exactly when folderFailure stays empty: every branch below that creates
    // no file sets a failure.
    std::expected<PendingOutput, std::string> pending = std::unexpected(std::string());
    if (folderFailure.empty()) {
        const std::string folder = platform::toUtf8(workingFolderOf(wanted));
        // A name the folder cannot hold fails now, not after the whole run.
        const std::string& system = shown.systemPath();
        // Only the last component of the shown name is measured: "/out/song.mp3" gives 8. A folder
        // whose limit pathconf cannot tell is held to 255.
        const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        if (system.size() - system.rfind('/') - 1 > static_cast<std::size_t>(nameMax > 0 ? nameMax : 255)) {
            folderFailure = "cannot create the output file '" +
                            platform::toDisplayUtf8(shown.fullPath().view()) +
                            "': " + std::strerror(ENAMETOOLONG);
        } else {
            // Leftovers are cleared before this file's own hidden file is made;
            // removeLeftoverOutputs skips this process's files in any case.
            removeLeftoverOutputs(folder);
            pending = PendingOutput::create(wanted);
            if (!pending)
                folderFailure = "cannot write in the folder '" +
                                platform::toDisplayUtf8(workingFolderOf(wanted)) + "': " + pending.error();
        }
    }
    outcome.outputPath = std::u16string(shown.fullPath().view());
    const std::u16string outputName = nameOf(shown);
    const std::u16string inputName = nameOf(input);

    if (context.sink)
        context.sink->processStatusUpdate(100, 0, outputName);

    // The caller reuses reportText across files, so it is cleared first. It reaches disk only if
    // the file fails.
    reportText.clear();
    reportText.append(u"[Input Path]: ").append(inputPath).append(u"\n");
    reportText.append(u"[Output Path]: ").append(shown.fullPath().view()).append(u"\n");
    reportText.append(u" \n");
    reportText.append(u"[Video Info]:\n");
    reportText.append(pelorin::ffmpeg::formatMediaReport(media));
    reportText.append(u" \n \n");

    TranscodeOutcome run{pelorin::ffmpeg::TranscodeFailed};
    // The transcoder writes to the hidden pending file. shown is used only when there is none, and
    // then nothing is run.
    const PathWin& writtenTo = pending ? pending->path() : shown;
    // Building the command prepares the output's folder: not for a folder
    // that must not be made.
    const auto command = folderFailure.empty()
                             ? buildCommand(writtenTo.fullPath().view(), context.setting, media, inputPath)
                             : std::unexpected(CommandError{});
    // There are three ways on: a folder failure, a command that could not be built, or a
    // transcoder run. The first two record their reason in the report.
    if (!folderFailure.empty()) {
        run = {pelorin::ffmpeg::TranscodeFailed, folderFailure};
        reportText.append(u"[Error]:\n").append(platform::toUtf16(run.reason)).append(u" \n \n");
    } else if (!command) {
        // Nothing is run: the file fails as a run that cannot open that
        // path would have failed.
        run = {command.error().file == CommandError::File::Input ? kInputError
                                                                 : pelorin::ffmpeg::TranscodeFailed,
               command.error().describe()};
        reportText.append(u"[Error]:\n").append(platform::toUtf16(run.reason)).append(u" \n \n");
    } else {
        reportText.append(u"[FFmpeg Command]:\n").append(command->arguments).append(u" \n \n");
        if (context.sink)
            context.sink->processStatusUpdate(100, 0, outputName);
        ProgressReceiver receiver{context.sink, outputName};
        // With no transcode function, run stays TranscodeFailed with an empty reason.
        if (context.transcode) {
            // Pass 0, with the pending file's folder as the working folder.
            run = context.transcode(command->arguments, workingFolderOf(writtenTo), 0,
                                    static_cast<float>(command->firstPassShare), command->expectedDurationMs,
                                    &receiver, context.jobIndex, context.cancelRequested, &reportProgress,
                                    context.tags);
        }
    }
    // A cancel that came as the run finished still counts: the user asked
    // for nothing more to be written.
    if (isCancelRequested(context))
        run.result = kCancelled;
    // Only a success with a pending file is renamed. A failed rename turns the success into a
    // failure, and commit has then removed the hidden file.
    if (run.result == 0 && pending) {
        std::expected<PathWin, std::string> named = pending->commit(wanted, replace);
        if (named) {
            outcome.outputPath = std::u16string(named->fullPath().view());
        } else {
            run = {pelorin::ffmpeg::TranscodeFailed, "cannot name the output '" +
                                                         platform::toDisplayUtf8(shown.fullPath().view()) +
                                                         "': " + named.error()};
            reportText.append(u"[Error]:\n").append(platform::toUtf16(run.reason)).append(u" \n \n");
        }
    }
    outcome.result = run.result;

    // A result of 0 is converted, kCancelled is cancelled, and every other value is a failure.
    if (run.result == 0) {
        outcome.status = FileStatus::Converted;
    } else if (run.result == kCancelled) {
        // A cancelled file writes no report and tells the sink of no failure. Its hidden file is
        // removed, retrying while the transcoder may still hold it.
        outcome.status = FileStatus::Cancelled;
        if (pending)
            discardCancelledOutput(*pending);
    } else {
        outcome.status = FileStatus::Failed;
        outcome.reason = run.reason;
        // The report goes into the input's folder, not the output's. Its path is empty when it
        // could not be written.
        outcome.reportPath = writeFailureReport(input.folder(), reportText.view());
        if (context.sink)
            context.sink->reportFailure(inputName, outputName, run.result, run.reason);
        if (pending)
            pending->discard();
    }
    finish(context, outcome);
    return outcome;
}

std::string failureReportBytes(std::u16string_view reportText) {
    // Joins the report's non-empty lines with CRLF: "a\n\nb\n" gives "a", CRLF, "b". Empty lines
    // and a final newline are dropped.
    std::u16string joined;
    joined.reserve(reportText.size() + 64);
    std::size_t start = 0;
    while (start <= reportText.size()) {
        std::size_t end = reportText.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = reportText.size();
        if (end > start) {
            if (!joined.empty())
                joined += u"\r\n";
            joined += reportText.substr(start, end - start);
        }
        start = end + 1;
    }
    // The report is read, not used to find files: a name's bytes that are
    // no UTF-8 show as U+FFFD.
    return platform::toDisplayUtf8(joined);
}

std::u16string writeFailureReport(std::u16string_view inputFolder, std::u16string_view reportText) {
    StrBuffer wanted;
    // The report's name is the input folder's path with "_error.txt" appended: a folder of
    // "/music/" gives "/music/_error.txt".
    wanted.append(inputFolder).append(u"_error.txt");
    PathWin report(wanted.view());
    // When no new file can be made, no report is written and the answer is an empty path.
    if (!report.createUniqueEmptyFile())
        return {};
    const std::string bytes = failureReportBytes(reportText);
    s::file::FileOutputStream stream;
    bool written = stream.open(report.fullPath().view(), s::file::win::OpenMode::OpenOrCreate) &&
                   stream.write(bytes.data(), bytes.size()) == bytes.size() && stream.flush();
    // close runs even when an earlier step failed. written is true only when the open, the write
    // of every byte, the flush and the close all succeed.
    written = stream.close() && written;
    if (!written) {
        // A half-written report helps nobody and is ours to remove.
        report.remove();
        return {};
    }
    return std::u16string(report.fullPath().view());
}

// Each text is looked up in texts by its number, with the English given as the fallback. An input
// error asks the user to contact the developers. Any other result asks for the report file and
// adds the report page only when reportPage is not empty.
std::u16string failureMessage(const ITextSource& texts, std::u16string_view inputName,
                              std::u16string_view outputName, ResultCode result,
                              std::u16string_view reportPage) {
    std::u16string message;
    message += texts.text(3001000, u"Conversion Failed!");
    message += u"\r\n\r\n";
    message += texts.text(3002000, u"Input File:");
    message += u"  ";
    message += inputName;
    message += u"\r\n";
    message += texts.text(3003000, u"Output File:");
    message += u"  ";
    message += outputName;
    message += u"\r\n\r\n";
    message += texts.text(3004000, u"Error:");
    message += u"  ";
    if (result == kInputError) {
        message += texts.text(3007000, u"The input audio format is currently not supported.");
        message += u"\r\n\r\n";
        message += texts.text(3005000, u"Please contact the developers.");
        message += u"\r\n";
    } else {
        message += texts.text(3008000, u"Unknown error has happened.");
        message += u"\r\n\r\n";
        message += texts.text(3008001, u"Please send us the \"_error.txt\" file.");
        message += u"\r\n";
        if (!reportPage.empty()) {
            message += texts.text(3008002, u"How to report a problem:");
            message += u"\r\n";
            message += reportPage;
            message += u"\r\n";
        }
        message += u"\r\n";
    }
    message += texts.text(3006000, u"We are sorry for the inconvenience.");
    return message;
}

ProgressBarState progressBarFor(std::int32_t total, std::int32_t current) {
    // Halves both values until total is at most 32767, roughly keeping their ratio, then raises
    // both by 1. For example, 70000 and 50000 become 35000 and 25000, then 17500 and 12500, giving
    // 17501 and 12501.
    while (total > 32767) {
        total /= 2;
        current /= 2;
    }
    return ProgressBarState{total + 1, current + 1};
}

ConversionRunner::ConversionRunner(IStatusSink& sink, TranscodeFunction transcode, ProbeFunction probe)
    : m_sink(sink), m_transcode(std::move(transcode)), m_probe(std::move(probe)) {
    m_worker.setPriority(s::thread::ThreadPriority::BelowNormal);
}

ConversionRunner::~ConversionRunner() {
    // Cancels and waits for the worker, so a batch ends before the members it reads are destroyed.
    cancelAndWait();
}

bool ConversionRunner::drop(const std::vector<std::u16string>& paths, const Setting& setting,
                            pelorin::ffmpeg::TagHandling tags, OutputChoice output, bool walkFolders) {
    std::scoped_lock lock(m_queueLock);
    // While a batch runs the whole drop is refused: no path is queued and the running batch's
    // settings stay as they are.
    if (m_busy)
        return false;
    m_setting = setting;
    m_tags = tags;
    m_output = std::move(output);
    m_walkFolders = walkFolders;
    for (const std::u16string& path : paths)
        m_queue.add(path);
    // busy is set under the lock that run() takes to copy the queue, so run() sees the whole
    // batch. If the worker cannot start, the queue and busy are undone.
    m_busy = true;
    if (!m_worker.runOnce(this)) {
        m_queue.clear();
        m_busy = false;
        return false;
    }
    return true;
}

void ConversionRunner::cancelAndWait() {
    cancel();
    m_worker.waitIdle();
    // The flag is cleared only once the worker is idle, so the next batch starts uncancelled.
    m_cancelRequested.store(0, std::memory_order_relaxed);
}

void ConversionRunner::waitIdle() {
    m_worker.waitIdle();
}

bool ConversionRunner::busy() const {
    std::scoped_lock lock(m_queueLock);
    return m_busy;
}

std::vector<PlannedInput> ConversionRunner::walk(const std::vector<std::u16string>& paths,
                                                 std::int32_t formatId, const OutputChoice& output) {
    std::vector<std::string> arguments;
    for (const std::u16string& path : paths)
        arguments.push_back(platform::toUtf8(path));
    WalkOptions options;
    // A folder argument keeps its own name under the output folder. The walk shares the runner's
    // cancel flag, so a cancel also ends the walk.
    options.keepFolderNames = true;
    options.cancel = &m_cancelRequested;
    // Telling the window of every file would cost more than finding it.
    auto lastTold = std::chrono::steady_clock::now();
    // planInputs calls this on the calling thread, so lastTold needs no lock. At most one count
    // every 100 ms reaches the sink.
    options.found = [&](std::size_t count) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTold >= std::chrono::milliseconds(100)) {
            lastTold = now;
            m_sink.filesFound(count);
        }
    };
    if (output.skipConverted)
        options.isUpToDate = upToDateTest(formatId);
    const std::string root = platform::toUtf8(output.folder);
    // The walk is always recursive here. A file counts as audio only when there is a prober and it
    // reports audio.
    InputPlan plan = planInputs(
        arguments, true, root,
        [this](const std::string& path) { return m_probe && m_probe(platform::toUtf16(path)).hasAudio; },
        options);
    // The final count is always told, even when the last one fell inside the 100 ms pause.
    m_sink.filesFound(plan.inputs.size());
    return std::move(plan.inputs);
}

void ConversionRunner::run() {
    m_sink.processStatusStart();
    // drop() refuses new paths until the batch has ended, so a copy taken
    // now is the whole batch, and no file is converted under the lock.
    const auto [queue, setting, tags, output, walkFolders] = [this] {
        std::scoped_lock lock(m_queueLock);
        std::vector<std::u16string> paths;
        paths.reserve(m_queue.count());
        for (std::size_t i = 0; i < m_queue.count(); ++i)
            paths.emplace_back(m_queue.at(i).view());
        return std::tuple{std::move(paths), m_setting, m_tags, m_output, m_walkFolders};
    }();
    ConversionContext context{setting, &m_sink, &m_cancelRequested, m_transcode,   m_probe,
                              0,       tags,    output.folder,      output.folder, output.skipConverted};
    try {
        std::vector<PlannedInput> inputs;
        if (walkFolders) {
            inputs = walk(queue, setting.formatId, output);
        } else {
            // Without a walk, each path is an input as given, with the chosen folder as its output
            // folder, and none is marked up to date.
            for (const std::u16string& path : queue)
                inputs.push_back({platform::toUtf8(path), platform::toUtf8(output.folder)});
        }
        // A cancel stops the batch before the next file. m_currentIndex counts from 1 and is 0
        // when no batch runs.
        for (std::size_t i = 0; i < inputs.size() && !cancelRequested(); ++i) {
            m_currentIndex.store(static_cast<std::int32_t>(i + 1), std::memory_order_relaxed);
            // A file the walk found up to date is reported without calling convertFile, so its
            // outcome carries no output path.
            if (inputs[i].upToDate) {
                FileOutcome outcome;
                outcome.status = FileStatus::UpToDate;
                outcome.inputPath = platform::toUtf16(inputs[i].path);
                finish(context, outcome);
                continue;
            }
            context.outputFolder = platform::toUtf16(inputs[i].outputFolder);
            convertFile(platform::toUtf16(inputs[i].path), context, m_reportText);
        }
    } catch (...) {
        // Only running out of memory throws here; the batch ends as a
        // cancelled one would, rather than leaving the window busy for good.
    }
    // processStatusEnd comes while busy is still set, so drop() refuses a new batch until the sink
    // has been told of the end.
    m_sink.processStatusEnd();
    // What the window does once it has handled the end of the batch.
    std::scoped_lock lock(m_queueLock);
    m_queue.clear();
    m_currentIndex.store(0, std::memory_order_relaxed);
    m_busy = false;
    // Cleared last, so a cancel during this batch cannot carry over into the next one.
    m_cancelRequested.store(0, std::memory_order_relaxed);
}

} // namespace mp3conv
