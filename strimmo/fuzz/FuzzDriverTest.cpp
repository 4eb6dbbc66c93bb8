// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the engine's fuzz target mutated inputs for a few seconds
// (STRIMMO_FUZZ_SECONDS, default 3), starting from small files that hit
// every branch: tags of every shape, playlists with and without entries.

#include "strimmo/fuzz/EngineFuzz.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string syncsafe(std::uint32_t value) {
    return {static_cast<char>((value >> 21) & 0x7F), static_cast<char>((value >> 14) & 0x7F),
            static_cast<char>((value >> 7) & 0x7F), static_cast<char>(value & 0x7F)};
}

std::vector<std::string> seeds() {
    const std::string v1 = "TAG" + std::string(125, 'x');
    const std::string v2 =
        std::string("ID3\x04\x00\x10", 6) + syncsafe(20) + std::string(20, 't') + std::string(10, 'f');
    // Flag 0x10 in version 3 announces no footer.
    const std::string v23 = std::string("ID3\x03\x00\x10", 6) + syncsafe(20) + std::string(20, 't');
    const std::string audio(300, 'a');
    std::vector<std::string> out;
    // MP3 selectors (a multiple of 3) with no option, Remove ID3v1 (4),
    // Remove ID3v2 (8) and both.
    for (char selector : {0, 36, 24, 12}) {
        const std::string mp3(1, selector);
        out.push_back(mp3 + v2 + audio + v1);
        out.push_back(mp3 + v23 + audio + v1);
        out.push_back(mp3 + v1);
        out.push_back(mp3 + v2);
        out.push_back(mp3 + "ID3");
    }
    out.push_back(std::string(1, '\x01') + "#EXTM3U\r\n#EXTINF:1,a\r\na.mp3\n\rb#.mp3\r\n");
    out.push_back(std::string(1, '\x02') +
                  "[playlist]\nNumberOfEntries=3\nTitle1=a\nLength2=5\nTitle3=\n[x]\nTitle1=q\n");
    out.push_back(std::string(1, '\x02') +
                  "[PLAYLIST]\r\n numberofentries = $7FFFFFFF \r\nTITLE7=x\r\nLength01=y");
    return out;
}

const char* const kTokens[] = {
    "ID3", "TAG", "#",  "\r\n", "\n",   "\r",   "[playlist]", "Title1=", "Length2=", "NumberOfEntries=",
    "=",   "$",   "0x", "\x10", "\x7F", "\xFF", " "};

std::string mutate(std::string input, std::mt19937& random) {
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < steps; ++i) {
        const std::size_t at = input.size() > 1 ? 1 + random() % input.size() : 1;
        switch (random() % 6) {
        case 0: // flip a bit of the file (never the selector alone)
            if (input.size() > 1)
                input[std::min(at, input.size() - 1)] ^= static_cast<char>(1u << (random() % 8));
            break;
        case 1: // drop a run of bytes
            if (input.size() > 1)
                input.erase(std::min(at, input.size() - 1), random() % 40);
            break;
        case 2: // insert a token
            input.insert(std::min(at, input.size()), kTokens[random() % std::size(kTokens)]);
            break;
        case 3: // grow or shrink, so that tag sizes meet the file's end
            input.resize(1 + random() % 700, static_cast<char>(random()));
            break;
        case 4: // a new selector: other kind of file, other options
            input[0] = static_cast<char>(random());
            break;
        default: // random bytes
            for (std::size_t k = random() % 8; k > 0 && input.size() > 1; --k)
                input[1 + random() % (input.size() - 1)] = static_cast<char>(random());
            break;
        }
    }
    if (input.empty())
        input.push_back('\0');
    return input;
}

TEST(EngineFuzz, MutatedFilesForAFewSeconds) {
    const char* configured = std::getenv("STRIMMO_FUZZ_SECONDS");
    const double seconds = configured ? std::atof(configured) : 3.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);

    std::vector<std::string> corpus = seeds();
    for (const std::string& seed : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());

    std::mt19937 random(12345);
    long runs = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string input = mutate(corpus[random() % corpus.size()], random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        if (corpus.size() < 512 && random() % 8 == 0)
            corpus.push_back(input);
        ++runs;
    }
    RecordProperty("runs", static_cast<int>(runs));
    std::printf("%ld inputs in %.1f s\n", runs, seconds);
    EXPECT_GT(runs, 0);
}

} // namespace
