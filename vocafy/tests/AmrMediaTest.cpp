// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Conversion.h"
#include "vocafy/tests/TestFiles.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <numbers>
#include <opencore-amrnb/interf_enc.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vocafy {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr int kSampleRate = 8000;
constexpr int kFrameSamples = 160; // 20 ms
constexpr int kFrames = 100;
constexpr double kToneHz = 440.0;

// What the chat application stores: AMR-NB speech frames (12.2 kbit/s, each
// with its table-of-contents byte) one after another, with no file header.
std::string encodeHeaderlessTone() {
    void* encoder = Encoder_Interface_init(0);
    std::string frames;
    std::vector<short> pcm(kFrameSamples);
    std::vector<unsigned char> frame(64);
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < kFrameSamples; ++i) {
            const double t = static_cast<double>(f * kFrameSamples + i) / kSampleRate;
            pcm[i] = static_cast<short>(8000.0 * std::sin(2.0 * std::numbers::pi * kToneHz * t));
        }
        const int size = Encoder_Interface_Encode(encoder, MR122, pcm.data(), frame.data(), 0);
        frames.append(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(size));
    }
    Encoder_Interface_exit(encoder);
    return frames;
}

// Runs a program from PATH with its standard output going to a file; returns
// its exit status, or -1 when it could not run or died.
int runTool(const std::vector<std::string>& arguments, const std::string& stdoutPath) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(spawned);
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AmrMedia, ConvertedVoiceFileDecodesWithTheReferenceTools) {
    TempDir dir;
    const std::string frames = encodeHeaderlessTone();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames * 32)); // 12.2 kbit/s frames are 32 bytes
    writeFile(dir.file("voice.aud"), frames);

    // Without the header the reference tools cannot read it as AMR at all.
    EXPECT_NE(runTool({"ffmpeg", "-nostdin", "-v", "quiet", "-f", "amr", "-i", dir.file("voice.aud"), "-f",
                       "s16le", "-"},
                      dir.file("unconverted.raw")),
              0);

    const auto output = convertFile(dir.file("voice.aud"));
    ASSERT_TRUE(output.has_value());

    ASSERT_EQ(runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                       "-of", "csv=p=0", *output},
                      dir.file("probe.txt")),
              0);
    EXPECT_EQ(readFile(dir.file("probe.txt")), "amr_nb,8000,1\n");

    ASSERT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", *output, "-f", "s16le", "-acodec",
                       "pcm_s16le", "-"},
                      dir.file("decoded.raw")),
              0);
    const std::string raw = readFile(dir.file("decoded.raw"));
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(kFrames * kFrameSamples * 2)) << "every frame decodes";

    // The tone comes back: loud, and at its pitch (skipping the codec's
    // start-up in the first frames).
    std::vector<short> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), raw.size());
    const std::size_t start = 10 * kFrameSamples;
    double energy = 0;
    int crossings = 0;
    for (std::size_t i = start; i < samples.size(); ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    const double seconds = static_cast<double>(samples.size() - start) / kSampleRate;
    EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size() - start)), 2000.0);
    EXPECT_NEAR(crossings / (2.0 * seconds), kToneHz, kToneHz * 0.05);
}

} // namespace
} // namespace vocafy
