// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/CommandLine.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/RecordingMessageBox.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Tags and the cover of inputs written by other tools, converted to every
// output that can hold them, read back by an independent tag library.
namespace pelorin::ffmpeg {
namespace {

namespace fs = std::filesystem;

using testing::capture;

// What the tag library reads of one file.
struct ReadTags {
    std::string title, artist, album, track, pictures;
    int mostValuesOfAKey = 0;
    int id3Version = 0;
    std::string comment;
};

struct Input {
    const char* name;
    bool hasCover;
    const char* track; // ID3v1 has no place for the total
    bool libraryReads; // the tag library has no reader of Matroska
};

// Every way of carrying tags and a cover that the inputs of a music
// library use: FLAC blocks, ID3v2.3 with APIC, ID3v1, MP4 atoms with covr,
// Vorbis and Opus comments with METADATA_BLOCK_PICTURE, ASF attributes with
// WM/Picture, RIFF INFO, AIFF with an ID3 chunk, APEv2 with a cover item,
// Matroska tags with a cover attachment.
const Input kInputs[] = {
    {"in.flac", true, "3/12", true}, {"in.mp3", true, "3/12", true},  {"in-v1.mp3", false, "3", true},
    {"in.m4a", true, "3/12", true},  {"in.ogg", true, "3/12", true},  {"in.opus", true, "3/12", true},
    {"in.wma", true, "3/12", true},  {"in.wav", false, "3/12", true}, {"in.aiff", true, "3/12", true},
    {"in.wv", true, "3/12", true},   {"in.mka", true, "3/12", false},
};

// What the container keeps of "3/12".
enum class Track { Whole, NumberOnly, None };

struct Output {
    const char* name; // also the test's name
    const char* options;
    const char* extension;
    bool holdsCover;
    Track track = Track::Whole;
};

const Output kOutputs[] = {
    {"Mp3", "-acodec libmp3lame -ab 128000", ".mp3", true},
    {"M4a", "-acodec aac -strict experimental", ".m4a", true},
    {"Mp4", "-acodec aac -strict experimental", ".mp4", true},
    {"Flac", "-acodec flac -f flac", ".flac", true},
    {"OggVorbis", "-acodec libvorbis", ".ogg", true},
    {"OggFlac", "-acodec flac", ".oga", true},
    {"Wma", "-acodec wmav2", ".wma", true},
    {"Aiff", "-acodec pcm_s16be", ".aiff", true},
    {"Wav", "-acodec pcm_s16le", ".wav", false},
    // QuickTime's user data has no track; 3GPP's album box holds its number.
    {"Mov", "-acodec aac -strict experimental", ".mov", true, Track::None},
    {"ThreeGp", "-acodec aac -strict experimental -ac 1 -ar 8000", ".3gp", true, Track::NumberOnly},
    {"ThreeG2", "-acodec aac -strict experimental -ac 1 -ar 8000", ".3g2", true, Track::NumberOnly},
};

struct Conversion {
    Input input;
    Output output;
};

std::vector<Conversion> conversions() {
    std::vector<Conversion> all;
    for (const Input& input : kInputs)
        for (const Output& output : kOutputs)
            all.push_back({input, output});
    return all;
}

std::string stem(const char* name) {
    return std::string(name).substr(3, std::string(name).find('.', 3) - 3);
}

std::string outputName(const Conversion& c, const char* mode) {
    return std::string("out-") + mode + "-" + stem(c.input.name) + "-" + c.output.name + c.output.extension;
}

class TagsAndCover : public ::testing::TestWithParam<Conversion> {
protected:
    // The inputs, their conversions and what the tag library reads of them
    // are made once for the build folder (CTest runs every case in a
    // process of its own), in a folder renamed into place when complete.
    static void SetUpTestSuite() {
        testing::RecordingMessageBox messages;
        ASSERT_TRUE(bindFFmpeg(messages));
        ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
        s_read = new std::map<std::string, ReadTags>;
        std::string pattern = (fs::temp_directory_path() / "pelorin-tags-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        s_scratch = new std::string(pattern);
        const char* binary = std::getenv("PROJECT_BINARY_DIR");
        s_folder =
            new std::string(binary ? std::string(binary) + "/test-media/tags-4" : *s_scratch + "/media");
        if (!fs::exists(*s_folder + "/tags.tsv")) {
            ASSERT_NO_FATAL_FAILURE(makeMedia());
        }
        std::ifstream table(*s_folder + "/tags.tsv");
        for (std::string line; std::getline(table, line);) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                fields.push_back(cell);
            fields.resize(9);
            (*s_read)[fs::path(fields[0]).filename().string()] = ReadTags{fields[1],
                                                                          fields[2],
                                                                          fields[3],
                                                                          fields[4],
                                                                          fields[5],
                                                                          std::atoi(fields[6].c_str()),
                                                                          std::atoi(fields[7].c_str()),
                                                                          fields[8]};
        }
    }

    static void makeMedia() {
        const std::string target = *s_folder;
        std::string pattern = target + "-XXXXXX";
        fs::create_directories(fs::path(target).parent_path());
        ASSERT_TRUE(mkdtemp(pattern.data()));
        *s_folder = pattern;
        ASSERT_NO_FATAL_FAILURE(makeInputs());
        std::string files;
        for (const Input& input : kInputs)
            files += " '" + path(input.name) + "'";
        for (const Conversion& c : conversions())
            for (const auto& [mode, tags] : {std::pair{"keep", TagHandling::KeepTagsAndCover},
                                             std::pair{"plain", TagHandling::AsCommandLine}}) {
                const std::string output = path(outputName(c, mode));
                if (convert(c, output, tags))
                    files += " '" + output + "'";
            }
        const std::string script = std::string(PELORIN_SOURCE_DIR) + "/pelorin/ffmpeg/tests/read_tags.py";
        const std::string table = capture("/usr/bin/python3 '" + script + "' --tsv" + files);
        ASSERT_FALSE(table.empty()) << "python3-mutagen is needed";
        std::ofstream(path("tags.tsv"), std::ios::binary) << table;
        std::error_code error;
        fs::rename(pattern, target, error);
        if (error) // another test process was first
            fs::remove_all(pattern, error);
        *s_folder = target;
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*s_scratch, ignored);
        delete s_scratch;
        delete s_folder;
        delete s_read;
    }

    static std::string path(const std::string& name) { return *s_folder + "/" + name; }

    static void makeInputs() {
        const std::string tags = " -metadata title=Tïtle -metadata artist=Ärtist -metadata album=Album"
                                 " -metadata album_artist=Various -metadata track=3/12 -metadata disc=1/2"
                                 " -metadata date=2001 -metadata genre=Rock -metadata composer=Composer"
                                 " -metadata comment=C\xC3\xB6mment ";
        const std::string tone = " -f lavfi -i sine=frequency=330:duration=0.5 ";
        const std::string picture =
            " -i " + path("cover.jpg") + " -map 0 -map 1 -c:v copy -disposition:v attached_pic ";
        const std::string tool = "ffmpeg -nostdin -loglevel error -y";
        const std::string attached = " -attach " + path("cover.jpg") +
                                     " -metadata:s:t mimetype=image/jpeg -metadata:s:t filename=cover.jpg ";
        const std::vector<std::string> commands = {
            tool + " -f lavfi -i testsrc=size=48x32:duration=0.1 -frames:v 1 " + path("cover.jpg"),
            tool + tone + " -id3v2_version 0 " + path("in-v1.mp3"),
            tool + tone + tags + path("in.wv"),
            tool + tone + attached + tags + path("in.mka"),
            tool + tone + picture + tags + path("in.flac"),
            tool + tone + picture + " -id3v2_version 3" + tags + path("in.mp3"),
            tool + tone + picture + " -c:a aac" + tags + path("in.m4a"),
            tool + tone + " -c:a libvorbis" + tags + path("in.ogg"),
            tool + tone + " -c:a libopus" + tags + path("in.opus"),
            tool + tone + " -c:a wmav2" + tags + path("in.wma"),
            tool + tone + tags + path("in.wav"),
            tool + tone + picture + " -write_id3v2 1" + tags + path("in.aiff"),
        };
        for (const std::string& command : commands)
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The command-line tool cannot put a picture into Ogg, ASF or APEv2
        // tags, nor write an ID3v1 tag with these texts; the tag library
        // and a few bytes of ours can.
        const std::string addPictures =
            "/usr/bin/python3 -c \"import base64,struct,sys\n"
            "from mutagen.flac import Picture\nfrom mutagen import File\n"
            "from mutagen.asf import ASFByteArrayAttribute\nfrom mutagen.apev2 import APEValue, BINARY\n"
            "data=open(sys.argv[1],'rb').read()\n"
            "for name in sys.argv[2:4]:\n"
            "    f=File(name); p=Picture(); p.type=3; p.mime='image/jpeg'; p.data=data\n"
            "    f['METADATA_BLOCK_PICTURE']=[base64.b64encode(p.write()).decode()]; f.save()\n"
            "f=File(sys.argv[4])\n"
            "f['WM/Picture']=[ASFByteArrayAttribute(struct.pack('<BI',3,len(data))+"
            "'image/jpeg'.encode('utf-16-le')+bytes(4)+data)]; f.save()\n"
            "f=File(sys.argv[5]); f['Cover Art (Front)']=APEValue(b'cover.jpg\\0'+data, BINARY); f.save()\n"
            "v1=b'TAG'+b''.join(t.encode('latin-1').ljust(30,b'\\0') for t in "
            "('T\\xeftle','\\xc4rtist','Album'))"
            "+b'2001'+'C\\xf6mment'.encode('latin-1').ljust(28,b'\\0')+bytes([0,3,17])\n"
            "open(sys.argv[6],'ab').write(v1)\" " +
            path("cover.jpg") + " " + path("in.ogg") + " " + path("in.opus") + " " + path("in.wma") + " " +
            path("in.wv") + " " + path("in-v1.mp3");
        ASSERT_EQ(std::system(addPictures.c_str()), 0) << "python3-mutagen is needed";
    }

    static bool convert(const Conversion& c, const std::string& output, TagHandling tags) {
        const std::string command =
            "ffmpeg -i \"" + path(c.input.name) + "\" -y -vn " + c.output.options + " \"" + output + "\"";
        const auto arguments = splitCommandLine(platform::toUtf16(command));
        TranscodeJob job;
        job.tags = tags;
        TranscoderRun run(job);
        const auto done = arguments ? run.execute(*arguments) : TranscodeExpected<>{};
        EXPECT_TRUE(done.has_value()) << command << ": " << (done ? "" : done.error().describe());
        return done.has_value();
    }

    static int audioStreams(const std::string& file) {
        const std::string streams =
            capture("ffprobe -v error -show_entries stream=codec_type:stream_disposition="
                    "attached_pic -of csv=p=0 '" +
                    file + "'");
        int audio = 0;
        std::istringstream lines(streams);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("audio")) {
                ++audio;
            } else if (line.starts_with("video")) {
                EXPECT_EQ(line, "video,1") << file << ": a picture written as a video track";
            }
        }
        return audio;
    }

    static std::string* s_scratch; // private to this process
    static std::string* s_folder;  // shared by the build's test processes
    static std::map<std::string, ReadTags>* s_read;
};

std::string* TagsAndCover::s_scratch = nullptr;
std::string* TagsAndCover::s_folder = nullptr;
std::map<std::string, ReadTags>* TagsAndCover::s_read = nullptr;

TEST_P(TagsAndCover, ArriveInTheOutputsOwnWay) {
    const Conversion& c = GetParam();
    const std::string cover = capture("sha256sum '" + path("cover.jpg") + "'").substr(0, 64);
    if (c.input.libraryReads) {
        ASSERT_TRUE(s_read->count(c.input.name)) << "the tag library could not read " << c.input.name;
        const ReadTags& input = s_read->at(c.input.name);
        // The fixture itself carries what the conversions must keep.
        ASSERT_EQ(input.title, "Tïtle");
        ASSERT_EQ(input.artist, "Ärtist");
        ASSERT_EQ(input.album, "Album");
        ASSERT_EQ(input.track, c.input.track);
        ASSERT_EQ(input.pictures, c.input.hasCover ? cover : "");
    }

    const std::string name = outputName(c, "keep");
    ASSERT_TRUE(s_read->count(name)) << name;
    const ReadTags& output = s_read->at(name);
    EXPECT_EQ(output.title, "Tïtle");
    EXPECT_EQ(output.artist, "Ärtist");
    EXPECT_EQ(output.album, "Album");
    const std::string track = c.input.track;
    EXPECT_EQ(output.track, c.output.track == Track::Whole        ? track
                            : c.output.track == Track::NumberOnly ? track.substr(0, track.find('/'))
                                                                  : "");
    // Each container's own comment field, where players show it.
    EXPECT_EQ(output.comment, "C\xC3\xB6mment");
    if (c.input.hasCover && c.output.holdsCover) {
        // The picture's exact bytes, once.
        EXPECT_EQ(output.pictures, cover);
    } else {
        EXPECT_EQ(output.pictures, "");
    }
    EXPECT_EQ(output.mostValuesOfAKey, 1) << "a tag written twice";
    if (std::string(c.output.extension) == ".mp3" || std::string(c.output.extension) == ".aiff") {
        EXPECT_EQ(output.id3Version, 3);
    }
    EXPECT_EQ(audioStreams(path(name)), 1);
}

// Without the option a run carries what the command-line tool carries: the
// container's tags and no picture.
TEST_P(TagsAndCover, StayAsTheToolCarriesThemWhenNotKept) {
    const Conversion& c = GetParam();
    const std::string name = outputName(c, "plain");
    ASSERT_TRUE(s_read->count(name)) << name;
    EXPECT_EQ(s_read->at(name).pictures, "");
    EXPECT_EQ(audioStreams(path(name)), 1);
}

INSTANTIATE_TEST_SUITE_P(Library, TagsAndCover, ::testing::ValuesIn(conversions()), [](const auto& info) {
    return stem(info.param.input.name) + "To" + info.param.output.name;
});

// Ogg comments are stream tags, which the command-line tool leaves behind
// in every other container; a kept run carries them.
TEST_F(TagsAndCover, OggCommentsReachOtherContainersOnlyWhenKept) {
    const Conversion c{kInputs[4], kOutputs[0]};
    EXPECT_EQ(s_read->at(outputName(c, "keep")).title, "Tïtle");
    EXPECT_EQ(s_read->at(outputName(c, "plain")).title, "");
}

// Loudness values describe the level of the audio they were measured on.
// An output whose volume was changed gets them corrected by the same
// decibels (peaks scaled), and loses what cannot be made true: a peak past
// full scale, a value that is no number. Read back by the tag library.
struct LoudnessCase {
    const char* name;
    int volume; // 256: unchanged
    const char* extension;
    TagHandling tags;
    std::vector<std::string> expected; // KEY=value, sorted
};

class LoudnessTags : public ::testing::TestWithParam<LoudnessCase> {
protected:
    static void SetUpTestSuite() {
        testing::RecordingMessageBox messages;
        ASSERT_TRUE(bindFFmpeg(messages));
        ffmpegFunctions().av_log_set_level(AV_LOG_QUIET);
    }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelorin-loudness-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=330:duration=0.3"
            " -metadata title=Tone -metadata REPLAYGAIN_TRACK_GAIN=\"-7.21 dB\""
            " -metadata REPLAYGAIN_TRACK_PEAK=0.400000"
            " -metadata REPLAYGAIN_ALBUM_GAIN=\"-6.50 dB\""
            " -metadata REPLAYGAIN_ALBUM_PEAK=0.988526"
            " -metadata REPLAYGAIN_REFERENCE_LOUDNESS=\"89.0 dB\""
            " -metadata R128_TRACK_GAIN=-1792 '" +
            m_folder + "/in.flac'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string m_folder;
};

TEST_P(LoudnessTags, AreMadeTrueOfTheOutputsLevel) {
    const LoudnessCase& c = GetParam();
    const std::string output = m_folder + "/out" + c.extension;
    const std::string command = "ffmpeg -i \"" + m_folder + "/in.flac\" -y -vn -vol " +
                                std::to_string(c.volume) + " \"" + output + "\"";
    const auto arguments = splitCommandLine(platform::toUtf16(command));
    ASSERT_TRUE(arguments);
    TranscodeJob job;
    job.tags = c.tags;
    TranscoderRun run(job);
    const auto done = run.execute(*arguments);
    ASSERT_TRUE(done.has_value()) << done.error().describe();

    // ReplayGain and R128 keys as the tag library reads them: Vorbis
    // comments, or ID3 TXXX frames by their description.
    const std::string read = capture(
        "/usr/bin/python3 -c \"import sys,mutagen\n"
        "t=mutagen.File(sys.argv[1]).tags\n"
        "pairs=[(f.desc,str(f.text[0])) for f in t.getall('TXXX')] if hasattr(t,'getall') else list(t)\n"
        "print('\\n'.join(sorted(k.upper()+'='+v for k,v in pairs if "
        "k.upper().startswith(('REPLAYGAIN','R128')))))\" '" +
        output + "'");
    std::string expected;
    for (const std::string& line : c.expected)
        expected += line + "\n";
    EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, LoudnessTags,
    ::testing::Values(LoudnessCase{"UnchangedCarriesThem",
                                   256,
                                   ".flac",
                                   TagHandling::KeepTagsAndCover,
                                   {"R128_TRACK_GAIN=-1792", "REPLAYGAIN_ALBUM_GAIN=-6.50 dB",
                                    "REPLAYGAIN_ALBUM_PEAK=0.988526", "REPLAYGAIN_REFERENCE_LOUDNESS=89.0 dB",
                                    "REPLAYGAIN_TRACK_GAIN=-7.21 dB", "REPLAYGAIN_TRACK_PEAK=0.400000"}},
                      // Twice the amplitude: 6.02 dB less gain; the album peak would pass
                      // full scale.
                      LoudnessCase{"LouderToFlac",
                                   512,
                                   ".flac",
                                   TagHandling::KeepTagsAndCover,
                                   {"R128_TRACK_GAIN=-3333", "REPLAYGAIN_ALBUM_GAIN=-12.52 dB",
                                    "REPLAYGAIN_REFERENCE_LOUDNESS=89.0 dB",
                                    "REPLAYGAIN_TRACK_GAIN=-13.23 dB", "REPLAYGAIN_TRACK_PEAK=0.800000"}},
                      LoudnessCase{"QuieterToMp3",
                                   128,
                                   ".mp3",
                                   TagHandling::KeepTagsAndCover,
                                   {"R128_TRACK_GAIN=-251", "REPLAYGAIN_ALBUM_GAIN=-0.48 dB",
                                    "REPLAYGAIN_ALBUM_PEAK=0.494263", "REPLAYGAIN_REFERENCE_LOUDNESS=89.0 dB",
                                    "REPLAYGAIN_TRACK_GAIN=-1.19 dB", "REPLAYGAIN_TRACK_PEAK=0.200000"}},
                      // Carrying tags as the command-line tool does is no excuse for a
                      // false level either.
                      LoudnessCase{"LouderAsTheToolCarriesThem",
                                   512,
                                   ".flac",
                                   TagHandling::AsCommandLine,
                                   {"R128_TRACK_GAIN=-3333", "REPLAYGAIN_ALBUM_GAIN=-12.52 dB",
                                    "REPLAYGAIN_REFERENCE_LOUDNESS=89.0 dB",
                                    "REPLAYGAIN_TRACK_GAIN=-13.23 dB", "REPLAYGAIN_TRACK_PEAK=0.800000"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelorin::ffmpeg
