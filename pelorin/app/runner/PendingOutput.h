// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/PathWin.h"
#include "platform/FileDescriptor.h"

#include <expected>
#include <string>
#include <string_view>

// Outputs that appear whole or not at all. A conversion writes into a
// hidden file of its own in the output's folder; only a finished, synced
// file is given a name the user sees. A run that is killed leaves nothing
// under a final name, so a later run, or a mirror update, never takes a
// short file for a converted one.
namespace mp3conv {

// The prefix of the hidden files outputs are written to; the process id,
// 16 hex digits and the output's extension follow.
inline constexpr std::string_view kPendingOutputPrefix = ".pelorin-part-";

class PendingOutput {
public:
    // Creates the hidden file beside wanted (the output's name before any
    // number), locked for as long as this object lives. The error is the
    // system's reason.
    static std::expected<PendingOutput, std::string> create(const s::file::PathWin& wanted);

    PendingOutput() = default;
    PendingOutput(PendingOutput&&) noexcept = default;
    PendingOutput& operator=(PendingOutput&&) noexcept;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    // Removes the file unless it was committed.
    ~PendingOutput();

    // Where the conversion writes (folder of wanted, hidden name).
    const s::file::PathWin& path() const { return m_path; }

    // Puts the data on disk, then gives the file its final name: over
    // wanted when replace is set (a stale output of an earlier run), else
    // wanted or the first of its numbered series (" (1)", ...) that does
    // not exist at that moment, never replacing anything. Answers the path
    // taken; the error is the system's reason, and the file is then removed.
    std::expected<s::file::PathWin, std::string> commit(const s::file::PathWin& wanted, bool replace);
    // Removes the file now.
    void discard();

private:
    s::file::PathWin m_path;
    platform::FileDescriptor m_lock;
    bool m_live = false;
};

// Whether a file name is one of the hidden files above.
bool isPendingOutputName(std::string_view name);

// Removes the hidden files that runs left in folder (system path) when they
// were killed: those nobody holds, whose process is gone or that have not
// been written for ten minutes. Each folder is looked at once per process;
// answers how many files were removed.
int removeLeftoverOutputs(const std::string& folder);

} // namespace mp3conv
