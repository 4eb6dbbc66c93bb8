// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/runner/ParallelBatch.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace mp3conv {

unsigned effectiveJobCount(unsigned jobs) {
    if (jobs > 0)
        return jobs;
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<FileOutcome> runParallelBatch(const std::vector<std::u16string>& paths, const Setting& setting,
                                          unsigned jobs, IStatusSink& sink,
                                          const std::atomic<std::uint8_t>& cancelRequested,
                                          const TranscodeFunction& transcode, const ProbeFunction& probe,
                                          pelorin::ffmpeg::TagHandling tags,
                                          const std::vector<std::u16string>& outputFolders,
                                          const OutputChoice& output) {
    // No more workers than paths: 8 jobs over 3 paths start 3 threads. An empty list still gets
    // one thread, which finds nothing to claim and returns at once.
    const unsigned workers =
        std::max(1u, std::min<unsigned>(effectiveJobCount(jobs), static_cast<unsigned>(paths.size())));
    // One slot per path, written only by the thread that claimed that index, so no lock guards it.
    // A slot that stays empty means its path was never started, and it is left out of the answer.
    std::vector<std::optional<FileOutcome>> outcomes(paths.size());
    std::atomic<std::size_t> next = 0;

    sink.processStatusStart();
    {
        // The jthreads join when this block ends, so processStatusEnd comes only after every
        // conversion has returned.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned job = 0; job < workers; ++job) {
            threads.emplace_back([&, job] {
                // Each thread has its own context and report buffer, reused from file to file;
                // only the job number differs between threads.
                ConversionContext context{
                    setting, &sink, &cancelRequested, transcode,           probe, static_cast<int>(job),
                    tags,    {},    output.folder,    output.skipConverted};
                s::str::StrBuffer reportText;
                for (;;) {
                    if (cancelRequested.load(std::memory_order_relaxed) != 0)
                        return;
                    // fetch_add hands each index to exactly one thread. Once every path is
                    // claimed, the indexes run past the end, and each worker returns in turn.
                    const std::size_t i = next.fetch_add(1);
                    if (i >= paths.size())
                        return;
                    if (i < outputFolders.size())
                        context.outputFolder = outputFolders[i];
                    outcomes[i] = convertFile(paths[i], context, reportText);
                }
            });
        }
    }
    sink.processStatusEnd();

    std::vector<FileOutcome> started;
    for (std::optional<FileOutcome>& outcome : outcomes) {
        if (outcome)
            started.push_back(std::move(*outcome));
    }
    return started;
}

} // namespace mp3conv
