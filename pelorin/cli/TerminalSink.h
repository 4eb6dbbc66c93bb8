// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/Runner.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace pelorin::cli {

enum class ProgressDisplay {
    Bar,   // a terminal: one line redrawn in place, cut to the terminal's width,
           // result lines above it
    Lines, // a pipe or file: one result line per converted file
    Quiet, // results only through the exit status; failures still on stderr
};

// The runner's status events for a terminal: progress of each running file
// and of the whole batch, a result line per converted file on stdout, and
// the failure message with the reason below it, the report's path and
// skipped paths on stderr.
// Parallel jobs may call it at once. reportPage is the page the failure
// message names for reporting a problem; empty when none was found. The
// message's texts come from texts (not owned; null: English); the reason
// below it is the transcoder's and stays as it is.
class TerminalSink final : public mp3conv::IStatusSink {
public:
    TerminalSink(ProgressDisplay display, std::size_t fileCount, std::u16string reportPage,
                 std::FILE* out = stdout, std::FILE* err = stderr,
                 const mp3conv::ITextSource* texts = nullptr);

    void processStatusStart() override {}
    void processStatusUpdate(std::int32_t total, std::int32_t current,
                             std::u16string_view outputName) override;
    void reportError(std::u16string_view inputName, std::u16string_view outputName,
                     mp3conv::ResultCode result) override;
    // The message, then "Reason:" and the reason on a line of its own,
    // written together so that no other job's line comes between them.
    void reportFailure(std::u16string_view inputName, std::u16string_view outputName,
                       mp3conv::ResultCode result, std::string_view reason) override;
    void processStatusEnd() override;
    void fileFinished(const mp3conv::FileOutcome& outcome) override;

    // With verbose, each file's time is noted on the error stream when it
    // finishes. Set before the run starts.
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Where the bar learns the terminal's width, asked at each redraw; by
    // default the output stream's terminal (80 when it does not say).
    void setColumnSource(std::function<int()> columns) { m_columns = std::move(columns); }
    // One line of the program's own on the error stream ("pelorin-cli: "
    // before it), with the bar taken away while it is written.
    void note(std::string_view line);

    std::size_t converted() const;
    std::size_t unfinished() const; // failed or skipped
    std::size_t upToDate() const;
    // "N converted, N up to date, N skipped, N failed", the skipped ones
    // counting those passed over before the run as well.
    std::string summary(std::size_t skippedBeforehand) const;

private:
    // Must be called with m_lock held.
    void writeFailure(std::u16string_view inputName, std::u16string_view outputName,
                      mp3conv::ResultCode result, std::string_view reason);
    void clearBar();
    void drawBar();

    const ProgressDisplay m_display;
    const std::size_t m_fileCount;
    const std::u16string m_reportPage;
    const mp3conv::ITextSource* const m_texts;
    std::FILE* m_out;
    std::FILE* m_err;
    mutable std::mutex m_lock;
    std::size_t m_finished = 0;
    std::size_t m_converted = 0;
    std::size_t m_unfinished = 0;
    std::size_t m_upToDate = 0;
    std::size_t m_skipped = 0;
    std::size_t m_failed = 0;
    struct Running {
        std::int32_t total = 1;
        std::int32_t current = 0;
    };
    std::map<std::u16string, Running> m_running; // by output name
    std::u16string m_latest;                     // the file the bar names
    bool m_barShown = false;
    bool m_verbose = false;
    std::function<int()> m_columns;
    std::map<std::u16string, std::chrono::steady_clock::time_point> m_started; // by output name
    std::chrono::steady_clock::time_point m_lastDraw;
};

} // namespace pelorin::cli
