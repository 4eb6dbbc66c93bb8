#include "pelorin/app/runner/Runner.h"

#include "pelorin/base/FileStreams.h"
#include "pelorin/base/PathWin.h"
#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>

namespace mp3conv {

namespace {

using s::file::PathWin;
using s::str::StrBuffer;

constexpr ResultCode kCancelled = pelorin::ffmpeg::TranscodeCancelled;
constexpr ResultCode kInputError = pelorin::ffmpeg::TranscodeInputError;

// What the transcoder's progress hook needs to turn a report into an event.
struct ProgressReceiver {
    IStatusSink* sink = nullptr;
    std::u16string_view outputName;
};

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
    std::u16string_view folder = path.folder();
    if (folder.empty())
        return std::u16string(u".");
    if (folder.size() > 1 && folder.back() == u'/')
        folder.remove_suffix(1);
    return std::u16string(folder);
}

// A cancelled run may still hold its output open for a moment; keep trying
// for five seconds.
void deleteCancelledOutput(const PathWin& output) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 5000ms;
    while (output.exists()) {
        output.remove();
        if (!output.exists() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(200ms);
    }
}

void finish(const ConversionContext& context, const FileOutcome& outcome) {
    if (context.sink)
        context.sink->fileFinished(outcome);
}

} // namespace

TranscodeFunction defaultTranscoder() {
    using Facade = pelorin::ffmpeg::TranscodeResult (*)(
        std::u16string_view, std::u16string_view, int, float, std::int64_t, void*, int,
        const std::atomic<std::uint8_t>*, pelorin::ffmpeg::TranscodeProgressFn, pelorin::ffmpeg::TagHandling);
    return static_cast<Facade>(&pelorin::ffmpeg::runTranscoder);
}

TranscodeFunction concurrentTranscoder() {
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

FileOutcome convertFile(std::u16string_view inputPath, const ConversionContext& context,
                        StrBuffer& reportText) {
    FileOutcome outcome;
    outcome.inputPath = std::u16string(inputPath);
    const PathWin input(inputPath);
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

    const s::video::VideoInfo media = context.probe ? context.probe(inputPath) : s::video::VideoInfo{};

    // A folder that cannot be made fails the file below, with the reason
    // the system gave for the folder (a read-only disk, a file in the way).
    std::error_code folderError;
    if (!context.outputFolder.empty())
        std::filesystem::create_directories(platform::toUtf8(context.outputFolder), folderError);
    // Choosing the name and creating the file in one step keeps parallel
    // jobs apart and never touches an existing file, the input included.
    PathWin output(wantedOutputPath(inputPath, context.setting.formatId, context.outputFolder));
    // When no name of the series can be created, the first free one is
    // named: the command builder's own attempt then says why it fails.
    if (!output.createUniqueEmptyFile())
        output = output.uniquePath();
    outcome.outputPath = std::u16string(output.fullPath().view());
    const std::u16string outputName = nameOf(output);
    const std::u16string inputName = nameOf(input);

    if (context.sink)
        context.sink->processStatusUpdate(100, 0, outputName);

    reportText.clear();
    reportText.append(u"[Input Path]: ").append(inputPath).append(u"\n");
    reportText.append(u"[Output Path]: ").append(output.fullPath().view()).append(u"\n");
    reportText.append(u" \n");
    reportText.append(u"[Video Info]:\n");
    reportText.append(pelorin::ffmpeg::formatMediaReport(media));
    reportText.append(u" \n \n");

    TranscodeOutcome run{pelorin::ffmpeg::TranscodeFailed};
    const auto command = buildCommand(output.fullPath().view(), context.setting, media, inputPath);
    if (folderError && !output.exists()) {
        run = {pelorin::ffmpeg::TranscodeFailed, "cannot create the output folder '" +
                                                     platform::toDisplayUtf8(context.outputFolder) +
                                                     "': " + folderError.message()};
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
        if (context.transcode) {
            run = context.transcode(command->arguments, workingFolderOf(output), 0,
                                    static_cast<float>(command->firstPassShare), command->expectedDurationMs,
                                    &receiver, context.jobIndex, context.cancelRequested, &reportProgress,
                                    context.tags);
        }
    }
    // A cancel that came as the run finished still counts: the user asked
    // for nothing more to be written.
    if (isCancelRequested(context))
        run.result = kCancelled;
    outcome.result = run.result;

    if (run.result == 0) {
        outcome.status = FileStatus::Converted;
    } else if (run.result == kCancelled) {
        outcome.status = FileStatus::Cancelled;
        deleteCancelledOutput(output);
    } else {
        outcome.status = FileStatus::Failed;
        outcome.reason = run.reason;
        outcome.reportPath = writeFailureReport(input.folder(), reportText.view());
        if (context.sink)
            context.sink->reportFailure(inputName, outputName, run.result, run.reason);
        if (output.exists())
            output.remove();
    }
    finish(context, outcome);
    return outcome;
}

std::string failureReportBytes(std::u16string_view reportText) {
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
    wanted.append(inputFolder).append(u"_error.txt");
    PathWin report(wanted.view());
    if (!report.createUniqueEmptyFile())
        return {};
    const std::string bytes = failureReportBytes(reportText);
    s::file::FileOutputStream stream;
    bool written = stream.open(report.fullPath().view(), s::file::win::OpenMode::OpenOrCreate) &&
                   stream.write(bytes.data(), bytes.size()) == bytes.size() && stream.flush();
    written = stream.close() && written;
    if (!written) {
        // A half-written report helps nobody and is ours to remove.
        report.remove();
        return {};
    }
    return std::u16string(report.fullPath().view());
}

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
    cancelAndWait();
}

bool ConversionRunner::drop(const std::vector<std::u16string>& paths, const Setting& setting,
                            pelorin::ffmpeg::TagHandling tags) {
    std::scoped_lock lock(m_queueLock);
    if (m_busy)
        return false;
    m_setting = setting;
    m_tags = tags;
    for (const std::u16string& path : paths)
        m_queue.add(path);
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
    m_cancelRequested.store(0, std::memory_order_relaxed);
}

void ConversionRunner::waitIdle() {
    m_worker.waitIdle();
}

bool ConversionRunner::busy() const {
    std::scoped_lock lock(m_queueLock);
    return m_busy;
}

void ConversionRunner::run() {
    m_sink.processStatusStart();
    // drop() refuses new paths until the batch has ended, so a copy taken
    // now is the whole batch, and no file is converted under the lock.
    const auto [queue, setting, tags] = [this] {
        std::scoped_lock lock(m_queueLock);
        std::vector<std::u16string> paths;
        paths.reserve(m_queue.count());
        for (std::size_t i = 0; i < m_queue.count(); ++i)
            paths.emplace_back(m_queue.at(i).view());
        return std::tuple{std::move(paths), m_setting, m_tags};
    }();
    const ConversionContext context{setting, &m_sink, &m_cancelRequested, m_transcode, m_probe, 0, tags, {}};
    try {
        for (std::size_t i = 0; i < queue.size() && !cancelRequested(); ++i) {
            m_currentIndex.store(static_cast<std::int32_t>(i + 1), std::memory_order_relaxed);
            convertFile(queue[i], context, m_reportText);
        }
    } catch (...) {
        // Only running out of memory throws here; the batch ends as a
        // cancelled one would, rather than leaving the window busy for good.
    }
    m_sink.processStatusEnd();
    // What the window does once it has handled the end of the batch.
    std::scoped_lock lock(m_queueLock);
    m_queue.clear();
    m_currentIndex.store(0, std::memory_order_relaxed);
    m_busy = false;
    m_cancelRequested.store(0, std::memory_order_relaxed);
}

} // namespace mp3conv
