// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/MediaProbe.h"

#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/RecordingMessageBox.h"
#include "platform/Text.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace pelorin::ffmpeg {
namespace {

using s::video::SampleFormatCode;
using s::video::StreamType;
using s::video::VideoInfo;
using ::testing::IsEmpty;
using testing::MediaFixtures;
using testing::RecordingMessageBox;
using ::testing::StartsWith;

// Every test in this file runs on this fixture, including the parameterised suites derived from
// it. FFmpeg is bound once per suite, and each test owns a fresh MediaFixtures whose folder goes
// away with the test object.
class MediaProbe : public ::testing::Test {
protected:
    // Derived suites inherit this function, so GoogleTest calls it once before the first test of
    // each of them.
    static void SetUpTestSuite() {
        // The message sink lives only for this call and is not kept for later tests.
        RecordingMessageBox messages;
        // ASSERT_TRUE returns from this function when binding fails, so ffmpegFunctions() below is
        // reached only after a successful bind.
        ASSERT_TRUE(bindFFmpeg(messages)) << "FFmpeg 5.1 libraries are needed";
        // Damaged inputs make FFmpeg talk a lot; the results are what counts.
        ffmpegFunctions().av_log_set_level(AV_LOG_FATAL);
    }

    // The expected texts are UTF-8 literals, so the report is converted before it is compared.
    static std::string report(const VideoInfo& info) { return platform::toUtf8(formatMediaReport(info)); }

    // A member rather than a static, so files written by one test never show up in another.
    MediaFixtures fixtures;
};

// The whole report of small generated files, line for line: every label,
// the blank lines (a single space) and the trailing space of the sample
// format line.
struct ReportCase {
    // Also the test name suffix, through the name generator at the end of the instantiation.
    std::string name;
    // Builds the input inside the running test's fixtures and returns its path, so a file is made
    // only when its case runs.
    std::function<std::string(MediaFixtures&)> file;
    // The complete report, compared with EXPECT_EQ, so a change in any label, separator or spacing
    // fails the case.
    std::string expected;
};

// Joins the shared fixture with a ReportCase parameter.
class MediaReport : public MediaProbe, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(MediaReport, MatchesLineForLine) {
    // probeMediaNative takes the narrow path as it is, whereas probeMedia in the next test takes
    // UTF-16.
    const std::string file = GetParam().file(fixtures);
    EXPECT_EQ(report(probeMediaNative(file)), GetParam().expected);
}

// In these expected texts the format bit rate is the file size times 8 over the duration: 176,444
// × 8 = 1,411,552 for the WAV, 28,888 × 8 = 231,104 for the AVI, 12,628 × 8 = 101,024 for the
// Matroska file, and 17,200 × 8 / 1.044898 ≈ 131,687 for the MP3. The WAV stream rate is 44,100 ×
// 2 channels × 16 bits = 1,411,200 instead. The WAV size is one second of data, 176,400 bytes,
// plus a 44-byte header. A missing path leaves even the file name empty, while an unreadable file
// keeps its name and size.
INSTANTIATE_TEST_SUITE_P(
    Files, MediaReport,
    ::testing::Values(
        ReportCase{"PcmWavBitRateFollowsFromItsShape", [](MediaFixtures& f) { return f.pcmWav(); },
                   R"(File Name: pcm.wav
File Size (Bytes): 176,444
 
[Format]
Format (Short Name): wav
Format (Long Name): WAV / WAVE (Waveform Audio)
Duration: 00:00:01.00
Duration (Microseconds): 1,000,000
Bit Rate (bits/sec): 1,411,552
Number of Streams: 1
 
[Stream #0]
Type: Audio
Codec (Short Name): pcm_s16le
Long (Short Name): PCM signed 16-bit little-endian
Codec Tag: 0x00000001
Codec Tag (String): [1][0][0][0]
Codec Time Base: 1/44100
Time Base: 1/44100
Real Base Frame Rate: 0/0
Average Frame Rate: 0/0
Duration: 00:00:01.00
Duration (Microseconds): 1,000,000
Bit Rate (bits/sec): 1,411,200
Number of Frames: N/A
 
Channels: 2
Sample Rate (Hz): 44,100
Sample Data Format: 16 bits (Integer) 
)"},
        ReportCase{"Mp3WithTitleAndArtist", [](MediaFixtures& f) { return f.taggedMp3(); },
                   R"(File Name: tagged.mp3
File Size (Bytes): 17,200
 
[Format]
Format (Short Name): mp3
Format (Long Name): MP2/3 (MPEG audio layer 2/3)
Duration: 00:00:01.04
Duration (Microseconds): 1,044,898
Bit Rate (bits/sec): 131,687
Number of Streams: 1
 
[Metadata]
title: Test Title
artist: Test Artist
 
[Stream #0]
Type: Audio
Codec (Short Name): mp3float
Long (Short Name): MP3 (MPEG audio layer 3)
Codec Tag: 0x00000000
Codec Tag (String): [0][0][0][0]
Codec Time Base: 1/44100
Time Base: 1/14112000
Real Base Frame Rate: 0/0
Average Frame Rate: 0/0
Duration: 00:00:01.04
Duration (Microseconds): 1,044,898
Bit Rate (bits/sec): 128,000
Number of Frames: N/A
 
Channels: 2
Sample Rate (Hz): 44,100
Sample Data Format: 32 bits (Float) 
 
[Metadata]
encoder: Lavf lame
)"},
        ReportCase{"VideoWithoutPixelAspectRatio", [](MediaFixtures& f) { return f.videoWithoutPar(); },
                   R"(File Name: par0.avi
File Size (Bytes): 28,888
 
[Format]
Format (Short Name): avi
Format (Long Name): AVI (Audio Video Interleaved)
Duration: 00:00:01.00
Duration (Microseconds): 1,000,000
Bit Rate (bits/sec): 231,104
Number of Streams: 1
 
[Stream #0]
Type: Video
Codec (Short Name): rawvideo
Long (Short Name): raw video
Codec Tag: 0x30323449
Codec Tag (String): I420
Codec Time Base: 1/5
Time Base: 1/5
Real Base Frame Rate: 5/1
Average Frame Rate: 5/1
Duration: 00:00:01.00
Duration (Microseconds): 1,000,000
Bit Rate (bits/sec): N/A
Number of Frames: 5
 
Width: 64
Height: 48
Pixel Aspect Ratio: 0:0
Display Aspect Ratio: 0:0
Pixel Formal: yuv420p
Has B Frames: No
)"},
        ReportCase{"StreamOfUnknownDuration", [](MediaFixtures& f) { return f.flacInMatroska(); },
                   R"(File Name: flac.mkv
File Size (Bytes): 12,628
 
[Format]
Format (Short Name): matroska,webm
Format (Long Name): Matroska / WebM
Duration: 00:00:01.00
Duration (Microseconds): 1,000,000
Bit Rate (bits/sec): 101,024
Number of Streams: 1
 
[Metadata]
encoder: Lavf
 
[Stream #0]
Type: Audio
Codec (Short Name): flac
Long (Short Name): FLAC (Free Lossless Audio Codec)
Codec Tag: 0x00000000
Codec Tag (String): [0][0][0][0]
Codec Time Base: 1/44100
Time Base: 1/1000
Real Base Frame Rate: 0/0
Average Frame Rate: 0/0
Duration: N/A
Duration (Microseconds): N/A
Bit Rate (bits/sec): N/A
Number of Frames: N/A
 
Channels: 1
Sample Rate (Hz): 44,100
Sample Data Format: 16 bits (Integer) 
 
[Metadata]
ENCODER: Lavc flac
DURATION: 00:00:01.000000000
)"},
        ReportCase{"MissingFile", [](MediaFixtures& f) { return f.path("missing.wav"); },
                   R"(File Name: 
File Size (Bytes): 0
 
[Format]
Format (Short Name): 
Format (Long Name): 
Duration: 00:00:00.00
Duration (Microseconds): 0
Bit Rate (bits/sec): 0
Number of Streams: 0
)"},
        ReportCase{"TextFile",
                   [](MediaFixtures& f) { return f.writeFile("notes.avi", "Not a video, just notes.\n"); },
                   R"(File Name: notes.avi
File Size (Bytes): 25
 
[Format]
Format (Short Name): 
Format (Long Name): 
Duration: 00:00:00.00
Duration (Microseconds): 0
Bit Rate (bits/sec): 0
Number of Streams: 0
)"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// Goes through probeMedia, the UTF-16 entry point. It checks record fields the report does not
// show directly, such as the flags and the codec and sample format codes.
TEST_F(MediaProbe, FillsTheRecordOfAPcmWav) {
    const std::string file = fixtures.pcmWav();
    const VideoInfo info = probeMedia(platform::toUtf16(file));
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(info.analysed);
    // filePath keeps the whole path as it was passed in, while fileName is only its last
    // component.
    EXPECT_EQ(info.filePath, platform::toUtf16(file));
    EXPECT_EQ(info.fileName, u"pcm.wav");
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    ASSERT_EQ(info.streams.size(), 1u);
    const auto& stream = info.streams[0];
    EXPECT_EQ(stream.type, StreamType::Audio);
    EXPECT_EQ(stream.codecId, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(stream.bitsPerSample, 16);
    EXPECT_EQ(stream.bitRate, 1411200);
    EXPECT_EQ(stream.sampleFormat, SampleFormatCode::Signed16);
}

// bitsPerSample is 0 for MP3, yet the stream keeps its nominal 128,000 bit/s rather than the
// format's 131,687.
TEST_F(MediaProbe, Mp3KeepsTheDecodersBitRate) {
    const VideoInfo info = probeMediaNative(fixtures.taggedMp3());
    ASSERT_EQ(info.streams.size(), 1u);
    EXPECT_EQ(info.streams[0].codecId, AV_CODEC_ID_MP3);
    EXPECT_EQ(info.streams[0].bitsPerSample, 0);
    EXPECT_EQ(info.streams[0].bitRate, 128000);
    // Planar float decodes count as float.
    EXPECT_EQ(info.streams[0].sampleFormat, SampleFormatCode::Float32);
}

// The record's own width and height follow stream 0, which is 64x48, even though stream 1 is
// 32x16.
TEST_F(MediaProbe, PictureSizeIsThatOfTheFirstVideoStream) {
    const VideoInfo info = probeMediaNative(fixtures.twoVideoSizes());
    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_TRUE(info.hasVideo);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.streams[1].width, 32);
    EXPECT_EQ(info.streams[1].height, 16);
}

TEST_F(MediaProbe, ReadsFilesWhateverTheirNames) {
    // Names that a shell, FFmpeg's protocol parser or an option parser could
    // take for something else, and names outside ASCII.
    const std::string wav = MediaFixtures::readFile(fixtures.pcmWav());
    // Every name gets an identical copy of one WAV, so any difference in the result can only come
    // from the name.
    for (const std::string name :
         {"with  blanks .wav", "Grüße 日本語 ♫.wav", "-leading-dash.wav", "http:look-alike.wav", "pipe:1.wav",
          "#hash?query=1.wav", "'quote\".wav"}) {
        // The loop body is shared by all names, so this puts the name in every failure message.
        SCOPED_TRACE(name);
        const std::string file = fixtures.writeFile(name, wav);
        // The name goes to UTF-16 and back, which also checks that non-ASCII names reach fileName
        // unchanged.
        const VideoInfo info = probeMedia(platform::toUtf16(file));
        EXPECT_TRUE(info.analysed);
        EXPECT_EQ(info.fileName, platform::toUtf16(name));
        EXPECT_EQ(info.streams.size(), 1u);
    }
}

// Each of four threads probes every file three times, starting at a different file. Every thread
// must produce exactly the reports of a single-threaded run.
TEST_F(MediaProbe, ProbesOfSeveralThreadsDoNotDisturbEachOther) {
    // The terminal front end probes the files of parallel jobs at once.
    const std::vector<std::string> files = fixtures.make({"pcm.wav", "tagged.mp3", "par0.avi", "flac.mkv"});
    // The reference reports come from this thread alone, in the order of files.
    std::vector<std::string> expected;
    for (const std::string& file : files)
        expected.push_back(report(probeMediaNative(file)));

    // There is one vector per thread, and each is written only by its own thread, so the push_back
    // calls need no lock.
    std::vector<std::vector<std::string>> seen(4);
    {
        // std::jthread joins in its destructor, so leaving this block waits for every thread
        // before seen is read.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t) {
            // t is copied because the loop variable changes while the thread runs. Everything else
            // is captured by reference and outlives the block.
            threads.emplace_back([&, t] {
                // Thread t starts at file t, so in each pass the threads are on different files.
                // For example, thread 2 probes files 2, 3, 0, 1.
                for (int round = 0; round < 3; ++round) {
                    for (std::size_t i = 0; i < files.size(); ++i)
                        seen[t].push_back(report(probeMediaNative(files[(i + t) % files.size()])));
                }
            });
        }
    }
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Three rounds of four files give 12 reports. ASSERT stops here when a thread has a
        // different count, before the indexing below.
        ASSERT_EQ(seen[t].size(), 3 * files.size());
        // Probe n of thread t used file (n mod 4 + t) mod 4. For example, t = 1 and n = 6 give (2
        // + 1) mod 4 = 3, the flac.mkv report.
        for (std::size_t n = 0; n < seen[t].size(); ++n)
            EXPECT_EQ(seen[t][n], expected[(n % files.size() + t) % files.size()])
                << "thread " << t << " probe " << n;
    }
}

// Inputs that must not crash, hang or leak, each with what can be learnt.
struct BadInputCase {
    std::string name;
    // Creates the bad input in the running test's fixtures and returns the path to probe.
    std::function<std::string(MediaFixtures&)> make;
    // The expected info.exists: false when nothing is at the path, true when something is,
    // whatever it holds.
    bool exists;
};

class MediaProbeBadInput : public MediaProbe, public ::testing::WithParamInterface<BadInputCase> {};

// Whatever the input, nothing is analysed, and no stream, audio flag or video flag is set.
TEST_P(MediaProbeBadInput, GivesAnEmptyRecord) {
    const std::string file = GetParam().make(fixtures);
    const VideoInfo info = probeMediaNative(file);
    EXPECT_EQ(info.exists, GetParam().exists);
    EXPECT_FALSE(info.analysed);
    EXPECT_THAT(info.streams, IsEmpty());
    EXPECT_FALSE(info.hasAudio || info.hasVideo);
    // Only a path with nothing at it also clears the name and path, which the report shows as an
    // empty File Name line.
    if (!info.exists) {
        EXPECT_TRUE(info.fileName.empty() && info.filePath.empty());
        EXPECT_THAT(report(info), StartsWith("File Name: \n"));
    }
}

// EmptyPath passes an empty std::string. Folder and NamedPipeWithoutWriter exist but are not
// regular files, so exists alone does not mean readable media.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaProbeBadInput,
    ::testing::Values(
        BadInputCase{"MissingFile", [](MediaFixtures& f) { return f.path("missing.mp3"); }, false},
        BadInputCase{"MissingFolder", [](MediaFixtures& f) { return f.path("no/such/folder.mp3"); }, false},
        BadInputCase{"EmptyPath", [](MediaFixtures&) { return std::string(); }, false},
        BadInputCase{"TextNamedAvi",
                     [](MediaFixtures& f) { return f.writeFile("text.avi", "hello world\n"); }, true},
        BadInputCase{"ZeroLength", [](MediaFixtures& f) { return f.writeFile("empty.mp3", ""); }, true},
        BadInputCase{"HeaderOnly",
                     [](MediaFixtures& f) {
                         // The first 12 bytes of a working WAV: the RIFF header, cut before any
                         // chunk that describes the audio.
                         return f.writeFile("header.wav", MediaFixtures::readFile(f.pcmWav()).substr(0, 12));
                     },
                     true},
        BadInputCase{"Folder",
                     [](MediaFixtures& f) {
                         // Only the .avi name makes this directory look like media.
                         std::filesystem::create_directory(f.path("folder.avi"));
                         return f.path("folder.avi");
                     },
                     true},
        BadInputCase{"NamedPipeWithoutWriter",
                     [](MediaFixtures& f) {
                         // Opening it for reading would wait for a writer for ever.
                         mkfifo(f.path("pipe.wav").c_str(), 0600);
                         // Permissions 0600 let only the owner use the pipe, and no writer is ever
                         // opened during the test.
                         return f.path("pipe.wav");
                     },
                     true}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// Damaged copies of real media: cut short at many places, or with bytes
// overwritten. Whatever FFmpeg makes of them, the record stays consistent.
TEST_F(MediaProbe, SurvivesTruncatedAndCorruptedMedia) {
    // A fixed seed applies the same damage on every run, so a failure reported with its source and
    // damage index can be repeated.
    std::mt19937 random(20240229);
    // Counts the probes FFmpeg could still make sense of. The final check needs more than a
    // quarter of them, here more than 48 / 4 = 12.
    int analysed = 0;
    int probes = 0;
    for (const std::string& source : fixtures.make({"pcm.wav", "tagged.mp3", "par0.avi", "flac.mkv"})) {
        const std::string bytes = MediaFixtures::readFile(source);
        // Keeps the source's extension, such as ".mkv", so the damaged copy is named like its
        // source.
        const std::string extension = std::filesystem::path(source).extension().string();
        // Twelve variants for each of four sources give 48 probes; even i truncates the copy and
        // odd i flips bits.
        for (int i = 0; i < 12; ++i) {
            std::string damaged = bytes;
            if (i % 2 == 0) {
                // The new length lies in 1 .. size - 1, so the copy is never empty and always
                // shorter than the source.
                damaged.resize(std::uniform_int_distribution<std::size_t>(1, bytes.size() - 1)(random));
            } else {
                // Each variant gets eight single-bit flips. Two of them can land on the same bit
                // and cancel out.
                for (int flips = 0; flips < 8; ++flips) {
                    // Headers matter most: half of the flips hit the first 256 bytes.
                    const std::size_t limit =
                        flips % 2 ? bytes.size() - 1 : std::min<std::size_t>(255, bytes.size() - 1);
                    // XOR with 1 << k, for k from 0 to 7, changes exactly one bit of the chosen
                    // byte. The limit stays at most size - 1, so the index is inside the copy.
                    damaged[std::uniform_int_distribution<std::size_t>(0, limit)(random)] ^=
                        static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(random));
                }
            }
            // All variants of one source reuse one name, each overwriting the previous copy.
            const std::string file = fixtures.writeFile("damaged" + extension, damaged);
            SCOPED_TRACE(source + " damage " + std::to_string(i));
            const VideoInfo info = probeMediaNative(file);
            ++probes;
            EXPECT_TRUE(info.exists);
            // An unanalysed record must carry no streams; an analysed one may carry any number.
            if (info.analysed) {
                ++analysed;
            } else {
                EXPECT_THAT(info.streams, IsEmpty());
            }
            for (const auto& stream : info.streams) {
                // Keys and values are parallel vectors, so a length mismatch would misalign the
                // metadata lines of the report.
                EXPECT_EQ(stream.metadataKeys.size(), stream.metadataValues.size());
                // A codec id of 0 is FFmpeg's no-codec value, for which the name must be the fixed
                // text "Unknown".
                if (stream.codecId == 0) {
                    EXPECT_EQ(stream.codecName, u"Unknown");
                }
            }
            // The report must still begin with the damaged file's name.
            EXPECT_THAT(report(info), StartsWith("File Name: damaged"));
        }
    }
    // Most damage leaves enough for FFmpeg to go on; were none analysed the
    // test would no longer exercise the stream code.
    EXPECT_GT(analysed, probes / 4);
}

} // namespace
} // namespace pelorin::ffmpeg
