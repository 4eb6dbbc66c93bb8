// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Thread.h"

#include "pelorin/base/EasyPooler.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace s::thread::win {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The schedule and flags one worker runs on. The Thread and its worker own
// it together; after a restart the abandoned worker keeps the old block to
// itself.
struct Thread::State {
    // Guards every plain field of the block; the atomic flags are also written under it, so a
    // waiter whose predicate reads them cannot miss the notify that follows.
    std::mutex lock;
    std::condition_variable wake;    // to the worker: a new schedule, resume, quit
    std::condition_variable changed; // to waiters: started, idle, finished, orphaned

    ITask* task = nullptr;
    std::int64_t runsLeft = 0; // -1: without end
    Pacing pacing = Pacing::None;
    Milliseconds interval{0};
    Milliseconds startDelay{0};
    // Bumped by every run operation, cancel and quit, so that a pause or a
    // start delay of an old schedule ends early.
    std::uint64_t generation = 0;
    bool suspended = false;
    bool quitRequested = false;
    // Set only by waitIdleOrRestart; from then on the Thread uses a new block, and the old worker
    // leaves its loop at its next check.
    bool orphaned = false;
    pid_t tid = 0;
    std::thread::id workerId; // written once, before started
    std::atomic<bool> started = false;

    // Starts true so a new worker reads as parked; schedule() sets it false, and only the worker
    // sets it back once runsLeft reaches 0.
    std::atomic<bool> idle = true;
    std::atomic<bool> finished = false;

    bool stopping() const { return quitRequested || orphaned; }
    // started is read first, with acquire, so workerId is read only after the worker's
    // release-store has published it.
    bool onWorker() const {
        return started.load(std::memory_order_acquire) && std::this_thread::get_id() == workerId;
    }
};

namespace {

// Read once and cached; getpriority may legally return -1, so errno, cleared first, tells a
// failure from that value, and a failure reads as 0.
int processNice() {
    static const int nice = [] {
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno ? 0 : value;
    }();
    return nice;
}

// Works by ranges, so values between the named levels also map: level 5 falls in 2..14 and gets
// -10, the offset of Highest.
int niceOffset(ThreadPriority priority) {
    const int level = static_cast<int>(priority);
    if (level <= -15)
        return 19;
    if (level <= -2)
        return 10;
    if (level == -1)
        return 5;
    if (level == 0)
        return 0;
    if (level == 1)
        return -5;
    if (level < 15)
        return -10;
    return -20;
}

// Boundaries lie between the offsets of neighbouring levels: an offset of 4, between BelowNormal's
// 5 and Normal's 0, is >= 3 and reads as BelowNormal.
ThreadPriority levelOfOffset(int offset) {
    if (offset >= 15)
        return ThreadPriority::Idle;
    if (offset >= 8)
        return ThreadPriority::Lowest;
    if (offset >= 3)
        return ThreadPriority::BelowNormal;
    if (offset > -3)
        return ThreadPriority::Normal;
    if (offset > -8)
        return ThreadPriority::AboveNormal;
    if (offset > -15)
        return ThreadPriority::Highest;
    return ThreadPriority::TimeCritical;
}

void applyPriority(pid_t tid, ThreadPriority priority) {
    // The offset is added to the process's nice, not the thread's current one, so repeated sets do
    // not add up; the sum is clamped to the kernel's range.
    const int nice = std::clamp(processNice() + niceOffset(priority), -20, 19);
    // Raising the priority needs privileges; a refusal leaves it as it is.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

} // namespace

// Holds the block's lock except while a task runs. Each pass handles one step (suspension, start
// delay, one run or parking) and loops, so flags changed during a wait are checked again in that
// order.
void Thread::workerLoop(const std::shared_ptr<State>& state) {
    State& st = *state;
    std::unique_lock lock(st.lock);
    // Published before started, which startWorker waits for, so the priority is applied to a valid
    // tid.
    st.tid = gettid();
    st.workerId = std::this_thread::get_id();
    st.started.store(true, std::memory_order_release);
    st.changed.notify_all();

    while (!st.stopping()) {
        if (st.suspended) {
            st.wake.wait(lock, [&] { return !st.suspended || st.stopping(); });
            continue;
        }
        if (st.startDelay > 0ms) {
            // Taken out before waiting so the delay applies once; a run operation, cancel or quit
            // bumps generation and ends the sleep early.
            const Milliseconds delay = std::exchange(st.startDelay, 0ms);
            const std::uint64_t generation = st.generation;
            st.wake.wait_for(lock, delay, [&] { return st.stopping() || st.generation != generation; });
            continue;
        }
        if (st.runsLeft != 0) {
            if (st.runsLeft > 0)
                --st.runsLeft;
            // Computed after the decrement: with runsLeft 3 the runs leave 2, 1, 0, so only the
            // last of the three has no pause after it.
            const bool more = st.runsLeft != 0;
            const Pacing pacing = st.pacing;
            const Milliseconds interval = st.interval;
            const std::uint64_t generation = st.generation;
            // Copied under the lock because another thread may replace the schedule while the task
            // runs unlocked.
            ITask* task = st.task;

            lock.unlock();
            const Clock::time_point start = Clock::now();
            try {
                task->run();
            } catch (...) {
                // A task that throws must not take the worker down with it:
                // its Thread would never become idle again.
            }
            lock.lock();

            if (st.orphaned)
                break; // abandoned by waitIdleOrRestart: touch nothing more
            // No pause when a new schedule, cancel or quit changed generation during the run.
            if (pacing != Pacing::None && more && st.generation == generation) {
                // Pause counts from the run's end, Period from its start: with a 100 ms period and
                // a 130 ms run, until is already past and the next run starts at once.
                const Clock::time_point until =
                    pacing == Pacing::Pause ? Clock::now() + interval : start + interval;
                st.wake.wait_until(lock, until, [&] { return st.stopping() || st.generation != generation; });
            }
            continue;
        }
        st.idle = true;
        st.changed.notify_all();
        const std::uint64_t generation = st.generation;
        st.wake.wait(lock, [&] { return st.stopping() || st.generation != generation; });
    }
    st.finished = true;
    st.changed.notify_all();
}

Thread::Thread() {
    std::scoped_lock guard(m_stateLock);
    startWorker();
}

Thread::~Thread() {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    if (st->onWorker()) {
        // Destroyed by its own task: the worker cannot join itself. It ends
        // when the task returns and sees the quit on its block.
        requestQuit();
        m_worker.detach();
        return;
    }
    quitAndWait();
}

void Thread::startWorker() {
    auto st = std::make_shared<State>();
    try {
        // The lambda owns its own shared_ptr, so the block outlives the Thread when the worker is
        // detached or abandoned.
        m_worker = std::jthread([st] { workerLoop(st); });
    } catch (const std::system_error&) {
        // A refused thread leaves no block, and every operation then behaves as if there were no
        // worker.
        m_state.reset();
        return;
    }
    {
        std::unique_lock lock(st->lock);
        st->changed.wait(lock, [&] { return st->started.load(); });
        applyPriority(st->tid, m_priority.load());
    }
    m_state = std::move(st);
}

Thread* Thread::take() {
    return ClassPool<Thread>::take();
}

void Thread::release() {
    ClassPool<Thread>::give(this);
}

void Thread::reset() {
    // Cancel and wait first, so the task pointer is cleared only after its last run has returned.
    cancelAndWait();
    setPriority(ThreadPriority::Normal);
    m_tag.store(0, std::memory_order_relaxed);
    std::scoped_lock guard(m_stateLock);
    if (m_state) {
        std::scoped_lock lock(m_state->lock);
        m_state->task = nullptr;
        m_state->startDelay = 0ms;
        m_state->suspended = false;
        // A live worker is kept; only a finished or quitting one is joined and replaced below.
        if (!m_state->finished && !m_state->quitRequested)
            return;
    }
    if (m_worker.joinable())
        m_worker.join();
    startWorker();
}

std::shared_ptr<Thread::State> Thread::state() const {
    std::scoped_lock guard(m_stateLock);
    return m_state;
}

bool Thread::hasWorker() const {
    std::shared_ptr<State> st = state();
    return st && !st->finished;
}

pid_t Thread::id() const {
    std::shared_ptr<State> st = state();
    if (!st)
        return 0;
    std::scoped_lock lock(st->lock);
    return st->finished ? 0 : st->tid;
}

bool Thread::schedule(ITask* task, std::int64_t runs, Pacing pacing, Milliseconds interval) {
    std::shared_ptr<State> st = state();
    if (!st)
        return false;
    std::scoped_lock lock(st->lock);
    if (st->stopping() || st->finished)
        return false;
    st->task = task;
    // A null task leaves runsLeft 0, so the worker finds nothing to run and marks itself idle
    // again.
    st->runsLeft = task ? runs : 0;
    st->pacing = pacing;
    st->interval = interval;
    st->startDelay = 0ms;
    st->suspended = false;
    st->idle = false;
    ++st->generation;
    st->wake.notify_all();
    return task != nullptr;
}

bool Thread::runOnce(ITask* task) {
    return schedule(task, 1, Pacing::None, 0ms);
}

bool Thread::runTimes(ITask* task, std::uint32_t n) {
    return schedule(task, n, Pacing::None, 0ms);
}

bool Thread::runTimesPaced(ITask* task, std::uint32_t n, Milliseconds pause) {
    return schedule(task, n, Pacing::Pause, pause);
}

bool Thread::runTimesAtRate(ITask* task, std::uint32_t n, Milliseconds period) {
    return schedule(task, n, Pacing::Period, period);
}

bool Thread::runForever(ITask* task) {
    return schedule(task, -1, Pacing::None, 0ms);
}

bool Thread::runForeverPaced(ITask* task, Milliseconds pause) {
    return schedule(task, -1, Pacing::Pause, pause);
}

bool Thread::runForeverAtRate(ITask* task, Milliseconds period) {
    return schedule(task, -1, Pacing::Period, period);
}

bool Thread::isIdle() const {
    std::shared_ptr<State> st = state();
    // Without a block the thread counts as idle, so waiting on it never blocks.
    return !st || st->idle || st->finished;
}

void Thread::waitIdle() {
    std::shared_ptr<State> st = state();
    if (!st || st->onWorker())
        return;
    std::unique_lock lock(st->lock);
    st->changed.wait(lock, [&] { return st->idle || st->finished || st->orphaned; });
}

bool Thread::waitIdleOrRestart(Milliseconds limit) {
    std::shared_ptr<State> st = state();
    if (!st)
        return true;
    // While its own task runs, idle is false, so this returns without restarting.
    if (st->onWorker())
        return st->idle;
    {
        std::unique_lock lock(st->lock);
        // orphaned in the predicate lets other waiters on the old block return once one caller has
        // abandoned it.
        if (st->changed.wait_for(lock, limit, [&] { return st->idle || st->finished || st->orphaned; }))
            return true;
        st->orphaned = true;
        st->wake.notify_all();
        st->changed.notify_all();
    }
    std::scoped_lock guard(m_stateLock);
    // Another caller may already have replaced the block; only the first one detaches and
    // restarts.
    if (m_state == st) {
        m_worker.detach();
        startWorker();
    }
    return false;
}

void Thread::cancel() {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    std::scoped_lock lock(st->lock);
    // The current run completes and none follows; the generation bump ends a pause, start delay or
    // park wait at once.
    st->runsLeft = 0;
    st->suspended = false;
    ++st->generation;
    st->wake.notify_all();
}

void Thread::cancelAndWait() {
    cancel();
    waitIdle();
}

void Thread::waitFinished() {
    std::shared_ptr<State> st = state();
    if (!st || st->onWorker())
        return;
    {
        std::unique_lock lock(st->lock);
        st->changed.wait(lock, [&] { return st->finished || st->orphaned; });
    }
    std::scoped_lock guard(m_stateLock);
    // After a restart m_worker belongs to the new block, so it is joined only when this block is
    // still current.
    if (m_state == st && m_worker.joinable())
        m_worker.join();
}

void Thread::requestQuit() {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    std::scoped_lock lock(st->lock);
    st->quitRequested = true;
    st->suspended = false;
    ++st->generation;
    st->wake.notify_all();
}

void Thread::quitAndWait() {
    requestQuit();
    waitFinished();
}

void Thread::setStartDelay(Milliseconds delay) {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    std::scoped_lock lock(st->lock);
    // Negative delays become 0, which the worker treats as no delay.
    st->startDelay = std::max(delay, 0ms);
}

void Thread::resume() {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    std::scoped_lock lock(st->lock);
    st->suspended = false;
    st->wake.notify_all();
}

void Thread::suspend() {
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    std::scoped_lock lock(st->lock);
    // No notify: the worker sees the flag at its next pass, after the current run or wait ends.
    st->suspended = true;
}

ThreadPriority Thread::getPriority() const {
    std::shared_ptr<State> st = state();
    if (st) {
        std::scoped_lock lock(st->lock);
        if (!st->finished) {
            errno = 0;
            // Reads the live nice rather than m_priority; errno tells a -1 nice from a failure.
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(st->tid));
            if (errno == 0)
                return levelOfOffset(nice - processNice());
        }
    }
    return m_priority.load();
}

void Thread::setPriority(ThreadPriority priority) {
    // Stored first, so a worker started later by startWorker receives this level.
    m_priority.store(priority);
    std::shared_ptr<State> st = state();
    if (!st)
        return;
    // Under the block's lock the worker cannot have ended, so its id still
    // names it and no other thread.
    std::scoped_lock lock(st->lock);
    if (!st->finished)
        applyPriority(st->tid, priority);
}

void Thread::run() {
    ITask* task = nullptr;
    if (std::shared_ptr<State> st = state()) {
        std::scoped_lock lock(st->lock);
        // Only the pointer is read under the lock; the task then runs on the caller, possibly at
        // the same time as the worker runs it.
        task = st->task;
    }
    if (task)
        task->run();
}

} // namespace s::thread::win
