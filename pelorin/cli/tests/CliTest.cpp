#include "pelorin/ffmpeg/tests/MediaFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pelorin::cli {
namespace {

using ffmpeg::testing::MediaFixtures;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs pelorin-cli with the arguments as given (no shell in between) and
// collects what it printed; stdout and stderr go to files in the folder.
RunResult runCli(const MediaFixtures& fixtures, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = PELORIN_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string outFile = fixtures.path("cli.out");
    const std::string errFile = fixtures.path("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = MediaFixtures::readFile(outFile);
    result.err = MediaFixtures::readFile(errFile);
    return result;
}

class PelorinCli : public ::testing::Test {
protected:
    MediaFixtures fixtures;
};

TEST_F(PelorinCli, HelpDescribesTheOptions)
{
    const RunResult run = runCli(fixtures, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, StartsWith("Usage: pelorin-cli --probe FILE..."));
    EXPECT_THAT(run.err, IsEmpty());
}

TEST_F(PelorinCli, UsageErrorsExitWithTwo)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"--probe"}, {"--frobnicate"}, {"file.wav"}, {"--probe", "-x.wav"}}) {
        const RunResult run = runCli(fixtures, arguments);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(arguments);
        EXPECT_THAT(run.err, HasSubstr("Try 'pelorin-cli --help'."));
        EXPECT_THAT(run.out, IsEmpty());
    }
}

TEST_F(PelorinCli, ProbePrintsTheReportOfEachFile)
{
    const std::string wav = fixtures.pcmWav();
    const std::string dashed = fixtures.writeFile("-dashed name.wav", MediaFixtures::readFile(wav));
    const RunResult run = runCli(fixtures, {"--probe", wav, "--", dashed});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.err, IsEmpty()) << "FFmpeg's own log stays quiet";
    EXPECT_THAT(run.out, StartsWith("File Name: pcm.wav\nFile Size (Bytes): 176,444\n"));
    EXPECT_THAT(run.out, HasSubstr("Sample Data Format: 16 bits (Integer) \n\nFile Name: -dashed name.wav\n"));
}

TEST_F(PelorinCli, ProbeOfUnreadableFilesExitsWithOne)
{
    const std::string text = fixtures.writeFile("notes.avi", "just text\n");
    const RunResult run = runCli(fixtures, {"--probe", fixtures.path("missing.mp3"), text, fixtures.pcmWav()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("missing.mp3: no such file"));
    EXPECT_THAT(run.err, HasSubstr("notes.avi: not a media file FFmpeg can read"));
    // Every file still gets its report, in order.
    EXPECT_THAT(run.out, StartsWith("File Name: \n"));
    EXPECT_THAT(run.out, HasSubstr("\n\nFile Name: notes.avi\n"));
    EXPECT_THAT(run.out, HasSubstr("Number of Streams: 0\n\nFile Name: pcm.wav\n"));
}

TEST(PelorinCliBinary, LinksNoFFmpegLibrary)
{
    // FFmpeg is only ever reached through the run-time binding.
    std::FILE* pipe = popen(("readelf -d '" + std::string(PELORIN_CLI) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dynamic.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_THAT(dynamic, HasSubstr("(NEEDED)"));
    EXPECT_THAT(dynamic, Not(HasSubstr("[libav")));
    EXPECT_THAT(dynamic, Not(HasSubstr("[libsw")));
}

} // namespace
} // namespace pelorin::cli
