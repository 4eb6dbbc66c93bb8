// Drives the probe's fuzz target with damaged copies of small generated
// media for a few seconds (PELORIN_FUZZ_SECONDS, default 3; the mutation
// sequence is fixed by PELORIN_FUZZ_SEED). The sanitizer build turns this
// into a check for memory errors and leaked FFmpeg contexts.

#include "pelorin/ffmpeg/tests/MediaFixtures.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
std::string pelorinProbeFuzzInputPath(std::size_t size);
void pelorinProbeFuzzCleanUp();

namespace pelorin::ffmpeg {
namespace {

using Bytes = std::string;

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// Mutations that reach deep into demuxers: headers are small, so most
// changes land in the first kilobytes, and length fields get the values
// that break size arithmetic.
Bytes mutate(const Bytes& input, const std::vector<Bytes>& corpus, std::mt19937_64& random) {
    Bytes bytes = input;
    auto pick = [&](std::size_t limit) {
        return std::uniform_int_distribution<std::size_t>(0, limit)(random);
    };
    auto position = [&] {
        const std::size_t range = pick(3) == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), 4096);
        return range == 0 ? 0 : pick(range - 1);
    };
    const int steps = 1 + static_cast<int>(pick(4));
    for (int step = 0; step < steps && !bytes.empty(); ++step) {
        switch (pick(6)) {
        case 0: // flip a bit
            bytes[position()] ^= static_cast<char>(1u << pick(7));
            break;
        case 1: { // a boundary value in a 1, 2 or 4 byte field
            static const std::uint32_t values[] = {0,      1,      0x7f,       0x80,      0xff,
                                                   0x7fff, 0xffff, 0x7fffffff, 0xffffffff};
            const std::uint32_t value = values[pick(std::size(values) - 1)];
            const std::size_t at = position();
            const std::size_t width = std::size_t{1} << pick(2);
            for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
                bytes[at + i] = static_cast<char>(value >> (8 * i));
            break;
        }
        case 2: // cut short
            bytes.resize(position());
            break;
        case 3: { // repeat a chunk
            const std::size_t at = position();
            const std::size_t length = std::min<std::size_t>(pick(64), bytes.size() - at);
            bytes.insert(at, bytes.substr(at, length));
            break;
        }
        case 4: { // remove a chunk
            const std::size_t at = position();
            bytes.erase(at, pick(64));
            break;
        }
        case 5: { // splice in the tail of another file
            const Bytes& other = corpus[pick(corpus.size() - 1)];
            const std::size_t at = position();
            const std::size_t from = other.empty() ? 0 : pick(other.size() - 1);
            bytes = bytes.substr(0, at) + other.substr(from, 8192);
            break;
        }
        default: // random bytes over a short run
            for (std::size_t at = position(), n = pick(16); n > 0 && at < bytes.size(); --n, ++at)
                bytes[at] = static_cast<char>(pick(255));
            break;
        }
    }
    return bytes;
}

TEST(ProbeFuzz, DamagedMediaForAFewSeconds) {
    testing::MediaFixtures fixtures;
    std::vector<Bytes> corpus;
    for (const std::string& file : fixtures.corpus())
        corpus.push_back(testing::MediaFixtures::readFile(file));
    ASSERT_FALSE(HasFailure());

    const auto seconds = std::chrono::seconds(environmentNumber("PELORIN_FUZZ_SECONDS", 3));
    std::mt19937_64 random(environmentNumber("PELORIN_FUZZ_SEED", 4));
    std::printf("probe fuzz: inputs are written to %s (kept if the process dies)\n",
                pelorinProbeFuzzInputPath(0).c_str());

    // The unchanged corpus first, then mutants until the time is up.
    std::size_t runs = 0;
    for (const Bytes& bytes : corpus) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++runs;
    }
    const auto end = std::chrono::steady_clock::now() + seconds;
    while (std::chrono::steady_clock::now() < end) {
        const Bytes input = mutate(corpus[runs % corpus.size()], corpus, random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::printf("probe fuzz: %zu inputs\n", runs);
    pelorinProbeFuzzCleanUp();
}

} // namespace
} // namespace pelorin::ffmpeg
