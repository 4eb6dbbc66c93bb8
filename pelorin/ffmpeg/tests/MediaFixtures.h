// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace pelorin::ffmpeg::testing {

// A private temporary folder for media made by the ffmpeg command-line tool,
// removed with everything in it when the object goes.
class MediaFixtures {
public:
    MediaFixtures();
    ~MediaFixtures();
    MediaFixtures(const MediaFixtures&) = delete;
    MediaFixtures& operator=(const MediaFixtures&) = delete;

    const std::string& folder() const { return m_folder; }
    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    // Makes the named fixtures that are not there yet, all in one ffmpeg
    // run, and returns their paths. Fails the running test when ffmpeg fails.
    std::vector<std::string> make(const std::vector<std::string>& names);
    std::string make(const std::string& name);

    // The small media the tests know by name (see the recipes in the .cpp).
    std::string pcmWav();          // 1 s, 16-bit stereo PCM at 44.1 kHz, no tags
    std::string taggedMp3();       // 1 s, 128 kb/s, title and artist tags
    std::string videoWithoutPar(); // 1 s, raw 64x48 yuv420p video at 5 fps in AVI
    std::string flacInMatroska();  // streams of Matroska carry no duration
    std::string twoVideoSizes();   // 64x48 then 32x16 video in one file
    // Every fixture above plus a few more codecs and containers.
    std::vector<std::string> corpus();

    std::string writeFile(const std::string& name, const std::string& bytes);
    static std::string readFile(const std::string& path);

private:
    std::string m_folder;
};

// What a shell command prints on its standard output.
std::string capture(const std::string& command);

} // namespace pelorin::ffmpeg::testing
