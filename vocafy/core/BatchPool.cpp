// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/BatchPool.h"

#include <algorithm>
#include <system_error>

namespace vocafy {

// Each submitted list becomes one job per entry, and all of a list's jobs share one Batch that
// holds the list, the handlers and a running tally. Jobs wait in a single queue guarded by
// m_mutex; worker threads are started lazily up to the limit and sleep on m_wake until work
// arrives. m_busy counts jobs taken but unfinished, so waitIdle can wake on m_idle once the queue
// is empty and nothing is running. The job that finishes a batch's last entry is the one that
// reports its summary.
struct BatchPool::Batch {
    std::shared_ptr<const BatchList> list;
    EntryHandler onEntry;
    BatchHandler onBatch;
    std::mutex mutex;
    BatchSummary summary;
    std::size_t remaining = 0;
};

unsigned BatchPool::defaultWorkerCount() {
    // hardware_concurrency returns 0 when the core count is unknown; the max turns that into 2.
    return std::max(2u, std::thread::hardware_concurrency());
}

// A requested count of 0 becomes 1, so the pool always has at least one possible worker.
BatchPool::BatchPool(unsigned workerCount) : m_workerLimit(std::max(1u, workerCount)) {}

BatchPool::~BatchPool() {
    // A worker leaves only once its stop is requested and the queue is empty,
    // so destroying the workers converts everything still queued first.
    for (auto& worker : m_workers) {
        worker.request_stop();
    }
    m_workers.clear();
}

void BatchPool::submit(std::shared_ptr<const BatchList> list, EntryHandler onEntry, BatchHandler onBatch) {
    // A null list is treated like an empty one.
    const std::size_t count = list ? list->size() : 0;
    if (count == 0) {
        if (onBatch) {
            onBatch(BatchSummary{});
        }
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->list = std::move(list);
    batch->onEntry = std::move(onEntry);
    batch->onBatch = std::move(onBatch);
    // Counted down once per finished entry in runJob; reaching zero marks the batch's last entry.
    batch->remaining = count;

    std::unique_lock lock(m_mutex);
    for (std::size_t i = 0; i < count; ++i) {
        m_queue.push_back(Job{batch, i});
    }
    // Called with m_mutex still held, as startWorkers requires.
    startWorkers();
    if (!m_workers.empty()) {
        lock.unlock();
        m_wake.notify_all();
        return;
    }
    // Not even one thread could be started: convert here rather than never.
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        runJob(job);
        // Drops the job's share of the batch before finishJob reports idleness.
        job = {};
        finishJob();
        lock.lock();
    }
}

void BatchPool::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void BatchPool::startWorkers() {
    // Threads are never started beyond the jobs that can use them: with a limit of 8, 3 queued
    // entries and none busy, only 3 workers start.
    const std::size_t wanted = std::min<std::size_t>(m_workerLimit, m_queue.size() + m_busy);
    while (m_workers.size() < wanted) {
        try {
            m_workers.emplace_back([this](std::stop_token stop) { work(stop); });
        } catch (const std::system_error&) {
            return; // the workers already running will get through the queue
        }
    }
}

void BatchPool::work(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // Returns when the queue has work or a stop is requested; a stopped worker keeps
            // taking jobs until the queue is empty.
            m_wake.wait(lock, stop, [this] { return !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stop requested and nothing left to convert
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_busy;
        }
        runJob(job);
        job = {}; // gives up this job's share of the batch list
        finishJob();
    }
}

void BatchPool::finishJob() {
    std::scoped_lock lock(m_mutex);
    --m_busy;
    if (m_queue.empty() && m_busy == 0) {
        m_idle.notify_all();
    }
}

void BatchPool::runJob(const Job& job) {
    Batch& batch = *job.batch;
    // The error placeholder is overwritten on the next line.
    EntryOutcome outcome{job.index, (*batch.list)[job.index], std::unexpected(ConvertError{})};
    outcome.result = convertFile(outcome.input);
    if (batch.onEntry) {
        batch.onEntry(outcome);
    }

    bool last = false;
    BatchSummary summary;
    {
        std::scoped_lock lock(batch.mutex);
        if (outcome.result) {
            ++batch.summary.converted;
        } else if (outcome.result.error().kind == ConvertError::Kind::NotAccepted) {
            ++batch.summary.refused;
        } else {
            ++batch.summary.failed;
        }
        // Only the job that brings remaining to zero sees last, so onBatch runs once per batch;
        // the summary is copied so the handler runs without batch.mutex.
        last = --batch.remaining == 0;
        summary = batch.summary;
    }
    if (last && batch.onBatch) {
        batch.onBatch(summary);
    }
}

} // namespace vocafy
