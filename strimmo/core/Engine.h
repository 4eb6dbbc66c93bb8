// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform {
class IMessageBox;
}

// The per-file work of the tag remover: finds and strips ID3v1 and ID3v2 tags
// of one MP3 file, cleans M3U and PLS playlists, and decides from a file's
// attributes whether it may be touched at all.
//
// A file the user owns is never lost: every rewrite goes through a
// temporary file in the file's folder, which is flushed and renamed over the
// original only when it is complete. A file killed half way is therefore
// either the original or the finished result.
//
// Each temporary file belongs to the run that made it: its name is
// "ID3_TEMP.$$$.<process id>.<16 random hexadecimal digits>", taken only if
// no entry of that name exists, and the run holds an exclusive flock on the
// file from before it has a name until the name is gone (renamed over the
// original, or removed). Two runs over one folder therefore never write,
// rename or remove each other's files, and a file of that name that nobody
// holds is a leftover of a run that was killed. Messages still call the
// file "ID3_TEMP.$$$".
namespace strimmo {

enum TagState : int {
    tsNotExamined = 0, // attributes refused it, or opening failed
    tsFound = 1,
    tsAbsent = 2,
};

// The text of a state in the result list: "?", "X" or "-".
const char* tagStateText(TagState state);

inline constexpr std::string_view kTempFileName = "ID3_TEMP.$$$";
inline constexpr std::size_t kCopyBufferSize = 1'000'001;

// A fresh name for a temporary file: kTempFileName, ".", the process id, "."
// and 16 random lower-case hexadecimal digits.
std::string newTemporaryName();

// Whether name is one the engine gives its temporary files, or the plain
// kTempFileName that earlier versions used for all of them.
bool isTemporaryName(std::string_view name);

// Removes the entry name of the folder open as folder if it is a leftover
// temporary file: a regular file of a temporary name (not a link, not a
// folder) that no live run holds. Earlier versions held no lock, so a file
// of the plain old name is removed whenever no one holds it either; such a
// run then only fails to rename it, and its original stays. Answers whether
// the entry was removed.
bool removeLeftoverTemporary(int folder, const char* name);

// How the engine makes its temporary files. The defaults are what a run
// uses; tests replace the names to make them collide with entries they
// planted, and turn unnamed files off to take the way of file systems that
// have none.
struct TemporaryFiles {
    // The next name to try, without its folder; may be called from the
    // committing thread. Empty: a fresh random name each time.
    std::function<std::string()> nextName;
    // Start each copy as an unnamed file (O_TMPFILE) and name it only when
    // it is complete; otherwise, or where the file system refuses that, the
    // copy is created under its name at once.
    bool unnamed = true;
};

struct EngineOptions {
    bool remove1 = true;
    bool remove2 = true;
    bool ignoreAttributes = false;
};

// What the folder listing reports about a file, in the terms the tag remover
// uses: read-only means the owner's write bit is clear or the user may not
// write the file; Linux has no system attribute; hidden means a leading dot.
struct SavedAttributes {
    mode_t mode = 0; // permission bits (07777)
    bool readOnly = false;
    bool system = false;
    bool hidden = false;
};

SavedAttributes readAttributes(const std::string& path);

// An input/output error that ends the whole run; text is the system's own
// description of it.
struct IoError {
    std::string text;
};

using EngineResult = std::expected<void, IoError>;

class TagEngine {
public:
    explicit TagEngine(platform::IMessageBox& messages);
    ~TagEngine();
    TagEngine(const TagEngine&) = delete;
    TagEngine& operator=(const TagEngine&) = delete;

    EngineOptions options;
    // Set before the first file; not to be changed while a commit runs.
    TemporaryFiles temporaryFiles;

    // Run counters, reset by the run logic at the start of each run.
    std::int32_t ID3v1Count = 0;
    std::int32_t ID3v2Count = 0;
    // Called after either counter grew, so that its label can show it.
    std::function<void()> countsChanged;

    // Per-file results, reset by the walk before each file.
    TagState ID3v1State = tsNotExamined;
    TagState ID3v2State = tsNotExamined;
    bool FileModified = false;
    SavedAttributes savedAttributes;

    // Number of files for which an error message was shown in this run.
    int failures = 0;

    // With batchCommits on, the stripped copy of an ID3v2 removal is kept
    // as an unnamed file and committed (flushed, then renamed over the
    // original) together with others, so that one flush of the disk serves
    // many files. A full batch commits on a thread of its own while the walk
    // goes on; commitPending commits the rest and waits for all of it. The
    // per-file results are final at once; a failure of a commit itself is
    // reported once that commit is over. Off, each removal is committed
    // before checkID3 returns.
    bool batchCommits = false;
    // Commits what is pending and waits until the replaced originals have
    // given their space back.
    void commitPending();

    void resetFile();

    // Tests and strips one MP3 file. Per-file failures are shown as messages
    // and leave the original in place; only an input/output error that makes
    // going on pointless is returned.
    EngineResult checkID3(const std::string& path);
    // Drops every line that starts with "#".
    EngineResult CleanM3UFile(const std::string& path);
    // Deletes the non-empty TitleN and LengthN entries of the [playlist]
    // section for N from 1 to NumberOfEntries.
    EngineResult CleanPLSFile(const std::string& path);

    // Runs one of the operations above under the attribute rule: a read-only
    // or system file is refused unless Ignore Attributes is on; then it is
    // made writable for the operation and its attributes are set back to
    // savedAttributes on whatever file then bears the path. Answers false
    // when the file was refused.
    std::expected<bool, IoError> AttributeGate(const std::string& path,
                                               const std::function<EngineResult()>& operation);

private:
    struct Pending;
    class Worker;

    void commitBatch();
    void commitOnDisk(std::vector<Pending> pending);
    // Waits for the commit under way and reports what failed in it.
    void settleCommits();
    void reportCommitFailures();
    bool queueReplace(const std::string& path, const struct stat& original, int source, off_t offset,
                      off_t length, bool dropV1);
    void error(const std::string& text);
    EngineResult rewritePlaylist(const std::string& path, std::string_view text);

    platform::IMessageBox& m_messages;
    std::vector<Pending> m_pending;
    off_t m_pendingBytes = 0;
    std::mutex m_failedMutex;
    std::vector<std::string> m_commitFailures;
    // Declared last, the committer after the closer it posts to: a commit
    // under way finishes before either of them or the state above goes away.
    std::unique_ptr<Worker> m_closer;
    std::unique_ptr<Worker> m_committer;
};

} // namespace strimmo
