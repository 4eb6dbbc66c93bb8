#include "pelorin/cli/CliOptions.h"
#include "pelorin/cli/TerminalMessageBox.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "platform/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitSomeFileFailed = 1, ExitUsage = 2, ExitNoFFmpeg = 3 };

int probeFiles(const std::vector<std::string>& files)
{
    int status = ExitOk;
    bool first = true;
    for (const std::string& file : files) {
        const s::video::VideoInfo info = pelorin::ffmpeg::probeMediaNative(file);
        if (!info.exists) {
            std::fprintf(stderr, "pelorin-cli: %s: no such file\n", file.c_str());
            status = ExitSomeFileFailed;
        } else if (!info.analysed) {
            std::fprintf(stderr, "pelorin-cli: %s: not a media file FFmpeg can read\n", file.c_str());
            status = ExitSomeFileFailed;
        }
        if (!first)
            std::fputs("\n", stdout);
        first = false;
        std::fputs(platform::toUtf8(pelorin::ffmpeg::formatMediaReport(info)).c_str(), stdout);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const pelorin::cli::CliParseResult parsed =
        pelorin::cli::parseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "pelorin-cli: %s\nTry 'pelorin-cli --help'.\n", parsed.error.c_str());
        return ExitUsage;
    }
    if (parsed.options.action == pelorin::cli::CliAction::Help) {
        std::fputs(pelorin::cli::kUsage, stdout);
        return ExitOk;
    }

    pelorin::cli::TerminalMessageBox messages;
    if (!pelorin::ffmpeg::bindFFmpeg(messages))
        return ExitNoFFmpeg;
    // FFmpeg's own diagnostics about damaged input would drown the reports;
    // what the user needs is in the report and the exit status.
    pelorin::ffmpeg::ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);

    const int status = probeFiles(parsed.options.files);
    pelorin::ffmpeg::releaseFFmpeg();
    return status;
}
