// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Thread.h"

#include "pelorin/base/tests/CaseName.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using s::test::PrintTo;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using s::thread::ITask;
using s::thread::ThreadPriority;
using s::thread::win::Thread;

// Converts to whole milliseconds, truncating toward zero.
long long millis(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A task that records when each run starts and ends, takes a set time, and
// can be held inside a chosen run until the test opens its gate.
class RecordingTask : public ITask {
public:
    explicit RecordingTask(std::chrono::milliseconds duration = 0ms, int holdRun = 0)
        : m_duration(duration), m_holdRun(holdRun) {}

    // The start and the worker's tid are recorded under the lock, while the sleep happens outside
    // it, so waiting threads can read the counts during a run.
    void run() override {
        int number;
        {
            std::scoped_lock lock(m_mutex);
            m_starts.push_back(Clock::now());
            m_tids.push_back(gettid());
            // Runs are numbered from 1, so the default holdRun of 0 never holds a run.
            number = static_cast<int>(m_starts.size());
            m_changed.notify_all();
        }
        if (m_duration > 0ms)
            std::this_thread::sleep_for(m_duration);
        if (number == m_holdRun) {
            std::unique_lock lock(m_mutex);
            // The predicate covers an open() that came before this wait, as well as spurious
            // wakeups.
            m_changed.wait(lock, [&] { return m_open; });
        }
        std::scoped_lock lock(m_mutex);
        m_ends.push_back(Clock::now());
        m_changed.notify_all();
    }

    void open() {
        std::scoped_lock lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits (at most 5 s) until n runs have started / ended.
    bool waitStarts(std::size_t n) {
        return waitFor([&] { return m_starts.size() >= n; });
    }
    bool waitEnds(std::size_t n) {
        return waitFor([&] { return m_ends.size() >= n; });
    }

    std::size_t starts() const {
        std::scoped_lock lock(m_mutex);
        return m_starts.size();
    }
    std::size_t ends() const {
        std::scoped_lock lock(m_mutex);
        return m_ends.size();
    }
    std::vector<Clock::time_point> startTimes() const {
        std::scoped_lock lock(m_mutex);
        return m_starts;
    }
    std::vector<Clock::time_point> endTimes() const {
        std::scoped_lock lock(m_mutex);
        return m_ends;
    }
    std::vector<pid_t> tids() const {
        std::scoped_lock lock(m_mutex);
        return m_tids;
    }

private:
    // Returns false after 5 s, so a stalled worker fails the assertion instead of hanging the
    // test.
    template <class Predicate> bool waitFor(Predicate done) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, done);
    }

    const std::chrono::milliseconds m_duration;
    const int m_holdRun;
    // Mutable so the const accessors can lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_starts;
    std::vector<Clock::time_point> m_ends;
    std::vector<pid_t> m_tids;
    bool m_open = false;
};

// Reads the nice value of one thread by passing its tid to getpriority; errno is cleared first
// because -1 is a valid nice value.
int niceOf(pid_t tid) {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// The pid is also the main thread's tid, so this gives the main thread's nice value.
int mainNice() {
    return niceOf(getpid());
}

// A new Thread already has its own parked worker, with a tid other than the caller's and Normal
// priority.
TEST(Thread, StartsParkedOnItsOwnSystemThread) {
    Thread thread;
    EXPECT_TRUE(thread.isIdle());
    EXPECT_TRUE(thread.hasWorker());
    EXPECT_NE(thread.id(), 0);
    EXPECT_NE(thread.id(), gettid());
    EXPECT_EQ(thread.getPriority(), ThreadPriority::Normal);
    EXPECT_EQ(std::u16string(thread.className()), u"s_thread_win_Thread");
}

TEST(Thread, RunOnceAndRunTimesRunOnTheWorker) {
    Thread thread;
    RecordingTask task;
    EXPECT_TRUE(thread.runOnce(&task));
    thread.waitIdle();
    ASSERT_EQ(task.ends(), 1u);
    // The run happened on the worker, not on the calling thread.
    EXPECT_EQ(task.tids()[0], thread.id());

    // runTimes(3) on top of the earlier single run brings the total to 4 ends.
    EXPECT_TRUE(thread.runTimes(&task, 3));
    thread.waitIdle();
    EXPECT_EQ(task.ends(), 4u);
    EXPECT_TRUE(thread.isIdle());
}

// A count of 0 is accepted but runs nothing; the sleep gives a stray run time to appear before the
// count is checked.
TEST(Thread, RunTimesZeroRunsNothingAndStaysParked) {
    Thread thread;
    RecordingTask task;
    EXPECT_TRUE(thread.runTimes(&task, 0));
    thread.waitIdle();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(task.starts(), 0u);
    EXPECT_TRUE(thread.isIdle());
    EXPECT_FALSE(thread.runOnce(nullptr)) << "a null task schedules nothing";
    thread.waitIdle();
}

// The second run is held while cancel is called: the thread stays busy until that run returns, and
// no third run starts after it.
TEST(Thread, CancelLetsTheCurrentRunOfAnEndlessScheduleFinishThenParks) {
    Thread thread;
    RecordingTask task(0ms, /*holdRun=*/2);
    thread.runForever(&task);
    ASSERT_TRUE(task.waitStarts(2));
    thread.cancel();
    EXPECT_FALSE(thread.isIdle()) << "the second run is still in progress";
    task.open();
    thread.waitIdle();
    EXPECT_EQ(task.ends(), 2u) << "the current run completes";
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(task.starts(), 2u) << "no run follows a cancel";
    EXPECT_TRUE(thread.isIdle());
}

// A schedule given while a run is in progress replaces the endless one once that run returns, so
// the endless task ends only once.
TEST(Thread, NewScheduleReplacesTheOldOneAfterTheCurrentRun) {
    Thread thread;
    RecordingTask endless(0ms, /*holdRun=*/1);
    RecordingTask once;
    thread.runForever(&endless);
    ASSERT_TRUE(endless.waitStarts(1));
    thread.runOnce(&once);
    endless.open();
    thread.waitIdle();
    EXPECT_EQ(endless.ends(), 1u);
    EXPECT_EQ(once.ends(), 1u);
}

enum class Schedule { TimesAtRate, TimesPaced, ForeverAtRate, ForeverPaced };

// Bounds in milliseconds on the gap between consecutive starts, kept wide to allow for scheduling
// jitter.
struct PacingCase {
    const char* name;
    Schedule schedule;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds taskTime;
    long long minStartGap; // between consecutive starts
    long long maxStartGap;
};

class Pacing : public testing::TestWithParam<PacingCase> {};

// AtRate spaces run starts one interval apart; Paced pauses for the interval after each run ends.
TEST_P(Pacing, SpacesTheRuns) {
    const PacingCase& c = GetParam();
    Thread thread;
    RecordingTask task(c.taskTime);
    switch (c.schedule) {
    case Schedule::TimesAtRate:
        thread.runTimesAtRate(&task, 3, c.interval);
        break;
    case Schedule::TimesPaced:
        thread.runTimesPaced(&task, 3, c.interval);
        break;
    case Schedule::ForeverAtRate:
        thread.runForeverAtRate(&task, c.interval);
        break;
    case Schedule::ForeverPaced:
        thread.runForeverPaced(&task, c.interval);
        break;
    }
    ASSERT_TRUE(task.waitStarts(3));
    // Endless schedules are cancelled after the third start; only the first three gaps are
    // checked, so a later run does no harm.
    const bool endless = c.schedule == Schedule::ForeverAtRate || c.schedule == Schedule::ForeverPaced;
    if (endless)
        thread.cancel();
    thread.waitIdle();
    const Clock::time_point idle = Clock::now();

    const auto starts = task.startTimes();
    ASSERT_GE(starts.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const long long gap = millis(starts[i] - starts[i - 1]);
        EXPECT_GE(gap, c.minStartGap) << "between runs " << i << " and " << i + 1;
        EXPECT_LE(gap, c.maxStartGap) << "between runs " << i << " and " << i + 1;
    }
    if (!endless) {
        EXPECT_EQ(starts.size(), 3u);
        // For a finite schedule, idle comes less than one interval after the last run ends, so no
        // pause follows it.
        EXPECT_LT(millis(idle - task.endTimes().back()), c.interval.count()) << "no pause after the last run";
    }
}

// Paced example: a 30 ms run plus a 100 ms pause gives a gap of about 130, inside 125-260;
// ForeverPaced gives 10 + 80 = 90, inside 85-220.
INSTANTIATE_TEST_SUITE_P(Schedules, Pacing,
                         testing::Values(
                             // Short runs start one period apart.
                             PacingCase{"AtRateShortTask", Schedule::TimesAtRate, 150ms, 10ms, 140, 280},
                             // Runs longer than the period follow each other without a pause (a
                             // pause would make the gap 200 + 100).
                             PacingCase{"AtRateLongTask", Schedule::TimesAtRate, 100ms, 200ms, 195, 290},
                             // Pauses come after each run: start gap = run + pause.
                             PacingCase{"PacedPausesAfterEachRun", Schedule::TimesPaced, 100ms, 30ms, 125,
                                        260},
                             PacingCase{"ForeverAtRate", Schedule::ForeverAtRate, 100ms, 10ms, 90, 220},
                             PacingCase{"ForeverPaced", Schedule::ForeverPaced, 80ms, 10ms, 85, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

// cancelAndWait ends a 10 s pause well within 2 s, and no second run starts.
TEST(Thread, CancelCutsAPauseShort) {
    Thread thread;
    RecordingTask task;
    thread.runForeverPaced(&task, 10s);
    ASSERT_TRUE(task.waitEnds(1));
    const Clock::time_point before = Clock::now();
    thread.cancelAndWait();
    EXPECT_LT(millis(Clock::now() - before), 2000);
    EXPECT_EQ(task.starts(), 1u);
}

// The delay is set while run 1 is held, so the worker sleeps about 200 ms between the end of run 1
// and the start of run 2.
TEST(Thread, StartDelaySleepsOnceBeforeTheNextStep) {
    Thread thread;
    RecordingTask task(0ms, /*holdRun=*/1);
    thread.runTimes(&task, 2);
    ASSERT_TRUE(task.waitStarts(1));
    thread.setStartDelay(200ms);
    task.open();
    thread.waitIdle();
    const auto starts = task.startTimes();
    const auto ends = task.endTimes();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GE(millis(starts[1] - ends[0]), 190);
    EXPECT_LT(millis(starts[1] - ends[0]), 1000);

    // A run operation drops a delay that was set before it.
    RecordingTask prompt;
    // runOnce drops this 5 s delay, so the run starts within a second instead of after 5 s.
    thread.setStartDelay(5s);
    const Clock::time_point scheduled = Clock::now();
    thread.runOnce(&prompt);
    ASSERT_TRUE(prompt.waitStarts(1));
    EXPECT_LT(millis(prompt.startTimes()[0] - scheduled), 1000);
    thread.waitIdle();
}

TEST(Thread, SuspendParksAtTheNextStepUntilResumed) {
    Thread thread;
    RecordingTask task(5ms);
    thread.runForever(&task);
    ASSERT_TRUE(task.waitStarts(2));
    thread.suspend();
    const std::size_t atSuspend = task.starts();
    std::this_thread::sleep_for(80ms);
    // One run may already have been chosen when suspend arrives, so at most one more start is
    // allowed.
    EXPECT_LE(task.starts(), atSuspend + 1) << "at most a run already decided on starts";
    EXPECT_FALSE(thread.isIdle()) << "runs are still pending";
    const std::size_t parked = task.starts();
    thread.resume();
    ASSERT_TRUE(task.waitStarts(parked + 2));
    thread.cancelAndWait();
}

// After a 100 ms wait on a held run, waitIdleOrRestart returns false and sets up a fresh parked
// worker with a new tid and the same priority.
TEST(Thread, WaitIdleOrRestartAbandonsAStuckRunToAFreshWorker) {
    Thread thread;
    thread.setPriority(ThreadPriority::BelowNormal);
    RecordingTask stuck(0ms, /*holdRun=*/1);
    thread.runTimes(&stuck, 3);
    ASSERT_TRUE(stuck.waitStarts(1));
    const pid_t stuckTid = thread.id();

    EXPECT_FALSE(thread.waitIdleOrRestart(100ms));
    EXPECT_TRUE(thread.isIdle()) << "the fresh worker starts parked";
    EXPECT_NE(thread.id(), stuckTid);
    EXPECT_EQ(thread.getPriority(), ThreadPriority::BelowNormal) << "the last priority carries over";

    RecordingTask fresh(2ms);
    thread.runForever(&fresh);
    ASSERT_TRUE(fresh.waitStarts(2));
    EXPECT_EQ(fresh.tids()[0], thread.id());

    // The stuck run returns: its worker must neither run its old schedule
    // again nor disturb the new one.
    stuck.open();
    ASSERT_TRUE(stuck.waitEnds(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stuck.starts(), 1u);
    EXPECT_FALSE(thread.isIdle()) << "the endless schedule of the fresh worker goes on";
    const std::size_t before = fresh.starts();
    ASSERT_TRUE(fresh.waitStarts(before + 2));
    thread.cancelAndWait();
    // After cancelAndWait the thread is already idle, so the call returns true without restarting.
    EXPECT_TRUE(thread.waitIdleOrRestart(100ms));
}

TEST(Thread, QuitAndWaitEndsTheWorkerAfterTheCurrentRun) {
    Thread thread;
    RecordingTask task(50ms);
    thread.runTimes(&task, 5);
    ASSERT_TRUE(task.waitStarts(1));
    // quitAndWait lets the current 50 ms run finish and ends the worker before all 5 runs are
    // done.
    thread.quitAndWait();
    EXPECT_FALSE(thread.hasWorker());
    EXPECT_EQ(task.ends(), task.starts()) << "the run in progress completed";
    EXPECT_LT(task.starts(), 5u);
    // With no worker, runOnce refuses the task, isIdle reports true and waitIdle returns at once.
    EXPECT_FALSE(thread.runOnce(&task)) << "a finished thread runs nothing";
    EXPECT_TRUE(thread.isIdle());
    thread.waitIdle();

    // reset gives the Thread a new parked worker, and scheduling works again.
    thread.reset(); // what the pool does: a fresh parked worker
    EXPECT_TRUE(thread.hasWorker());
    const std::size_t before = task.ends();
    EXPECT_TRUE(thread.runOnce(&task));
    thread.waitIdle();
    EXPECT_EQ(task.ends(), before + 1);
}

// Leaving the scope destroys the Thread, and ends equal to starts shows the destructor waited for
// the run in progress.
TEST(Thread, DestructionWaitsForTheRunInProgress) {
    RecordingTask task(20ms);
    {
        Thread thread;
        thread.runForever(&task);
        ASSERT_TRUE(task.waitStarts(1));
    }
    EXPECT_EQ(task.ends(), task.starts());
}

class ThrowingTask : public ITask {
public:
    void run() override {
        // The counter is atomic because the worker writes it while the test thread reads it.
        ++runs;
        throw std::runtime_error("task failed");
    }
    std::atomic<int> runs = 0;
};

// Exceptions thrown by run do not stop the schedule: both runs happen, and the worker still takes
// new tasks.
TEST(Thread, AThrowingTaskDoesNotEndTheWorker) {
    Thread thread;
    ThrowingTask failing;
    thread.runTimes(&failing, 2);
    thread.waitIdle();
    EXPECT_EQ(failing.runs, 2);
    RecordingTask task;
    thread.runOnce(&task);
    thread.waitIdle();
    EXPECT_EQ(task.ends(), 1u);
}

// A task that calls the waiting operations of its own thread: they must not
// wait for themselves.
class SelfWaitingTask : public ITask {
public:
    explicit SelfWaitingTask(Thread& thread) : m_thread(thread) {}
    void run() override {
        m_thread.waitIdle();
        m_thread.cancelAndWait();
        done = true;
    }
    std::atomic<bool> done = false;

private:
    Thread& m_thread;
};

// The task's own cancelAndWait stops the endless schedule from inside, so the outer waitIdle
// returns after the first run.
TEST(Thread, WaitingFromItsOwnTaskReturnsAtOnce) {
    Thread thread;
    SelfWaitingTask task(thread);
    thread.runForever(&task);
    thread.waitIdle();
    EXPECT_TRUE(task.done);
}

TEST(Thread, BelowNormalReallyLowersTheWorker) {
    Thread thread;
    const int base = mainNice();
    thread.setPriority(ThreadPriority::BelowNormal);
    // BelowNormal adds 5 to the main thread's nice value and Lowest adds 10, each capped at 19,
    // the highest nice value on Linux.
    EXPECT_EQ(niceOf(thread.id()), std::min(base + 5, 19));
    EXPECT_EQ(thread.getPriority(), ThreadPriority::BelowNormal);
    thread.setPriority(ThreadPriority::Lowest);
    EXPECT_EQ(niceOf(thread.id()), std::min(base + 10, 19));

    // Raising it back needs privileges; without them it is refused quietly.
    thread.setPriority(ThreadPriority::Normal);
    // Only root can be sure the lowered nice value is raised again; otherwise the test checks only
    // that the priority did not drop to Idle.
    if (geteuid() == 0) {
        EXPECT_EQ(thread.getPriority(), ThreadPriority::Normal);
    } else {
        EXPECT_NE(thread.getPriority(), ThreadPriority::Idle);
    }
}

// release returns the thread to the pool cancelled, with tag 0 and parked; the next take hands
// back the same object, and the old task starts no more runs.
TEST(Thread, GivenBackToItsPoolItIsCancelledNormalAndParked) {
    Thread* thread = Thread::take();
    RecordingTask task(5ms);
    thread->setPriority(ThreadPriority::BelowNormal);
    thread->setTag(42);
    thread->runForever(&task);
    ASSERT_TRUE(task.waitStarts(1));
    thread->release();
    const std::size_t atRelease = task.starts();

    Thread* again = Thread::take();
    EXPECT_EQ(again, thread);
    EXPECT_TRUE(again->isIdle());
    EXPECT_EQ(again->tag(), 0u);
    if (geteuid() == 0) {
        EXPECT_EQ(again->getPriority(), ThreadPriority::Normal);
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(task.starts(), atRelease);
    RecordingTask next;
    again->runOnce(&next);
    again->waitIdle();
    EXPECT_EQ(next.ends(), 1u);
    again->release();
}

} // namespace
