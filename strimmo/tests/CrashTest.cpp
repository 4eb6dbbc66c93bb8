// SPDX-License-Identifier: GPL-3.0-or-later
// The real program killed at random moments of a run over a tree of tagged
// files, and two runs of it over one tree at once: every file must come out
// either untouched or completely stripped, with its own bytes, never shorter
// than its audio, never missing.

#include "platform/FileDescriptor.h"
#include "strimmo/tests/TestFiles.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace strimmo {
namespace {

using test::audioBytes;
using test::id3v1Tag;
using test::id3v2Tag;

struct Song {
    std::string path;
    std::string original;
    std::string stripped;
};

std::vector<Song> makeTree(const test::TempDir& dir) {
    std::vector<Song> songs;
    // More files than one batch of commits, so that kills meet the walk,
    // the copies and the renames alike.
    for (const char* folder : {"", "a/", "a/b/", "c/"}) {
        std::filesystem::create_directories(dir / folder);
        for (int i = 0; i < 50; ++i) {
            const unsigned seed = static_cast<unsigned>(songs.size() + 1);
            const std::string audio = audioBytes(8000 + 97 * seed, seed);
            const std::string v2 = id3v2Tag(200 + 50 * seed, 3, i % 2 ? 0x10 : 0);
            Song song{dir / (std::string(folder) + "song" + std::to_string(i) + ".mp3"),
                      v2 + audio + id3v1Tag(), audio};
            test::writeFile(song.path, song.original);
            songs.push_back(std::move(song));
        }
    }
    return songs;
}

// A tree of small files, each with audio of its own, and in every folder
// M3U playlists that name the folder's songs: playlists are rewritten
// through temporary files too, in the same folders and while the other run
// commits its copies there.
std::vector<Song> makeSmallTree(const test::TempDir& dir, int folders, int songsPerFolder, int playlists) {
    std::vector<Song> files;
    for (int f = 0; f < folders; ++f) {
        const std::string folder = f == 0 ? std::string() : "f" + std::to_string(f) + "/";
        std::filesystem::create_directories(dir / folder);
        std::vector<Song> lists;
        for (int k = 0; k < playlists; ++k)
            lists.push_back({dir / (folder + "list" + std::to_string(k) + ".m3u"), "#EXTM3U\n", ""});
        for (int i = 0; i < songsPerFolder; ++i) {
            const unsigned seed = static_cast<unsigned>(files.size() + 1);
            const std::string audio = audioBytes(600 + 37 * (seed % 50), seed);
            const std::string v2 =
                id3v2Tag(40 + seed % 90, static_cast<unsigned char>(3 + seed % 2), seed % 3 ? 0 : 0x10);
            const std::string name = "song" + std::to_string(i) + ".mp3";
            Song song{dir / (folder + name), v2 + audio + id3v1Tag(), audio};
            test::writeFile(song.path, song.original);
            files.push_back(std::move(song));
            Song& list = lists[static_cast<std::size_t>(i % playlists)];
            list.original += "#EXTINF:" + std::to_string(seed) + ",\n" + folder + name + "\n";
            list.stripped += folder + name + "\r\n";
        }
        for (Song& list : lists) {
            test::writeFile(list.path, list.original);
            files.push_back(std::move(list));
        }
    }
    return files;
}

pid_t start(const std::string& folder, const std::string& registry) {
    const char* binary = std::getenv("PROJECT_BINARY_DIR");
    const std::string program = std::string(binary ? binary : ".") + "/bin/strimmo";
    const std::string registryVariable = "LXREG_MACHINE_DIR=" + registry;
    std::vector<std::string> arguments{program, folder, "/s", "/t1", "/t2", "/r", "/q"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string home = std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
    std::string path = "PATH=/usr/bin:/bin";
    std::vector<char*> envp{home.data(), path.data(), const_cast<char*>(registryVariable.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST(CrashTest, KilledRunLeavesEveryFileWholeOrStrippedAndTheNextRunCleansUp) {
    test::TempDir registry;
    std::chrono::microseconds fullRun{};
    {
        // One complete run tells how long the kills may wait.
        test::TempDir dir;
        const std::vector<Song> songs = makeTree(dir);
        const auto begin = std::chrono::steady_clock::now();
        const pid_t pid = start(dir.path(), registry.path());
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        fullRun =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const Song& song : songs)
            ASSERT_EQ(test::readFile(song.path), song.stripped) << song.path;
    }

    std::mt19937 random(20240611);
    int partial = 0;
    int killed = 0;
    int leftovers = 0;
    // Rounds go on until enough kills met a run in the middle (a run that
    // finished first proves nothing), within a bound.
    for (int round = 0; round < 60 && (killed < 5 || partial < 1); ++round) {
        test::TempDir dir;
        const std::vector<Song> songs = makeTree(dir);
        const pid_t pid = start(dir.path(), registry.path());
        ASSERT_GT(pid, 0);
        std::uniform_int_distribution<long long> delay(0, fullRun.count() * 9 / 10);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killed += WIFSIGNALED(status);

        int stripped = 0;
        for (const Song& song : songs) {
            ASSERT_TRUE(test::exists(song.path)) << song.path;
            const std::string now = test::readFile(song.path);
            ASSERT_TRUE(now == song.original || now == song.stripped)
                << song.path << " has " << now.size() << " bytes after the kill in round " << round;
            stripped += now == song.stripped;
        }
        partial += stripped > 0 && stripped < static_cast<int>(songs.size());

        // The next run over the tree finishes the work and removes what
        // killed runs left behind: the kill's own leftovers, if it met a
        // copy between its naming and its rename, one of an earlier version
        // and one of this version. A temporary file that a live run holds
        // locked stays.
        leftovers += static_cast<int>(test::temporariesIn(dir.path()).size());
        test::writeFile(dir / "ID3_TEMP.$$$", "copy of an earlier version");
        test::writeFile(dir / "a/b/ID3_TEMP.$$$.1.0123456789abcdef", "copy of a killed run");
        const std::string held = dir / "c/ID3_TEMP.$$$.2.0123456789abcdef";
        test::writeFile(held, "copy of a live run");
        platform::FileDescriptor holder(::open(held.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
        const pid_t next = start(dir.path(), registry.path());
        ASSERT_GT(next, 0);
        ::waitpid(next, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        for (const Song& song : songs)
            ASSERT_EQ(test::readFile(song.path), song.stripped) << song.path << " after round " << round;
        ASSERT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>{held}) << "round " << round;
    }
    RecordProperty("LeftoversOfKilledRuns", leftovers);
    // Kills must land in the middle of runs, some of them between commits;
    // otherwise the test proved nothing.
    EXPECT_GE(killed, 5);
    EXPECT_GE(partial, 1);
}

// Two runs over one tree at once must never give a file the bytes of
// another: each writes its own temporary files and renames only those. A
// run may report a file that the other changed under it, but every file
// ends either as it was or stripped, with its own audio.
TEST(ConcurrentRuns, EveryFileEndsWholeOrStrippedWithItsOwnBytes) {
    test::TempDir registry;
    int reportedRuns = 0;
    for (int round = 0; round < 12; ++round) {
        test::TempDir dir;
        const std::vector<Song> files = makeSmallTree(dir, 2, 150, 20);
        const pid_t first = start(dir.path(), registry.path());
        const pid_t second = start(dir.path(), registry.path());
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        for (const pid_t pid : {first, second}) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
            ASSERT_LE(WEXITSTATUS(status), 1) << "round " << round;
            reportedRuns += WEXITSTATUS(status);
        }
        for (const Song& file : files) {
            ASSERT_TRUE(test::exists(file.path)) << file.path;
            const std::string now = test::readFile(file.path);
            EXPECT_TRUE(now == file.original || now == file.stripped)
                << file.path << " holds " << now.size() << " bytes of something else in round " << round;
        }
        EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>()) << "round " << round;
        if (HasFailure())
            break;
    }
    RecordProperty("RunsThatReportedAFailure", reportedRuns);
}

} // namespace
} // namespace strimmo
