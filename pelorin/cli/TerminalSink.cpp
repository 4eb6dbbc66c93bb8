// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalSink.h"

#include "pelorin/cli/TerminalText.h"
#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace pelorin::cli {

namespace {

// The width used when terminalColumns gives 0, as it does for a stream that is no terminal or when
// the query fails.
constexpr int kUnknownColumns = 80;

std::string utf8(std::u16string_view text) {
    return platform::toDisplayUtf8(text);
}

// A file name for a line of its own: readable, and unable to move the cursor.
std::string shown(std::u16string_view name) {
    return withoutControls(utf8(name));
}

std::string seconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

// Each line of a message, prefixed with the program's name; CR LF line ends
// become plain line feeds.
std::string asTerminalLines(std::u16string_view message) {
    std::string text;
    // Every carriage return is dropped, not only one before a line feed.
    for (char c : utf8(message)) {
        if (c != '\r')
            text += c;
    }
    std::string out = "pelorin-cli: ";
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += "pelorin-cli: ";
    }
    return out + "\n";
}

} // namespace

// fileCount is raised to 1 so that drawBar never divides by zero or shows "n/0". The column lambda
// asks the out stream's terminal on every call.
TerminalSink::TerminalSink(ProgressDisplay display, std::size_t fileCount, std::u16string reportPage,
                           std::FILE* out, std::FILE* err, const mp3conv::ITextSource* texts)
    : m_display(display), m_fileCount(std::max<std::size_t>(fileCount, 1)),
      m_reportPage(std::move(reportPage)), m_texts(texts), m_out(out), m_err(err), m_columns([out] {
          const int columns = terminalColumns(out);
          return columns > 0 ? columns : kUnknownColumns;
      }) {}

void TerminalSink::processStatusUpdate(std::int32_t total, std::int32_t current,
                                       std::u16string_view outputName) {
    // This is checked before locking: m_display is const, and m_verbose is set before the run
    // starts.
    if (m_display != ProgressDisplay::Bar && !m_verbose)
        return;
    std::scoped_lock lock(m_lock);
    // try_emplace keeps the time of the first report, so a file's time runs from its first update,
    // not its latest.
    if (m_verbose)
        m_started.try_emplace(std::u16string(outputName), std::chrono::steady_clock::now());
    if (m_display != ProgressDisplay::Bar)
        return;
    Running& running = m_running[std::u16string(outputName)];
    // total is kept at least 1 because drawBar divides by it. For example, total 0 and current 5
    // are stored as 1 and 1.
    running.total = std::max(total, 1);
    running.current = std::clamp(current, 0, running.total);
    m_latest = std::u16string(outputName);
    // A redraw per report is cheap, but several jobs report at once.
    const auto now = std::chrono::steady_clock::now();
    // Redraws are limited to one per 100 ms. The first draw, while no bar is shown, and any report
    // of current 0 (a file starting) are drawn at once.
    if (m_barShown && now - m_lastDraw < std::chrono::milliseconds(100) && current != 0)
        return;
    m_lastDraw = now;
    drawBar();
}

void TerminalSink::reportError(std::u16string_view inputName, std::u16string_view outputName,
                               mp3conv::ResultCode result) {
    std::scoped_lock lock(m_lock);
    writeFailure(inputName, outputName, result, {});
}

void TerminalSink::reportFailure(std::u16string_view inputName, std::u16string_view outputName,
                                 mp3conv::ResultCode result, std::string_view reason) {
    std::scoped_lock lock(m_lock);
    writeFailure(inputName, outputName, result, reason);
}

void TerminalSink::writeFailure(std::u16string_view inputName, std::u16string_view outputName,
                                mp3conv::ResultCode result, std::string_view reason) {
    // The English texts are used only when no text source was given.
    const mp3conv::EnglishTexts english;
    const std::u16string message =
        mp3conv::failureMessage(m_texts ? *m_texts : english, inputName, outputName, result, m_reportPage);
    std::string text = asTerminalLines(message);
    if (!reason.empty()) {
        // One line, whatever the transcoder's text holds.
        std::string line(reason);
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        text += "pelorin-cli: Reason:  " + line + "\n";
    }
    // The bar is wiped so that the message does not share its line. It is not redrawn here; the
    // next update or finished file draws it again.
    clearBar();
    std::fputs(text.c_str(), m_err);
    std::fflush(m_err);
}

void TerminalSink::processStatusEnd() {
    std::scoped_lock lock(m_lock);
    clearBar();
}

void TerminalSink::fileFinished(const mp3conv::FileOutcome& outcome) {
    std::scoped_lock lock(m_lock);
    ++m_finished;
    std::string took;
    if (!outcome.outputPath.empty()) {
        // The maps are keyed by output name, so the part after the last '/' is taken. Without a
        // '/', npos + 1 wraps to 0 and the whole path is used.
        const std::u16string name(
            std::u16string_view(outcome.outputPath).substr(outcome.outputPath.find_last_of(u'/') + 1));
        m_running.erase(name);
        if (const auto started = m_started.find(name); started != m_started.end()) {
            took = seconds(std::chrono::steady_clock::now() - started->second);
            m_started.erase(started);
        }
    }
    clearBar();
    const std::string input = shown(outcome.inputPath);
    switch (outcome.status) {
    case mp3conv::FileStatus::Converted:
        ++m_converted;
        if (m_display != ProgressDisplay::Quiet)
            std::fprintf(m_out, "%s -> %s\n", input.c_str(), shown(outcome.outputPath).c_str());
        if (m_verbose && !took.empty())
            std::fprintf(m_err, "pelorin-cli: %s: converted in %s\n", input.c_str(), took.c_str());
        break;
    case mp3conv::FileStatus::UpToDate:
        // As rsync: what needs nothing is not listed, only counted.
        ++m_upToDate;
        break;
    case mp3conv::FileStatus::Skipped:
        // Skipped and failed files both count as unfinished and also each in their own counter.
        ++m_unfinished;
        ++m_skipped;
        std::fprintf(m_err, "pelorin-cli: %s: %s; skipped\n", input.c_str(),
                     outcome.reason.empty() ? "no such file, or a folder" : outcome.reason.c_str());
        break;
    case mp3conv::FileStatus::Failed:
        ++m_unfinished;
        ++m_failed;
        if (!outcome.reportPath.empty())
            std::fprintf(m_err, "pelorin-cli: report written to %s\n", shown(outcome.reportPath).c_str());
        else
            std::fprintf(m_err, "pelorin-cli: %s: the failure report could not be written\n", input.c_str());
        if (m_verbose && !took.empty())
            std::fprintf(m_err, "pelorin-cli: %s: failed after %s\n", input.c_str(), took.c_str());
        break;
    case mp3conv::FileStatus::Cancelled:
        // A cancelled file counts only in m_finished, which moves the bar, and in no summary
        // figure.
        break;
    }
    std::fflush(m_out);
    std::fflush(m_err);
    // The bar is redrawn only while some file still runs. After the last one it stays wiped.
    if (m_display == ProgressDisplay::Bar && !m_running.empty())
        drawBar();
}

std::size_t TerminalSink::converted() const {
    std::scoped_lock lock(m_lock);
    return m_converted;
}

std::size_t TerminalSink::upToDate() const {
    std::scoped_lock lock(m_lock);
    return m_upToDate;
}

std::string TerminalSink::summary(std::size_t skippedBeforehand) const {
    std::scoped_lock lock(m_lock);
    return std::to_string(m_converted) + " converted, " + std::to_string(m_upToDate) + " up to date, " +
           std::to_string(m_skipped + skippedBeforehand) + " skipped, " + std::to_string(m_failed) +
           " failed";
}

std::size_t TerminalSink::unfinished() const {
    std::scoped_lock lock(m_lock);
    return m_unfinished;
}

// Callers hold m_lock.
void TerminalSink::clearBar() {
    if (!m_barShown)
        return;
    // Flushed at once: what follows may go to the error stream, and a wipe
    // still in the buffer would come after it and leave the bar behind.
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_barShown = false;
}

// The bar is redrawn only if it was on screen before the line was written.
void TerminalSink::note(std::string_view line) {
    std::scoped_lock lock(m_lock);
    const bool redraw = m_barShown;
    clearBar();
    std::fprintf(m_err, "pelorin-cli: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(m_err);
    if (redraw)
        drawBar();
}

void TerminalSink::drawBar() {
    ProgressLine state;
    // Finished files count whole and each running file counts by its fraction. For example, with 4
    // files, 1 finished and one at 50/100, overall is 1.5/4 = 0.375. number is finished+1, capped
    // at the count.
    double done = static_cast<double>(m_finished);
    for (const auto& [name, running] : m_running)
        done += static_cast<double>(running.current) / running.total;
    state.overall = std::clamp(done / static_cast<double>(m_fileCount), 0.0, 1.0);
    state.number = std::min(m_finished + 1, m_fileCount);
    state.count = m_fileCount;
    // Once m_latest's file has finished and left m_running, the name stays empty and progressLine
    // draws the bar alone.
    if (const auto it = m_running.find(m_latest); it != m_running.end()) {
        state.name = shown(m_latest);
        state.percent = it->second.current * 100 / it->second.total;
    }
    // The width is asked anew each time, so that a resized window is
    // followed from the next redraw on.
    const std::string line = "\r\033[K" + progressLine(state, m_columns());
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
    m_barShown = true;
}

} // namespace pelorin::cli
