// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the probe's fuzz target with damaged copies of small generated
// media for a few seconds (PELORIN_FUZZ_SECONDS, default 3; the mutation
// sequence is fixed by PELORIN_FUZZ_SEED). The sanitizer build turns this
// into a check for memory errors and leaked FFmpeg contexts.

#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/Mutations.h"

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

using testing::Bytes;

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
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
        const Bytes input = testing::mutate(corpus[runs % corpus.size()], corpus, random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::printf("probe fuzz: %zu inputs\n", runs);
    pelorinProbeFuzzCleanUp();
}

} // namespace
} // namespace pelorin::ffmpeg
