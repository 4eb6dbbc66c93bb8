// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/CommandLine.h"

#include "ProjectVersion.h"
#include "vocafy/core/BatchPool.h"
#include "vocafy/core/Version.h"

#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

namespace vocafy {

namespace {

// Parses the arguments, collects the files and converts them, one file on the calling thread and
// several through a BatchPool. Workers finish entries in any order, so OrderedReport holds each
// outcome in the slot of its argument index and prints only the unbroken run starting at the next
// unprinted index. The exit status comes from whether every printed outcome succeeded; usage
// problems return before any conversion starts.
void printUsage(std::ostream& stream) {
    stream << "Usage: vocafy [FILE...]\n"
              "Turns voice-message files (*.aud) into playable .amr files beside them.\n"
              "Without FILE the window opens; with FILEs they are converted on the terminal.\n"
              "An existing .amr of the same name is replaced.\n"
              "\n"
              "  -h, --help     show this help and exit\n"
              "      --version  show the version and exit\n"
              "\n"
              "Exit status: 0 when every file was converted, 1 when any was refused or failed,\n"
              "2 for a usage error.\n";
}

// Prints outcomes in the order of the arguments while the workers finish
// them in any order.
class OrderedReport {
public:
    OrderedReport(std::size_t count, std::ostream& out, std::ostream& err)
        : m_outcomes(count), m_out(out), m_err(err) {}

    void add(const EntryOutcome& outcome) {
        std::scoped_lock lock(m_mutex);
        // Outcomes 2, 0, 1 arriving in that order: 2 is held, 0 prints at once, then 1 prints and
        // releases the held 2.
        m_outcomes[outcome.index] = outcome;
        while (m_next < m_outcomes.size() && m_outcomes[m_next]) {
            print(*m_outcomes[m_next]);
            // Frees the printed outcome so the vector holds only entries still waiting.
            m_outcomes[m_next].reset();
            ++m_next;
        }
    }

    bool allConverted() const {
        std::scoped_lock lock(m_mutex);
        // Read under the lock because print, which clears the flag, runs from worker threads.
        return m_allConverted;
    }

private:
    void print(const EntryOutcome& outcome) {
        if (outcome.result) {
            m_out << outcome.input << " -> " << *outcome.result << '\n' << std::flush;
        } else {
            // Any refused or failed entry clears the flag for good, making the exit status
            // ExitSomeFailed.
            m_allConverted = false;
            m_err << "vocafy: " << outcome.input << ": " << describe(outcome.result.error(), outcome.input)
                  << '\n'
                  << std::flush;
        }
    }

    mutable std::mutex m_mutex;
    std::vector<std::optional<EntryOutcome>> m_outcomes;
    std::size_t m_next = 0;
    bool m_allConverted = true;
    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace

int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
    auto files = std::make_shared<BatchList>();
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Arguments shorter than two characters, such as "-", and every argument after "--" count
        // as files.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files->push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            printUsage(out);
            return ExitSuccess;
        } else if (argument == "--version") {
            // The program's own version, then the release it ships in.
            out << kProgramName << ' ' << kVersion << " (pelorin " << PELORIN_VERSION << ")\n";
            return ExitSuccess;
        } else {
            err << "vocafy: unknown option '" << argument << "'\nTry 'vocafy --help'.\n";
            return ExitUsage;
        }
    }
    if (files->empty()) {
        err << "vocafy: no file given\nTry 'vocafy --help'.\n";
        return ExitUsage;
    }

    OrderedReport report(files->size(), out, err);
    if (files->size() == 1) {
        // A single file needs no ordering or threads, so it converts on this thread.
        report.add(EntryOutcome{0, files->front(), convertFile(files->front())});
    } else {
        BatchPool pool;
        // Only the entry handler is given; add locks internally because workers may call it
        // concurrently.
        pool.submit(files, [&report](const EntryOutcome& outcome) { report.add(outcome); });
        // Waiting here keeps report alive until every worker has finished calling it.
        pool.waitIdle();
    }
    return report.allConverted() ? ExitSuccess : ExitSomeFailed;
}

} // namespace vocafy
