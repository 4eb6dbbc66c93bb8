// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace s::thread {

class ITask {
public:
    virtual ~ITask() = default;
    virtual void run() = 0;
};

// Thread priorities on the Windows scale. On Linux each level is a nice
// offset from the process's own nice value (read once from the main thread):
// Idle +19, Lowest +10, BelowNormal +5, Normal 0, AboveNormal -5, Highest -10,
// TimeCritical -20, clamped to the kernel's range. Raising a priority needs
// privileges; without them the request is ignored silently and the thread
// keeps the priority it has.
enum class ThreadPriority : int {
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
    TimeCritical = 15,
};

class IThread : public base::IObject, public base::IPoolable, public ITask {
public:
    using Milliseconds = std::chrono::milliseconds;

    virtual bool runOnce(ITask* task) = 0;
    virtual bool runTimes(ITask* task, std::uint32_t n) = 0;
    virtual bool runTimesPaced(ITask* task, std::uint32_t n, Milliseconds pause) = 0;
    virtual bool runTimesAtRate(ITask* task, std::uint32_t n, Milliseconds period) = 0;
    virtual bool runForever(ITask* task) = 0;
    virtual bool runForeverPaced(ITask* task, Milliseconds pause) = 0;
    virtual bool runForeverAtRate(ITask* task, Milliseconds period) = 0;
    virtual bool isIdle() const = 0;
    virtual void waitIdle() = 0;
    virtual bool waitIdleOrRestart(Milliseconds limit) = 0;
    virtual void cancel() = 0;
    virtual void cancelAndWait() = 0;
    virtual void waitFinished() = 0;
    virtual void requestQuit() = 0;
    virtual void quitAndWait() = 0;
    virtual void setStartDelay(Milliseconds delay) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual ThreadPriority getPriority() const = 0;
    virtual void setPriority(ThreadPriority priority) = 0;
    virtual void setTag(std::uintptr_t tag) = 0;
    virtual std::uintptr_t tag() const = 0;
};

namespace win {

// A persistent worker thread that runs an ITask on a schedule and parks when
// it has nothing to do, so one system thread serves many runs.
//
// Schedules. Each run operation replaces the schedule, drops a pending start
// delay and a pause in progress, and wakes the worker; a run already in
// progress completes first. runTimes* run a task n times (n = 0 runs
// nothing), runForever* until cancelled. *Paced pause the given time after
// each run but the last; *AtRate start each run one period after the
// previous start, or at once when the run took longer. The task must stay
// valid until the thread is idle again. A null task schedules no run.
// Run operations answer false when there is no worker to run them (the
// system refused the thread, or the worker has quit).
//
// States. Parked (idle): after construction and whenever no run is pending.
// Running, or pausing between runs. Finished: after requestQuit(), which the
// worker sees between runs; a finished Thread runs nothing more until it is
// reset (given back to its pool).
//
// cancel() ends the schedule: the current run completes, none follows.
// suspend() parks the worker at its next step (before the next run or
// pause), with any pending runs kept, until resume() or a new run operation.
// setStartDelay() makes the worker sleep once before its next step; a
// following run operation clears it, so it is meant for a thread that is
// already running a schedule.
//
// Waiting. waitIdle() blocks until no run is pending; waitFinished() until
// the worker has ended (it never returns unless someone requests the quit).
// Called from the worker's own task, the waiting operations return at once:
// the worker cannot wait for itself.
//
// A run that does not return. We cannot kill a system thread safely, so
// waitIdleOrRestart(limit) abandons it instead: the schedule, its lock and
// its flags live in a state block shared by the Thread and its worker. When
// the thread is still busy after limit, the Thread marks that block orphaned,
// detaches the stuck system thread and starts a fresh worker on a new block,
// parked, at the last priority set. The stuck run holds none of the Thread's
// locks; if it ever returns, its worker sees the orphan mark and ends
// without touching the Thread or the new block. Whatever that run itself
// uses (its task above all) must stay valid until it returns or the process
// ends.
//
// Destroying a Thread requests the quit and joins the worker, waiting for a
// run in progress. A Thread given back to its pool is reset first: pending
// runs are cancelled and waited for, the priority returns to normal, the tag
// to 0, and a finished worker is replaced by a fresh parked one.
//
// All operations may be called from any thread.
class Thread final : public IThread {
public:
    Thread();
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    [[nodiscard]] static Thread* take();

    bool runOnce(ITask* task) override;
    bool runTimes(ITask* task, std::uint32_t n) override;
    bool runTimesPaced(ITask* task, std::uint32_t n, Milliseconds pause) override;
    bool runTimesAtRate(ITask* task, std::uint32_t n, Milliseconds period) override;
    bool runForever(ITask* task) override;
    bool runForeverPaced(ITask* task, Milliseconds pause) override;
    bool runForeverAtRate(ITask* task, Milliseconds period) override;

    bool isIdle() const override;
    void waitIdle() override;
    // True when the thread became idle within limit, false when it had to be
    // restarted.
    bool waitIdleOrRestart(Milliseconds limit) override;
    void cancel() override;
    void cancelAndWait() override;
    void waitFinished() override;
    void requestQuit() override;
    void quitAndWait() override;
    void setStartDelay(Milliseconds delay) override;
    void resume() override;
    void suspend() override;

    // The worker's actual priority as a level (nice values between levels
    // read as the nearer level); the last level set when there is no worker.
    ThreadPriority getPriority() const override;
    void setPriority(ThreadPriority priority) override;
    void setTag(std::uintptr_t tag) override { m_tag.store(tag, std::memory_order_relaxed); }
    std::uintptr_t tag() const override { return m_tag.load(std::memory_order_relaxed); }

    // The kernel thread id of the current worker; 0 when there is none.
    pid_t id() const;
    bool hasWorker() const;

    // Running a Thread as a task runs its current task once, synchronously,
    // on the calling thread, outside the schedule.
    void run() override;

    const char16_t* className() const override { return u"s_thread_win_Thread"; }
    Thread* newInstance() const override { return take(); }
    void release() override;
    void reset() override;

private:
    enum class Pacing { None, Pause, Period };
    struct State;

    static void workerLoop(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state() const;
    bool schedule(ITask* task, std::int64_t runs, Pacing pacing, Milliseconds interval);
    // Must be called with m_stateLock held.
    void startWorker();

    mutable std::mutex m_stateLock;
    std::shared_ptr<State> m_state;
    std::jthread m_worker;
    std::atomic<ThreadPriority> m_priority = ThreadPriority::Normal;
    std::atomic<std::uintptr_t> m_tag = 0;
};

} // namespace win

} // namespace s::thread
