// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliCommands.h"

#include "pelorin/app/LocalPages.h"
#include "pelorin/app/runner/ParallelBatch.h"
#include "pelorin/app/runner/Runner.h"
#include "pelorin/base/PathWin.h"
#include "pelorin/cli/CliInputs.h"
#include "pelorin/cli/CliLanguage.h"
#include "pelorin/cli/CliSetting.h"
#include "pelorin/cli/ProbeJson.h"
#include "pelorin/cli/TerminalMessageBox.h"
#include "pelorin/cli/TerminalSink.h"
#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/AmrNbEncoder.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "platform/Text.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace pelorin::cli {

namespace {

namespace fs = std::filesystem;

// Whoever must hear of an interruption; set while a conversion runs.
std::atomic<std::uint8_t> g_cancel = 0;
std::atomic<mp3conv::ConversionRunner*> g_runner = nullptr;
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) {
    g_interrupted = 1;
    g_cancel.store(1, std::memory_order_relaxed);
    if (mp3conv::ConversionRunner* runner = g_runner.load(std::memory_order_relaxed))
        runner->cancel();
}

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No restart: a run blocked in a system call (an input that never
    // answers) must come back to see that it was cancelled.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The working folder of the facade changes during a run, and parallel jobs
// share the process: every path is made absolute before anything starts.
std::u16string absoluteInput(const std::string& file) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(file), error);
    return platform::toUtf16(error ? file : absolute.lexically_normal().string());
}

bool isPlainToken(const std::string& text) {
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        if (c <= ' ' || c >= 0x7f || c == '\'' || c == '"' || c == '\\' || c == '$' || c == '`')
            return false;
    }
    return true;
}

// A path as a shell would need it, so that a dry run can be pasted.
std::string shellWord(const std::string& text) {
    if (isPlainToken(text))
        return text;
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The inputs of a conversion or a dry run, with the notes of what a walk
// passed over printed; empty, after telling why, when the output folder
// cannot be one.
std::optional<InputPlan> planFor(const CliOptions& options, const StoredOutput& output,
                                 std::int32_t formatId) {
    std::error_code error;
    if (!output.outputFolder.empty() && fs::exists(output.outputFolder, error) &&
        !fs::is_directory(output.outputFolder, error)) {
        std::fprintf(stderr, "pelorin-cli: the output folder '%s' exists and is not a folder\n",
                     platform::toDisplayUtf8(output.outputFolder).c_str());
        return std::nullopt;
    }
    // The window's folder is not made when it is gone (a disk taken out):
    // writing into its empty mount point would hide the outputs.
    if (output.folderIsStored && !fs::is_directory(output.outputFolder, error)) {
        std::fprintf(stderr, "pelorin-cli: the output folder '%s' does not exist\n",
                     platform::toDisplayUtf8(output.outputFolder).c_str());
        return std::nullopt;
    }
    // The runner's own probe, so that a file taken here is taken there.
    const mp3conv::ProbeFunction probe = mp3conv::defaultProber();
    mp3conv::WalkOptions walk;
    if (output.update)
        walk.isUpToDate = mp3conv::upToDateTest(formatId);
    InputPlan plan = planInputs(
        options.files, options.recursive, output.outputFolder,
        [&](const std::string& path) { return probe(platform::toUtf16(path)).hasAudio; }, walk);
    for (const std::string& note : plan.notes)
        std::fprintf(stderr, "pelorin-cli: %s\n", platform::toDisplayUtf8(note).c_str());
    return plan;
}

int reportUnconvertible(const std::string& file, const s::file::PathWin& input) {
    std::fprintf(stderr, "pelorin-cli: %s: %s\n", platform::toDisplayUtf8(file).c_str(),
                 input.exists() ? "is a folder" : "no such file");
    return ExitSomeFileFailed;
}

std::string valueOrSame(std::int32_t value, const char* unit) {
    return value == 0 ? std::string("the input's") : std::to_string(value) + unit;
}

std::string qualityText(const mp3conv::Setting& setting) {
    if (setting.qualityLevel == 100)
        return "similar to the input";
    if (setting.qualityLevel >= 1 && setting.qualityLevel <= 9)
        return "level " + std::to_string(setting.qualityLevel) + " of 9";
    if (setting.bitRate > 0)
        return std::to_string(setting.bitRate) + " bit/s";
    return "the encoder's own";
}

// --verbose: what the run will do, in the words of the options that choose it.
void noteChoices(TerminalSink& sink, const CliOptions& options, const mp3conv::Setting& setting,
                 const StoredOutput& stored, pelorin::ffmpeg::TagHandling tags, unsigned jobs,
                 std::size_t toConvert, std::size_t upToDate) {
    const std::string extension = platform::toUtf8(mp3conv::outputExtensionFor(setting.formatId));
    sink.note("format " + std::to_string(setting.formatId) + " (" + extension + ", encoder " +
              std::string(mp3conv::audioCodecFor(setting.formatId, setting.bitsPerSample)) + ")" +
              (options.useStoredSettings ? ", options from the window's settings" : ""));
    sink.note("quality " + qualityText(setting) + ", rate " + valueOrSame(setting.sampleRate, " Hz") +
              ", channels " + valueOrSame(setting.channels, "") + ", bits " +
              valueOrSame(setting.bitsPerSample, "") + ", volume " + std::to_string(setting.volume) + "%");
    sink.note(std::string("tags: ") +
              (tags == pelorin::ffmpeg::TagHandling::AsCommandLine ? "the input's container tags, no cover"
                                                                   : "every tag and the front cover") +
              "; outputs " +
              (stored.outputFolder.empty() ? std::string("beside their inputs")
                                           : "under " + platform::toDisplayUtf8(stored.outputFolder)) +
              (stored.update ? "; only what is new or changed" : ""));
    sink.note(std::to_string(toConvert) + (toConvert == 1 ? " file" : " files") + " to convert" +
              (upToDate != 0 ? ", " + std::to_string(upToDate) + " up to date" : "") + ", " +
              std::to_string(jobs) + (jobs == 1 ? " job" : " jobs") + " at once");
}

// --verbose: each command as the transcoder is given it, FFmpeg's own
// syntax, so that it can be compared with (or run by) the ffmpeg tool.
mp3conv::TranscodeFunction notingCommands(TerminalSink& sink, const mp3conv::TranscodeFunction& transcode) {
    return [&sink, transcode](std::u16string_view command, std::u16string_view workingFolder, int pass,
                              float firstPassShare, std::int64_t inputDurationMs, void* receiver,
                              int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
                              pelorin::ffmpeg::TranscodeProgressFn progress,
                              pelorin::ffmpeg::TagHandling tags) -> mp3conv::TranscodeOutcome {
        std::string line = "running: " + platform::toDisplayUtf8(command);
        if (pass != 0)
            line += " (pass " + std::to_string(pass) + ")";
        sink.note(line);
        return transcode(command, workingFolder, pass, firstPassShare, inputDurationMs, receiver, jobIndex,
                         cancelFlag, progress, tags);
    };
}
} // namespace

bool bindForCli() {
    TerminalMessageBox messages;
    if (!ffmpeg::bindFFmpeg(messages))
        return false;
    ffmpeg::ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
    return true;
}

void releaseForCli() {
    ffmpeg::releaseFFmpeg();
}

int showHelp() {
    std::fputs(kUsage, stdout);
    const fs::path index = s::app::LocalPages::ofRunningProgram().page(s::app::kIndexPage);
    if (!index.empty())
        std::printf("\nMore about the programs, and how to report a problem: %s\n", index.c_str());
    return ExitOk;
}

int listFormats(const CliOptions& options) {
    std::fputs(formatListText(CliTexts(options.useStoredSettings)).c_str(), stdout);
    return ExitOk;
}

int probeFiles(const CliOptions& options) {
    int status = ExitOk;
    bool first = true;
    std::vector<ProbedFile> probed;
    for (const std::string& file : options.files) {
        const s::video::VideoInfo info = ffmpeg::probeMediaNative(file);
        if (!info.exists) {
            std::fprintf(stderr, "pelorin-cli: %s: no such file\n", platform::toDisplayUtf8(file).c_str());
            status = ExitSomeFileFailed;
        } else if (!info.analysed) {
            std::fprintf(stderr, "pelorin-cli: %s: not a media file FFmpeg can read\n",
                         platform::toDisplayUtf8(file).c_str());
            status = ExitSomeFileFailed;
        }
        if (options.json) {
            probed.push_back({file, info});
            continue;
        }
        if (!first)
            std::fputs("\n", stdout);
        first = false;
        std::fputs(platform::toDisplayUtf8(ffmpeg::formatMediaReport(info)).c_str(), stdout);
    }
    if (options.json)
        std::fputs(probeJson(probed).c_str(), stdout);
    return status;
}

int dryRun(const CliOptions& options) {
    const std::expected<mp3conv::Setting, std::string> setting = settingFor(options);
    if (!setting) {
        std::fprintf(stderr, "pelorin-cli: %s\n", setting.error().c_str());
        return ExitUsage;
    }
    const StoredOutput stored = storedOutputFor(options);
    const std::optional<InputPlan> plan = planFor(options, stored, setting->formatId);
    if (!plan)
        return ExitUsage;
    int status = plan->unreadableFolder ? ExitSomeFileFailed : ExitOk;
    std::set<std::string> planned;
    for (const PlannedInput& file : plan->inputs) {
        const std::u16string inputPath = absoluteInput(file.path);
        const s::file::PathWin input(inputPath);
        if (!input.usable() || !input.exists() || input.isFolder()) {
            status = reportUnconvertible(file.path, input);
            continue;
        }
        // The names a real run would take: earlier inputs of this run claim
        // theirs first; in update mode an up-to-date output is left alone
        // and an older one is replaced.
        const std::u16string outputFolder = platform::toUtf16(file.outputFolder);
        s::file::PathWin first(mp3conv::wantedOutputPath(inputPath, setting->formatId, outputFolder));
        bool replace = false;
        if (stored.update) {
            const mp3conv::ConvertedOutput converted =
                mp3conv::convertedOutput(inputPath, setting->formatId, outputFolder);
            first = s::file::PathWin(converted.path);
            const mp3conv::ConvertedState state = converted.state;
            if (state == mp3conv::ConvertedState::UpToDate)
                continue;
            replace = state == mp3conv::ConvertedState::Stale && !planned.contains(first.systemPath());
        }
        const s::video::VideoInfo media = ffmpeg::probeMedia(inputPath);
        s::file::PathWin output = first;
        for (std::int64_t n = 1; !replace && (output.exists() || planned.contains(output.systemPath())); ++n)
            output = first.numbered(n);
        planned.insert(output.systemPath());
        // The real paths, quoted for a shell where needed, so that the
        // command can be pasted; a dry run creates nothing to name them by.
        const std::string outputPath = output.systemPath();
        const std::string inputWord = shellWord(input.systemPath());
        const std::string outputWord = shellWord(outputPath);
        const mp3conv::BuiltCommand command =
            mp3conv::formatCommand({inputWord, outputWord}, *setting, media);
        std::printf("%s\n%s\n", outputPath.c_str(), platform::toUtf8(command.arguments).c_str());
    }
    return status;
}

int convertFiles(const CliOptions& options, const mp3conv::TranscodeFunction& transcode) {
    const std::expected<mp3conv::Setting, std::string> setting = settingFor(options);
    if (!setting) {
        std::fprintf(stderr, "pelorin-cli: %s\n", setting.error().c_str());
        return ExitUsage;
    }
    const StoredOutput stored = storedOutputFor(options);
    const std::optional<InputPlan> plan = planFor(options, stored, setting->formatId);
    if (!plan)
        return ExitUsage;
    // The distribution's FFmpeg has no AMR-NB encoder: ours needs the
    // OpenCORE library, and without it every such file would fail unexplained.
    if (mp3conv::audioCodecFor(setting->formatId, setting->bitsPerSample) == "libopencore_amrnb" &&
        !ffmpeg::isAmrNbEncoderAvailable())
        std::fprintf(stderr, "pelorin-cli: libopencore-amrnb.so.0 cannot be loaded, so AMR outputs fail "
                             "(install the package libopencore-amrnb0)\n");
    std::vector<std::u16string> paths;
    std::vector<std::u16string> outputFolders;
    std::size_t upToDate = 0;
    for (const PlannedInput& file : plan->inputs) {
        // The walk found these done; they need no second look.
        if (file.upToDate) {
            ++upToDate;
            continue;
        }
        paths.push_back(absoluteInput(file.path));
        outputFolders.push_back(platform::toUtf16(file.outputFolder));
    }
    if (stored.outputFolder.empty())
        outputFolders.clear();
    mp3conv::OutputChoice choice;
    choice.skipConverted = stored.update;
    if (stored.folderIsStored)
        choice.folder = platform::toUtf16(stored.outputFolder);
    const pelorin::ffmpeg::TagHandling tags = tagHandlingFor(options);

    const ProgressDisplay display = options.quiet             ? ProgressDisplay::Quiet
                                    : ::isatty(STDOUT_FILENO) ? ProgressDisplay::Bar
                                                              : ProgressDisplay::Lines;
    const fs::path reportPage = s::app::LocalPages::ofRunningProgram().page(s::app::kReportPage);
    // The failure message in the language the window would show it in.
    const CliTexts texts(options.useStoredSettings);
    TerminalSink sink(display, paths.size() + upToDate, platform::toUtf16(reportPage.string()), stdout,
                      stderr, &texts);
    sink.setVerbose(options.verbose);
    for (std::size_t i = 0; i < upToDate; ++i)
        sink.fileFinished(mp3conv::FileOutcome{mp3conv::FileStatus::UpToDate});
    catchInterrupts();

    const unsigned jobs = mp3conv::effectiveJobCount(options.jobs);
    const auto started = std::chrono::steady_clock::now();
    const mp3conv::TranscodeFunction run = options.verbose ? notingCommands(sink, transcode) : transcode;
    if (options.verbose)
        noteChoices(sink, options, *setting, stored, tags, jobs, paths.size(), upToDate);
    // The runner's queue writes beside the inputs only; the batch of one
    // job converts each file just as it does.
    if (jobs == 1 && outputFolders.empty()) {
        // One file after another on the runner's worker, exactly as the
        // window converts a drop.
        mp3conv::ConversionRunner runner(sink, run);
        runner.setWorkerPriority(s::thread::ThreadPriority::Normal);
        g_runner.store(&runner);
        if (g_interrupted)
            runner.cancel();
        if (!runner.drop(paths, *setting, tags, choice)) {
            g_runner.store(nullptr);
            std::fprintf(stderr, "pelorin-cli: cannot start the conversion thread\n");
            return ExitSomeFileFailed;
        }
        runner.waitIdle();
        g_runner.store(nullptr);
    } else {
        mp3conv::runParallelBatch(paths, *setting, jobs, sink, g_cancel, run, mp3conv::defaultProber(), tags,
                                  outputFolders, choice);
    }

    if (!options.quiet && !g_interrupted && (paths.size() + upToDate + plan->skipped > 1 || stored.update))
        std::fprintf(stderr, "pelorin-cli: %s\n", sink.summary(plan->skipped).c_str());
    if (options.verbose) {
        char took[32];
        std::snprintf(took, sizeof took, "%.2f s",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        sink.note(std::string(g_interrupted ? "interrupted after " : "done in ") + took);
    }
    if (g_interrupted)
        return ExitInterrupted;
    const bool allConverted =
        sink.unfinished() == 0 && sink.converted() + sink.upToDate() == paths.size() + upToDate;
    return allConverted && !plan->unreadableFolder ? ExitOk : ExitSomeFileFailed;
}

} // namespace pelorin::cli
