// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged copies of small generated media of every input kind, each
// converted by pelorin-cli in a child process of its own, so that an abort
// or a hang is seen instead of taking the test down. The probe, the
// transcoder and the runner's clean-up all run on the damaged file. A
// damaged file either converts, or fails with its failure report beside it
// and no output left behind; the program never dies of it and never runs
// past the time limit.
//
// Each case draws from its own generator seeded by the seed and the case
// number, so one case replays alone:
//   PELORIN_MUTATION_SEED     the seed (default 20)
//   PELORIN_MUTATION_CASES    how many cases, numbered from 0 (default 408:
//                             every input with every damage twice)
//   PELORIN_MUTATION_CASE     run this case only
//   PELORIN_MUTATION_TIMEOUT  seconds one conversion may take (default 30)
// The input of a failing case is kept in the temporary folder, and the
// failure says how to run it again.

#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "pelorin/ffmpeg/tests/Mutations.h"
#include "platform/Text.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace pelorin::ffmpeg {
namespace {

namespace fs = std::filesystem;

using testing::Bytes;

// Every input kind with sound that the media tests make; some come also
// with tags and a cover, with a video, or in a second container.
const char* const kInputs[] = {
    "pcm.wav",   "u8.wav",     "s24.wav",   "s32.wav",    "f32.wav",   "f64.wav",
    "flac.flac", "cover.flac", "flac.mkv",  "tagged.mp3", "cover.mp3", "aac.m4a",
    "cover.m4a", "vorbis.ogg", "wmav2.wma", "mpeg4.mp4",  "h264.mp4",
};

// Each damage alone, then several small ones at once.
constexpr std::size_t kDamageKinds = std::size(testing::kAllDamages) + 1;

std::string damageText(std::size_t kind) {
    return kind < std::size(testing::kAllDamages) ? testing::damageName(testing::kAllDamages[kind])
                                                  : "several small damages";
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

struct Case {
    std::size_t input = 0;
    std::size_t damage = 0;
    std::int32_t formatId = 0;
    Bytes bytes;
};

// Every pair of input and damage comes once in each run of
// size(kInputs) * kDamageKinds cases; the output format is drawn.
Case makeCase(std::uint64_t seed, std::uint64_t number, const std::vector<Bytes>& originals) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(number >> 32)};
    std::mt19937_64 random(sequence);
    Case c;
    c.input = number % originals.size();
    c.damage = number / originals.size() % kDamageKinds;
    c.formatId = static_cast<std::int32_t>(std::uniform_int_distribution<int>(1, 34)(random));
    if (c.damage < std::size(testing::kAllDamages)) {
        c.bytes = originals[c.input];
        testing::applyDamage(c.bytes, testing::kAllDamages[c.damage], originals, random);
    } else {
        c.bytes = testing::mutate(originals[c.input], originals, random);
    }
    return c;
}

struct Exit {
    bool timedOut = false;
    int code = -1;  // when it exited; -1 when it could not be started
    int signal = 0; // when a signal ended it
};

// Runs pelorin-cli with its output in logFile; kills it at the deadline.
Exit runCli(const std::vector<std::string>& arguments, const std::string& logFile,
            std::chrono::seconds limit) {
    std::vector<std::string> copies = arguments;
    std::string program = PELORIN_CLI;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Exit exit;
    if (spawned != 0)
        return exit;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
        exit.timedOut = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return exit;
    }
    if (WIFEXITED(status))
        exit.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exit.signal = WTERMSIG(status);
    return exit;
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

std::string listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return "{" + text + "}";
}

// The last lines of what the program printed.
std::string tailOf(const std::string& file) {
    const Bytes text = testing::MediaFixtures::readFile(file);
    return text.size() > 1500 ? "..." + text.substr(text.size() - 1500) : text;
}

// Whether a converted file holds sound: an audio packet that a reader of
// its own finds, or, for raw samples that no reader can name, any byte.
bool holdsAudio(const std::string& file) {
    const std::string packets =
        testing::capture("ffprobe -v error -count_packets -select_streams a -show_entries "
                         "stream=nb_read_packets -of csv=p=0 '" +
                         file + "' 2>/dev/null");
    if (!packets.empty())
        return std::strtoll(packets.c_str(), nullptr, 10) > 0;
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return !error && size > 0;
}

class DamagedMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An abort is seen through the exit status; its core is of no use.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        s_fixtures = new testing::MediaFixtures;
        const std::vector<std::string> paths =
            s_fixtures->make(std::vector<std::string>(std::begin(kInputs), std::end(kInputs)));
        s_originals = new std::vector<Bytes>;
        for (const std::string& path : paths)
            s_originals->push_back(testing::MediaFixtures::readFile(path));
    }

    static void TearDownTestSuite() {
        delete s_originals;
        delete s_fixtures;
    }

    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kInputs); ++i)
            ASSERT_FALSE((*s_originals)[i].empty()) << "no fixture " << kInputs[i];
    }

    // Converts bytes named input<extension> in a folder of their own and
    // checks what the run left; empty when all is well, else what is wrong.
    static std::string convert(const std::string& folder, const std::string& extension, const Bytes& bytes,
                               std::int32_t formatId, std::chrono::seconds limit) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        const std::string input = "input" + extension;
        std::ofstream(folder + "/" + input, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::string log = folder + ".log";
        const Exit exit =
            runCli({"--quiet", "-f", std::to_string(formatId), "--", folder + "/" + input}, log, limit);

        // The runner names the output beside its input, numbered when that
        // name is the input's own.
        std::string output = "input" + platform::toUtf8(mp3conv::outputExtensionFor(formatId));
        if (output == input)
            output = "input (1)" + extension;
        const std::set<std::string> left = entriesOf(folder);
        std::string fault;
        if (exit.timedOut)
            fault = "still running after " + std::to_string(limit.count()) + " s (a hang)";
        else if (exit.signal != 0)
            fault = std::string("ended by signal ") + std::to_string(exit.signal) + " (" +
                    strsignal(exit.signal) + ")";
        else if (exit.code == 0 && left != std::set<std::string>{input, output})
            fault = "converted, but the folder holds " + listed(left) + ", not the input and " + output;
        else if (exit.code == 0 && !holdsAudio(folder + "/" + output))
            fault = "converted, but " + output + " holds no sound";
        else if (exit.code == 1 && left != std::set<std::string>{input, "_error.txt"})
            fault =
                "failed, and the folder holds " + listed(left) + ", not the input and its _error.txt only";
        else if (exit.code == -1)
            fault = std::string("cannot start ") + PELORIN_CLI;
        else if (exit.code != 0 && exit.code != 1)
            fault = "exit status " + std::to_string(exit.code);
        if (!fault.empty())
            fault += "\npelorin-cli printed:\n" + tailOf(log);
        fs::remove(log, ignored);
        return fault;
    }

    static testing::MediaFixtures* s_fixtures;
    static std::vector<Bytes>* s_originals;
};

testing::MediaFixtures* DamagedMedia::s_fixtures = nullptr;
std::vector<Bytes>* DamagedMedia::s_originals = nullptr;

std::string extensionOf(const char* name) {
    return fs::path(name).extension().string();
}

// Without this the damaged runs below could pass by failing every file.
TEST_F(DamagedMedia, UndamagedInputsConvert) {
    for (std::size_t i = 0; i < std::size(kInputs); ++i) {
        for (const std::int32_t formatId : {18, 28}) {
            SCOPED_TRACE(std::string(kInputs[i]) + " to format " + std::to_string(formatId));
            EXPECT_EQ(convert(s_fixtures->path("undamaged"), extensionOf(kInputs[i]), (*s_originals)[i],
                              formatId, std::chrono::seconds(60)),
                      "");
        }
    }
}

TEST_F(DamagedMedia, NeitherCrashNorHangNorLeavePartialOutput) {
    const std::uint64_t seed = environmentNumber("PELORIN_MUTATION_SEED", 20);
    const std::uint64_t cases = environmentNumber("PELORIN_MUTATION_CASES", 408);
    const std::chrono::seconds limit(environmentNumber("PELORIN_MUTATION_TIMEOUT", 30));
    std::uint64_t first = 0;
    std::uint64_t end = cases;
    if (std::getenv("PELORIN_MUTATION_CASE")) {
        first = environmentNumber("PELORIN_MUTATION_CASE", 0);
        end = first + 1;
    }

    std::uint64_t converted = 0;
    for (std::uint64_t number = first; number < end; ++number) {
        const Case c = makeCase(seed, number, *s_originals);
        const std::string extension = extensionOf(kInputs[c.input]);
        const std::string fault = convert(s_fixtures->path("case"), extension, c.bytes, c.formatId, limit);
        if (fault.empty()) {
            converted += entriesOf(s_fixtures->path("case")).count("_error.txt") == 0;
            continue;
        }
        const std::string kept =
            (fs::temp_directory_path() /
             ("pelorin-mutation-seed" + std::to_string(seed) + "-case" + std::to_string(number) + extension))
                .string();
        std::error_code ignored;
        fs::copy_file(s_fixtures->path("case/input" + extension), kept, fs::copy_options::overwrite_existing,
                      ignored);
        const mp3conv::FormatEntry* format = mp3conv::findFormat(c.formatId);
        ADD_FAILURE() << "seed " << seed << ", case " << number << ": " << kInputs[c.input] << ", "
                      << damageText(c.damage) << ", to format " << c.formatId << " ("
                      << platform::toUtf8(format ? format->formatKey : u"?") << "): " << fault
                      << "\nthe damaged input is kept as " << kept
                      << "\nagain: PELORIN_MUTATION_SEED=" << seed << " PELORIN_MUTATION_CASE=" << number
                      << " " << fs::read_symlink("/proc/self/exe", ignored).string()
                      << " --gtest_filter=DamagedMedia.NeitherCrashNorHangNorLeavePartialOutput"
                      << "\nor:    " << PELORIN_CLI << " -f " << c.formatId << " " << kept;
    }
    std::printf("damaged media: seed %llu, cases %llu to %llu: %llu converted\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(end - 1), static_cast<unsigned long long>(converted));
}

} // namespace
} // namespace pelorin::ffmpeg
