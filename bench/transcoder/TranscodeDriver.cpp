// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command through our transcoder, as the bench script and people
// debugging a conversion need it: the arguments after the program name are
// the command's tokens (the first of them its program name), or with
// --string a single argument holds the whole command text, split as the
// converter splits it. A first argument --no-tags carries tags as the
// command-line tool does, not every tag and the cover. Exits with the run's
// result code.
#include "pelorin/ffmpeg/CommandLine.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PrintingMessageBox final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        std::fprintf(stderr, "%s\n", platform::toUtf8(request.text).c_str());
        return platform::MessageAnswer::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    using namespace pelorin::ffmpeg;
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: %s [--no-tags] ffmpeg ARGS...\n       %s [--no-tags] --string 'ffmpeg ARGS...'\n",
            argv[0], argv[0]);
        return 64;
    }
    TranscodeJob job;
    if (std::strcmp(argv[1], "--no-tags") == 0) {
        job.tags = TagHandling::AsCommandLine;
        --argc;
        ++argv;
    }
    PrintingMessageBox messages;
    if (!bindFFmpeg(messages))
        return 1;
    ffmpegFunctions().av_log_set_level(AV_LOG_ERROR);
    std::vector<std::string> arguments;
    if (argc >= 2 && std::strcmp(argv[1], "--string") == 0 && argc == 3) {
        const auto split = splitCommandLine(platform::toUtf16(argv[2]));
        if (!split)
            return TranscodeFailed;
        arguments = *split;
    } else {
        arguments.assign(argv + 1, argv + argc);
    }
    TranscoderRun run(job);
    const auto done = run.execute(arguments);
    if (done)
        return TranscodeOk;
    std::fprintf(stderr, "transcode_driver: %s\n", done.error().describe().c_str());
    return resultCodeFor(done.error());
}
