// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for probeMedia, in libFuzzer's calling convention so that any
// libFuzzer-style engine can drive it; our GCC build drives it with the
// mutation loop of ProbeFuzzTest.cpp.
//
// Each input becomes the content of a file that is probed and reported on.
// The file stays behind when the process dies, so a crash leaves its
// reproducer at the path printed by pelorinProbeFuzzInputPath().

#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SilentMessageBox final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest&) override {
        return platform::MessageAnswer::Ok;
    }
};

// The extension is part of FFmpeg's format guess, so inputs vary it too.
const char* const kExtensions[] = {".wav", ".mp3", ".avi", ".mkv", ".ogg", ".m4a", ".flac", ".mp4", ".bin"};

const std::string& inputFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-probe-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

[[noreturn]] void fail(const char* what, const std::string& file) {
    std::fprintf(stderr, "probe fuzz: %s (input kept in %s)\n", what, file.c_str());
    std::abort();
}

} // namespace

std::string pelorinProbeFuzzInputPath(std::size_t size) {
    return inputFolder() + "/input" + kExtensions[size % std::size(kExtensions)];
}

void pelorinProbeFuzzCleanUp() {
    std::error_code ignored;
    std::filesystem::remove_all(inputFolder(), ignored);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool bound = [] {
        SilentMessageBox messages;
        if (!pelorin::ffmpeg::bindFFmpeg(messages))
            return false;
        pelorin::ffmpeg::ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    if (!bound)
        std::abort();

    // One file per extension, rewritten for every input.
    const std::string file = pelorinProbeFuzzInputPath(size);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
        std::abort();

    const s::video::VideoInfo info = pelorin::ffmpeg::probeMediaNative(file);
    if (!info.exists)
        fail("an existing file was reported missing", file);
    if (!info.analysed && !info.streams.empty())
        fail("streams without analysis", file);
    if (info.metadataKeys.size() != info.metadataValues.size())
        fail("container metadata lists differ in length", file);
    for (const auto& stream : info.streams) {
        if (stream.metadataKeys.size() != stream.metadataValues.size())
            fail("stream metadata lists differ in length", file);
    }
    const std::u16string report = pelorin::ffmpeg::formatMediaReport(info);
    if (report.empty() || report.back() != u'\n')
        fail("report does not end with a line feed", file);
    return 0;
}
