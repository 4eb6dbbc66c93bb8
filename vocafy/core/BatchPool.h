// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vocafy/core/Conversion.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vocafy {

// The paths of one drop of several files, in the order delivered.
using BatchList = std::vector<std::string>;

struct EntryOutcome {
    std::size_t index = 0; // position in the batch list
    std::string input;
    std::expected<std::string, ConvertError> result; // the output path written, or why not
};

struct BatchSummary {
    std::size_t converted = 0;
    std::size_t refused = 0; // names that are not voice files
    std::size_t failed = 0;  // voice files that could not be read or written
};

// Converts batches of files in parallel on a bounded set of worker threads,
// however many entries a batch has. Every queued entry holds a share of its
// batch list, so the list stays valid until the last worker has read its entry,
// whatever the caller does with its own reference (a new drop may replace it).
//
// Handlers run on a worker thread, one call per entry and one per batch after
// its last entry; they must not throw, must not touch windows directly and may
// be called concurrently for different entries.
class BatchPool {
public:
    using EntryHandler = std::function<void(const EntryOutcome&)>;
    using BatchHandler = std::function<void(const BatchSummary&)>;

    // As many workers as the machine has cores, and at least two.
    static unsigned defaultWorkerCount();

    explicit BatchPool(unsigned workerCount = defaultWorkerCount());
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;

    // Converts every queued entry, then stops the workers: files the user was
    // told are being converted are never abandoned half-way.
    ~BatchPool();

    // Queues every entry of the list and returns at once. Workers are started
    // on demand, up to the pool's bound. An empty list calls onBatch at once.
    void submit(std::shared_ptr<const BatchList> list, EntryHandler onEntry = {}, BatchHandler onBatch = {});

    // Blocks until every submitted entry has been converted and handled.
    void waitIdle();

    unsigned workerLimit() const { return m_workerLimit; }

private:
    struct Batch;
    struct Job {
        std::shared_ptr<Batch> batch;
        std::size_t index = 0;
    };

    void work(std::stop_token stop);
    void startWorkers(); // must be called with m_mutex held
    void finishJob();
    static void runJob(const Job& job);

    const unsigned m_workerLimit;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::size_t m_busy = 0;              // jobs taken from the queue and not yet finished
    std::vector<std::jthread> m_workers; // declared last: joined before the state above goes away
};

} // namespace vocafy
