#include "pelorin/app/window/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace s::app::window;

// A path of its own per test run, so that runs side by side never meet.
std::string fakeExecutable(const char* name) {
    return "/tmp/pelorin-instance-test-" + std::to_string(getpid()) + "/" + name;
}

// Runs the hand-over on another thread while this one serves the socket.
bool handOverServed(const std::string& executable, const std::vector<std::u16string>& files,
                    int timeoutMs = 3000) {
    auto result = std::async(std::launch::async,
                             [&] { return handOverToRunningInstance(executable, files, timeoutMs); });
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

TEST(SingleInstanceTest, HandsShowAndFilesToTheRunningInstance) {
    const std::string executable = fakeExecutable("pelorin");
    int shown = 0;
    std::vector<std::vector<std::u16string>> events;
    InstanceServer server(
        executable,
        {[&] { ++shown; }, [&](const std::vector<std::u16string>& files) { events.push_back(files); }});
    ASSERT_TRUE(server.isListening());

    const std::vector<std::u16string> files{u"/music/a b.wav", u"/music/line\nbreak %20.avi",
                                            u"/musik/Grüße 日本.mp4"};
    EXPECT_TRUE(handOverServed(executable, files));
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], files);

    // No files: still shown and told.
    EXPECT_TRUE(handOverServed(executable, {}));
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[1].empty());
}

TEST(SingleInstanceTest, AnotherFolderIsAnotherProgram) {
    const std::string executable = fakeExecutable("pelorin");
    InstanceServer server(executable, {});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(handOverServed(fakeExecutable("copy/pelorin"), {}, 500));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_NE(instanceSocketName(executable), instanceSocketName(fakeExecutable("copy/pelorin")));
}

TEST(SingleInstanceTest, FindsOtherProcessesOfTheSameExecutable) {
    const std::string sleeper = std::filesystem::canonical("/bin/sleep").string();
    pid_t child = 0;
    char name[] = "sleep";
    char seconds[] = "10";
    char* argv[] = {name, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child, sleeper.c_str(), nullptr, nullptr, argv, environ), 0);
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
        found = otherInstanceRunning(sleeper);
        if (!found)
            usleep(5000);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(otherInstanceRunning(sleeper + "-copy"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace
