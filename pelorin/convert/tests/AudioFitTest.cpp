// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/AudioFit.h"

#include "pelorin/convert/CodecIds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mp3conv;

// One row of the parameterized table. Its name becomes the test-name suffix through the lambda at
// the end of INSTANTIATE_TEST_SUITE_P, and it holds the encoder name, the probed input, the
// resolved wanted values and the exact expected result.
struct FitCase {
    const char* name;
    const char* encoder;
    InputAudio input;
    AudioParameters wanted;
    AudioParameters expected;
};

// Fixture for the table-driven cases; each instance gets one FitCase through GetParam.
class FitAudio : public testing::TestWithParam<FitCase> {};

// Compares the whole AudioParameters at once, so a case fails if any of rate, channels, bit rate
// or level differs.
TEST_P(FitAudio, BendsTheChoiceToTheEncoder) {
    const auto& c = GetParam();
    EXPECT_EQ(fitAudioParameters(c.encoder, c.input, c.wanted), c.expected);
}

// Probed inputs shared by the cases: codec id, rate, channels and bit rate. kFlacStereo is a
// lossless input, so a "similar" request made with it takes the fixed-level path rather than
// deriving a bit rate from its 900000.
constexpr InputAudio kAacStereo{codec::kAac, 44100, 2, 128000};
constexpr InputAudio kMp3Stereo{codec::kMp3, 44100, 2, 128000};
constexpr InputAudio kAc351At48k{codec::kAc3, 48000, 6, 448000};
// A four-channel input, used to show that counts above 2 become 6 or 2 depending on the encoder.
constexpr InputAudio kAac4ChAt48k{codec::kAac, 48000, 4, 256000};
constexpr InputAudio kFlacStereo{codec::kFlac, 44100, 2, 900000};

// "wanted" holds the values after "Same" is resolved, as the builder passes them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitAudio,
    testing::Values(
        FitCase{"Mp3WorkedExample", "libmp3lame", kAacStereo, {44100, 2, 128000, 100}, {44100, 2, 128000, 0}},
        // 448000 / 3 = 149333, raised to the next step.
        FitCase{"Mp3FromSurroundDividesByThree",
                "libmp3lame",
                kAc351At48k,
                {48000, 6, 448000, 100},
                {48000, 2, 160000, 0}},
        FitCase{
            "Mp3FromFourChannels", "libmp3lame", kAac4ChAt48k, {48000, 4, 256000, 100}, {48000, 2, 96000, 0}},
        FitCase{"Ac3StereoTo51MultipliesByThreeOntoLadder",
                "ac3",
                kMp3Stereo,
                {44100, 6, 128000, 100},
                {44100, 6, 320000, 0}},
        FitCase{"Ac3FromFourChannelsGetsSix",
                "ac3",
                kAac4ChAt48k,
                {48000, 4, 256000, 100},
                {48000, 6, 256000, 0}},
        FitCase{"Ac3Level1RaisedToClassZeroFloor",
                "ac3",
                kAacStereo,
                {44100, 2, 128000, 1},
                {44100, 2, 64000, 1}},
        FitCase{"Ac3Level1At51", "ac3", kAacStereo, {44100, 6, 128000, 1}, {44100, 6, 96000, 1}},
        FitCase{"Ac3Level9At51CappedByLadderTop",
                "ac3",
                kAacStereo,
                {48000, 6, 128000, 9},
                {48000, 6, 320000, 9}},
        // FFmpeg's AC-3 encoder has no rate below 32000: lower rates are
        // raised to it, with the limits of the higher rates.
        FitCase{"Ac3LowRateRaisedTo32kLevel9At51",
                "ac3",
                kAacStereo,
                {22050, 6, 128000, 9},
                {32000, 6, 320000, 9}},
        FitCase{"Ac3LowestRateRaisedTo32kWithItsFloor",
                "ac3",
                kAacStereo,
                {8000, 2, 128000, 2},
                {32000, 2, 64000, 2}},
        FitCase{"Ac3At32kKeepsIt", "ac3", kAacStereo, {32000, 1, 32000, 0}, {32000, 1, 64000, 0}},
        // 128000 x 32000 / 44100 = 92879, raised to the next step.
        FitCase{
            "Ac3SimilarAt24kScaledFor32k", "ac3", kAacStereo, {24000, 2, 128000, 100}, {32000, 2, 96000, 0}},
        FitCase{"AacLevel9CutToUpperLimit", "aac", kAacStereo, {44100, 2, 128000, 9}, {44100, 2, 423360, 9}},
        FitCase{"Aac32kRaisedToLowerLimit", "aac", kAacStereo, {44100, 2, 32000, 0}, {44100, 2, 52920, 0}},
        // 48000 / 44100 as a float times 64000, truncated.
        FitCase{"AacLevel1ScaledByRate", "aac", kAacStereo, {48000, 2, 128000, 1}, {48000, 2, 69659, 1}},
        FitCase{"AacNeverMoreThanTwoChannels",
                "aac",
                kAc351At48k,
                {48000, 6, 448000, 100},
                {48000, 2, 160000, 0}},
        FitCase{"AacLadderKeepsExactStep",
                "aac",
                {codec::kAac, 44100, 2, 288000},
                {44100, 2, 288000, 100},
                {44100, 2, 288000, 0}},
        FitCase{"AacLadderRaisesOneAboveStep",
                "aac",
                {codec::kAac, 44100, 2, 288001},
                {44100, 2, 288001, 100},
                {44100, 2, 320000, 0}},
        FitCase{"AacRateAbove48kBecomes64k", "aac", kAacStereo, {88200, 2, 128000, 0}, {64000, 2, 128000, 0}},
        FitCase{"Mp3Class2Level1RaisedToFloor",
                "libmp3lame",
                kAacStereo,
                {8000, 2, 128000, 1},
                {8000, 2, 32000, 1}},
        FitCase{
            "Mp3Class2Level9CutTo64k", "libmp3lame", kAacStereo, {8000, 2, 128000, 9}, {8000, 2, 64000, 9}},
        FitCase{"Mp3NameTreatedAsLame", "mp3", kAacStereo, {8000, 2, 128000, 9}, {8000, 2, 64000, 9}},
        FitCase{"Mp3RateSnapsUp", "libmp3lame", kAacStereo, {44101, 2, 128000, 0}, {48000, 2, 128000, 0}},
        FitCase{"Mp3HalfRateHalvesBitRate",
                "libmp3lame",
                kAacStereo,
                {22050, 2, 128000, 100},
                {22050, 2, 64000, 0}},
        FitCase{"WmaFrom48kBecomes44100",
                "wmav2",
                {codec::kAac, 48000, 2, 128000},
                {48000, 2, 32000, 0},
                {44100, 2, 32000, 0}},
        FitCase{"WmaClass2Level8", "wmav2", kAacStereo, {11025, 2, 128000, 8}, {11025, 2, 64000, 8}},
        FitCase{"WmaClass2Level9Cut", "wmav2", kAacStereo, {11025, 2, 128000, 9}, {11025, 2, 64000, 9}},
        FitCase{"WmaClass2Level1Raised", "wmav2", kAacStereo, {11025, 2, 128000, 1}, {11025, 2, 24000, 1}},
        FitCase{"WmaClass1CutAt160k", "wmav2", kAacStereo, {16000, 2, 320000, 0}, {16000, 2, 160000, 0}},
        FitCase{"Mp2Class1Level9Halved", "mp2", kAacStereo, {24000, 2, 128000, 9}, {24000, 2, 160000, 9}},
        FitCase{"Mp2LowRatesBecome16k", "mp2", kAacStereo, {8000, 2, 16000, 0}, {16000, 2, 32000, 0}},
        FitCase{"VorbisClass0Floor", "libvorbis", kAacStereo, {44100, 2, 32000, 0}, {44100, 2, 48000, 0}},
        FitCase{"VorbisClass0CeilingByChannels",
                "vorbis",
                kAacStereo,
                {44100, 1, 320000, 0},
                {44100, 1, 160000, 0}},
        FitCase{"VorbisClass0StereoCeiling",
                "libvorbis",
                kAacStereo,
                {48000, 2, 320000, 0},
                {48000, 2, 320000, 0}},
        // Below the ceilings of the rate class: libvorbis's own ranges cut them.
        FitCase{"VorbisStereo22050CutToLibvorbisRange",
                "libvorbis",
                kAacStereo,
                {22050, 2, 320000, 0},
                {22050, 2, 180000, 0}},
        FitCase{"VorbisMono24kLevel9CutToLibvorbisRange",
                "libvorbis",
                kAacStereo,
                {24000, 1, 128000, 9},
                {24000, 1, 90000, 9}},
        FitCase{"VorbisMono11025Level9CutToLibvorbisRange",
                "libvorbis",
                kAacStereo,
                {11025, 1, 128000, 9},
                {11025, 1, 50000, 9}},
        FitCase{"VorbisMono8kCutToLibvorbisRange",
                "libvorbis",
                kAacStereo,
                {8000, 1, 320000, 0},
                {8000, 1, 42000, 0}},
        FitCase{"VorbisStereo8kCutToLibvorbisRange",
                "libvorbis",
                kAacStereo,
                {8000, 2, 96000, 0},
                {8000, 2, 64000, 0}},
        FitCase{"VorbisSimilarMonoAt8k",
                "libvorbis",
                {codec::kAac, 8000, 1, 64000},
                {8000, 1, 64000, 100},
                {8000, 1, 42000, 0}},
        FitCase{"VorbisClass2Floor", "libvorbis", kAacStereo, {8000, 1, 8000, 0}, {8000, 1, 16000, 0}},
        FitCase{"LosslessInputUsesLevel6",
                "libmp3lame",
                kFlacStereo,
                {44100, 2, 900000, 100},
                {44100, 2, 192000, 6}},
        FitCase{"LosslessInputLevel6At32k",
                "libmp3lame",
                kFlacStereo,
                {32000, 2, 900000, 100},
                {32000, 2, 192000, 6}},
        FitCase{"LosslessInputLevel6Class1",
                "libmp3lame",
                kFlacStereo,
                {22050, 2, 900000, 100},
                {22050, 2, 96000, 6}},
        FitCase{"PcmInputUsesLevel6",
                "wmav2",
                {codec::kPcmS24le, 44100, 2, 2116800},
                {44100, 2, 2116800, 100},
                {44100, 2, 192000, 6}},
        FitCase{"AlacInputUsesLevel6",
                "libvorbis",
                {codec::kAlac, 44100, 2, 0},
                {44100, 2, 0, 100},
                {44100, 2, 192000, 6}},
        FitCase{"EightBitInputUsesLevel2",
                "libmp3lame",
                {codec::kPcmU8, 44100, 1, 352800},
                {44100, 1, 352800, 100},
                {44100, 1, 64000, 2}},
        FitCase{"InputWithoutBitRateUsesLevel6",
                "mp2",
                {codec::kMp3, 44100, 2, 0},
                {44100, 2, 0, 100},
                {44100, 2, 192000, 6}},
        FitCase{"FlacKeeps96k", "flac", kFlacStereo, {96000, 2, 900000, 0}, {96000, 2, 900000, 0}},
        FitCase{"Flac88200Becomes96k", "flac", kFlacStereo, {88200, 2, 900000, 0}, {96000, 2, 900000, 0}},
        FitCase{
            "FlacFourChannelsGetSix", "flac", kAac4ChAt48k, {48000, 4, 256000, 100}, {48000, 6, 256000, 100}},
        FitCase{"FlacLowRates", "flac", kFlacStereo, {11025, 1, 0, 0}, {16000, 1, 0, 0}},
        FitCase{"Alac96kBecomes64k", "alac", kFlacStereo, {96000, 2, 900000, 0}, {64000, 2, 900000, 0}},
        FitCase{"YamahaSnapsAndStaysStereo",
                "adpcm_yamaha",
                kAc351At48k,
                {48000, 6, 448000, 100},
                {44100, 2, 448000, 100}},
        FitCase{
            "Pcm16AllowsSix", "pcm_s16le", kAac4ChAt48k, {48000, 3, 256000, 100}, {48000, 6, 256000, 100}},
        FitCase{"MulawAllowsSix", "pcm_mulaw", kAac4ChAt48k, {96000, 8, 256000, 0}, {96000, 6, 256000, 0}},
        FitCase{"Pcm24StaysStereo", "pcm_s24le", kAac4ChAt48k, {48000, 6, 256000, 0}, {48000, 2, 256000, 0}},
        FitCase{
            "AmrStaysAsChosen", "libopencore_amrnb", kAacStereo, {8000, 1, 12200, 0}, {8000, 1, 12200, 0}},
        FitCase{"GsmStereoInput", "libgsm_ms", kAc351At48k, {8000, 6, 13000, 0}, {8000, 2, 13000, 0}},
        FitCase{"UnknownEncoderOnlyLimitsChannels",
                "opus",
                kAac4ChAt48k,
                {12345, 4, 777, 5},
                {12345, 2, 777, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values far outside anything a probe reports must still give a sane result
// and no arithmetic overflow (the sanitizer build checks the latter).
TEST(FitAudio, ExtremeValuesStayInRange) {
    // The 64-bit extremes feed the bit rate, which is an int64 field; the 32-bit extremes feed the
    // rate and channel fields, which are int32.
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
    // Covers every encoder with rate or bit-rate rules in factsFor; the PCM and unknown names only
    // limit channels, so they are left out here.
    for (std::string_view encoder :
         {"aac", "ac3", "wmav2", "mp2", "libmp3lame", "libvorbis", "flac", "alac"}) {
        // FLAC and ALAC pass the bit rate through untouched, so they are checked for equality
        // instead of against a ceiling.
        const bool lossy = encoder != "flac" && encoder != "alac";
        // Besides the two extremes, -1 covers a small negative value.
        for (std::int64_t bitRate : {kMax64, kMin64, std::int64_t{-1}}) {
            for (std::int32_t rate : {kMax32, kMin32, 1}) {
                for (std::int32_t channels : {kMax32, kMin32, 2}) {
                    // Input and wanted hold the same values and level 100, so the path that
                    // derives a bit rate from the input is run with these extremes.
                    const InputAudio input{codec::kAac, rate, channels, bitRate};
                    const auto fitted = fitAudioParameters(encoder, input, {rate, channels, bitRate, 100});
                    // The rate must come out positive even from INT32_MIN or 1, and the channel
                    // count must be at most 6 even from INT32_MAX.
                    EXPECT_GT(fitted.sampleRate, 0) << encoder;
                    EXPECT_LE(fitted.channels, 6) << encoder;
                    if (lossy) {
                        // 512000 is the top step of the AAC ladder in factsFor and the highest
                        // step any lossy ladder there reaches.
                        EXPECT_LE(fitted.bitRate, 512000) << encoder;
                    } else {
                        EXPECT_EQ(fitted.bitRate, bitRate) << encoder;
                    }
                }
            }
        }
    }
}

// What the encoders accept, written down independently of the code.
struct EncoderFacts {
    std::vector<std::int32_t> rates; // empty: the rate is not touched
    std::int32_t mostChannels;       // counts above 2 become this
    // Steps that a bit rate derived from the input is raised onto; empty for encoders that take no
    // bit rate.
    std::vector<std::int64_t> ladder;
    // When false, the bit rate and level are expected to pass through unchanged and no limits are
    // checked.
    bool lossy;
};

// Looks up the encoder by name. Any name without a branch, such as "opus", "pcm_s24le" or
// "wavpack", gets no rate change, at most 2 channels and no bit-rate rules, which is what the
// UnknownEncoderOnlyLimitsChannels and Pcm24StaysStereo cases expect.
EncoderFacts factsFor(const std::string& encoder) {
    const std::vector<std::int32_t> mp3Rates = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    const std::vector<std::int32_t> aacRates = {64000, 48000, 44100, 32000, 24000,
                                                22050, 16000, 12000, 11025, 8000};
    const std::vector<std::int64_t> common = {32000,  64000,  96000,  128000, 160000,
                                              192000, 224000, 256000, 320000};
    if (encoder == "aac")
        return {aacRates,
                2,
                {64000, 96000, 128000, 160000, 192000, 224000, 256000, 288000, 320000, 384000, 512000},
                true};
    // Only three rates and up to 6 channels. The ladder starts at 8000, but the floor in limitsFor
    // is 64000, so the low steps never survive.
    if (encoder == "ac3")
        return {{48000, 44100, 32000},
                6,
                {8000, 10000, 12000, 14000, 16000, 20000, 24000, 28000, 32000, 64000, 96000, 128000, 160000,
                 192000, 224000, 256000, 320000},
                true};
    if (encoder == "wmav2")
        return {{44100, 22050, 16000, 11025, 8000}, 2, common, true};
    if (encoder == "mp2")
        return {{48000, 44100, 32000, 24000, 22050, 16000}, 2, common, true};
    // The library and short names of MP3 and Vorbis share one set of rates and one ladder; only
    // their limits differ in limitsFor.
    if (encoder == "libmp3lame" || encoder == "mp3" || encoder == "libvorbis" || encoder == "vorbis")
        return {mp3Rates, 2, common, true};
    if (encoder == "flac")
        return {{96000, 48000, 44100, 32000, 24000, 22050, 16000, 8000}, 6, {}, false};
    if (encoder == "alac")
        return {aacRates, 6, {}, false};
    if (encoder == "adpcm_yamaha")
        return {{44100, 22050, 11025, 8000}, 2, {}, false};
    // Only these four PCM names allow 6 channels; every other PCM name falls to the final default
    // of 2.
    if (encoder == "pcm_s16le" || encoder == "pcm_s16be" || encoder == "pcm_alaw" || encoder == "pcm_mulaw")
        return {{}, 6, {}, false};
    return {{}, 2, {}, false};
}

// Bit-rate limits of the lossy encoders for an output rate and channel count.
std::pair<std::int64_t, std::optional<std::int64_t>> limitsFor(const std::string& encoder, std::int32_t rate,
                                                               std::int32_t channels) {
    // Limits are 10% and 80% of channels × rate × 6. For stereo at 44100 that is 529200, so the
    // range is 52920..423360, matching the Aac32kRaisedToLowerLimit and AacLevel9CutToUpperLimit
    // cases.
    if (encoder == "aac") {
        const double perSecond = static_cast<double>(channels) * rate * 6;
        return {static_cast<std::int64_t>(0.1 * perSecond), static_cast<std::int64_t>(0.8 * perSecond)};
    }
    // The floor is always 24000. At 44100 there is no ceiling; otherwise the ceiling is 160000
    // from 16000 Hz up and 64000 below, e.g. 11025 Hz caps at 64000.
    if (encoder == "wmav2") {
        if (rate == 44100)
            return {24000, std::nullopt};
        return {24000, rate >= 16000 ? 160000 : 64000};
    }
    // Floor 32000; the ceiling of 160000 applies only below 32000 Hz.
    if (encoder == "mp2")
        return {32000, rate >= 32000 ? std::nullopt : std::optional<std::int64_t>(160000)};
    // Rate class 0 is 32000 Hz and up, class 1 is 16000..31999, and class 2 is below that. For
    // example, 22050 is class 1 and 11025 is class 2.
    const int rateClass = rate >= 32000 ? 0 : rate >= 16000 ? 1 : 2;
    // AC-3 has only a floor; the ladder's top of 320000 is its upper bound in practice.
    if (encoder == "ac3")
        return {64000, std::nullopt};
    // The class ceilings scale with channels in classes 0 and 1: mono at 44100 gets 160000, as
    // VorbisClass0CeilingByChannels expects. With 0 channels this ceiling is 0, below the floor.
    if (encoder == "libvorbis" || encoder == "vorbis") {
        std::pair<std::int64_t, std::optional<std::int64_t>> limits =
            rateClass == 0   ? std::pair{std::int64_t{48000}, std::optional(std::int64_t{channels} * 160000)}
            : rateClass == 1 ? std::pair{std::int64_t{32000}, std::optional(std::int64_t{channels} * 96000)}
                             : std::pair{std::int64_t{16000}, std::optional(std::int64_t{64000})};
        // What libvorbis accepts (every lower end is below the limits above).
        struct Highest {
            std::int32_t rate;
            std::int64_t mono;
            std::int64_t stereo;
        };
        // For each rate, the highest mono and stereo bit rate libvorbis takes. These can be lower
        // than the class ceiling.
        constexpr Highest kHighest[] = {
            {48000, 240001, 500002}, {44100, 240001, 500002}, {32000, 190000, 380000},
            {24000, 90000, 180000},  {22050, 90000, 180000},  {16000, 100000, 200000},
            {12000, 50000, 100000},  {11025, 50000, 100000},  {8000, 42000, 84000},
        };
        // Only mono and stereo have table values; any other count keeps the class ceiling. Stereo
        // at 22050 has a class ceiling of 192000 and a table value of 180000, so the result is
        // 180000.
        if (channels == 1 || channels == 2) {
            for (const Highest& row : kHighest) {
                // Takes the smaller of the class ceiling and the table value, so the table can
                // only lower the ceiling, never raise it.
                if (row.rate == rate)
                    limits.second = std::min(*limits.second, channels == 1 ? row.mono : row.stereo);
            }
        }
        return limits;
    }
    // MP3
    if (rateClass == 0)
        return {32000, std::nullopt};
    // MP3 below 32000 Hz: class 1 caps at 160000 and class 2 at 64000, over a floor of 32000; e.g.
    // 8000 Hz at level 9 gives 64000.
    return {32000, rateClass == 1 ? 160000 : 64000};
}

// Linear membership test for the small vectors of rates and ladder steps.
bool contains(const auto& values, auto value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Checks the rules from factsFor and limitsFor against random inputs, for encoders that have
// specific rules and for ones that fall to the default.
TEST(FitAudio, HoldsForAnyInput) {
    // Several names here have no branch in factsFor and so exercise the default: at most 2
    // channels, rate and bit rate untouched.
    const std::vector<std::string> encoders = {
        "aac",       "ac3",           "wmav2",
        "mp2",       "libmp3lame",    "mp3",
        "libvorbis", "vorbis",        "flac",
        "alac",      "adpcm_yamaha",  "pcm_s16le",
        "pcm_s16be", "pcm_alaw",      "pcm_mulaw",
        "pcm_s8",    "pcm_u8",        "pcm_s24le",
        "pcm_f64be", "pcm_u32le",     "libopencore_amrnb",
        "libgsm_ms", "adpcm_ima_wav", "adpcm_ms",
        "wavpack",
    };
    // Includes kNone, lossless codecs and PCM codes inside and at the ends of the
    // kPcmS16le..kPcmLxf range used by the derived check below.
    const std::vector<std::int32_t> codecs = {codec::kNone,   codec::kAac,   codec::kMp3,    codec::kAc3,
                                              codec::kVorbis, codec::kFlac,  codec::kAlac,   codec::kPcmS16le,
                                              codec::kPcmU8,  codec::kPcmS8, codec::kPcmLxf, codec::kS302m};
    // Includes levels outside 1..9 and 100 (-1, 10, 1000), which must pass through unchanged.
    const std::vector<std::int32_t> levels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, -1, 10, 1000};

    // Built once and indexed by the same position as encoders, so the encoder and its facts stay
    // paired.
    std::vector<EncoderFacts> facts;
    for (const auto& encoder : encoders)
        facts.push_back(factsFor(encoder));

    // A fixed seed makes each run draw the same cases, so the case number printed by where() names
    // a failure that can be reproduced.
    std::mt19937_64 random(20240611);
    // Picks an element by taking the generator's output modulo the size.
    auto pick = [&](const auto& values) { return values[random() % values.size()]; };
    // Inclusive at both ends, so 0 rate, 0 channels and 0 bit rate are all drawn.
    auto between = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };

    // Each iteration picks one encoder and independent random input and wanted values; they need
    // not agree with each other.
    for (int i = 0; i < 200000; ++i) {
        const std::size_t which = random() % encoders.size();
        const std::string& encoder = encoders[which];
        const EncoderFacts& rules = facts[which];
        // Input codec, rate 0..200000, channels 0..8, bit rate 0..10,000,000.
        const InputAudio input{pick(codecs), static_cast<std::int32_t>(between(0, 200000)),
                               static_cast<std::int32_t>(between(0, 8)), between(0, 10'000'000)};
        const AudioParameters wanted{static_cast<std::int32_t>(between(0, 200000)),
                                     static_cast<std::int32_t>(between(0, 8)), between(0, 10'000'000),
                                     pick(levels)};
        const AudioParameters fitted = fitAudioParameters(encoder, input, wanted);
        // Only built when an assertion fails.
        auto where = [&] {
            // Lists every input, wanted and fitted field so a failing assertion shows the whole
            // case.
            return encoder + " case " + std::to_string(i) + ": input codec " + std::to_string(input.codecId) +
                   " rate " + std::to_string(input.sampleRate) + " channels " +
                   std::to_string(input.channels) + " bit rate " + std::to_string(input.bitRate) +
                   "; wanted rate " + std::to_string(wanted.sampleRate) + " channels " +
                   std::to_string(wanted.channels) + " bit rate " + std::to_string(wanted.bitRate) +
                   " level " + std::to_string(wanted.level) + "; got rate " +
                   std::to_string(fitted.sampleRate) + " channels " + std::to_string(fitted.channels) +
                   " bit rate " + std::to_string(fitted.bitRate) + " level " + std::to_string(fitted.level);
        };

        // Either the rate is passed through exactly, or it must land on one of the encoder's
        // listed rates.
        if (rules.rates.empty()) {
            ASSERT_EQ(fitted.sampleRate, wanted.sampleRate) << where();
        } else {
            ASSERT_TRUE(contains(rules.rates, fitted.sampleRate)) << where();
        }
        // Counts from 0 to 2 stay as they are; higher counts become the encoder's most: 4 becomes
        // 6 for flac and 2 for aac.
        ASSERT_EQ(fitted.channels, wanted.channels > 2 ? rules.mostChannels : wanted.channels) << where();

        // Encoders that are not lossy keep the wanted bit rate and level, and the limit checks
        // below are skipped for them.
        if (!rules.lossy) {
            ASSERT_EQ(fitted.bitRate, wanted.bitRate) << where();
            ASSERT_EQ(fitted.level, wanted.level) << where();
            continue;
        }
        // Limits are taken for the fitted rate and channels, not the wanted ones, since the rate
        // may have been snapped first.
        const auto [lower, upper] = limitsFor(encoder, fitted.sampleRate, fitted.channels);
        if (upper && *upper < lower) {
            // No channel count known: Vorbis's ceiling is 0, so no bit rate is passed.
            ASSERT_EQ(fitted.bitRate, *upper) << where();
            continue;
        }
        // Every lossy result must lie within [lower, upper], whatever the level or input.
        ASSERT_GE(fitted.bitRate, lower) << where();
        if (upper) {
            ASSERT_LE(fitted.bitRate, *upper) << where();
        }

        // Level 100 means "similar to the input".
        const bool similar = wanted.level == 100;
        // A bit rate is derived only when the input reports one and its codec is neither FLAC,
        // ALAC nor in the kPcmS16le..kPcmLxf id range. This relies on those PCM ids forming one
        // inclusive range.
        const bool derived = similar && input.bitRate != 0 &&
                             !(input.codecId >= codec::kPcmS16le && input.codecId <= codec::kPcmLxf) &&
                             input.codecId != codec::kFlac && input.codecId != codec::kAlac;
        // A derived result carries level 0 and sits on a ladder step, unless a floor or ceiling
        // moved it.
        if (derived) {
            // A derived bit rate is a step of the ladder, unless a limit moved it.
            ASSERT_EQ(fitted.level, 0) << where();
            ASSERT_TRUE(contains(rules.ladder, fitted.bitRate) || fitted.bitRate == lower ||
                        (upper && fitted.bitRate == *upper))
                << where();
        } else if (similar) {
            // Without a usable input bit rate, "similar" becomes a fixed level: 6 in general, or 2
            // as in the EightBitInputUsesLevel2 case.
            ASSERT_TRUE(fitted.level == 6 || fitted.level == 2) << where();
        } else {
            // Any other wanted level, including 0, -1, 10 or 1000, comes back unchanged.
            ASSERT_EQ(fitted.level, wanted.level) << where();
        }
    }
}

} // namespace
