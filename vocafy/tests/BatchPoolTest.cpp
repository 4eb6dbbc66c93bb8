// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/BatchPool.h"

#include "vocafy/tests/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace vocafy {
namespace {

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Threads of this process right now, from the kernel's own count.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

class BatchPoolTest : public ::testing::Test {
protected:
    // Every third entry is a refused name, every fifth accepted one is missing.
    std::shared_ptr<BatchList> makeBatch(const std::string& prefix, int count) {
        auto list = std::make_shared<BatchList>();
        for (int i = 0; i < count; ++i) {
            const std::string stem = dir.file(prefix + std::to_string(i));
            if (i % 3 == 0) {
                writeFile(stem + ".AUD", "refused");
                list->push_back(stem + ".AUD");
            } else if (i % 5 == 0) {
                list->push_back(stem + ".aud");
            } else {
                writeFile(stem + ".aud", "voice " + std::to_string(i));
                list->push_back(stem + ".aud");
            }
        }
        return list;
    }

    void expectConverted(const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string stem = dir.file(prefix + std::to_string(i));
            if (i % 3 != 0 && i % 5 != 0) {
                EXPECT_EQ(readFile(stem + ".amr"), kHeader + "voice " + std::to_string(i)) << stem;
            } else {
                EXPECT_FALSE(std::filesystem::exists(stem + ".amr")) << stem;
            }
        }
    }

    TempDir dir;
};

TEST_F(BatchPoolTest, ConvertsEveryAcceptedEntryAndReportsEachOnce) {
    constexpr int count = 60;
    auto list = makeBatch("m", count);
    std::mutex mutex;
    std::vector<int> calls(count, 0);
    std::vector<ConvertError::Kind> kinds(count, ConvertError::Kind::NotAccepted);
    std::vector<BatchSummary> summaries;

    BatchPool pool;
    pool.submit(
        list,
        [&](const EntryOutcome& outcome) {
            std::scoped_lock lock(mutex);
            ++calls.at(outcome.index);
            EXPECT_EQ(outcome.input, (*list)[outcome.index]);
            if (!outcome.result) {
                kinds[outcome.index] = outcome.result.error().kind;
            }
        },
        [&](const BatchSummary& summary) {
            std::scoped_lock lock(mutex);
            // Every entry has been handled before the batch is reported.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), count);
            summaries.push_back(summary);
        });
    pool.waitIdle();

    EXPECT_EQ(calls, std::vector<int>(count, 1));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].refused, 20u); // 0, 3, ..., 57
    EXPECT_EQ(summaries[0].failed, 8u);   // 5, 10, 20, 25, 35, 40, 50, 55
    EXPECT_EQ(summaries[0].converted, count - 20u - 8u);
    EXPECT_EQ(kinds[3], ConvertError::Kind::NotAccepted);
    EXPECT_EQ(kinds[5], ConvertError::Kind::ReadFailed);
    expectConverted("m", count);
}

TEST_F(BatchPoolTest, EmptyBatchIsReportedAtOnce) {
    BatchPool pool;
    int batches = 0;
    pool.submit(std::make_shared<BatchList>(), {}, [&](const BatchSummary& s) {
        ++batches;
        EXPECT_EQ(s.converted + s.refused + s.failed, 0u);
    });
    EXPECT_EQ(batches, 1);
}

// A drop of thousands of files once started a thread per file.
TEST_F(BatchPoolTest, ThreadsStayWithinTheBound) {
    EXPECT_GE(BatchPool::defaultWorkerCount(), 2u);
    // ThreadSanitizer's runtime starts a thread of its own with the first
    // thread the program makes; one made first keeps it out of the count.
    std::thread([] {}).join();
    const int before = threadCount();
    ASSERT_GT(before, 0);
    std::atomic<int> highest = 0;

    BatchPool pool(3);
    pool.submit(makeBatch("t", 400), [&](const EntryOutcome&) {
        const int now = threadCount();
        int seen = highest.load();
        while (now > seen && !highest.compare_exchange_weak(seen, now)) {
        }
    });
    pool.waitIdle();

    EXPECT_LE(highest.load(), before + 3);
    EXPECT_GT(highest.load(), before); // the work did run on workers
    expectConverted("t", 400);
}

// The window keeps only the latest batch list; a new drop replaces it while
// workers of the previous batch may still be reading theirs.
TEST_F(BatchPoolTest, BatchListOutlivesItsReplacement) {
    BatchPool pool(2);
    std::weak_ptr<BatchList> first;
    std::weak_ptr<BatchList> second;
    {
        std::shared_ptr<BatchList> current = makeBatch("a", 150);
        first = current;
        pool.submit(current);
        current = makeBatch("b", 150);
        second = current;
        pool.submit(current);
    }
    pool.waitIdle();

    expectConverted("a", 150);
    expectConverted("b", 150);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

TEST_F(BatchPoolTest, DestructionFinishesQueuedEntries) {
    {
        BatchPool pool(2);
        pool.submit(makeBatch("d", 200));
    }
    expectConverted("d", 200);
    for (const auto& name : dir.names()) {
        EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
    }
}

} // namespace
} // namespace vocafy
