// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/Transcoder.h"

#include "pelorin/convert/CommandBuilder.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/CommandLine.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "pelorin/ffmpeg/tests/CatalogueSetting.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/RecordingMessageBox.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pelorin::ffmpeg {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, because the
// iterator of a failed stream yields nothing.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes the bytes unchanged. Binary mode keeps line ends as
// they are, and a failed open or write goes unreported.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using testing::capture;

// What the probe finds of a file's first audio stream and its tags, as
// key=value pairs; container values stand in for those a stream lacks.
std::map<std::string, std::string> describe(const std::string& path) {
    // Our output and the tool's are both read through this same probe, so a quirk of the probe
    // falls on both sides alike.
    const s::video::VideoInfo info = probeMediaNative(path);
    std::map<std::string, std::string> values;
    // Keys and texts are parallel vectors read by index, and only title and artist are kept.
    // emplace never replaces a key already present, so of two tags with the same name the one read
    // first wins.
    auto tags = [&](const std::vector<std::u16string>& keys, const std::vector<std::u16string>& texts) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string key = platform::toUtf8(keys[i]);
            if (key == "title" || key == "artist")
                values.emplace("TAG:" + key, platform::toUtf8(texts[i]));
        }
    };
    // Container tags are read before the stream's. Because of emplace, a stream tag only fills in
    // a name the container lacks.
    tags(info.metadataKeys, info.metadataValues);
    // Only the first audio stream is described; video streams are passed over and the loop breaks
    // after the first match.
    for (const s::video::StreamInfo& stream : info.streams) {
        if (stream.type != s::video::StreamType::Audio)
            continue;
        values["codec_name"] = platform::toUtf8(stream.codecName);
        values["sample_rate"] = std::to_string(stream.sampleRate);
        values["channels"] = std::to_string(stream.channels);
        // A negative duration means unknown and is left out. Otherwise it is divided by 1e6 to
        // give seconds, which to_string writes with six decimals, e.g. 2000000 becomes "2.000000".
        if (stream.duration >= 0)
            values["duration"] = std::to_string(stream.duration / 1e6);
        // A bit rate of zero or less counts as unknown, so the container's value may stand in
        // below.
        if (stream.bitRate > 0)
            values["bit_rate"] = std::to_string(stream.bitRate);
        tags(stream.metadataKeys, stream.metadataValues);
        break;
    }
    // The container's duration and bit rate are used only where the audio stream gave none.
    if (!values.count("duration") && info.duration >= 0)
        values["duration"] = std::to_string(info.duration / 1e6);
    if (!values.count("bit_rate") && info.bitRate > 0)
        values["bit_rate"] = std::to_string(info.bitRate);
    return values;
}

// Gives -1 for a missing key or "N/A", and otherwise the text as a number. atof gives 0 for text
// that is not a number. When both sides lack a key, both are -1 and still agree within any
// tolerance.
double number(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end() || found->second == "N/A")
        return -1;
    return std::atof(found->second.c_str());
}

// One hand-written argument string, given both to our transcoder and to the command-line tool.
// name becomes the test name and part of the reference file name, so it must be unique and a valid
// test name.
struct ParityCase {
    const char* name;
    const char* input;
    const char* options; // between "-y" and the output name
    const char* output;
};

// Each input must be one of the three files makeMedia writes. Any options holding "-vol" get a
// tool run of their own there, so they do not affect the other outputs.
const ParityCase kParityCases[] = {
    {"Mp3", "stereo.wav", "-vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000", ".mp3"},
    {"Mp3Resampled", "stereo.wav", "-vn -acodec libmp3lame -ar 22050 -ac 1 -ab 64000", ".mp3"},
    {"Mp3Louder", "stereo.wav", "-vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000 -vol 384", ".mp3"},
    {"Wav", "stereo.wav", "-vn -acodec pcm_s16le -ar 44100 -ac 2 -ab 1411200", ".wav"},
    {"Wav24Quieter", "stereo.wav", "-vn -acodec pcm_s24le -ar 48000 -ac 2 -ab 1411200 -vol 128", ".wav"},
    {"WavFloat", "stereo.wav", "-vn -acodec pcm_f32le -ar 44100 -ac 1", ".wav"},
    {"AacM4a", "stereo.wav", "-vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 128000", ".m4a"},
    {"AacAdts", "stereo.wav", "-vn -acodec aac -strict experimental -ar 32000 -ac 2 -ab 96000", ".aac"},
    {"Aac3gp", "stereo.wav", "-vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 128000", ".3gp"},
    {"AacMov", "stereo.wav", "-vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 128000", ".mov"},
    {"Flac", "stereo.wav", "-vn -acodec flac -ar 44100 -ac 2 -ab 1411200 -f flac", ".flac"},
    {"OggVorbis", "stereo.wav", "-vn -acodec libvorbis -ar 44100 -ac 2 -ab 128000", ".ogg"},
    {"OggFlac", "stereo.wav", "-vn -acodec flac -ar 44100 -ac 2 -ab 1411200", ".ogg"},
    {"Wma", "stereo.wav", "-vn -acodec wmav2 -ar 44100 -ac 2 -ab 128000", ".wma"},
    {"Ac3", "stereo.wav", "-vn -acodec ac3 -ar 44100 -ac 2 -ab 192000", ".ac3"},
    {"Ac3Rm", "stereo.wav", "-vn -acodec ac3 -ar 44100 -ac 2 -ab 128000", ".rm"},
    {"MmfStereoExperimental", "stereo.wav", "-vn -acodec adpcm_yamaha -ar 44100 -ac 2 -strict experimental",
     ".mmf"},
    {"Mp2", "stereo.wav", "-vn -acodec mp2 -ar 44100 -ac 2 -ab 192000", ".mp2"},
    {"Aiff", "stereo.wav", "-vn -acodec pcm_s16be -ar 44100 -ac 2", ".aiff"},
    {"Au", "stereo.wav", "-vn -acodec pcm_s16be -ar 44100 -ac 2", ".au"},
    {"AuAlaw", "stereo.wav", "-vn -acodec pcm_alaw -ar 8000 -ac 1", ".au"},
    {"RawLittleEndian", "stereo.wav", "-vn -acodec pcm_s16le -ar 44100 -ac 2 -f s16le", ".raw"},
    {"RawMulaw", "stereo.wav", "-vn -acodec pcm_mulaw -ar 8000 -ac 1 -f mulaw", ".raw"},
    {"RawUnsigned24", "stereo.wav", "-vn -acodec pcm_u24be -ar 44100 -ac 2 -f u24be", ".raw"},
    {"M4aAlac", "stereo.wav", "-vn -acodec alac -ar 44100 -ac 2", ".m4a"},
    {"Mmf", "stereo.wav", "-vn -acodec adpcm_yamaha -ar 22050 -ac 1", ".mmf"},
    {"WavIma", "stereo.wav", "-vn -acodec adpcm_ima_wav -ar 44100 -ac 2", ".wav"},
    {"WavMs", "stereo.wav", "-vn -acodec adpcm_ms -ar 44100 -ac 2", ".wav"},
    {"WavGsm", "stereo.wav", "-vn -acodec libgsm_ms -ar 8000 -ac 1 -ab 13000", ".wav"},
    {"SurroundToMp3", "surround.flac", "-vn -acodec libmp3lame -ar 48000 -ac 2 -ab 320000", ".mp3"},
    {"SurroundToAc3", "surround.flac", "-vn -acodec ac3 -ar 48000 -ac 6 -ab 320000", ".ac3"},
    {"SurroundToFlac", "surround.flac", "-vn -acodec flac -ar 48000 -ac 6 -f flac", ".flac"},
    {"SurroundToWav", "surround.flac", "-vn -acodec pcm_s16le -ar 48000 -ac 6", ".wav"},
    {"SurroundToAac", "surround.flac", "-vn -acodec aac -strict experimental -ar 48000 -ac 2 -ab 128000",
     ".m4a"},
    {"SurroundToVorbis", "surround.flac", "-vn -acodec libvorbis -ar 48000 -ac 2 -ab 160000", ".ogg"},
    {"ClipToMp3", "clip.mp4", "-vn -acodec libmp3lame -ar 44100 -ac 2 -ab 96000", ".mp3"},
    {"ClipToWav", "clip.mp4", "-vn -acodec pcm_s16le -ar 44100 -ac 2", ".wav"},
    {"ClipToWma", "clip.mp4", "-vn -acodec wmav2 -ar 22050 -ac 2 -ab 64000", ".wma"},
    {"ClipToM4a", "clip.mp4", "-vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 96000", ".m4a"},
};

// One output format of the converter on one of the inputs, with the
// command the converter builds for its default choices.
struct CatalogueCase {
    // Format key and input stem joined by an underscore. It is the test name and part of both
    // output file names.
    std::string name;
    std::string input;
    // The converter's default setting for the format, from which buildCommand makes the argument
    // string.
    mp3conv::Setting setting;
    // The format's file extension with its leading dot, as the catalogue gives it.
    std::string extension;
};

// Which formats: those the tool can encode too, or the AMR-NB ones, which
// have no counterpart in the tool and are checked by decoding.
enum class Encoders { Tool, AmrNb };

// Walks the catalogue, skips header rows, and makes three cases for each format of the chosen
// group, one per input. For example, a format key K with input "surround.flac" gives the name
// "K_surround". Cases are listed while test suites are instantiated and again in makeMedia, and
// the reference files are found by these names.
std::vector<CatalogueCase> catalogueCases(Encoders which = Encoders::Tool) {
    std::vector<CatalogueCase> cases;
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        if (row.isHeader())
            continue;
        const mp3conv::FormatEntry& format = *row.format;
        // A format is kept when its being an AMR-NB encoder matches the group asked for: AMR-NB
        // formats only for AmrNb, all others only for Tool.
        if ((format.encoder == "libopencore_amrnb") != (which == Encoders::AmrNb))
            continue;
        const mp3conv::Setting setting = testing::defaultSetting(format);
        std::string key = platform::toUtf8(format.formatKey);
        for (const char* input : {"stereo.wav", "surround.flac", "clip.mp4"}) {
            // The stem is the text before the first dot, so "clip.mp4" gives "clip".
            const std::string inputName = std::string(input).substr(0, std::string(input).find('.'));
            cases.push_back({key + "_" + inputName, input, setting, platform::toUtf8(format.extension)});
        }
    }
    return cases;
}

// The converter's command for a case, writing to output.
std::string builtCommand(const CatalogueCase& c, const std::string& input, const std::string& output) {
    // buildCommand is handed a path function; this one returns each path just as given.
    const auto same = [](std::string_view path) { return std::string(path); };
    // The real input is probed because the built command may depend on what the input holds.
    const s::video::VideoInfo media = probeMediaNative(input);
    const auto built =
        mp3conv::buildCommand(platform::toUtf16(output), c.setting, media, platform::toUtf16(input), same);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value. A failed build gives an empty string.
    EXPECT_TRUE(built.has_value()) << output;
    return built ? platform::toUtf8(built->arguments) : std::string();
}

class Transcoder : public ::testing::Test {
protected:
    // Runs once per suite in each test process. It binds the libraries, silences their logging,
    // makes a private temporary folder, finds or makes the shared media, and copies the inputs
    // into the private folder.
    static void SetUpTestSuite() {
        testing::RecordingMessageBox messages;
        ASSERT_TRUE(bindFFmpeg(messages)) << "FFmpeg 5.1 libraries are needed";
        ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // string, and it returns null on failure.
        std::string pattern = (fs::temp_directory_path() / "pelorin-transcoder-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        s_folder = new std::string(pattern);
        // With PROJECT_BINARY_DIR set, the media is kept in the build folder and shared by every
        // test process. Without it, the media goes inside the private folder, is made anew by each
        // process and is removed at teardown.
        const char* binary = std::getenv("PROJECT_BINARY_DIR");
        s_media =
            new std::string(binary ? std::string(binary) + "/test-media/transcoder-4" : *s_folder + "/media");
        // The media folder only appears once it is complete, through the rename in makeMedia.
        // ASSERT_NO_FATAL_FAILURE carries a fatal failure out of the helper, where ASSERT only
        // returns from the helper itself.
        if (!fs::exists(*s_media)) {
            ASSERT_NO_FATAL_FAILURE(makeMedia());
        }
        // The tests write beside these copies and use them through relative paths. The shared
        // media is therefore only read, and a fresh private folder means copy_file never meets an
        // existing file.
        for (const char* input : {"stereo.wav", "surround.flac", "clip.mp4", "silent.mp4", "chapters.m4a"})
            fs::copy_file(*s_media + "/" + input, path(input));
    }

    // The inputs and the command-line tool's outputs for them are made once
    // for the build folder (CTest runs every case in a process of its own),
    // in a folder of their own that is renamed into place when complete.
    static void makeMedia() {
        // The media is made in a sibling folder with a random suffix, so a half-made set is never
        // seen under the final name.
        std::string pattern = *s_media + "-XXXXXX";
        // mkdtemp does not create parents, so the build's test-media folder is made first.
        fs::create_directories(fs::path(*s_media).parent_path());
        ASSERT_TRUE(mkdtemp(pattern.data()));
        const std::string folder = pattern;
        auto in = [&](const std::string& name) { return folder + "/" + name; };
        // Stereo 44.1 kHz 16-bit WAV; 5.1 48 kHz FLAC; MP4 with video and
        // AAC; all tagged; a 2 s video-only file.
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y"
            " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2"
            " -f lavfi -i sine=frequency=220:sample_rate=48000:duration=2"
            " -f lavfi -i testsrc=size=64x48:rate=10:duration=2"
            " -map 0:a -ac 2 -c:a pcm_s16le -metadata title=Sine -metadata artist=Maker " +
            in("stereo.wav") + " -map 1:a -ac 6 -c:a flac -metadata title=Surround -metadata artist=Maker " +
            in("surround.flac") +
            " -map 2:v -map 0:a -c:v mpeg4 -c:a aac -b:a 96k -ac 2 -metadata title=Clip -metadata "
            "artist=Maker " +
            in("clip.mp4") + " -map 2:v -c:v mpeg4 " + in("silent.mp4");
        // std::system gives 0 only when the shell command ran and exited with 0.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // A metadata file with a title and two chapters in milliseconds, 0 to 800 and 800 to 2000,
        // over the 2 s stereo input.
        writeFile(in("chapters.txt"), ";FFMETADATA1\ntitle=Book\n"
                                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=800\ntitle=One\n"
                                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=800\nEND=2000\ntitle=Two\n");
        // -map_metadata 1 and -map_chapters 1 take the title and chapters from the text file,
        // while the audio comes from the WAV.
        const std::string chapters = "ffmpeg -nostdin -loglevel error -y -i " + in("stereo.wav") + " -i " +
                                     in("chapters.txt") +
                                     " -map 0 -map_metadata 1 -map_chapters 1 -c:a aac " + in("chapters.m4a");
        ASSERT_EQ(std::system(chapters.c_str()), 0) << chapters;
        // The command-line tool's outputs for the parity table, one run per
        // input (its start-up dominates the cost of these short files).
        // The tool's "-vol" is global to its run, so commands with one get
        // a run of their own.
        std::vector<std::string> references;
        // Parity references are grouped by input, so each input is opened by one tool run, apart
        // from the "-vol" cases.
        for (const char* input : {"stereo.wav", "surround.flac", "clip.mp4"}) {
            const std::string head = "ffmpeg -nostdin -loglevel error -i " + in(input) + " -y";
            std::string shared = head;
            for (const ParityCase& c : kParityCases) {
                // The options and the reference file name of this case, appended after the head.
                const std::string output = std::string(" ") + c.options + " " + in(referenceName(c));
                // Cases for the other inputs are skipped here and added to their own input's run.
                if (std::string(c.input) != input)
                    continue;
                // A "-vol" case gets a whole command of its own built from the head, so its volume
                // reaches no other output.
                if (std::string_view(c.options).find("-vol") != std::string_view::npos)
                    references.push_back(head + output);
                else
                    shared += output;
            }
            references.push_back(shared);
        }
        // A reference the tool cannot write stops the set, and the folder is never renamed into
        // place.
        for (const std::string& reference : references)
            ASSERT_EQ(std::system(reference.c_str()), 0) << reference;
        // The converter's own commands for every format: the tool's result,
        // or a marker where the tool refuses the command.
        for (const CatalogueCase& c : catalogueCases()) {
            const std::string output = in("catalogue-" + c.name + c.extension);
            const std::string command = builtCommand(c, in(c.input), output);
            const std::string tool = "ffmpeg -nostdin -loglevel quiet" + command.substr(command.find(' '));
            // An empty ".refused" file beside the output name records that the tool exited with an
            // error. The catalogue test then expects our run to fail as well.
            if (std::system(tool.c_str()) != 0)
                writeFile(output + ".refused", "");
        }
        // Renaming publishes the finished set in one step. When another process renamed its set
        // first, this rename fails onto the non-empty folder and our copy is removed. The
        // error_code overloads keep either outcome from throwing.
        std::error_code error;
        fs::rename(folder, *s_media, error);
        if (error) // another test process was first
            fs::remove_all(folder, error);
    }

    // For example, "Mp3" with ".mp3" gives "cli-Mp3.mp3". makeMedia and the parity test both use
    // this, so the names agree.
    static std::string referenceName(const ParityCase& c) { return std::string("cli-") + c.name + c.output; }
    static std::string referencePath(const ParityCase& c) { return *s_media + "/" + referenceName(c); }

    // The private folder and every output in it are removed. The shared media is left for the
    // build's other test processes.
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*s_folder, ignored);
        delete s_folder;
        delete s_media;
    }

    // Every test output and input copy lives in this process's private folder.
    static std::string path(const std::string& name) { return *s_folder + "/" + name; }

    // Passes each field of the job to runTranscoder, with the private folder as the working
    // folder. A defaulted job gives a plain run with no progress, cancel flag or receiver set.
    static TranscodeResult run(const std::string& command, const TranscodeJob& job = {}) {
        return runTranscoder(platform::toUtf16(command), platform::toUtf16(*s_folder), job.pass,
                             job.firstPassShare, job.inputDurationMs, job.receiver, job.jobIndex,
                             job.cancelFlag, job.progress, job.tags);
    }

    // A run that carries tags as the command-line tool does, to compare
    // with the tool.
    static TranscodeJob asTheTool() {
        // All other fields keep their defaults; only the tag handling is changed.
        TranscodeJob job;
        job.tags = TagHandling::AsCommandLine;
        return job;
    }

    static std::string* s_folder; // private to this process
    static std::string* s_media;  // shared by the build's test processes
};

// Both stay null until SetUpTestSuite, and every helper that reads them runs after it.
std::string* Transcoder::s_folder = nullptr;
std::string* Transcoder::s_media = nullptr;

class TranscoderParity : public Transcoder, public ::testing::WithParamInterface<ParityCase> {};

// Our output and the command-line tool's on the same argument string agree
// in codec, rate, channels, duration, bit rate and tags.
TEST_P(TranscoderParity, MatchesTheCommandLineTool) {
    // Our command repeats the reference's order, "-i input -y" then the options and output, so
    // only the program differs.
    const ParityCase& c = GetParam();
    const std::string ours = path(std::string("ours-") + c.name + c.output);
    const std::string theirs = referencePath(c);
    ASSERT_EQ(run("ffmpeg -i " + path(c.input) + " -y " + c.options + " " + ours, asTheTool()), TranscodeOk);
    // Raw outputs have no header to probe, so they are compared byte for byte instead.
    if (std::string_view(c.output) == ".raw") {
        // Headerless samples: nothing to probe, but every byte to compare.
        const std::string expected = readFile(theirs);
        // The size is compared first for a readable message. The contents are compared through
        // EXPECT_TRUE so that a mismatch does not print both whole files.
        EXPECT_EQ(fs::file_size(ours), expected.size());
        EXPECT_TRUE(readFile(ours) == expected);
        return;
    }

    const auto expected = describe(theirs);
    const auto actual = describe(ours);
    // Stops when the reference could not be probed at all, rather than reporting each key against
    // nothing.
    ASSERT_FALSE(expected.empty());
    // A key missing on one side compares as an empty string. A tag that only one side has is a
    // mismatch, while one that neither has passes.
    for (const char* key : {"codec_name", "sample_rate", "channels", "TAG:title", "TAG:artist"})
        EXPECT_EQ(actual.count(key) ? actual.at(key) : "", expected.count(key) ? expected.at(key) : "")
            << key;
    // The duration tolerance is 2048 samples at the reference's rate: about 0.046 s at 44100 Hz,
    // or 0.064 s at 32000 Hz.
    const double rate = number(expected, "sample_rate");
    // One encoder frame: 2048 samples is the largest among these encoders.
    EXPECT_NEAR(number(actual, "duration"), number(expected, "duration"), 2048.0 / rate);
    // Bit rates are compared only where the reference reports one, within 5%; 128000 allows 6400
    // either way.
    const double bitRate = number(expected, "bit_rate");
    if (bitRate > 0) {
        EXPECT_NEAR(number(actual, "bit_rate"), bitRate, bitRate * 0.05);
    }
}

class TranscoderCatalogue : public Transcoder, public ::testing::WithParamInterface<CatalogueCase> {};

// Every format of the converter on every kind of input: the command it
// builds gives what the tool gives.
TEST_P(TranscoderCatalogue, MatchesTheCommandLineTool) {
    const CatalogueCase& c = GetParam();
    // Our output has the same file name as the reference but lives in the private folder rather
    // than the shared one.
    const std::string ours = path("catalogue-" + c.name + c.extension);
    const std::string theirs = *s_media + "/catalogue-" + c.name + c.extension;
    // The command is built against the private copy of the input, so only its paths differ from
    // the reference's.
    const std::string command = builtCommand(c, path(c.input), ours);
    const TranscodeResult result = run(command, asTheTool());
    // Where the tool refused, our run must refuse too; any code other than TranscodeOk passes.
    if (fs::exists(theirs + ".refused")) {
        EXPECT_NE(result, TranscodeOk) << command;
        return;
    }
    ASSERT_EQ(result, TranscodeOk) << command;
    // Raw formats are compared byte for byte, as in the parity test.
    if (c.extension == ".raw") {
        EXPECT_EQ(fs::file_size(ours), fs::file_size(theirs));
        EXPECT_TRUE(readFile(ours) == readFile(theirs));
        return;
    }
    // The same probe comparison as the parity test, without its check for an empty reference.
    const auto expected = describe(theirs);
    const auto actual = describe(ours);
    for (const char* key : {"codec_name", "sample_rate", "channels", "TAG:title", "TAG:artist"})
        EXPECT_EQ(actual.count(key) ? actual.at(key) : "", expected.count(key) ? expected.at(key) : "")
            << key;
    EXPECT_NEAR(number(actual, "duration"), number(expected, "duration"),
                2048.0 / number(expected, "sample_rate"));
    const double bitRate = number(expected, "bit_rate");
    if (bitRate > 0) {
        EXPECT_NEAR(number(actual, "bit_rate"), bitRate, bitRate * 0.05);
    }
}

// catalogueCases is called while suites are instantiated, before main, so the catalogue must be
// usable then. gtest requires each case name to be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, TranscoderCatalogue, ::testing::ValuesIn(catalogueCases()),
                         [](const auto& info) { return info.param.name; });

// The table's names become the test names, so each must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(BuilderStrings, TranscoderParity, ::testing::ValuesIn(kParityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is the container's extension with its leading dot.
class TranscoderAmr : public Transcoder, public ::testing::WithParamInterface<const char*> {};

// The command-line tool has no AMR-NB encoder to compare with; it decodes
// our speech frames from start to end without an error instead.
TEST_P(TranscoderAmr, WritesSpeechFramesTheToolDecodes) {
    const std::string output = path(std::string("speech") + GetParam());
    // 5.1 FLAC input into AMR-NB at 8000 Hz, one channel and 12200 bit/s, in each container.
    ASSERT_EQ(run("ffmpeg -i " + path("surround.flac") +
                  " -y -vn -acodec libopencore_amrnb -ar 8000 -ac 1 -ab 12200 " + output),
              TranscodeOk);
    const auto actual = describe(output);
    // Only the prefix is checked, so any "amr" codec name the probe reports passes.
    EXPECT_THAT(actual.at("codec_name"), ::testing::StartsWith("amr"));
    EXPECT_EQ(actual.at("sample_rate"), "8000");
    EXPECT_EQ(actual.at("channels"), "1");
    // The input lasts 2 s, and 0.1 s of slack covers the codec's framing.
    EXPECT_NEAR(number(actual, "duration"), 2.0, 0.1);
    // -xerror makes the tool stop with an error at the first decoding error, so exit status 0
    // means every frame decoded.
    const std::string decode =
        "ffmpeg -nostdin -v error -xerror -i " + output + " -f s16le -y " + output + ".pcm";
    // The size check that follows allows 320 bytes, which is 160 samples or one 20 ms frame at
    // 8000 Hz.
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    // 2 s of 16-bit samples at 8000 Hz, to within a frame.
    EXPECT_NEAR(static_cast<double>(fs::file_size(output + ".pcm")), 32000.0, 320.0);
}

// Skips the leading dot, so ".amr" gives the test name "amr".
INSTANTIATE_TEST_SUITE_P(Containers, TranscoderAmr, ::testing::Values(".amr", ".3gp", ".3g2"),
                         [](const auto& info) { return std::string(info.param + 1); });

class TranscoderAmrCatalogue : public Transcoder, public ::testing::WithParamInterface<CatalogueCase> {};

// The converter's own commands for the AMR formats on every kind of input:
// speech the tool decodes whole, and the tags the tool itself carries into
// the same container (it writes the same string with an encoder it has).
TEST_P(TranscoderAmrCatalogue, WritesSpeechTheToolDecodes) {
    const CatalogueCase& c = GetParam();
    const std::string ours = path("amr-" + c.name + c.extension);
    const std::string command = builtCommand(c, path(c.input), ours);
    // Run with the default job, not asTheTool, though its tags are compared with the tool's below.
    ASSERT_EQ(run(command), TranscodeOk) << command;
    const auto actual = describe(ours);
    EXPECT_THAT(actual.at("codec_name"), ::testing::StartsWith("amr"));
    EXPECT_EQ(actual.at("sample_rate"), "8000");
    EXPECT_EQ(actual.at("channels"), "1");
    // As long as the tool's own decoding of the input at 8000 Hz, to within
    // one 20 ms frame (a raw .amr file's duration is only an estimate).
    const std::string reference = path("amr-input-" + c.name + ".pcm");
    // The tool's own decoding of the input at 8000 Hz mono gives the number of samples our output
    // should hold.
    const std::string decodeInput =
        "ffmpeg -nostdin -v error -i " + path(c.input) + " -vn -ar 8000 -ac 1 -f s16le -y " + reference;
    ASSERT_EQ(std::system(decodeInput.c_str()), 0) << decodeInput;
    // Two bytes per 16-bit sample. For example, 32000 bytes are 16000 samples, and 16000 / 8000
    // gives an expected 2 s.
    const double samples = static_cast<double>(fs::file_size(reference)) / 2;
    EXPECT_NEAR(number(actual, "duration"), samples / 8000, 0.1);
    const std::string decode =
        "ffmpeg -nostdin -v error -xerror -i " + ours + " -f s16le -y " + ours + ".pcm";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    // 160 samples is one 20 ms frame at 8000 Hz.
    EXPECT_NEAR(static_cast<double>(fs::file_size(ours + ".pcm")) / 2, samples, 160.0);

    // The tool runs the same command with aac in place of the AMR-NB encoder, writing to a file of
    // its own, to show which tags this container carries.
    const std::string theirs = path("amr-tool-" + c.name + c.extension);
    std::string tool = "ffmpeg -nostdin -loglevel quiet" + command.substr(command.find(' '));
    // rfind picks the output argument, the last place the output path appears in the command.
    tool.replace(tool.find("libopencore_amrnb"), std::strlen("libopencore_amrnb"), "aac");
    tool.replace(tool.rfind(ours), ours.size(), theirs);
    // The raw .amr container takes nothing but AMR, and no tags.
    const auto expected =
        std::system(tool.c_str()) == 0 ? describe(theirs) : std::map<std::string, std::string>{};
    for (const char* key : {"TAG:title", "TAG:artist"})
        EXPECT_EQ(actual.count(key) ? actual.at(key) : "", expected.count(key) ? expected.at(key) : "")
            << key;
}

// Like the Formats suite above, the cases are listed at instantiation and named by their case
// names.
INSTANTIATE_TEST_SUITE_P(Formats, TranscoderAmrCatalogue,
                         ::testing::ValuesIn(catalogueCases(Encoders::AmrNb)),
                         [](const auto& info) { return info.param.name; });

// One command and the result code it must give. name also decides, by a "Parse" prefix, whether
// the test checks that no output was created.
struct ResultCase {
    const char* name;
    const char* command; // IN, OUT and DIR stand for a good input, a fresh output and the test folder
    TranscodeResult result;
};

class TranscoderResults : public Transcoder, public ::testing::WithParamInterface<ResultCase> {};

// The command of a case with its place-holders filled in, in one pass over
// the pattern: an inserted path is never searched again, since a random
// temporary folder's name may itself hold "IN", "OUT" or "DIR".
std::string expand(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
    // Scans once, left to right. At each position the first name in list order that starts there
    // is replaced, and scanning resumes after it. For example, "-i IN OUT.mp4" with IN=/t/a.wav
    // and OUT=/t/o.wav gives "-i /t/a.wav /t/o.wav.mp4".
    std::string text;
    for (std::size_t at = 0; at < pattern.size();) {
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
            return pattern.substr(at).starts_with(entry.first);
        });
        // No place-holder starts here, so one character is copied as it stands.
        if (value == values.end()) {
            text += pattern[at++];
            continue;
        }
        // Skipping past the name, not the inserted value, keeps the inserted path from being
        // searched again.
        text += value->second;
        at += value->first.size();
    }
    return text;
}

// Each malformed or failing command gives its code, and a run refused
// while parsing never creates the output.
TEST_P(TranscoderResults, GivesItsCode) {
    const ResultCase& c = GetParam();
    const std::string output = path(std::string("result-") + c.name + ".wav");
    // Any uppercase IN, OUT or DIR in a command is taken as a place-holder, so the commands use
    // these letters for nothing else.
    const std::string command =
        expand(c.command, {{"OUT", output}, {"IN", path("stereo.wav")}, {"DIR", *s_folder}});
    EXPECT_EQ(run(command), c.result) << command;
    // Only failing cases named "Parse…" check for the output. The output is named after the case,
    // so no earlier case can have left it behind.
    if (c.result == TranscodeFailed && std::string(c.name).starts_with("Parse")) {
        EXPECT_FALSE(fs::exists(output));
    }
}

// RelativeOutputInWorkingFolder writes into the private folder, which is the working folder of
// every run. RefusesToOverwriteWithoutY targets the copied stereo.wav, which exists, with no -y.
// Cases that need another container append an extension to OUT.
const ResultCase kResultCases[] = {
    {"ProgramNameAlone", "ffmpeg", TranscodeFailed},
    {"EmptyCommand", "", TranscodeFailed},
    {"QuotesAndDoubleBlanks", "ffmpeg  -i  \"IN\"  -y  -vn   -acodec pcm_s16le \"\"OUT\"", TranscodeOk},
    {"RelativeOutputInWorkingFolder", "ffmpeg -i IN -y -vn -acodec pcm_s16le relative.wav", TranscodeOk},
    {"EndOfOptions", "ffmpeg -i IN -y -vn -acodec pcm_s16le -- OUT", TranscodeOk},
    {"MissingInput", "ffmpeg -i DIR/none.wav -y -vn -acodec pcm_s16le OUT", TranscodeInputError},
    {"UnknownInputFormat", "ffmpeg -f nosuchformat -i IN -y -vn -acodec pcm_s16le OUT", TranscodeInputError},
    {"UnknownForcedDecoder", "ffmpeg -acodec nosuchcodec -i IN -y -vn -acodec pcm_s16le OUT",
     TranscodeInputError},
    {"ParseUnknownOption", "ffmpeg -i IN -y -vn -frobnicate -acodec pcm_s16le OUT", TranscodeFailed},
    {"ParseHelpOption", "ffmpeg -h", TranscodeFailed},
    {"ParsePassThree", "ffmpeg -i IN -y -vn -acodec pcm_s16le -pass 3 OUT", TranscodeFailed},
    {"ParseMissingValue", "ffmpeg -i IN -y -vn -acodec pcm_s16le OUT -ar", TranscodeFailed},
    {"ParseRateNotWhole", "ffmpeg -i IN -y -vn -acodec pcm_s16le -ar 44100.5 OUT", TranscodeFailed},
    {"ParseRateNotANumber", "ffmpeg -i IN -y -vn -acodec pcm_s16le -ar fast OUT", TranscodeFailed},
    {"ParseBadStrictness", "ffmpeg -i IN -y -vn -acodec aac -strict lax OUT", TranscodeFailed},
    {"ParseNoInput", "ffmpeg -y -vn -acodec pcm_s16le OUT", TranscodeFailed},
    {"ParseNoOutput", "ffmpeg -i IN -y -vn -acodec pcm_s16le", TranscodeFailed},
    {"ParseTwoOutputs", "ffmpeg -i IN -y -vn -acodec pcm_s16le OUT OUT", TranscodeFailed},
    {"PassTwoIsAccepted", "ffmpeg -i IN -y -vn -acodec pcm_s16le -pass 2 OUT", TranscodeOk},
    {"NoStreams", "ffmpeg -i IN -y -vn -an OUT", TranscodeFailed},
    {"UnknownEncoder", "ffmpeg -i IN -y -vn -acodec nosuchcodec OUT", TranscodeFailed},
    {"VideoEncoderForAudio", "ffmpeg -i IN -y -vn -acodec mpeg4 OUT", TranscodeFailed},
    {"UnknownMuxer", "ffmpeg -i IN -y -vn -acodec pcm_s16le -f nosuchmuxer OUT", TranscodeFailed},
    {"UnwritableFolder", "ffmpeg -i IN -y -vn -acodec pcm_s16le /proc/pelorin/out.wav", TranscodeFailed},
    {"MissingOutputFolder", "ffmpeg -i IN -y -vn -acodec pcm_s16le DIR/none/out.wav", TranscodeFailed},
    {"OutputIsTheInput", "ffmpeg -i IN -y -vn -acodec pcm_s16le IN", TranscodeFailed},
    {"WouldNeedVideo", "ffmpeg -i DIR/clip.mp4 -y -acodec aac OUT.mp4", TranscodeFailed},
    {"InputWithoutAudio", "ffmpeg -i DIR/silent.mp4 -y -vn -acodec pcm_s16le OUT", TranscodeFailed},
    {"AmrAtAnotherRate", "ffmpeg -i IN -y -vn -acodec libopencore_amrnb -ar 16000 -ac 1 OUT.amr",
     TranscodeFailed},
    {"AmrInStereo", "ffmpeg -i IN -y -vn -acodec libopencore_amrnb -ar 8000 -ac 2 OUT.amr", TranscodeFailed},
    {"RefusesToOverwriteWithoutY", "ffmpeg -i IN -vn -acodec pcm_s16le DIR/stereo.wav", TranscodeFailed},
};

INSTANTIATE_TEST_SUITE_P(Commands, TranscoderResults, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A broken input or command names the stage that failed and why, in the
// words a terminal shows.
struct ReasonCase {
    // The test name and part of the output file's name.
    const char* name;
    const char* command; // as in ResultCase; EMPTY, NOISE, HEADER, FIFO and DIR/silent.mp4 are broken inputs
    TranscodeStage stage;
    const char* reason; // a part of the description
};

class TranscoderReasons : public Transcoder, public ::testing::WithParamInterface<ReasonCase> {};

// The broken inputs are written again for each case, so every case finds them whichever cases ran
// before in the process.
TEST_P(TranscoderReasons, NameTheStageAndTheCause) {
    const ReasonCase& c = GetParam();
    writeFile(path("reason-empty.wav"), "");
    // The bytes come from a fixed formula of the position, so each run writes the same noise.
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919u) ^ (i >> 3));
    writeFile(path("reason-noise.wav"), noise);
    // A canonical 16-bit stereo header whose data chunk is empty.
    writeFile(path("reason-header.wav"),
              std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0"
                          "data\0\0\0\0",
                          44));
    // mkfifo fails with EEXIST when an earlier case in the same process made the FIFO; any other
    // error fails the test.
    if (::mkfifo(path("reason-fifo.wav").c_str(), 0600) != 0) {
        ASSERT_EQ(errno, EEXIST);
    }
    const std::string output = path(std::string("reason-") + c.name + ".wav");
    const std::string command = expand(c.command, {{"OUT", output},
                                                   {"IN", path("stereo.wav")},
                                                   {"EMPTY", path("reason-empty.wav")},
                                                   {"NOISE", path("reason-noise.wav")},
                                                   {"HEADER", path("reason-header.wav")},
                                                   {"FIFO", path("reason-fifo.wav")},
                                                   {"DIR", *s_folder}});
    // Drives a TranscoderRun directly instead of run(), so the test sees the error value with its
    // stage and description rather than only a result code.
    const auto arguments = splitCommandLine(platform::toUtf16(command));
    ASSERT_TRUE(arguments);
    TranscoderRun runObject{TranscodeJob{}};
    const auto done = runObject.execute(*arguments);
    // An error is expected, so a value means the run went through when it should not have.
    ASSERT_FALSE(done.has_value()) << command;
    // The description is printed when the stage differs, to show what did go wrong.
    EXPECT_EQ(done.error().stage, c.stage) << done.error().describe();
    EXPECT_THAT(done.error().describe(), ::testing::HasSubstr(c.reason));
}

// Each reason is matched as a substring of describe(), so it must appear in the description
// exactly as written here.
const ReasonCase kReasonCases[] = {
    {"UnknownOption", "ffmpeg -i IN -y -vn -frobnicate OUT", TranscodeStage::Arguments,
     "'-frobnicate' is not known"},
    {"BadNumber", "ffmpeg -i IN -y -vn -ar fast OUT", TranscodeStage::Arguments,
     "'fast' is not a valid value for the option '-ar'"},
    {"MissingInput", "ffmpeg -i DIR/none.wav -y -vn OUT", TranscodeStage::OpenInput,
     "No such file or directory"},
    {"EmptyInput", "ffmpeg -i EMPTY -y -vn OUT", TranscodeStage::OpenInput,
     "Invalid data found when processing input"},
    {"NoiseInput", "ffmpeg -i NOISE -y -vn OUT", TranscodeStage::OpenInput,
     "Invalid data found when processing input"},
    {"UnknownInputFormat", "ffmpeg -f nosuchformat -i IN -y -vn OUT", TranscodeStage::OpenInput,
     "'nosuchformat' is not known"},
    // Opening a FIFO would wait for a writer for ever.
    {"FifoInput", "ffmpeg -i FIFO -y -vn OUT", TranscodeStage::OpenInput, "is not a regular file"},
    {"FolderInput", "ffmpeg -i DIR -y -vn OUT", TranscodeStage::OpenInput, "is a folder"},
    {"HeaderWithoutSamples", "ffmpeg -i HEADER -y -vn OUT", TranscodeStage::Decode,
     "no audio could be decoded"},
    {"VideoWithoutAudio", "ffmpeg -i DIR/silent.mp4 -y -vn OUT", TranscodeStage::ChooseStream,
     "the input has no audio stream"},
    // The converter asks for no audio when its probe found none; the input is still what is named.
    {"VideoWithoutAudioAsTheConverterAsks", "ffmpeg -i DIR/silent.mp4 -y -vn -an OUT",
     TranscodeStage::ChooseStream, "the input has no audio stream"},
    {"UnknownEncoder", "ffmpeg -i IN -y -vn -acodec nosuchcodec OUT", TranscodeStage::OpenEncoder,
     "no encoder 'nosuchcodec'"},
    {"VideoEncoder", "ffmpeg -i IN -y -vn -acodec mpeg4 OUT", TranscodeStage::OpenEncoder,
     "'mpeg4' does not encode audio"},
    {"EncoderRefusesTheRate", "ffmpeg -i IN -y -vn -acodec ac3 -ar 11025 OUT.ac3",
     TranscodeStage::OpenEncoder, "opening the encoder 'ac3': Invalid argument"},
    {"UnknownMuxer", "ffmpeg -i IN -y -vn -f nosuchmuxer OUT", TranscodeStage::OpenOutput,
     "'nosuchmuxer' is not known"},
    {"MissingOutputFolder", "ffmpeg -i IN -y -vn DIR/none/out.wav", TranscodeStage::OpenOutput,
     "No such file or directory"},
    {"ExistingOutputWithoutY", "ffmpeg -i IN -vn IN", TranscodeStage::OpenOutput, "exists already"},
    {"NoAudioInTheOutput", "ffmpeg -i IN -y -vn -an OUT", TranscodeStage::OpenOutput, "no audio stream"},
    {"WouldNeedVideo", "ffmpeg -i DIR/clip.mp4 -y OUT.mp4", TranscodeStage::OpenOutput, "video stream"},
};

INSTANTIATE_TEST_SUITE_P(BrokenInputs, TranscoderReasons, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flag is set before the run starts. It can be const because the run only reads it through the
// job.
TEST_F(Transcoder, ACancelledRunSaysSoAndTheFacadeGivesItsCode) {
    const std::atomic<std::uint8_t> cancel = 1;
    TranscodeJob job;
    job.cancelFlag = &cancel;
    TranscoderRun runObject{job};
    const auto done =
        runObject.execute({"ffmpeg", "-i", path("stereo.wav"), "-y", "-vn", path("cancelled-early.wav")});
    ASSERT_FALSE(done.has_value());
    EXPECT_TRUE(done.error().cancelled());
    // resultCodeFor turns the run's error into the code the facade gives for it.
    EXPECT_EQ(resultCodeFor(done.error()), TranscodeCancelled);
}

// stereo.wav and relative-copy.wav are relative names resolved in the private folder, the working
// folder run() passes.
TEST_F(Transcoder, RelativePathsAreTakenFromTheWorkingFolderWhichIsRestored) {
    const fs::path before = fs::current_path();
    ASSERT_EQ(run("ffmpeg -i stereo.wav -y -vn -acodec pcm_s16le relative-copy.wav"), TranscodeOk);
    EXPECT_TRUE(fs::exists(path("relative-copy.wav")));
    EXPECT_EQ(fs::current_path(), before);
    // A working folder that does not exist fails the run, and the process's current folder is left
    // as it was even then.
    EXPECT_EQ(runTranscoder(u"ffmpeg -i stereo.wav -y -vn out.wav", u"/nonexistent-folder", 0, 0.5f, 0,
                            nullptr, 0, nullptr, nullptr),
              TranscodeFailed);
    EXPECT_EQ(fs::current_path(), before);
}

// Nine old bytes are replaced. 2 s of 16-bit stereo at 44100 Hz is 352800 bytes of samples, well
// over the 100000 checked.
TEST_F(Transcoder, TheOutputIsOverwrittenWithY) {
    const std::string output = path("overwritten.wav");
    writeFile(output, "old bytes");
    ASSERT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + output), TranscodeOk);
    EXPECT_GT(fs::file_size(output), 100000u);
}

TEST_F(Transcoder, AnOverlongTokenFailsTheRun) {
    // One path component of 804 characters: 800 letters and ".wav".
    const std::string longName = *s_folder + "/" + std::string(800, 'a') + ".wav";
    EXPECT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + longName),
              TranscodeFailed);
}

TEST_F(Transcoder, DamagedInputsGiveACodeAndNoCrash) {
    const std::string wav = readFile(path("stereo.wav"));
    const std::string mp4 = readFile(path("clip.mp4"));
    writeFile(path("empty.wav"), "");
    // Cut to a third, so what survives lasts about 2/3 s.
    writeFile(path("truncated.wav"), wav.substr(0, wav.size() / 3));
    writeFile(path("truncated.mp4"), mp4.substr(0, mp4.size() / 2));
    std::string noise(50000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919u) ^ (i >> 3));
    writeFile(path("noise.mp3"), noise);
    std::string corrupt = wav;
    // From offset 4096 on, every 997th byte is inverted, leaving the start of the file untouched.
    // The run is still expected to succeed.
    for (std::size_t i = 4096; i < corrupt.size(); i += 997)
        corrupt[i] = static_cast<char>(~corrupt[i]);
    writeFile(path("corrupt.wav"), corrupt);

    const std::string tail = " -y -vn -acodec libmp3lame -ab 128000 " + path("damaged.mp3");
    EXPECT_EQ(run("ffmpeg -i " + path("empty.wav") + tail), TranscodeInputError);
    EXPECT_EQ(run("ffmpeg -i " + path("noise.mp3") + tail), TranscodeInputError);
    // What can be read of a truncated file is converted.
    EXPECT_EQ(run("ffmpeg -i " + path("truncated.wav") + tail), TranscodeOk);
    // A third of the 2 s input is about 0.667 s, within 0.1 s.
    EXPECT_NEAR(number(describe(path("damaged.mp3")), "duration"), 2.0 / 3, 0.1);
    const TranscodeResult truncatedMp4 = run("ffmpeg -i " + path("truncated.mp4") + tail);
    // A half MP4 may fail either while opening or later, so either code passes.
    EXPECT_TRUE(truncatedMp4 == TranscodeInputError || truncatedMp4 == TranscodeFailed) << truncatedMp4;
    EXPECT_EQ(run("ffmpeg -i " + path("corrupt.wav") + tail), TranscodeOk);
}

// A disk that fills up, stood in for by a file size limit: the run fails
// instead of reporting a cut-off file as done. It runs in a child process
// so that the limit binds nothing else.
TEST_F(Transcoder, AFullDiskFailsTheRun) {
    const std::string command =
        "ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + path("full.wav");
    // In the child, run() sees the copied state of the parent process.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so the run itself must notice it.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB, soft and hard, far below the 352800 bytes of samples the run would write.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The result code becomes the exit status, so it must lie in 0 to 255 for WEXITSTATUS to
        // give it back. _exit skips atexit handlers and gtest's own teardown in the child.
        _exit(run(command));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here rather than being read as a result code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), TranscodeFailed);
}

// Chapters come across as the tool carries them by default, in the
// containers that hold them.
TEST_F(Transcoder, ChaptersComeAcrossAsTheToolCarriesThem) {
    const std::string input = path("chapters.m4a");
    // The file name is put in single quotes for the shell, and the compact chapter listings are
    // compared as text.
    auto chapters = [](const std::string& file) {
        return capture("ffprobe -v error -show_chapters -of compact '" + file + "'");
    };
    ASSERT_EQ(run("ffmpeg -i " + input + " -y -vn -acodec libmp3lame " + path("chapters.mp3")), TranscodeOk);
    ASSERT_EQ(run("ffmpeg -i " + input + " -y -vn -acodec aac " + path("chapters-out.m4a")), TranscodeOk);
    // One tool run writes both reference outputs from the same input.
    const std::string cli = "ffmpeg -nostdin -loglevel error -y -i " + input + " -vn -acodec libmp3lame " +
                            path("chapters-cli.mp3") + " -vn -acodec aac " + path("chapters-cli.m4a");
    ASSERT_EQ(std::system(cli.c_str()), 0) << cli;
    // The second chapter must be present, so the comparisons below cannot pass on two empty
    // listings.
    EXPECT_THAT(chapters(path("chapters.mp3")), ::testing::HasSubstr("title=Two"));
    EXPECT_EQ(chapters(path("chapters.mp3")), chapters(path("chapters-cli.mp3")));
    EXPECT_EQ(chapters(path("chapters-out.m4a")), chapters(path("chapters-cli.m4a")));
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is among them, but it is
// counted alike every time, so counts still compare.
std::size_t openFiles() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Whatever way a run ends, the files it opened are closed again.
TEST_F(Transcoder, RunsLeaveNoFileOpen) {
    const std::string in = path("stereo.wav");
    std::atomic<std::uint8_t> cancel = 1;
    TranscodeJob cancelled;
    cancelled.cancelFlag = &cancel;
    // Anything the first run opens and keeps for the rest of the process is already counted in
    // before.
    ASSERT_EQ(run("ffmpeg -i " + in + " -y -vn -acodec aac " + path("warm-up.m4a")), TranscodeOk);
    const std::size_t before = openFiles();
    // The four later runs end in each of the ways checked: done, cancelled, failed and input
    // error, the last through a missing second input.
    EXPECT_EQ(run("ffmpeg -i " + in + " -y -vn -acodec aac " + path("done.m4a")), TranscodeOk);
    EXPECT_EQ(run("ffmpeg -i " + in + " -y -vn -acodec aac " + path("cancelled.m4a"), cancelled),
              TranscodeCancelled);
    EXPECT_EQ(run("ffmpeg -i " + in + " -y -vn -acodec nosuchcodec " + path("failed.m4a")), TranscodeFailed);
    EXPECT_EQ(run("ffmpeg -i " + in + " -i " + path("none.wav") + " -y -vn " + path("failed.wav")),
              TranscodeInputError);
    EXPECT_EQ(openFiles(), before);
}

// Gathers the progress reports of a run, and can set a cancel flag at the first report.
struct Reports {
    std::vector<std::pair<int, int>> seen; // position, total
    std::atomic<std::uint8_t>* cancelOnFirst = nullptr;

    // Every test sets jobIndex 7, so the check shows the index is handed through to the hook.
    // receiver is the Reports object the test put in the job.
    static int hook(int position, int total, int jobIndex, void* receiver) {
        auto* self = static_cast<Reports*>(receiver);
        EXPECT_EQ(jobIndex, 7);
        self->seen.emplace_back(position, total);
        // Setting the flag at every report does the same as setting it at the first, since the
        // flag only goes from 0 to 1.
        if (self->cancelOnFirst)
            self->cancelOnFirst->store(1);
        return 0;
    }
};

TEST_F(Transcoder, ProgressCountsWholeSecondsOfOutputAgainstTheTotal) {
    Reports reports;
    TranscodeJob job;
    // 90500 ms is counted in whole seconds, so the total is 90.
    job.inputDurationMs = 90500;
    job.receiver = &reports;
    job.jobIndex = 7;
    job.progress = &Reports::hook;
    ASSERT_EQ(
        run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec libmp3lame " + path("progress.mp3"), job),
        TranscodeOk);
    ASSERT_FALSE(reports.seen.empty());
    for (std::size_t i = 0; i < reports.seen.size(); ++i) {
        EXPECT_EQ(reports.seen[i].second, 90);
        if (i) {
            EXPECT_GE(reports.seen[i].first, reports.seen[i - 1].first);
        }
    }
    // Positions are whole seconds of output, so the 2 s input starts at 0 and ends at 2.
    EXPECT_EQ(reports.seen.front().first, 0);
    EXPECT_EQ(reports.seen.back().first, 2);
}

TEST_F(Transcoder, ProgressOfThePassesSharesTheScale) {
    // The expected numbers show each pass counting at half weight on the 100-second scale: 2 s of
    // output gives 1, and the second pass starts at 50, so it ends at 51.
    for (const auto& [pass, first, last] : {std::tuple{1, 0, 1}, std::tuple{2, 50, 51}}) {
        Reports reports;
        TranscodeJob job;
        job.pass = pass;
        job.inputDurationMs = 100000;
        job.receiver = &reports;
        job.jobIndex = 7;
        job.progress = &Reports::hook;
        ASSERT_EQ(
            run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + path("pass.wav"), job),
            TranscodeOk);
        ASSERT_FALSE(reports.seen.empty());
        EXPECT_EQ(reports.seen.front(), std::pair(first, 100)) << "pass " << pass;
        EXPECT_EQ(reports.seen.back(), std::pair(last, 100)) << "pass " << pass;
    }
    // The pass option of the command takes the place of the argument.
    Reports reports;
    TranscodeJob job;
    job.inputDurationMs = 100000;
    job.receiver = &reports;
    job.jobIndex = 7;
    job.progress = &Reports::hook;
    ASSERT_EQ(
        run("ffmpeg -pass 2 -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + path("pass.wav"), job),
        TranscodeOk);
    // -pass 2 in the command puts the run on the second half of the scale, though job.pass is left
    // at its default.
    EXPECT_GE(reports.seen.front().first, 50);
    // Short inputs still have a total of one second.
    Reports tiny;
    // 999 ms would give 0 whole seconds, yet the total reported is 1. Positions still count the 2
    // s of output, so the last report is 2 of 1.
    job.inputDurationMs = 999;
    job.receiver = &tiny;
    job.pass = 0;
    ASSERT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + path("pass.wav"), job),
              TranscodeOk);
    EXPECT_EQ(tiny.seen.back(), std::pair(2, 1));
}

TEST_F(Transcoder, CancellingStopsAtTheNextPacketWithoutATrailer) {
    std::atomic<std::uint8_t> cancel = 0;
    Reports reports;
    // The hook sets the flag at the first report, so cancelling happens with the run just under
    // way.
    reports.cancelOnFirst = &cancel;
    TranscodeJob job;
    job.receiver = &reports;
    job.jobIndex = 7;
    job.progress = &Reports::hook;
    job.cancelFlag = &cancel;
    const std::string output = path("cancelled.wav");
    EXPECT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le " + output, job),
              TranscodeCancelled);
    // The header went out; no sample and no final sizes did.
    EXPECT_LT(fs::file_size(output), 200u);
    // Exactly one report: the run stopped at the first packet after the flag was set.
    EXPECT_EQ(reports.seen.size(), 1u);
    // A flag set before the run stops it as well.
    job.progress = nullptr;
    EXPECT_EQ(
        run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec libmp3lame " + path("cancelled.mp3"), job),
        TranscodeCancelled);
}

// Another thread cancels while samples stream: the run stops within a
// packet or so, long before the end, and writes no trailer (the WAV header
// keeps the size placeholder that the trailer would have filled in).
TEST_F(Transcoder, CancellingFromAnotherThreadStopsMidStream) {
    const std::string input = path("long.wav");
    // 300 s of 44100 Hz stereo, long enough that the run is still going when it is cancelled.
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:"
        "duration=300 -ac 2 -c:a pcm_s16le " +
        input;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string output = path("long-cancelled.wav");
    std::atomic<std::uint8_t> cancel = 0;
    TranscodeJob job;
    job.cancelFlag = &cancel;
    TranscodeResult result = TranscodeOk;
    std::atomic<bool> ended = false;
    std::thread runner([&] {
        // A resampling step keeps the run busy enough to be met mid-way.
        result = run("ffmpeg -i " + input + " -y -vn -acodec pcm_s16le -ar 48000 " + output, job);
        ended = true;
    });
    // Cancelling only after 1 MiB is on disk shows the run was stopped mid-way, not before it
    // began.
    constexpr std::uintmax_t kStarted = 1 << 20; // 1 MiB of the 58 MB output
    const auto written = [&] {
        // file_size fails while the file does not exist yet, and that counts as nothing written.
        std::error_code missing; // not there yet: nothing written
        const std::uintmax_t size = fs::file_size(output, missing);
        return missing ? 0 : size;
    };
    // Polls every 200 µs until the threshold is reached or the run ends by itself.
    while (!ended && written() < kStarted)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    cancel = 1;
    const std::uintmax_t atCancel = written();
    runner.join();
    // If the run finished first, result is TranscodeOk and the message explains why.
    ASSERT_EQ(result, TranscodeCancelled) << "the run ended before it could be cancelled";
    EXPECT_GE(atCancel, kStarted);
    // Stopped mid-stream: what was under way when the flag was seen still
    // lands (how much depends on the machine's pace, so the bound is loose),
    // but nowhere near the whole output.
    constexpr std::uintmax_t kWholeOutput = 300ull * 48000 * 4;
    const std::uintmax_t size = fs::file_size(output);
    EXPECT_LT(size, atCancel + kWholeOutput / 8);
    unsigned char header[8] = {};
    std::ifstream(output, std::ios::binary).read(reinterpret_cast<char*>(header), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), 4), "RIFF");
    // The little-endian RIFF size at bytes 4 to 7. The top byte is widened before its 24-bit shift
    // so the shift cannot reach the sign bit of an int. A trailer would have set it to the file
    // size less 8.
    const std::uint32_t riffSize =
        header[4] | header[5] << 8 | header[6] << 16 | std::uint32_t(header[7]) << 24;
    EXPECT_NE(riffSize, size - 8) << "a trailer filled in the sizes";
}

TEST_F(Transcoder, RunsShareNoOptions) {
    // The first run changes rate, channels and volume, none of which may carry over to the next
    // run.
    ASSERT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -y -vn -acodec pcm_s16le -ar 22050 -ac 1 -vol 512 " +
                  path("first.wav")),
              TranscodeOk);
    // No -y is needed: second.wav does not exist yet.
    ASSERT_EQ(run("ffmpeg -i " + path("stereo.wav") + " -vn -acodec pcm_s16le " + path("second.wav")),
              TranscodeOk);
    const auto second = describe(path("second.wav"));
    EXPECT_EQ(second.at("sample_rate"), "44100");
    EXPECT_EQ(second.at("channels"), "2");
    // Nothing of the first run changed the samples of the second: it is the
    // same file as the command-line tool's.
    const std::string cli = "ffmpeg -nostdin -loglevel error -y -i " + path("stereo.wav") +
                            " -vn -acodec pcm_s16le " + path("second-cli.wav");
    ASSERT_EQ(std::system(cli.c_str()), 0);
    // Compared as a whole file, so any change in header or samples shows.
    EXPECT_TRUE(readFile(path("second.wav")) == readFile(path("second-cli.wav")));
}

TEST_F(Transcoder, RunObjectsWorkSideBySide) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates.
    std::vector<TranscodeResult> results(4, TranscodeFailed);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own run object, while all four read the same input.
            TranscoderRun runObject{TranscodeJob{}};
            results[i] =
                runObject.run({"ffmpeg", "-i", path("surround.flac"), "-y", "-vn", "-acodec", "libmp3lame",
                               "-ac", "2", path("parallel-" + std::to_string(i) + ".mp3")});
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], TranscodeOk);
        // Every output must match the first byte for byte, showing the runs did not disturb one
        // another.
        EXPECT_TRUE(readFile(path("parallel-" + std::to_string(i) + ".mp3")) ==
                    readFile(path("parallel-0.mp3")));
    }
    // A run object runs once.
    TranscoderRun once{TranscodeJob{}};
    // The program name alone fails the first run. The second run on the same object fails too,
    // though its command is good.
    EXPECT_EQ(once.run({"ffmpeg"}), TranscodeFailed);
    EXPECT_EQ(once.run({"ffmpeg", "-i", path("stereo.wav"), "-y", "-vn", path("once.wav")}), TranscodeFailed);
}

} // namespace
} // namespace pelorin::ffmpeg
