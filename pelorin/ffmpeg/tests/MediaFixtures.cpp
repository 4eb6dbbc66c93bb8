// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/tests/MediaFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdlib.h>

namespace pelorin::ffmpeg::testing {

namespace {

// Every fixture is cut from the same three generated sources, so that any
// set of them is made by one ffmpeg run (its start-up dominates the cost).
const char* const kSources = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1"
                             " -f lavfi -i testsrc=size=64x48:rate=5:duration=1"
                             " -f lavfi -i testsrc=size=32x16:rate=5:duration=1";

// The name is both the file name in the temporary folder and the key that make() looks up. The
// options are ffmpeg output options and are written before that file.
struct Recipe {
    const char* name;
    const char* options; // output options of ffmpeg
};

// The -map indexes refer to the inputs in kSources: 0 is the sine tone, 1 the 64x48 test picture
// and 2 the 32x16 one.
const Recipe kRecipes[] = {
    {"pcm.wav", "-map 0:a -ac 2 -c:a pcm_s16le -map_metadata -1"},
    {"tagged.mp3",
     "-map 0:a -ac 2 -c:a libmp3lame -b:a 128k -metadata title='Test Title' -metadata artist='Test Artist'"},
    {"par0.avi", "-map 1:v -c:v rawvideo -pix_fmt yuv420p"},
    {"flac.mkv", "-map 0:a -c:a flac"},
    {"two-sizes.mkv", "-map 1:v -map 2:v -c:v ffv1"},
    {"vorbis.ogg", "-map 0:a -t 0.5 -c:a libvorbis"},
    {"aac.m4a", "-map 0:a -t 0.5 -c:a aac -b:a 64k"},
    {"flac.flac", "-map 0:a -t 0.5 -c:a flac"},
    {"mpeg4.mp4", "-map 2:v -map 0:a -c:v mpeg4 -c:a aac -b:a 64k"},
    // WAV in every sample format the converter reads.
    {"u8.wav", "-map 0:a -t 0.5 -c:a pcm_u8"},
    {"s24.wav", "-map 0:a -t 0.5 -ac 2 -c:a pcm_s24le"},
    {"s32.wav", "-map 0:a -t 0.5 -c:a pcm_s32le"},
    {"f32.wav", "-map 0:a -t 0.5 -c:a pcm_f32le"},
    {"f64.wav", "-map 0:a -t 0.5 -c:a pcm_f64le"},
    {"wmav2.wma", "-map 0:a -t 0.5 -c:a wmav2"},
    // One encoder thread keeps the file the same from run to run.
    {"h264.mp4", "-map 1:v -map 0:a -t 0.5 -c:v libx264 -pix_fmt yuv420p -threads 1 -c:a aac -b:a 64k"},
    // A title and a front cover, as music libraries carry them.
    {"cover.mp3",
     "-map 0:a -map 1:v -t 0.5 -frames:v 1 -c:v mjpeg -disposition:v attached_pic -c:a libmp3lame"
     " -id3v2_version 3 -metadata title=Title"},
    {"cover.m4a",
     "-map 0:a -map 1:v -t 0.5 -frames:v 1 -c:v mjpeg -disposition:v attached_pic -c:a aac -b:a 64k"
     " -metadata title=Title"},
    {"cover.flac", "-map 0:a -map 1:v -t 0.5 -frames:v 1 -c:v mjpeg -disposition:v attached_pic -c:a flac"
                   " -metadata title=Title"},
};

} // namespace

// mkdtemp fills in the XXXXXX in place. If it fails, m_folder stays empty, the test records a
// non-fatal failure, and the destructor has nothing to remove.
MediaFixtures::MediaFixtures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-media-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_folder = pattern;
    else
        ADD_FAILURE() << "cannot make a temporary folder";
}

MediaFixtures::~MediaFixtures() {
    // The error_code overload keeps teardown from throwing when removal fails.
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

// Returns one path for each name, in order, whether or not the file could be made. Files that
// already exist are reused, so each fixture is generated at most once per folder. All missing
// files are gathered into one ffmpeg command.
std::vector<std::string> MediaFixtures::make(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    std::string outputs;
    for (const std::string& name : names) {
        paths.push_back(path(name));
        if (std::filesystem::exists(paths.back()))
            continue;
        const Recipe* recipe = nullptr;
        // There is no break, so the last recipe with a matching name wins.
        for (const Recipe& candidate : kRecipes)
            recipe = name == candidate.name ? &candidate : recipe;
        if (!recipe) {
            ADD_FAILURE() << "no recipe for " << name;
            continue;
        }
        // Bit-exact output has no version strings, so the files are the
        // same from run to run. Our own names never need more quoting.
        outputs += std::string(" ") + recipe->options + " -fflags +bitexact '" + paths.back() + "'";
    }
    // When every file already exists, ffmpeg is not started.
    if (!outputs.empty()) {
        const std::string command =
            std::string("ffmpeg -nostdin -hide_banner -loglevel error -y ") + kSources + outputs;
        // A failing run is reported, but the paths are still returned, so later reads find missing
        // or partial files.
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "ffmpeg failed: " << command;
    }
    return paths;
}

// For one name: the single element of the vector form.
std::string MediaFixtures::make(const std::string& name) {
    return make(std::vector<std::string>{name}).front();
}

// These helpers name one fixture each and share make()'s reuse of existing files.
std::string MediaFixtures::pcmWav() {
    return make("pcm.wav");
}

std::string MediaFixtures::taggedMp3() {
    return make("tagged.mp3");
}

std::string MediaFixtures::videoWithoutPar() {
    return make("par0.avi");
}

std::string MediaFixtures::flacInMatroska() {
    return make("flac.mkv");
}

std::string MediaFixtures::twoVideoSizes() {
    return make("two-sizes.mkv");
}

// Asks for every recipe at once, so a fresh folder is filled by a single ffmpeg run.
std::vector<std::string> MediaFixtures::corpus() {
    std::vector<std::string> names;
    for (const Recipe& recipe : kRecipes)
        names.push_back(recipe.name);
    return make(names);
}

// Truncates any earlier file of that name. The path is returned even when writing failed, after
// the failure has been recorded.
std::string MediaFixtures::writeFile(const std::string& name, const std::string& bytes) {
    const std::string file = path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << file;
    return file;
}

// Reads the whole file as raw bytes. A file that is missing or unreadable gives an empty string.
std::string MediaFixtures::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command through the shell and collects its standard output until end of file. The exit
// status is ignored, and the text is empty if popen fails.
std::string capture(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

} // namespace pelorin::ffmpeg::testing
