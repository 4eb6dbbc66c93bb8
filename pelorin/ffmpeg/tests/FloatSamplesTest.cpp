// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "pelorin/ffmpeg/tests/CatalogueSetting.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/RecordingMessageBox.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <vector>

// Damaged float audio (NaN, infinities, 1e30) once aborted the process in
// the MP3 encoder and failed the AAC and WMA encoders; the transcoder now
// mends float samples before anything else sees them.
namespace pelorin::ffmpeg {
namespace {

using testing::MediaFixtures;

constexpr int kRate = 44100;
constexpr int kFrames = kRate * 4 / 10; // 0.4 s

// A canonical WAV file of interleaved samples: format tag 3 (IEEE float)
// for float and double, 1 (integer PCM) otherwise.
template <typename Sample> std::string wavFile(const std::vector<Sample>& samples, int channels) {
    constexpr bool isFloat = std::is_floating_point_v<Sample>;
    constexpr std::uint64_t width = sizeof(Sample);
    std::string bytes;
    auto put = [&bytes](std::uint64_t value, std::uint64_t size) {
        for (std::uint64_t i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xff);
    };
    const std::uint64_t data = samples.size() * width;
    bytes += "RIFF";
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(isFloat ? 3 : 1, 2);
    put(channels, 2);
    put(kRate, 4);
    put(kRate * channels * width, 4);
    put(channels * width, 2);
    put(width * 8, 2);
    bytes += "data";
    put(data, 4);
    for (const Sample sample : samples) {
        std::uint64_t raw = 0;
        std::memcpy(&raw, &sample, width);
        put(raw, width);
    }
    return bytes;
}

// The samples of each file as the command-line tool decodes them (in one
// run), as doubles: exact for float and integer samples alike. Fails the
// test when the tool finds an error.
std::vector<std::vector<double>> decodedSamples(const std::vector<std::string>& files,
                                                const std::string& inputOptions = "",
                                                const std::string& outputOptions = "") {
    std::string inputs;
    std::string outputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs += inputOptions + " -i " + files[i];
        outputs += " -map " + std::to_string(i) + ":a " + outputOptions + " -f f64le " + files[i] + ".f64";
    }
    const std::string decode = "ffmpeg -nostdin -v error -xerror -y" + inputs + outputs;
    EXPECT_EQ(std::system(decode.c_str()), 0) << decode;
    std::vector<std::vector<double>> decoded;
    for (const std::string& file : files) {
        const std::string bytes = MediaFixtures::readFile(file + ".f64");
        decoded.emplace_back(bytes.size() / sizeof(double));
        std::memcpy(decoded.back().data(), bytes.data(), decoded.back().size() * sizeof(double));
    }
    return decoded;
}

// What the transcoder is to make of a float sample at full volume.
double mended(double sample) {
    return std::isfinite(sample) ? std::clamp(sample, -1.0, 1.0) : 0.0;
}

// Stereo tones with bursts of damage: every value that broke an encoder,
// at changing places in each channel, and a stretch of NaN long enough to
// fill whole decoded frames. With mend set, the same samples as the
// transcoder should leave them.
template <typename Sample> std::vector<Sample> damagedTones(bool mend) {
    using Limits = std::numeric_limits<Sample>;
    const Sample damage[] = {Limits::quiet_NaN(), Limits::infinity(),   -Limits::infinity(), Sample(1e30),
                             Sample(-1e30),       Limits::max(),        -Limits::max(),      Sample(1.5),
                             Sample(-7),          Limits::denorm_min(), Sample(1),           Sample(-1)};
    constexpr int kKinds = static_cast<int>(std::size(damage));
    std::vector<Sample> samples;
    for (int i = 0; i < kFrames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        Sample left = static_cast<Sample>(0.5 * std::sin(2 * std::numbers::pi * 440 * time));
        Sample right = static_cast<Sample>(0.5 * std::sin(2 * std::numbers::pi * 660 * time));
        if (i % 1000 < 40) {
            left = damage[i % kKinds];
            right = damage[(i + 5) % kKinds];
        }
        if (i >= 8192 && i < 12288)
            left = right = Limits::quiet_NaN();
        for (const Sample sample : {left, right})
            samples.push_back(mend ? static_cast<Sample>(mended(sample)) : sample);
    }
    return samples;
}

// The tokens of an argument string (the test's paths hold no blanks).
std::vector<std::string> tokens(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

class FloatSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::RecordingMessageBox messages;
        ASSERT_TRUE(bindFFmpeg(messages)) << "FFmpeg 5.1 libraries are needed";
        ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
        s_media = new MediaFixtures;
    }

    static void TearDownTestSuite() {
        delete s_media;
        s_media = nullptr;
    }

    static std::string path(const std::string& name) { return s_media->path(name); }

    // The transcoder's run of a command; the reason when it fails.
    static std::string run(const std::string& command) {
        const auto done = runCommand(platform::toUtf16(command), TranscodeJob{});
        return done ? std::string() : done.error().describe();
    }

    static std::string runOf(const std::string& input, const std::string& options,
                             const std::string& output) {
        return run("ffmpeg -i " + input + " -y -vn " + options + " " + output);
    }

    static MediaFixtures* s_media;
};

MediaFixtures* FloatSamples::s_media = nullptr;

// One format of the converter, with the choices its list starts with, on
// the damaged tones in floats of one width.
struct DamagedCase {
    std::string name;
    mp3conv::Setting setting;
    std::string extension;
    int bits;
};

std::vector<DamagedCase> damagedCases() {
    std::vector<DamagedCase> cases;
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        if (row.isHeader())
            continue;
        const mp3conv::FormatEntry& format = *row.format;
        const mp3conv::Setting setting = testing::defaultSetting(format);
        for (const int bits : {64, 32})
            cases.push_back({platform::toUtf8(format.formatKey) + "_Float" + std::to_string(bits), setting,
                             platform::toUtf8(format.extension), bits});
    }
    return cases;
}

class FloatSamplesCatalogue : public FloatSamples, public ::testing::WithParamInterface<DamagedCase> {
protected:
    // The converter's own argument string for the input.
    static std::string builtCommand(const DamagedCase& c, const std::string& input,
                                    const std::string& output) {
        const auto same = [](std::string_view file) { return std::string(file); };
        const auto built = mp3conv::buildCommand(platform::toUtf16(output), c.setting,
                                                 probeMediaNative(input), platform::toUtf16(input), same);
        EXPECT_TRUE(built.has_value()) << output;
        return built ? platform::toUtf8(built->arguments) : std::string();
    }
};

// Every format converts the damaged tones, and its output is what the same
// format makes of the tones with the damage mended as promised (NaN and
// infinities silent, the rest clipped to full scale): the command-line
// tool decodes both, without an error, to the same samples, finite and
// audible, within full scale where the format keeps samples exactly.
TEST_P(FloatSamplesCatalogue, ConvertsAsIfTheDamageWereMended) {
    const DamagedCase& c = GetParam();
    const std::string width = "f" + std::to_string(c.bits);
    const std::string damaged = path("damaged-" + width + ".wav");
    const std::string clean = path("mended-" + width + ".wav");
    if (c.bits == 64) {
        s_media->writeFile("damaged-f64.wav", wavFile(damagedTones<double>(false), 2));
        s_media->writeFile("mended-f64.wav", wavFile(damagedTones<double>(true), 2));
    } else {
        s_media->writeFile("damaged-f32.wav", wavFile(damagedTones<float>(false), 2));
        s_media->writeFile("mended-f32.wav", wavFile(damagedTones<float>(true), 2));
    }
    const std::string ours = path("damaged-" + c.name + c.extension);
    const std::string reference = path("mended-" + c.name + c.extension);
    const std::string command = builtCommand(c, damaged, ours);
    ASSERT_EQ(run(command), "") << command;
    ASSERT_EQ(run(builtCommand(c, clean, reference)), "");

    // Headerless outputs are read with the format, rate and channels
    // their command gave them.
    const std::vector<std::string> words = tokens(command);
    std::string rawFormat;
    for (std::size_t i = 0; c.extension == ".raw" && i + 1 < words.size(); ++i)
        if (words[i] == "-f" || words[i] == "-ar" || words[i] == "-ac")
            rawFormat += " " + words[i] + " " + words[i + 1];
    const auto decoded = decodedSamples({ours, reference}, rawFormat, "-ar 44100 -ac 2");
    const std::vector<double>& samples = decoded[0];
    EXPECT_TRUE(samples == decoded[1]) << "the damage was not mended as promised";
    // As long as the input, to within the frames an encoder adds.
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / kRate, static_cast<double>(kFrames) / kRate, 0.1);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](double s) { return std::isfinite(s); }));
    double loudest = 0;
    for (const double sample : samples)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_GT(loudest, 0.2) << "no audio";
    const auto codec = std::find(words.begin(), words.end(), "-acodec");
    ASSERT_NE(codec, words.end());
    ASSERT_NE(codec + 1, words.end());
    if (codec[1].starts_with("pcm_") || codec[1] == "flac" || codec[1] == "alac") {
        EXPECT_LE(loudest, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FloatSamplesCatalogue, ::testing::ValuesIn(damagedCases()),
                         [](const auto& info) { return info.param.name; });

// Float samples in, float samples out, read back exactly.
struct LimitCase {
    const char* name;
    const char* options;
    const char* extension;
    std::vector<double> input; // of the left channel; the right one has them negated
    std::vector<double> output;
};

class FloatSamplesLimits : public FloatSamples, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FloatSamplesLimits, NoSamplePastFullScaleReachesTheEncoder) {
    const LimitCase& c = GetParam();
    // Long enough for whole frames of every stage, the case's samples first.
    std::vector<double> left = c.input;
    left.resize(4096, 0.25);
    std::vector<double> input;
    for (const double sample : left)
        input.insert(input.end(), {sample, -sample});
    const std::string in = s_media->writeFile(std::string("limits-") + c.name + ".wav", wavFile(input, 2));
    const std::string out = path(std::string("limits-") + c.name + "-out" + c.extension);
    ASSERT_EQ(runOf(in, c.options, out), "");
    const std::vector<double> samples = decodedSamples({out})[0];
    ASSERT_GE(samples.size(), std::max(2 * c.output.size(), input.size() / 2));
    for (std::size_t i = 0; i < c.output.size(); ++i) {
        EXPECT_NEAR(samples[2 * i], c.output[i], 1e-6) << "left sample " << i << " was " << c.input[i];
        EXPECT_NEAR(samples[2 * i + 1], -c.output[i], 1e-6) << "right sample " << i << " was " << -c.input[i];
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_LE(std::fabs(samples[i]), 1.0) << "sample " << i;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const LimitCase kLimitCases[] = {
    {"Doubles",
     "-acodec pcm_f64le",
     ".wav",
     {kNaN, kInf, -kInf, 1e30, -1e30, 1.5, -1.0, 0.25, -0.5, 5e-324},
     {0, 0, 0, 1, -1, 1, -1, 0.25, -0.5, 0}},
    {"DoublesToFloats",
     "-acodec pcm_f32le",
     ".wav",
     {kNaN, kInf, -kInf, 1e300, -1e300, 1.5, -0.75},
     {0, 0, 0, 1, -1, 1, -0.75}},
    // The volume may carry samples within full scale past it.
    {"LouderIsClippedAfterTheVolume",
     "-acodec pcm_f64le -vol 512",
     ".wav",
     {0.8, -0.8, 0.25, kNaN, 1e30},
     {1, -1, 0.5, 0, 1}},
    // An encoder of planar floats, lossless.
    {"LouderIntoPlanarFloats",
     "-acodec wavpack -vol 512",
     ".wv",
     {0.8, -0.8, 0.25, kNaN, 1e30},
     {1, -1, 0.5, 0, 1}},
    // A float master past full scale, turned down: its peaks come through.
    {"QuieterKeepsTheHeadroom",
     "-acodec pcm_f64le -vol 128",
     ".wav",
     {1.6, -1.6, 1.9, 3.0, -1e30, kInf},
     {0.8, -0.8, 0.95, 1, -1, 0}},
    // The volume filter gets its factor to six decimals, as from the tool.
    {"QuietestKeepsTheMostHeadroom",
     "-acodec pcm_f32le -vol 1",
     ".wav",
     {200.0, -256.0, 1e30, -kInf, 300.0},
     {200 * 0.003906, -256 * 0.003906, 256 * 0.003906, 0, 256 * 0.003906}},
    // Resampling rings past full scale at a step from full scale to silence.
    {"Resampled", "-acodec pcm_f32le -ar 22050", ".wav", {1e30, 1e30, 1e30, -1e30, -1e30, kNaN, kNaN}, {}},
};

INSTANTIATE_TEST_SUITE_P(Commands, FloatSamplesLimits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples within full scale, integer or float, pass unchanged: the output
// is the command-line tool's, byte for byte.
struct UntouchedCase {
    const char* name;
    const char* input; // "s16", "f32" or "f64"
    const char* options;
};

class FloatSamplesUntouched : public FloatSamples, public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(FloatSamplesUntouched, AsTheToolHasThem) {
    const UntouchedCase& c = GetParam();
    const std::string kind = c.input;
    std::vector<double> tones; // stereo, a channel apart by a phase
    for (int i = 0; i < kFrames; ++i)
        for (const double phase : {0.0, 1.0})
            tones.push_back(0.999 * std::sin(2 * std::numbers::pi * 440 * i / kRate + phase));
    std::string bytes;
    if (kind == "s16") {
        // Full-scale extremes first, then the tones.
        std::vector<std::int16_t> samples = {-32768, 32767, 0, -1, 1, -32768, 32767, 32767};
        for (const double tone : tones)
            samples.push_back(static_cast<std::int16_t>(std::lrint(tone * 32767)));
        bytes = wavFile(samples, 2);
    } else if (kind == "f32") {
        std::vector<float> samples = {-1.0f, 1.0f, 0.0f, -0.0f, std::numeric_limits<float>::denorm_min()};
        samples.insert(samples.end(), tones.begin(), tones.end());
        samples.push_back(0);
        bytes = wavFile(samples, 2);
    } else {
        std::vector<double> samples = {-1.0, 1.0, 0.0, -0.0, std::numeric_limits<double>::denorm_min()};
        samples.insert(samples.end(), tones.begin(), tones.end());
        samples.push_back(0);
        bytes = wavFile(samples, 2);
    }
    const std::string in = s_media->writeFile(std::string("untouched-") + c.name + ".wav", bytes);
    const std::string ours = path(std::string("untouched-") + c.name + "-ours.wav");
    const std::string theirs = path(std::string("untouched-") + c.name + "-tool.wav");
    ASSERT_EQ(runOf(in, c.options, ours), "");
    const std::string tool =
        "ffmpeg -nostdin -v error -y -i " + in + " -vn " + std::string(c.options) + " " + theirs;
    ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
    const std::string expected = MediaFixtures::readFile(theirs);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_TRUE(MediaFixtures::readFile(ours) == expected);
}

const UntouchedCase kUntouchedCases[] = {
    {"IntegerToInteger", "s16", "-acodec pcm_s16le"},
    {"IntegerToFloat", "s16", "-acodec pcm_f32le"},
    {"IntegerLouder", "s16", "-acodec pcm_s16le -vol 512"},
    {"IntegerResampled", "s16", "-acodec pcm_s16le -ar 22050 -ac 1"},
    {"FloatToFloat", "f32", "-acodec pcm_f32le"},
    {"DoubleToDouble", "f64", "-acodec pcm_f64le"},
    {"DoubleToInteger", "f64", "-acodec pcm_s16le"},
    {"DoubleQuieter", "f64", "-acodec pcm_f64le -vol 128"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, FloatSamplesUntouched, ::testing::ValuesIn(kUntouchedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelorin::ffmpeg
