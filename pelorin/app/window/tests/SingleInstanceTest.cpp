// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/SingleInstance.h"

#include "platform/tests/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test's own environment is handed to every spawned helper, so the copies share the
// XDG_RUNTIME_DIR that the fixture points at a private folder.
extern char** environ;

namespace {

using namespace s::app::window;
using platform::test::ScopedEnv;
using platform::test::TempFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A generous bound, only so that a fault shows as a failure instead of a hang.
constexpr auto kPatience = 30s;

// Runs this thread's Qt events in slices of up to 5 ms until done() holds, so a server living on
// this thread can accept and answer; gives false once kPatience has passed.
bool serveUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Unlike serveUntil, keeps serving for the whole period whatever happens, to show that nothing
// arrives in the meantime.
void serveFor(std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs another start on a thread of its own while this thread serves the
// running copy.
InstanceStart::Election electServed(const std::function<InstanceStart::Election()>& elect) {
    // std::launch::async forces a new thread; the running copy's server lives on this thread, so
    // this loop must keep its events flowing or the other start would wait for an answer that
    // never comes.
    std::future<InstanceStart::Election> result = std::async(std::launch::async, elect);
    while (result.wait_for(1ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    // get() also rethrows anything the election threw on the other thread.
    return result.get();
}

InstanceStart::Election startServed(const std::string& executable, const std::vector<std::u16string>& files) {
    // Capturing by reference is enough, since electServed waits until the election has finished.
    return electServed([&] { return InstanceStart(executable).elect(files); });
}

// Every test gets a private folder for the locks and sockets, so that tests
// running side by side never meet.
class SingleInstanceTest : public testing::Test {
protected:
    // A program path inside the private folder; the instance's socket name follows from this path,
    // so two paths make two programs.
    std::string executable(const char* name) const { return (m_runtime.path() / "bin" / name).string(); }

    TempFolder m_runtime;
    // Declared after m_runtime, so it is built once the folder exists and is destroyed first,
    // restoring the variable before the folder goes away.
    ScopedEnv m_runtimeDir{"XDG_RUNTIME_DIR", m_runtime.path().string()};
};

// The running copy's handlers, recording what reached them.
struct Recorder {
    // The first handler counts show requests and the second records each list of files in arrival
    // order; both capture this, so the recorder must outlive the server's use of them.
    InstanceServer::Handlers handlers() {
        return {[this] { ++shown; },
                [this](const std::vector<std::u16string>& files) { events.push_back(files); }};
    }
    int shown = 0;
    std::vector<std::vector<std::u16string>> events;
};

TEST_F(SingleInstanceTest, HandsShowAndFilesToTheRunningCopy) {
    const std::string program = executable("pelorin");
    InstanceStart first(program);
    // The first start finds nobody and is elected, getting a listening server.
    InstanceStart::Election running = first.elect({});
    ASSERT_TRUE(running.server);
    ASSERT_TRUE(running.server->isListening());
    Recorder recorder;
    running.server->setHandlers(recorder.handlers());
    // gather hands the running copy's own files (none here) to the handlers as the first event
    // once no other copy is still starting.
    running.server->gather({});
    ASSERT_EQ(recorder.events.size(), 1u) << "nobody else was starting: the gathering ends at once";
    EXPECT_TRUE(recorder.events[0].empty());

    const std::vector<std::u16string> files{u"/music/a b.wav", u"/music/line\nbreak %20.avi",
                                            u"/musik/Grüße 日本.mp4"};
    // The names hold spaces, a line feed, a percent escape and non-ASCII letters, and all must
    // arrive unchanged.
    const InstanceStart::Election second = startServed(program, files);
    // The second start gets no server, only handedOver; by the time its elect returns, the running
    // copy has been shown once and has the files as its second event.
    EXPECT_FALSE(second.server);
    EXPECT_TRUE(second.handedOver);
    EXPECT_EQ(recorder.shown, 1);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1], files);

    // No files: still shown and told.
    EXPECT_TRUE(startServed(program, {}).handedOver);
    EXPECT_EQ(recorder.shown, 2);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_TRUE(recorder.events[2].empty());
}

// The names travel byte for byte, whatever they hold: bytes of old disks
// that are no UTF-8 (kept as U+DC80 to U+DCFF), URL syntax, a line feed.
TEST_F(SingleInstanceTest, NamesArriveByteForByte) {
    const std::string program = executable("pelorin");
    InstanceStart first(program);
    InstanceStart::Election running = first.elect({});
    ASSERT_TRUE(running.server && running.server->isListening());
    Recorder recorder;
    running.server->setHandlers(recorder.handlers());
    running.server->gather({});
    const std::vector<std::u16string> names = {u"/music/caf\xDCE9.wav", u"/a b%20#?x=1&\n.wav",
                                               u"/\u65E5\u672C/\U0001F3B5.wav"};
    EXPECT_TRUE(startServed(program, names).handedOver);
    // Serves until the second event is in, before comparing it.
    ASSERT_TRUE(serveUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events[1], names);
}

TEST_F(SingleInstanceTest, ACopyInAnotherFolderIsAnotherProgram) {
    InstanceStart first(executable("pelorin"));
    const InstanceStart::Election running = first.elect({});
    ASSERT_TRUE(running.server && running.server->isListening());

    // The same file name in another folder has its own socket name, so this start is elected too,
    // with a listening server beside the first.
    InstanceStart copy(executable("copy/pelorin"));
    const InstanceStart::Election other = copy.elect({u"/music/a.wav"});
    ASSERT_TRUE(other.server);
    EXPECT_TRUE(other.server->isListening());
    EXPECT_FALSE(other.handedOver);
    EXPECT_NE(instanceSocketName(executable("pelorin")), instanceSocketName(executable("copy/pelorin")));
}

// The fault this guards: copies started together each handed over to
// nobody, or each opened a window, or the running copy started converting
// its own files while the others' were still on their way (a drop during a
// batch is ignored, so those were lost).
TEST_F(SingleInstanceTest, CopiesStartedTogetherEndInOneEventOfTheRunningCopy) {
    const std::string program = executable("pelorin");
    InstanceStart first(program);
    InstanceStart slow(program); // started with the first, elected later
    InstanceStart::Election running = first.elect({u"/own.wav"});
    ASSERT_TRUE(running.server && running.server->isListening());
    Recorder recorder;
    running.server->setHandlers(recorder.handlers());

    // A third copy hands over before the running one is ready to convert.
    EXPECT_TRUE(startServed(program, {u"/third.wav"}).handedOver);
    // A copy that hands over before gather is only held: its files must not reach the handlers
    // yet.
    EXPECT_TRUE(recorder.events.empty());

    // The first event waits while a copy marked as starting has not yet elected; 60000 is the
    // gathering's time-out, far longer than this test runs.
    running.server->gather({u"/own.wav"}, 60000);
    EXPECT_TRUE(recorder.events.empty()) << "a copy is still starting";
    // Serving for a while shows that the wait is not just an unserved queue.
    serveFor(100ms);
    EXPECT_TRUE(recorder.events.empty()) << "a copy is still starting";

    const InstanceStart::Election slowElection = electServed([&] {
        return slow.elect({u"/slow 1.wav", u"/slow 2.wav"});
    });
    EXPECT_FALSE(slowElection.server);
    EXPECT_TRUE(slowElection.handedOver);
    ASSERT_TRUE(serveUntil([&] { return !recorder.events.empty(); }));
    ASSERT_EQ(recorder.events.size(), 1u);
    // One event, in order: the running copy's own files first, then each handed-over copy's files
    // in arrival order.
    EXPECT_EQ(recorder.events[0],
              (std::vector<std::u16string>{u"/own.wav", u"/third.wav", u"/slow 1.wav", u"/slow 2.wav"}));
    // One show per copy that handed over: the third copy and the slow one.
    EXPECT_EQ(recorder.shown, 2);

    // A copy started afterwards reaches the window at work with its own event.
    EXPECT_TRUE(startServed(program, {u"/later.wav"}).handedOver);
    // After the gathering, each handover is delivered at once as an event of its own.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1], std::vector<std::u16string>{u"/later.wav"});
}

TEST_F(SingleInstanceTest, GatheringEndsAtItsTimeOutWhenACopyNeverHandsOver) {
    const std::string program = executable("pelorin");
    InstanceStart first(program);
    InstanceStart stuck(program); // marked as starting, never elects
    InstanceStart::Election running = first.elect({});
    ASSERT_TRUE(running.server);
    Recorder recorder;
    running.server->setHandlers(recorder.handlers());
    // The stuck copy never elects, so only the short time-out ends the gathering, which then
    // delivers the running copy's own files alone.
    running.server->gather({u"/own.wav"}, 200);
    ASSERT_TRUE(serveUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events[0], std::vector<std::u16string>{u"/own.wav"});
}

TEST_F(SingleInstanceTest, AStartThatGetsNoAnswerEndsWithoutAWindow) {
    const std::string program = executable("pelorin");
    InstanceStart first(program);
    const InstanceStart::Election running = first.elect({});
    ASSERT_TRUE(running.server && running.server->isListening());
    // This thread does not serve: the running copy hangs.
    const InstanceStart::Election second =
        std::async(std::launch::async, [&] { return InstanceStart(program).elect({u"/a.wav"}, 300); }).get();
    // Neither elected nor handed over: such a start must end without opening a window of its own.
    EXPECT_FALSE(second.server);
    EXPECT_FALSE(second.handedOver);
}

TEST_F(SingleInstanceTest, TheNextStartIsElectedWhenTheRunningCopyResigns) {
    const std::string program = executable("pelorin");
    {
        InstanceStart first(program);
        InstanceStart::Election running = first.elect({});
        ASSERT_TRUE(running.server && running.server->isListening());
        // Resetting the server resigns: its socket file is removed, so the next start does not
        // find it.
        running.server.reset();
        EXPECT_FALSE(fs::exists(instanceSocketName(program).toStdString()));
    }
    InstanceStart next(program);
    const InstanceStart::Election elected = next.elect({});
    ASSERT_TRUE(elected.server);
    EXPECT_TRUE(elected.server->isListening());
}

TEST_F(SingleInstanceTest, AStaleSocketDoesNotStopTheNextStart) {
    const std::string program = executable("pelorin");
    // What a killed running copy leaves: a socket file nobody listens on.
    const std::string socketPath = instanceSocketName(program).toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict bound leaves room in sun_path for the terminating zero, which the zeroed address
    // already holds.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(fs::is_socket(socketPath));

    InstanceStart start(program);
    // The start must find that nobody answers at the stale socket, take over anyway, and then
    // serve handovers as usual.
    InstanceStart::Election running = start.elect({});
    ASSERT_TRUE(running.server);
    EXPECT_TRUE(running.server->isListening());
    Recorder recorder;
    running.server->setHandlers(recorder.handlers());
    running.server->gather({});
    EXPECT_TRUE(startServed(program, {u"/a.wav"}).handedOver);
    EXPECT_EQ(recorder.shown, 1);
}

TEST_F(SingleInstanceTest, WithoutAPrivateFolderEveryStartRunsOnItsOwn) {
    TempFolder temp;
    // nullopt unsets XDG_RUNTIME_DIR, so the folder is sought under TMPDIR instead.
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmp("TMPDIR", temp.path().string());
    // The fallback already exists and is opened to everyone by the chmod that follows, since the
    // mode given at creation is subject to the umask.
    fs::create_directory(temp.path() / ("pelorin-" + std::to_string(::getuid())));
    ::chmod((temp.path() / ("pelorin-" + std::to_string(::getuid()))).c_str(), 0777);
    // A fallback that others may enter is refused, which leaves no folder at all.
    ASSERT_TRUE(instanceFolder().empty());

    const std::string program = executable("pelorin");
    InstanceStart first(program);
    InstanceStart second(program);
    // Without a folder, both starts get a server that does not listen, so each runs on its own
    // instead of handing over.
    const InstanceStart::Election one = first.elect({});
    const InstanceStart::Election two = second.elect({});
    ASSERT_TRUE(one.server && two.server);
    EXPECT_FALSE(one.server->isListening());
    EXPECT_FALSE(two.server->isListening());
}

// How XDG_RUNTIME_DIR is set in a case, and what the fallback under TMPDIR holds beforehand.
enum class RuntimeDir { Private, Unset, Relative, OpenToOthers, TooLongForASocket };
enum class Fallback { Absent, OpenToOthers, Link };
// The folder that instanceFolder must pick, or None for no folder at all.
enum class Chosen { RuntimeDir, Fallback, None };

struct FolderCase {
    const char* name;
    RuntimeDir runtimeDir;
    Fallback fallback;
    Chosen chosen;
};

// Lets gtest name a case in its messages.
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class InstanceFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(InstanceFolderTest, IsAFolderOnlyThisUserEnters) {
    const FolderCase& c = GetParam();
    TempFolder temp;
    // A 100-character folder name makes any socket path inside it too long for sun_path (108 bytes
    // on Linux).
    const fs::path runtime = c.runtimeDir == RuntimeDir::TooLongForASocket
                                 ? temp.path() / std::string(100, 'r')
                                 : temp.path() / "runtime";
    // The mode is set after creation so that the umask cannot change it; 0755 lets others read and
    // enter.
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), c.runtimeDir == RuntimeDir::OpenToOthers ? 0755 : 0700);
    std::optional<std::string> runtimeValue;
    // "runtime" is a relative path and must be ignored; Unset leaves the value empty, which
    // ScopedEnv takes as removing the variable.
    if (c.runtimeDir == RuntimeDir::Relative)
        runtimeValue = "runtime";
    else if (c.runtimeDir != RuntimeDir::Unset)
        runtimeValue = runtime.string();
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtimeValue);
    const fs::path tmp = temp.path() / "tmp";
    fs::create_directory(tmp);
    ScopedEnv tmpDir("TMPDIR", tmp.string());
    // The fallback is pelorin-<uid> under TMPDIR, the same name for every copy run by one user.
    const fs::path fallback = tmp / ("pelorin-" + std::to_string(::getuid()));
    if (c.fallback == Fallback::OpenToOthers) {
        fs::create_directory(fallback);
        ::chmod(fallback.c_str(), 0755);
    } else if (c.fallback == Fallback::Link) {
        fs::create_directory(temp.path() / "elsewhere");
        ::chmod((temp.path() / "elsewhere").c_str(), 0700);
        // A link to a private folder: the fallback must be refused because the name itself is a
        // link, whatever it points to.
        fs::create_directory_symlink(temp.path() / "elsewhere", fallback);
    }

    const fs::path chosen = instanceFolder();
    switch (c.chosen) {
    case Chosen::RuntimeDir:
        EXPECT_EQ(chosen, runtime);
        break;
    case Chosen::Fallback: {
        EXPECT_EQ(chosen, fallback);
        struct stat info {};
        // lstat, not stat, looks at the name itself, so a link would fail here; it must be a real
        // folder with mode 0700 exactly.
        ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        break;
    }
    case Chosen::None:
        EXPECT_TRUE(chosen.empty()) << chosen;
        break;
    }
    if (!chosen.empty()) {
        // Socket names are placed directly in the chosen folder, whatever the program path.
        EXPECT_EQ(fs::path(instanceSocketName("/usr/bin/pelorin").toStdString()).parent_path(), chosen);
    }
}

// An absent fallback is created private; an existing fallback that others may enter, or one that
// is a link, is refused rather than repaired.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceFolderTest,
    testing::Values(
        FolderCase{"RuntimeDir", RuntimeDir::Private, Fallback::Absent, Chosen::RuntimeDir},
        FolderCase{"UnsetMakesThePrivateFallback", RuntimeDir::Unset, Fallback::Absent, Chosen::Fallback},
        FolderCase{"RelativeIgnored", RuntimeDir::Relative, Fallback::Absent, Chosen::Fallback},
        FolderCase{"OpenRuntimeDirIgnored", RuntimeDir::OpenToOthers, Fallback::Absent, Chosen::Fallback},
        FolderCase{"TooLongForASocket", RuntimeDir::TooLongForASocket, Fallback::Absent, Chosen::Fallback},
        FolderCase{"OpenFallbackRefused", RuntimeDir::Unset, Fallback::OpenToOthers, Chosen::None},
        FolderCase{"LinkAsFallbackRefused", RuntimeDir::Unset, Fallback::Link, Chosen::None}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Copies of the helper program, each a process of its own.

std::vector<std::string> readLines(const fs::path& path) {
    // A file not yet created reads as no lines, so callers can poll it before the copy has written
    // anything.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Spawns the helper program with its output file as standard output; the destructor kills and
// reaps any copy not yet seen to end, so no test leaves a process behind.
class HelperCopy {
public:
    // barrier: the copy's input (-1: none); marked: its descriptor 3.
    HelperCopy(const std::vector<std::string>& arguments, const fs::path& output, int barrier = -1,
               int marked = -1)
        : m_output(output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy reads the barrier as its standard input, or /dev/null when there is none.
        if (barrier >= 0)
            posix_spawn_file_actions_adddup2(&actions, barrier, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // dup2 leaves descriptors 0 and 3 open across exec, while the O_CLOEXEC originals close;
        // so no copy holds the barrier's write end, and closing it in the test gives every copy
        // end of file.
        if (marked >= 0)
            posix_spawn_file_actions_adddup2(&actions, marked, 3);
        // Truncated on open, so each output file holds only this copy's run.
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the helper's path, which posix_spawn uses as given, without searching PATH.
        std::vector<std::string> all{PELORIN_INSTANCE_HELPER};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // These pointers point into all, which lives until after posix_spawn returns.
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // On failure, started() reports false and the destructor sends no signal.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HelperCopy() {
        // A copy already reaped is left alone, since its pid may belong to another process by now.
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    HelperCopy(const HelperCopy&) = delete;
    HelperCopy& operator=(const HelperCopy&) = delete;

    bool started() const { return m_pid > 0; }
    std::vector<std::string> lines() const { return readLines(m_output); }
    // The exit status once the copy has ended, checked without waiting.
    std::optional<int> ended() {
        // emplace gives waitpid a place for the status; when waitpid does not report this pid (0
        // while the copy runs, -1 on error), the value is dropped again; once set, it is kept and
        // waitpid is not called again.
        if (!m_status && m_pid > 0 && ::waitpid(m_pid, &m_status.emplace(), WNOHANG) != m_pid)
            m_status.reset();
        return m_status;
    }
    void kill(int signal) { ::kill(m_pid, signal); }

private:
    fs::path m_output;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Like serveUntil but only sleeps, because the copies are other processes and need no events from
// this thread.
bool waitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::ranges::find(lines, line) != lines.end();
}

struct RaceCase {
    const char* name;
    int copies;
    int serveAfterMs; // how long the elected copy keeps its loop from serving
    // How often the whole race is repeated, each time with fresh pipes and copies.
    int rounds;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.name;
}

class SingleInstanceRaceTest : public SingleInstanceTest, public testing::WithParamInterface<RaceCase> {};

// Copies marked as starting, then all let go at the same moment: exactly one
// runs, every other hands over to it, and its first event holds the files
// of all of them, whichever copy won.
TEST_P(SingleInstanceRaceTest, CopiesStartedTogetherEndInOneRunningCopyWithAllFiles) {
    const RaceCase& c = GetParam();
    // Each round is a new chance for the copies to meet in a bad order.
    for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int barrier[2];
        int marked[2];
        // Each copy waits on barrier's read end and writes to marked once it counts as starting;
        // O_CLOEXEC keeps both pipes out of the copies, except at the descriptors dup2 gives them.
        ASSERT_EQ(::pipe2(barrier, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(marked, O_CLOEXEC), 0);
        std::vector<std::string> allFiles;
        std::vector<std::unique_ptr<HelperCopy>> copies;
        for (int i = 0; i < c.copies; ++i) {
            // Some copies come without files.
            std::vector<std::string> arguments{"--barrier", "--serve-after", std::to_string(c.serveAfterMs)};
            // i % 3 files per copy: copy 0 has none, copy 1 one, copy 2 two, copy 3 none again;
            // each is expected as a line "file <path>".
            for (int k = 0; k < i % 3; ++k) {
                arguments.push_back("/media/round " + std::to_string(round) + "/copy " + std::to_string(i) +
                                    "-" + std::to_string(k) + ".wav");
                allFiles.push_back("file " + arguments.back());
            }
            copies.push_back(std::make_unique<HelperCopy>(
                arguments, m_runtime.path() / ("copy" + std::to_string(i) + ".out"), barrier[0], marked[1]));
            ASSERT_TRUE(copies.back()->started());
        }
        ::close(barrier[0]);
        ::close(marked[1]);
        // Counts one byte per copy until all are marked, before any is let go; a read of 0 means
        // every write end has closed, so a copy ended early.
        for (int count = 0; count < c.copies;) {
            pollfd ready{marked[0], POLLIN, 0};
            // kPatience in milliseconds, so a copy that never marks itself fails the test instead
            // of hanging it.
            ASSERT_EQ(::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
            char bytes[16];
            const ssize_t got = ::read(marked[0], bytes, sizeof bytes);
            ASSERT_GT(got, 0) << "a copy ended before it was marked as starting";
            count += static_cast<int>(got);
        }
        ::close(marked[0]);
        ::close(barrier[1]); // let them all go

        // ended() reaps each copy as it finishes, so the wait also collects every exit status.
        ASSERT_TRUE(waitUntil([&] {
            return std::ranges::all_of(copies, [](auto& copy) { return copy->ended().has_value(); });
        })) << "a copy did not end";
        int running = 0;
        for (auto& copy : copies) {
            const std::vector<std::string> lines = copy->lines();
            // Every copy must exit normally with status 0, the running one included.
            EXPECT_TRUE(WIFEXITED(*copy->ended()) && WEXITSTATUS(*copy->ended()) == 0);
            ASSERT_FALSE(lines.empty());
            // The first line of a copy's output tells its outcome: "running" or "handed-over".
            if (lines[0] != "running") {
                EXPECT_EQ(lines[0], "handed-over");
                continue;
            }
            ++running;
            // The winner logs one "shown" per other copy, and its file lines, sorted, must equal
            // the files of all copies, its own included.
            EXPECT_EQ(std::ranges::count(lines, std::string("shown")), c.copies - 1);
            ASSERT_TRUE(contains(lines, "event"));
            std::vector<std::string> received;
            std::ranges::copy_if(lines, std::back_inserter(received),
                                 [](const std::string& line) { return line.starts_with("file "); });
            std::ranges::sort(received);
            std::ranges::sort(allFiles);
            EXPECT_EQ(received, allFiles);
        }
        // Exactly one copy is running in each round.
        EXPECT_EQ(running, 1);
    }
}

// RunningCopySlowToServe keeps the winner from serving for 1000 ms, so the others' handovers meet
// a copy that is not yet answering.
INSTANTIATE_TEST_SUITE_P(Cases, SingleInstanceRaceTest,
                         testing::Values(RaceCase{"FourCopies", 4, 0, 10}, RaceCase{"EightCopies", 8, 0, 5},
                                         RaceCase{"RunningCopySlowToServe", 4, 1000, 3}),
                         [](const testing::TestParamInfo<RaceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SingleInstanceTest, AKilledRunningCopyDoesNotStopTheNextStart) {
    // The helper's canonical path, so that instanceSocketName finds the socket the helper made, as
    // the assertion below requires.
    const std::string program = fs::canonical(PELORIN_INSTANCE_HELPER).string();
    {
        // --stay keeps the copy running after it is elected, until a signal ends it.
        HelperCopy crashed({"--stay"}, m_runtime.path() / "crashed.out");
        ASSERT_TRUE(waitUntil([&] { return contains(crashed.lines(), "running"); }));
        // SIGKILL gives the copy no chance to remove its socket file.
        crashed.kill(SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return crashed.ended().has_value(); }));
    }
    ASSERT_TRUE(fs::is_socket(instanceSocketName(program).toStdString())) << "the kill left no socket behind";

    // The next copy must get past the stale socket and report itself running.
    HelperCopy next({"--stay"}, m_runtime.path() / "next.out");
    ASSERT_TRUE(waitUntil([&] { return !next.lines().empty(); }));
    EXPECT_EQ(next.lines()[0], "running");
    ASSERT_TRUE(waitUntil([&] { return contains(next.lines(), "event"); }));

    // Without --stay, a copy with a file hands over and ends; "handed-over" is its only output.
    HelperCopy third({"/media/after the crash.wav"}, m_runtime.path() / "third.out");
    ASSERT_TRUE(waitUntil([&] { return third.ended().has_value(); }));
    EXPECT_EQ(third.lines(), std::vector<std::string>{"handed-over"});
    ASSERT_TRUE(waitUntil([&] { return contains(next.lines(), "file /media/after the crash.wav"); }));
    EXPECT_TRUE(contains(next.lines(), "shown"));
    // SIGTERM must end the running copy, which the wait then confirms.
    next.kill(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return next.ended().has_value(); }));
}

} // namespace
