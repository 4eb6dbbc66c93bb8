// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/CommandBuilder.h"

#include "pelorin/convert/CodecIds.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace mp3conv;
using s::video::SampleFormatCode;
using s::video::StreamInfo;
using s::video::StreamType;
using s::video::VideoInfo;
namespace fs = std::filesystem;

// Input path for the table tests. With the identity provider it appears unchanged after "-i", and
// no file has to exist there.
constexpr char kInputPath[] = "/media/in/song.m4a";

// Builds one audio StreamInfo. The sample format defaults to Float32, which the table relies on:
// aac() sources that keep their layout come out as pcm_f32be or pcm_f32le.
StreamInfo audioStream(std::int32_t codecId, std::int32_t rate, std::int32_t channels, std::int64_t bitRate,
                       SampleFormatCode format = SampleFormatCode::Float32) {
    StreamInfo stream;
    stream.type = StreamType::Audio;
    stream.codecId = codecId;
    stream.sampleRate = rate;
    stream.channels = channels;
    stream.bitRate = bitRate;
    stream.sampleFormat = format;
    return stream;
}

// Wraps one stream in a VideoInfo marked as existing and having audio. hasVideo keeps its default,
// so these sources are audio only.
VideoInfo withAudio(StreamInfo stream) {
    VideoInfo media;
    media.exists = true;
    media.hasAudio = true;
    media.streams.push_back(std::move(stream));
    return media;
}

// Shorthand for an AAC source in Float32, the input most table rows use.
VideoInfo aac(std::int32_t rate, std::int32_t channels, std::int64_t bitRate) {
    return withAudio(audioStream(codec::kAac, rate, channels, bitRate));
}

// Like aac() but with the codec and sample format given. It serves the PCM sources, whose layout
// decides which PCM encoder the keep-the-same formats pick.
VideoInfo pcm(std::int32_t codecId, std::int32_t rate, std::int32_t channels, std::int64_t bitRate,
              SampleFormatCode format) {
    return withAudio(audioStream(codecId, rate, channels, bitRate, format));
}

// One video stream and hasAudio left at its default. The table expects this to give "-an" in place
// of every audio option.
VideoInfo videoOnly() {
    VideoInfo media;
    media.exists = true;
    media.hasVideo = true;
    StreamInfo video;
    video.type = StreamType::Video;
    media.streams.push_back(video);
    return media;
}

// A video stream followed by two audio streams, with mono 22050 listed first.
// OnlyTheFirstAudioStreamCounts can then tell from "-ar 22050 -ac 1 -ab 64000" that the AC-3
// stream was passed over.
VideoInfo twoAudioStreams() {
    VideoInfo media = videoOnly();
    media.hasAudio = true;
    media.streams.push_back(audioStream(codec::kAac, 22050, 1, 64000));
    media.streams.push_back(audioStream(codec::kAc3, 48000, 6, 448000));
    return media;
}

// Splits the argument string at whitespace. A path holding a blank, tab or newline therefore turns
// into several tokens, which the token counts below detect.
std::vector<std::string> tokens(const std::u16string& arguments) {
    std::istringstream in(platform::toUtf8(arguments));
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Fixture that gives each test a fresh private folder under the gtest temp dir and removes it
// afterwards.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable
        // std::string passed through data().
        std::string pattern = (fs::path(testing::TempDir()) / "convert-XXXXXX").string();
        // A failed ASSERT in SetUp ends the test before its body runs, so no test ever works in a
        // folder that was never made.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // m_folder is set only after mkdtemp succeeded, so it always holds the created name.
        m_folder = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_folder, ignored);
    }

    // Joins name to the test folder and converts it to UTF-16, the form buildCommand takes paths
    // in. Nothing is created on disk.
    std::u16string path(std::string_view name) const { return platform::toUtf16((m_folder / name).string()); }

    fs::path m_folder;
};

// Every path is its own short form: the table below checks the options.
std::string identity(std::string_view path) {
    return std::string(path);
}

// One table row: the gtest name, the user's choices, the probed source and the expected options.
struct BuildCase {
    const char* name;
    Setting setting;
    VideoInfo media;
    const char* options; // what stands between "-y" and the output
};

// Combines the temp folder, used here only for the output path, with the table parameter.
class BuildCommand : public TempFolder, public testing::WithParamInterface<BuildCase> {};

TEST_P(BuildCommand, GivesTheWholeArgumentString) {
    const auto& c = GetParam();
    // The output lives in the temp folder because buildCommand creates the output file even in the
    // table tests.
    const std::u16string output = path("out.x");
    // identity keeps both paths verbatim, so the comparison below checks only the options.
    const auto built = buildCommand(output, c.setting, c.media, platform::toUtf16(kInputPath), identity);
    // ASSERT stops here on an error, so built is never dereferenced while empty. describe() tells
    // which file failed.
    ASSERT_TRUE(built) << built.error().describe();
    // The whole expected line is the program, "-i" and the input, "-y", the row's options, and the
    // output last. For example, WorkedExample gives "ffmpeg -i /media/in/song.m4a -y -vn -acodec
    // libmp3lame -ar 44100 -ac 2 -ab 128000" followed by the output.
    EXPECT_EQ(platform::toUtf8(built->arguments),
              std::string("ffmpeg -i ") + kInputPath + " -y" + c.options + " " + platform::toUtf8(output));
}

// Each row pins one rule by its result. With formatId 18, a 6-channel AC-3 source gives "-ac 2 -ab
// 160000" and a 4-channel AAC source gives "-ac 2 -ab 96000". The AAC caps 423360 and 52920 are
// 4.8 and 0.6 times 44100 × 2. A source bit rate of 0 leaves "-ab" out. formatIds 0 and 35 give
// "-an" yet still pass "-vol". The lambda names each instance after its row, so names must stay
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, BuildCommand,
    testing::Values(BuildCase{"WorkedExample",
                              {.formatId = 18, .qualityLevel = 100},
                              aac(44100, 2, 128000),
                              " -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000"},
                    BuildCase{"Mp3FromSurround",
                              {.formatId = 18, .qualityLevel = 100},
                              withAudio(audioStream(codec::kAc3, 48000, 6, 448000)),
                              " -vn -acodec libmp3lame -ar 48000 -ac 2 -ab 160000"},
                    BuildCase{"Mp3FromFourChannels",
                              {.formatId = 18, .qualityLevel = 100},
                              aac(48000, 4, 256000),
                              " -vn -acodec libmp3lame -ar 48000 -ac 2 -ab 96000"},
                    BuildCase{"Ac3StereoTo51",
                              {.formatId = 6, .channels = 6, .qualityLevel = 100},
                              withAudio(audioStream(codec::kMp3, 44100, 2, 128000)),
                              " -vn -acodec ac3 -ar 44100 -ac 6 -ab 320000"},
                    BuildCase{"Ac3FourChannelsGetSix",
                              {.formatId = 6, .qualityLevel = 100},
                              aac(48000, 4, 256000),
                              " -vn -acodec ac3 -ar 48000 -ac 6 -ab 256000"},
                    BuildCase{"RaLevel1RaisedToFloor",
                              {.formatId = 26, .qualityLevel = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec ac3 -ar 44100 -ac 2 -ab 64000"},
                    BuildCase{"FlacFourChannelsGetSix",
                              {.formatId = 12},
                              aac(48000, 4, 256000),
                              " -vn -acodec flac -ar 48000 -ac 6 -ab 256000 -f flac"},
                    BuildCase{"AacAlwaysStereoAndStrict",
                              {.formatId = 5, .qualityLevel = 100},
                              withAudio(audioStream(codec::kAc3, 48000, 6, 448000)),
                              " -vn -acodec aac -strict experimental -ar 48000 -ac 2 -ab 160000"},
                    BuildCase{"AacLevel9CutToLimit",
                              {.formatId = 13, .qualityLevel = 9},
                              aac(44100, 2, 128000),
                              " -vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 423360"},
                    BuildCase{"Aac32kRaisedToLimit",
                              {.formatId = 19, .bitRate = 32000},
                              aac(44100, 2, 128000),
                              " -vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 52920"},
                    BuildCase{"Mp3Class2Level1",
                              {.formatId = 18, .sampleRate = 8000, .qualityLevel = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec libmp3lame -ar 8000 -ac 2 -ab 32000"},
                    BuildCase{"Mp3Class2Level9",
                              {.formatId = 18, .sampleRate = 8000, .qualityLevel = 9},
                              aac(44100, 2, 128000),
                              " -vn -acodec libmp3lame -ar 8000 -ac 2 -ab 64000"},
                    BuildCase{"WmaFrom48k",
                              {.formatId = 34, .bitRate = 32000},
                              aac(48000, 2, 128000),
                              " -vn -acodec wmav2 -ar 44100 -ac 2 -ab 32000"},
                    BuildCase{"WmaClass2Level9",
                              {.formatId = 34, .sampleRate = 11025, .qualityLevel = 9},
                              aac(44100, 2, 128000),
                              " -vn -acodec wmav2 -ar 11025 -ac 2 -ab 64000"},
                    BuildCase{"WmaClass2Level1",
                              {.formatId = 34, .sampleRate = 11025, .qualityLevel = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec wmav2 -ar 11025 -ac 2 -ab 24000"},
                    BuildCase{"FlacKeeps96kAndOmitsUnknownBitRate",
                              {.formatId = 12},
                              withAudio(audioStream(codec::kFlac, 96000, 2, 0)),
                              " -vn -acodec flac -ar 96000 -ac 2 -f flac"},
                    BuildCase{"OggFlacFrom88200",
                              {.formatId = 20},
                              pcm(codec::kPcmS16le, 88200, 2, 2822400, SampleFormatCode::Signed16),
                              " -vn -acodec flac -ar 96000 -ac 2 -ab 2822400"},
                    BuildCase{"AlacFrom96k",
                              {.formatId = 14},
                              withAudio(audioStream(codec::kFlac, 96000, 2, 0)),
                              " -vn -acodec alac -ar 64000 -ac 2"},
                    BuildCase{"LosslessToMp3UsesLevel6",
                              {.formatId = 18, .qualityLevel = 100},
                              withAudio(audioStream(codec::kFlac, 44100, 2, 0)),
                              " -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 192000"},
                    BuildCase{"LosslessToMp3At32k",
                              {.formatId = 18, .sampleRate = 32000, .qualityLevel = 100},
                              withAudio(audioStream(codec::kFlac, 44100, 2, 1411200)),
                              " -vn -acodec libmp3lame -ar 32000 -ac 2 -ab 192000"},
                    BuildCase{"WavSameFrom24Bit",
                              {.formatId = 28},
                              pcm(codec::kPcmS24le, 44100, 2, 2116800, SampleFormatCode::Signed32),
                              " -vn -acodec pcm_s24le -ar 44100 -ac 2 -ab 2116800"},
                    BuildCase{"WavSameFrom32Bit",
                              {.formatId = 28},
                              pcm(codec::kPcmS32le, 44100, 2, 2822400, SampleFormatCode::Signed32),
                              " -vn -acodec pcm_s32le -ar 44100 -ac 2 -ab 2822400"},
                    BuildCase{"WavSameFromUnsigned24BitBigEndian",
                              {.formatId = 28},
                              pcm(codec::kPcmU24be, 44100, 2, 2116800, SampleFormatCode::Signed32),
                              " -vn -acodec pcm_s32le -ar 44100 -ac 2 -ab 2116800"},
                    BuildCase{"AuSameFromDCinema",
                              {.formatId = 9},
                              pcm(codec::kPcmS24daud, 96000, 6, 13824000, SampleFormatCode::Signed32),
                              " -vn -acodec pcm_s24be -ar 96000 -ac 2 -ab 13824000"},
                    BuildCase{"AiffSameFromUnsigned8Bit",
                              {.formatId = 7},
                              pcm(codec::kPcmU8, 22050, 1, 176400, SampleFormatCode::Unsigned8),
                              " -vn -acodec pcm_s8 -ar 22050 -ac 1 -ab 176400"},
                    BuildCase{"WavSameFromUnsigned8Bit",
                              {.formatId = 28},
                              pcm(codec::kPcmU8, 22050, 1, 176400, SampleFormatCode::Unsigned8),
                              " -vn -acodec pcm_u8 -ar 22050 -ac 1 -ab 176400"},
                    BuildCase{"AuSameFromFloat",
                              {.formatId = 9},
                              aac(48000, 2, 128000),
                              " -vn -acodec pcm_f32be -ar 48000 -ac 2 -ab 128000"},
                    BuildCase{"WavSameFromSurroundFloatIsStereo",
                              {.formatId = 28},
                              aac(48000, 6, 384000),
                              " -vn -acodec pcm_f32le -ar 48000 -ac 2 -ab 384000"},
                    BuildCase{"WavSameFromDouble",
                              {.formatId = 28},
                              pcm(codec::kPcmF64le, 8000, 1, 512000, SampleFormatCode::Float64),
                              " -vn -acodec pcm_f64le -ar 8000 -ac 1 -ab 512000"},
                    BuildCase{"WavSameFromOtherLayoutKeeps16Bit",
                              {.formatId = 28},
                              pcm(codec::kPcmS16le, 44100, 6, 4233600, SampleFormatCode::Other),
                              " -vn -acodec pcm_s16le -ar 44100 -ac 6 -ab 4233600"},
                    BuildCase{"WavChosen16BitIgnoresInputLayout",
                              {.formatId = 28, .bitsPerSample = 16},
                              aac(48000, 2, 128000),
                              " -vn -acodec pcm_s16le -ar 48000 -ac 2 -ab 128000"},
                    BuildCase{"Volume150",
                              {.formatId = 18, .qualityLevel = 100, .volume = 150},
                              aac(44100, 2, 128000),
                              " -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000 -vol 384"},
                    BuildCase{"Volume10",
                              {.formatId = 21, .qualityLevel = 100, .volume = 10},
                              aac(44100, 2, 128000),
                              " -vn -acodec libvorbis -ar 44100 -ac 2 -ab 128000 -vol 25"},
                    BuildCase{"RawBigEndianUnsigned24",
                              {.formatId = 23, .channels = 2, .bitsPerSample = 124},
                              aac(44100, 2, 128000),
                              " -vn -acodec pcm_u24be -ar 44100 -ac 2 -ab 128000 -f u24be"},
                    BuildCase{"RawLittleEndianDefault",
                              {.formatId = 22, .channels = 2, .bitsPerSample = 16},
                              aac(44100, 6, 384000),
                              " -vn -acodec pcm_s16le -ar 44100 -ac 2 -ab 384000 -f s16le"},
                    BuildCase{"RawLittleEndian51",
                              {.formatId = 22, .channels = 6, .bitsPerSample = 16},
                              aac(44100, 2, 128000),
                              " -vn -acodec pcm_s16le -ar 44100 -ac 6 -ab 128000 -f s16le"},
                    BuildCase{"RawALaw",
                              {.formatId = 24, .channels = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec pcm_alaw -ar 44100 -ac 1 -ab 128000 -f alaw"},
                    BuildCase{"RawMuLaw",
                              {.formatId = 25, .channels = 2, .volume = 200},
                              aac(44100, 2, 128000),
                              " -vn -acodec pcm_mulaw -ar 44100 -ac 2 -ab 128000 -vol 512 -f mulaw"},
                    BuildCase{"NoAudioRawKeepsMuxer",
                              {.formatId = 22, .channels = 2, .bitsPerSample = 16, .volume = 150},
                              videoOnly(),
                              " -vn -an -f s16le"},
                    BuildCase{"NoAudioMp3", {.formatId = 18, .qualityLevel = 100}, videoOnly(), " -vn -an"},
                    BuildCase{"IdOutsideCatalogueDropsAudio",
                              {.formatId = 0, .volume = 150},
                              aac(44100, 2, 128000),
                              " -vn -an -vol 384"},
                    BuildCase{"IdAboveCatalogue",
                              {.formatId = 35, .qualityLevel = 100},
                              aac(44100, 2, 128000),
                              " -vn -an"},
                    BuildCase{"AudioCdAlwaysStandard",
                              {.formatId = 29, .sampleRate = 44100, .channels = 2, .bitsPerSample = 16},
                              withAudio(audioStream(codec::kAc3, 48000, 6, 448000)),
                              " -vn -acodec pcm_s16le -ar 44100 -ac 2 -ab 448000"},
                    BuildCase{"Amr",
                              {.formatId = 8, .sampleRate = 8000, .channels = 1, .bitRate = 12200},
                              aac(44100, 2, 128000),
                              " -vn -acodec libopencore_amrnb -ar 8000 -ac 1 -ab 12200"},
                    BuildCase{"Gsm",
                              {.formatId = 30, .sampleRate = 8000, .channels = 1, .bitRate = 13000},
                              aac(44100, 2, 128000),
                              " -vn -acodec libgsm_ms -ar 8000 -ac 1 -ab 13000"},
                    BuildCase{"MmfSnapsRateAndStaysStereo",
                              {.formatId = 15},
                              withAudio(audioStream(codec::kAc3, 48000, 6, 448000)),
                              " -vn -acodec adpcm_yamaha -strict experimental -ar 44100 -ac 2 -ab 448000"},
                    BuildCase{"MmfMonoAlsoStrict",
                              {.formatId = 15, .sampleRate = 8000, .channels = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec adpcm_yamaha -strict experimental -ar 8000 -ac 1 -ab 128000"},
                    BuildCase{"WavYamahaNeedsNoStrict",
                              {.formatId = 33},
                              aac(44100, 2, 128000),
                              " -vn -acodec adpcm_yamaha -ar 44100 -ac 2 -ab 128000"},
                    BuildCase{"Ac3From22050RaisedTo32k",
                              {.formatId = 6, .qualityLevel = 100},
                              aac(22050, 1, 64000),
                              " -vn -acodec ac3 -ar 32000 -ac 1 -ab 96000"},
                    BuildCase{"RmChosen8000RaisedTo32k",
                              {.formatId = 27, .sampleRate = 8000, .qualityLevel = 1},
                              aac(44100, 2, 128000),
                              " -vn -acodec ac3 -ar 32000 -ac 2 -ab 64000"},
                    BuildCase{"OggMono8kLevel9WithinLibvorbisRange",
                              {.formatId = 21, .sampleRate = 8000, .channels = 1, .qualityLevel = 9},
                              aac(44100, 2, 128000),
                              " -vn -acodec libvorbis -ar 8000 -ac 1 -ab 42000"},
                    BuildCase{"ImaAdpcmStereoAtMost",
                              {.formatId = 31, .sampleRate = 22050},
                              aac(48000, 6, 384000),
                              " -vn -acodec adpcm_ima_wav -ar 22050 -ac 2 -ab 384000"},
                    BuildCase{"OnlyTheFirstAudioStreamCounts",
                              {.formatId = 18, .qualityLevel = 100},
                              twoAudioStreams(),
                              " -vn -acodec libmp3lame -ar 22050 -ac 1 -ab 64000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Volume is passed on a scale where 256 means unchanged. Each expected value is percent × 256 /
// 100, truncated: 150 → 38400 / 100 = 384, and 30 → 7680 / 100 = 76 (76.8 cut down).
TEST(TranscoderVolume, OfferedPercentagesOnTheScaleOf256) {
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {10, 25},   {20, 51},   {30, 76},   {40, 102},  {50, 128},  {60, 153},  {70, 179},
        {80, 204},  {90, 230},  {100, 256}, {110, 281}, {120, 307}, {130, 332}, {140, 358},
        {150, 384}, {160, 409}, {170, 435}, {180, 460}, {190, 486}, {200, 512},
    };
    // The percent is streamed on failure so the failing row is named.
    for (const auto& [percent, scaled] : cases)
        EXPECT_EQ(transcoderVolume(percent), scaled) << percent;
    // 2147483647 × 256 needs 64 bits. The expectation computes it in int64, so transcoderVolume
    // must not wrap at the top of the int32 range.
    EXPECT_EQ(transcoderVolume(INT32_MAX), std::int64_t{INT32_MAX} * 256 / 100);
}

// Fixture for tests that look at the output file, the short forms and the errors rather than the
// options.
class BuildOutput : public TempFolder {};

// Short forms the way the platform makes them: plain paths stand for
// themselves, others get an alias; a missing file has none.
std::string aliasing(std::string_view path) {
    // Test provider imitating the platform. A path that cannot be stat'ed gets an empty answer,
    // which buildCommand must treat as having no usable name.
    struct stat info;
    if (::stat(std::string(path).c_str(), &info) != 0)
        return {};
    // Any byte at or below space, or at or above 0x7F, calls for an alias. UTF-8 writes every
    // non-ASCII letter with bytes of 0x80 or more, so "é" and "ü" count as well as blanks.
    for (char c : path) {
        // The alias varies with the inode and keeps the extension. It is only a string; aliasing
        // creates no file for it.
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return "/tmp/alias-" + std::to_string(info.st_ino) + fs::path(path).extension().string();
    }
    // Paths made only of printable ASCII without blanks are returned as they are.
    return std::string(path);
}

TEST_F(BuildOutput, GivesDurationInMillisecondsAndFirstPassShare) {
    VideoInfo media = aac(44100, 2, 128000);
    // The expected value is duration / 1000, truncated: 123,456,789 → 123,456.
    media.duration = 123'456'789;
    // Every Setting field but formatId stays at its default. identity answers without looking at
    // the disk, so in.m4a need not exist.
    const auto built = buildCommand(path("a.mp3"), {.formatId = 18}, media, path("in.m4a"), identity);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->expectedDurationMs, 123'456);
    // For this MP3 setting the first pass is expected to take exactly half of the progress.
    EXPECT_EQ(built->firstPassShare, 0.5);

    // A negative duration must give 0 milliseconds, never a negative expectation.
    media.duration = -1; // unknown
    EXPECT_EQ(
        buildCommand(path("b.mp3"), {.formatId = 18}, media, path("in.m4a"), identity)->expectedDurationMs,
        0);
}

TEST_F(BuildOutput, CreatesTheEmptyOutputAndMissingFolders) {
    const std::u16string output = path("new folder/deeper/out.mp3");
    // The input must exist for aliasing to stat it. Otherwise buildCommand would fail on the input
    // instead.
    std::ofstream(m_folder / "in.m4a") << "x";
    const auto built =
        buildCommand(output, {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"), aliasing);
    const fs::path created = m_folder / "new folder/deeper/out.mp3";
    // The file checks come before ASSERT_TRUE(built), so creation is verified even when building
    // returns an error.
    ASSERT_TRUE(fs::is_regular_file(created));
    EXPECT_EQ(fs::file_size(created), 0u);
    ASSERT_TRUE(built) << built.error().describe();
    // The output path holds a blank, so the last token must be its alias. aliasing can name it
    // here only because the file now exists.
    EXPECT_EQ(tokens(built->arguments).back(), aliasing(created.string()));
}

TEST_F(BuildOutput, NeverTruncatesAnExistingFile) {
    const fs::path existing = m_folder / "kept.mp3";
    // Content the call must leave untouched.
    std::ofstream(existing) << "music";
    // The result is ignored; only the file's content is checked afterwards.
    buildCommand(path("kept.mp3"), {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"), identity);
    std::ifstream in(existing);
    // Reads the whole file back and compares it with what was written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "music");
}

TEST_F(BuildOutput, AsksForShortFormsOfAbsolutePaths) {
    std::vector<std::string> asked;
    // Records each path it is asked about and answers "/short/1", "/short/2" in call order, so the
    // expected string shows which answer went where.
    auto recording = [&](std::string_view p) {
        asked.emplace_back(p);
        return std::string("/short/") + std::to_string(asked.size());
    };
    // The working folder is switched so that the relative output resolves inside the temp folder.
    const fs::path previous = fs::current_path();
    fs::current_path(m_folder);
    const auto built =
        buildCommand(u"rel out/ü.mp3", {.formatId = 18}, aac(44100, 2, 128000), u"/abs/in é.m4a", recording);
    // Restored before any ASSERT. A failed ASSERT returns early and would otherwise leave the
    // process in a folder that TearDown then deletes.
    fs::current_path(previous);

    // The provider gets the absolute input unchanged and the output made absolute against the
    // working folder, input first.
    EXPECT_EQ(asked, (std::vector<std::string>{"/abs/in é.m4a", (m_folder / "rel out/ü.mp3").string()}));
    // The output was created at the resolved place, blank and "ü" included.
    EXPECT_TRUE(fs::is_regular_file(m_folder / "rel out/ü.mp3"));
    ASSERT_TRUE(built);
    // Only the answers appear; neither original path is in the string.
    EXPECT_EQ(platform::toUtf8(built->arguments),
              "ffmpeg -i /short/1 -y -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000 /short/2");
}

TEST_F(BuildOutput, PathsWithBlanksOrNonAsciiLettersStandOnlyAsShortForms) {
    // The input must exist so aliasing can stat it and return an alias.
    std::ofstream(m_folder / "My Song é.m4a") << "x";
    const std::u16string input = path("My Song é.m4a");
    const std::u16string output = path("Ausgabe für dich.mp3");
    const auto built = buildCommand(output, {.formatId = 18}, aac(44100, 2, 128000), input, aliasing);
    ASSERT_TRUE(built) << built.error().describe();

    const std::string arguments = platform::toUtf8(built->arguments);
    // Neither original name survives, not even as part of a token.
    EXPECT_EQ(arguments.find("Song"), std::string::npos);
    EXPECT_EQ(arguments.find("Ausgabe"), std::string::npos);
    const auto parts = tokens(built->arguments);
    // 14 is the count when each path is one token: ffmpeg, -i, input, -y, -vn, -acodec,
    // libmp3lame, -ar, 44100, -ac, 2, -ab, 128000, output. A blank left in either path would add
    // tokens.
    ASSERT_EQ(parts.size(), 14u);
    // parts[2] is the token after "-i".
    EXPECT_EQ(parts[2], aliasing(platform::toUtf8(input)));
    // The output exists by now, so aliasing gives the same inode alias buildCommand received.
    EXPECT_EQ(parts.back(), aliasing(platform::toUtf8(output)));
}

// Two names count as the same file when they stat to the same device and inode. This lets a
// platform short form match its long path; it is false if either stat fails.
bool sameFile(const std::string& a, const fs::path& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// No provider is passed, so buildCommand's default argument supplies the platform's own short
// forms. The names hold an em dash, blanks and accented letters.
TEST_F(BuildOutput, PlatformShortFormsNameTheSameFiles) {
    const fs::path inputFile = m_folder / "Live — at the Hall é.m4a";
    std::ofstream(inputFile) << "x";
    // The folder "Neue Aufnahmen" does not exist yet and must be created.
    const fs::path outputFile = m_folder / "Neue Aufnahmen/für dich.m4a";
    const auto built = buildCommand(platform::toUtf16(outputFile.string()), {.formatId = 13},
                                    aac(44100, 2, 128000), platform::toUtf16(inputFile.string()));
    ASSERT_TRUE(built) << built.error().describe();
    const auto parts = tokens(built->arguments);
    // 16 tokens are the 14 of the MP3 form plus "-strict experimental", which formatId 13 adds as
    // the table shows. The full string is printed on failure.
    ASSERT_EQ(parts.size(), 16u) << platform::toUtf8(built->arguments);
    // The short form need not equal the long path, only name the same file.
    EXPECT_TRUE(sameFile(parts[2], inputFile)) << parts[2];
    EXPECT_TRUE(sameFile(parts.back(), outputFile)) << parts.back();
    EXPECT_TRUE(parts.back().ends_with(".m4a")) << "the muxer is guessed from the extension";
}

// A path that cannot be named is an error that says why, never a string
// whose run would fail later.
TEST_F(BuildOutput, OutputThatCannotBeCreatedIsAnErrorWithTheSystemsReason) {
    // plain.txt is a regular file, so a path using it as a folder cannot be created.
    std::ofstream(m_folder / "plain.txt") << "x";
    // The input exists so aliasing names it, and the error has to come from the output.
    std::ofstream(m_folder / "in.m4a") << "x";
    const std::string wanted = (m_folder / "plain.txt/out.mp3").string();
    const auto built = buildCommand(path("plain.txt/out.mp3"), {.formatId = 18}, aac(44100, 2, 128000),
                                    path("in.m4a"), aliasing);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().file, CommandError::File::Output);
    // The system's errno is kept: creating below a regular file gives ENOTDIR.
    EXPECT_EQ(built.error().systemError, ENOTDIR);
    // describe() puts the full output path in quotes, followed by the system's text for that
    // errno.
    EXPECT_EQ(built.error().describe(), "cannot create the output file '" + wanted + "': Not a directory");
}

// aliasing answers empty for the missing input. The error names the input, yet out.mp3 exists
// afterwards.
TEST_F(BuildOutput, TheInputIsNamedFirstAndTheOutputCreatedAllTheSame) {
    // Neither in.m4a nor its short form exists.
    const auto built =
        buildCommand(path("out.mp3"), {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"), aliasing);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().file, CommandError::File::Input);
    EXPECT_EQ(built.error().describe(),
              "the input file '" + (m_folder / "in.m4a").string() + "' has no name the transcoder can open");
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out.mp3"));
}

TEST_F(BuildOutput, PathWithNulCreatesNothing) {
    // A NUL in the middle of the output. Any C API taking this path would see only the part up to
    // "cut".
    const std::u16string output = path("cut") + std::u16string(1, u'\0') + u"off.mp3";
    int asked = 0;
    // Returns each path unchanged and counts how often it is asked.
    auto counting = [&](std::string_view p) {
        ++asked;
        return std::string(p);
    };
    // counting answers "/in.m4a" without a stat, so the input passes and only the output can fail.
    const auto built = buildCommand(output, {.formatId = 18}, aac(44100, 2, 128000), u"/in.m4a", counting);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().file, CommandError::File::Output);
    // EINVAL marks the rejected NUL.
    EXPECT_EQ(built.error().systemError, EINVAL);
    EXPECT_EQ(asked, 1); // the input only
    // Nothing named "cut" exists, so the truncated path was not created either.
    EXPECT_FALSE(fs::exists(m_folder / "cut"));
}

// One bad answer to a short-form request, plus the instance name.
struct TokenCase {
    const char* name;
    const char* shortForm;
};

class UnusableShortForm : public TempFolder, public testing::WithParamInterface<TokenCase> {};

// A token the transcoder would split, strip or read as an option must never
// reach the string: it could name another file.
TEST_P(UnusableShortForm, IsAnErrorForEitherFile) {
    const std::string answer = GetParam().shortForm;
    // The same bad answer for every path, so the input, asked first, is the one reported.
    auto provider = [&](std::string_view) { return answer; };
    const auto neither =
        buildCommand(path("out.mp3"), {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"), provider);
    ASSERT_FALSE(neither);
    EXPECT_EQ(neither.error().file, CommandError::File::Input);

    const std::string outputPath = (m_folder / "out.mp3").string();
    // Answers badly only for the absolute output path; the input passes unchanged.
    auto onlyTheOutput = [&](std::string_view p) { return p == outputPath ? answer : std::string(p); };
    const auto output =
        buildCommand(path("out.mp3"), {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"), onlyTheOutput);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().file, CommandError::File::Output);
    // The output was created before its name was rejected, so systemError 0 separates a rejected
    // name from a failed creation.
    EXPECT_EQ(output.error().systemError, 0) << "the file was there";
    // This message differs from the creation error, which names the system's reason.
    EXPECT_EQ(output.error().describe(),
              "the output file '" + outputPath + "' has no name the transcoder can write to");
}

// Each answer spoils the command differently. The empty answer leaves no token. The relative name
// depends on the working folder. "-y" reads as an option. Blank, tab and newline split the token.
// The quote may be stripped.
INSTANTIATE_TEST_SUITE_P(Answers, UnusableShortForm,
                         testing::Values(TokenCase{"Empty", ""}, TokenCase{"Relative", "out.mp3"},
                                         TokenCase{"Option", "-y"}, TokenCase{"Blank", "/a b.mp3"},
                                         TokenCase{"Tab", "/a\tb.mp3"}, TokenCase{"Newline", "/a\nb.mp3"},
                                         TokenCase{"Quote", "/a\"b.mp3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A default-constructed provider gives no short form at all. The input, checked first, fails, and
// the output file is still created.
TEST_F(BuildOutput, MissingProviderNamesNothing) {
    const auto built = buildCommand(path("out.mp3"), {.formatId = 18}, aac(44100, 2, 128000), path("in.m4a"),
                                    ShortPathProvider{});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().file, CommandError::File::Input);
    EXPECT_TRUE(fs::exists(m_folder / "out.mp3"));
}

// The formatter takes its tokens as they are, quotes and blanks included,
// and touches no file: a dry run prints what it gives.
TEST_F(BuildOutput, FormatterUsesTheTokensVerbatimAndTouchesNothing) {
    // The single quotes and the blank are part of the tokens on purpose.
    const std::string input = "'" + (m_folder / "in put.m4a").string() + "'";
    const std::string output = "'" + (m_folder / "new/out put.mp3").string() + "'";
    // formatCommand takes already-named tokens, input then output, with the same setting and media
    // that buildCommand takes.
    const BuiltCommand formatted = formatCommand({input, output}, {.formatId = 18}, aac(44100, 2, 128000));
    // The tokens appear exactly as given, around the same options as the table's WorkedExample.
    EXPECT_EQ(platform::toUtf8(formatted.arguments),
              "ffmpeg -i " + input + " -y -vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000 " + output);
    // No "new" folder and no file were made, so the temp folder is still empty.
    EXPECT_TRUE(fs::is_empty(m_folder));
}

} // namespace
