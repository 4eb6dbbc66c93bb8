// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalSink.h"

#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace pelorin::cli {

namespace {

constexpr int kBarWidth = 30;

std::string utf8(std::u16string_view text) {
    return platform::toDisplayUtf8(text);
}

// Each line of a message, prefixed with the program's name; CR LF line ends
// become plain line feeds.
std::string asTerminalLines(std::u16string_view message) {
    std::string text;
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

TerminalSink::TerminalSink(ProgressDisplay display, std::size_t fileCount, std::u16string reportPage,
                           std::FILE* out, std::FILE* err, const mp3conv::ITextSource* texts)
    : m_display(display), m_fileCount(std::max<std::size_t>(fileCount, 1)),
      m_reportPage(std::move(reportPage)), m_texts(texts), m_out(out), m_err(err) {}

void TerminalSink::processStatusUpdate(std::int32_t total, std::int32_t current,
                                       std::u16string_view outputName) {
    if (m_display != ProgressDisplay::Bar)
        return;
    std::scoped_lock lock(m_lock);
    Running& running = m_running[std::u16string(outputName)];
    running.total = std::max(total, 1);
    running.current = std::clamp(current, 0, running.total);
    m_latest = std::u16string(outputName);
    // A redraw per report is cheap, but several jobs report at once.
    const auto now = std::chrono::steady_clock::now();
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
    if (!outcome.outputPath.empty())
        m_running.erase(std::u16string(
            std::u16string_view(outcome.outputPath).substr(outcome.outputPath.find_last_of(u'/') + 1)));
    clearBar();
    const std::string input = utf8(outcome.inputPath);
    switch (outcome.status) {
    case mp3conv::FileStatus::Converted:
        ++m_converted;
        if (m_display != ProgressDisplay::Quiet)
            std::fprintf(m_out, "%s -> %s\n", input.c_str(), utf8(outcome.outputPath).c_str());
        break;
    case mp3conv::FileStatus::UpToDate:
        // As rsync: what needs nothing is not listed, only counted.
        ++m_upToDate;
        break;
    case mp3conv::FileStatus::Skipped:
        ++m_unfinished;
        ++m_skipped;
        std::fprintf(m_err, "pelorin-cli: %s: %s; skipped\n", input.c_str(),
                     outcome.reason.empty() ? "no such file, or a folder" : outcome.reason.c_str());
        break;
    case mp3conv::FileStatus::Failed:
        ++m_unfinished;
        ++m_failed;
        if (!outcome.reportPath.empty())
            std::fprintf(m_err, "pelorin-cli: report written to %s\n", utf8(outcome.reportPath).c_str());
        else
            std::fprintf(m_err, "pelorin-cli: %s: the failure report could not be written\n", input.c_str());
        break;
    case mp3conv::FileStatus::Cancelled:
        break;
    }
    std::fflush(m_out);
    std::fflush(m_err);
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

void TerminalSink::clearBar() {
    if (!m_barShown)
        return;
    std::fputs("\r\033[K", m_out);
    m_barShown = false;
}

void TerminalSink::drawBar() {
    double done = static_cast<double>(m_finished);
    for (const auto& [name, running] : m_running)
        done += static_cast<double>(running.current) / running.total;
    const double overall = std::clamp(done / static_cast<double>(m_fileCount), 0.0, 1.0);
    const int filled = static_cast<int>(overall * kBarWidth);
    std::string line = "\r\033[K[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(std::min(m_finished + 1, m_fileCount)) + "/" + std::to_string(m_fileCount);
    if (const auto it = m_running.find(m_latest); it != m_running.end()) {
        const int percent = it->second.current * 100 / it->second.total;
        line += "  " + utf8(m_latest) + " " + std::to_string(percent) + "%";
    }
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
    m_barShown = true;
}

} // namespace pelorin::cli
