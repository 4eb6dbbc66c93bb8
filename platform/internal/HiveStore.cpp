// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/internal/HiveStore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::registry::internal {

namespace {

using Clock = std::chrono::steady_clock;

// Another process that holds the hive locked while its commits keep landing is busy,
// not stuck: it is waited for up to kBusyLimit. One that holds the lock and changes
// nothing for kIdleLimit is taken to hold it for long (an open transaction, a paused
// program), and this process goes on without the hive rather than freeze.
constexpr auto kIdleLimit = std::chrono::milliseconds(250);
constexpr auto kBusyLimit = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    parent TEXT NOT NULL,
    name TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, path);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL,
    fold TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
)sql";

bool isDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::string_view text) {
        if (m_rc != SQLITE_OK)
            return;
        if (text.size() > INT_MAX) {
            m_rc = SQLITE_TOOBIG;
            return;
        }
        m_rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t number) {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_int64(m_stmt, index, number);
    }
    void bindBlob(int index, std::span<const std::uint8_t> data) {
        if (m_rc != SQLITE_OK)
            return;
        if (data.size() > INT_MAX) {
            m_rc = SQLITE_TOOBIG;
            return;
        }
        // A blob of no bytes must stay a blob: binding a null pointer would store NULL.
        m_rc = data.empty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                            : sqlite3_bind_blob(m_stmt, index, data.data(), static_cast<int>(data.size()),
                                                SQLITE_TRANSIENT);
    }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }
    int run() {
        const int rc = step();
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    std::string text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::int64_t number(int column) const { return sqlite3_column_int64(m_stmt, column); }
    Bytes blob(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column));
        return data ? Bytes(data, data + size) : Bytes();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// What a wait for another connection's lock has seen so far. The database and its log
// change with every commit the holder makes; their sizes and times of change tell a
// busy holder from an idle one.
struct BusyWait {
    std::filesystem::path file;
    std::filesystem::path log;
    Clock::time_point started;
    Clock::time_point lastChange;
    std::array<std::int64_t, 6> seen{};

    std::array<std::int64_t, 6> look() const {
        std::array<std::int64_t, 6> now{};
        std::size_t at = 0;
        for (const auto* path : {&file, &log}) {
            struct stat info {};
            if (::stat(path->c_str(), &info) == 0) {
                now[at] = info.st_size;
                now[at + 1] = info.st_mtim.tv_sec;
                now[at + 2] = info.st_mtim.tv_nsec;
            }
            at += 3;
        }
        return now;
    }
};

std::atomic<std::size_t> g_lockWaits{0};

int onBusy(void* context, int count) {
    auto& wait = *static_cast<BusyWait*>(context);
    const auto now = Clock::now();
    const auto seen = wait.look();
    if (count == 0) {
        g_lockWaits.fetch_add(1, std::memory_order_relaxed);
        wait.started = now;
        wait.lastChange = now;
    } else if (seen != wait.seen) {
        wait.lastChange = now;
    }
    wait.seen = seen;
    if (now - wait.lastChange >= kIdleLimit || now - wait.started >= kBusyLimit)
        return 0;
    std::this_thread::sleep_for(kPollInterval);
    return 1;
}

// Runs body inside one write transaction. BEGIN IMMEDIATE takes the write lock at once
// (waiting for other writers through the busy time-out), so the transaction can never
// fail half-way for a lock it could not upgrade.
template <class Body> int inTransaction(sqlite3* db, Body&& body) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    rc = body();
    if (rc == SQLITE_OK) {
        rc = exec(db, "COMMIT");
        if (rc == SQLITE_OK)
            return rc;
    }
    exec(db, "ROLLBACK");
    return rc;
}

std::string join(const std::vector<std::string>& names, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            out.push_back('\\');
        out += names[i];
    }
    return out;
}

std::string foldedPath(const KeyPath& key) {
    return join(key.folds, key.folds.size());
}

// Inserts the key and every missing parent, each with the spelling given here.
int insertKeyChain(sqlite3* db, const KeyPath& key) {
    for (std::size_t depth = 1; depth <= key.names.size(); ++depth) {
        Statement insert(
            db, "INSERT INTO keys(path, parent, name) VALUES(?1, ?2, ?3) ON CONFLICT(path) DO NOTHING");
        insert.bind(1, join(key.folds, depth));
        insert.bind(2, join(key.folds, depth - 1));
        insert.bind(3, key.names[depth - 1]);
        if (const int rc = insert.run(); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int keyRowExists(sqlite3* db, const std::string& path, bool& exists) {
    exists = path.empty();
    if (exists)
        return SQLITE_OK;
    Statement query(db, "SELECT 1 FROM keys WHERE path = ?1");
    query.bind(1, path);
    const int rc = query.step();
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void report(const std::string& text) {
    // One write, so that lines of several threads or processes do not interleave.
    const std::string line = std::string(program_invocation_short_name) + ": registry: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

std::filesystem::path userFolder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules ask.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "lxreg";
    const auto home = homeFolder();
    return home.empty() ? home : home / ".config" / "lxreg";
}

std::filesystem::path machineFolder() {
    if (const char* folder = std::getenv("LXREG_MACHINE_DIR"); folder && *folder)
        return folder;
    return "/var/lib/lxreg";
}

bool makeFolder(const std::filesystem::path& folder, mode_t mode) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return std::filesystem::is_directory(folder, error);
}

bool machineFolderUsable(const std::filesystem::path& folder, const std::filesystem::path& file) {
    if (!makeFolder(folder, 0755) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) && ::access(file.c_str(), R_OK | W_OK) == 0;
    return errno == ENOENT;
}

std::filesystem::path locate(Hive hive) {
    const std::string fileName = std::string(hiveName(hive)) + ".sqlite3";
    if (hive != Hive::CurrentUser) {
        const auto machine = machineFolder();
        if (machineFolderUsable(machine, machine / fileName))
            return machine / fileName;
    }
    const auto user = userFolder();
    return user.empty() ? user : user / fileName;
}

// Renames without ever replacing an existing file.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
    return text.data();
}

// Moves the database and its write-ahead log to "<file>.corrupt-<time>[-n]" and drops
// the shared-memory index, which holds nothing but a map of the log. The log must go
// with the file: left behind, a fresh database would replay its stale pages.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + timestamp();
    std::filesystem::path target;
    for (int attempt = 0;; ++attempt) {
        target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        const int rc = renameNoReplace(file, target);
        if (rc == 0)
            break;
        if (rc == ENOENT)
            return target; // gone already: nothing to keep, a fresh hive starts
        if (rc != EEXIST || attempt == 999) {
            error = std::strerror(rc);
            return std::nullopt;
        }
    }
    const std::filesystem::path log = file.string() + "-wal";
    if (::access(log.c_str(), F_OK) == 0) {
        if (const int rc = renameNoReplace(log, target.string() + "-wal"); rc != 0 && rc != ENOENT) {
            error = std::string("cannot move its log ") + log.string() + ": " + std::strerror(rc);
            return std::nullopt;
        }
    }
    ::unlink((file.string() + "-shm").c_str());
    return target;
}

// Serialises opening, checking and setting aside among processes: a process that
// finds the file damaged must not move away the fresh file another one just made.
// Another opener holds the lock for a few milliseconds; one that holds it far longer
// is stuck, and this process goes on without the hive.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0)
            return; // a folder that cannot be opened cannot hold a hive either
        const auto until = Clock::now() + 2 * kIdleLimit;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= until) {
                m_held = false;
                return;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = true;
};

enum class OpenOutcome { Ok, Damaged, Failed };

struct Opened {
    OpenOutcome outcome = OpenOutcome::Failed;
    sqlite3* db = nullptr;
    std::string detail;
};

// Why the store refused: for the one line that tells the user.
std::string failureText(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program keeps it locked";
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "it cannot be written";
    default:
        // By the code: a rollback after the failure has replaced the connection's message.
        return sqlite3_errstr(rc);
    }
}

// Opens and checks the file. Only reads happen here unless the schema is missing: a
// hive that is in use by another writer opens without waiting for it.
Opened openChecked(const std::filesystem::path& file, BusyWait& wait) {
    Opened result;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code) {
        result.outcome = isDamage(code) ? OpenOutcome::Damaged : OpenOutcome::Failed;
        result.detail = failureText(code);
        sqlite3_close_v2(db);
        return result;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    wait.file = file;
    wait.log = file.string() + "-wal";
    sqlite3_busy_handler(db, onBusy, &wait);

    {
        // Readers never wait for the writer in WAL mode, and a killed writer leaves
        // only an unfinished tail in the log, which the next opener ignores.
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (rc = mode.run(); rc != SQLITE_OK)
            return fail(rc);
    }
    // FULL also syncs the log at each commit, so committed values outlive a power cut.
    if (rc = exec(db, "PRAGMA synchronous=FULL"); rc != SQLITE_OK)
        return fail(rc);

    {
        Statement check(db, "PRAGMA quick_check");
        rc = check.step();
        if (rc != SQLITE_ROW)
            return fail(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
        if (auto verdict = check.text(0); verdict != "ok") {
            // The check lists every damaged page; the first finding is enough to say.
            verdict.erase(std::min(verdict.find('\n'), std::size_t{200}));
            result.outcome = OpenOutcome::Damaged;
            result.detail = verdict;
            sqlite3_close_v2(db);
            return result;
        }
    }

    const auto schemaVersion = [&](std::int64_t& found) {
        Statement version(db, "PRAGMA user_version");
        const int step = version.step();
        found = version.number(0);
        return step == SQLITE_ROW ? SQLITE_OK : step;
    };
    std::int64_t found = 0;
    if (rc = schemaVersion(found); rc != SQLITE_OK)
        return fail(rc);
    bool tooNew = found > kSchemaVersion;
    std::string schemaError;
    if (found < kSchemaVersion && !tooNew) {
        // A new hive: the only write an open makes. Another process may be making the
        // same one, so the version is read again under the write lock.
        rc = inTransaction(db, [&] {
            if (const int step = schemaVersion(found); step != SQLITE_OK)
                return step;
            if (found > kSchemaVersion) {
                tooNew = true;
                return SQLITE_ERROR;
            }
            if (found == kSchemaVersion)
                return SQLITE_OK;
            if (const int step = exec(db, kSchema); step != SQLITE_OK) {
                schemaError = sqlite3_errmsg(db);
                return step;
            }
            return exec(db, "PRAGMA user_version = 1");
        });
    }
    if (tooNew || (rc & 0xFF) == SQLITE_ERROR) {
        // A database of someone else's making under our name is left alone, not set aside.
        sqlite3_close_v2(db);
        result.detail = tooNew ? "it was written by a newer version of this program"
                               : "it is not a registry database (" + schemaError + ")";
        return result;
    }
    if (rc != SQLITE_OK)
        return fail(rc);

    for (const char* probe : {"SELECT id, path, parent, name FROM keys LIMIT 0",
                              "SELECT id, key, fold, name, type, data FROM vals LIMIT 0"}) {
        Statement statement(db, probe);
        if (statement.run() != SQLITE_OK) {
            sqlite3_close_v2(db);
            result.detail = "it is not a registry database";
            return result;
        }
    }
    result.outcome = OpenOutcome::Ok;
    result.db = db;
    return result;
}

enum class Access { Read, Write };

// Failures of the hive as a whole, as opposed to one write's (a value too big).
bool failsTheHive(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

} // namespace

struct HiveStore::State {
    explicit State(Hive h) : hive(h) {}

    Hive hive;
    std::mutex mutex;
    sqlite3* db = nullptr;
    pid_t opener = 0; // the process that opened db
    sqlite3* inherited = nullptr;
    std::filesystem::path file;
    bool located = false;
    // Once the hive could not be read, or not written, it stays so until closeHives:
    // a value this run could not read is never replaced by a default, and a hive held
    // by another program costs one short wait per run, not one per access.
    bool unreadable = false;
    bool unwritable = false;
    bool reportedFailure = false;
    BusyWait wait;
    // Identity of the file the connection has open.
    dev_t device = 0;
    ino_t inode = 0;

    void locateLocked() {
        if (!located) {
            file = locate(hive);
            located = true;
        }
    }

    void closeLocked() {
        // A forked child must not use nor close its parent's connection: closing could
        // checkpoint and remove a log the parent still writes to. It drops it.
        if (opener == ::getpid())
            sqlite3_close_v2(db);
        else if (db)
            inherited = db; // the parent's; kept reachable, never touched
        db = nullptr;
    }

    std::string where() const {
        return std::string(hiveName(hive)) + " at " +
               (file.empty() ? std::string("(no home folder)") : file.string());
    }

    void reportOnce(const std::string& text) {
        if (!reportedFailure) {
            reportedFailure = true;
            report(text);
        }
    }

    bool failLocked(const std::string& detail) {
        unreadable = true;
        unwritable = true;
        reportOnce("cannot open " + where() + ": " + detail +
                   "; its values read as defaults and changes are not stored");
        return false;
    }

    void readFailedLocked(int rc) {
        unreadable = true;
        unwritable = true;
        reportOnce("cannot read " + where() + ": " + failureText(rc) +
                   "; its values read as defaults and changes are not stored");
    }

    void writeFailedLocked(int rc) {
        unwritable = true;
        reportOnce("cannot store changes in " + where() + ": " + failureText(rc) +
                   "; its values are read, but changes are not stored");
    }

    bool setAsideLocked(const std::string& reason) {
        std::string error;
        const auto moved = moveAside(file, error);
        if (!moved)
            return failLocked("the database is damaged (" + reason + ") and cannot be moved aside: " + error);
        report(std::string(hiveName(hive)) + ": the database " + file.string() + " is damaged (" + reason +
               "); it was moved to " + moved->string() + " and an empty hive was started");
        return true;
    }

    // damage: what the open connection met, if anything; the file is set aside unless
    // another process has replaced it meanwhile.
    bool openLocked(const char* damage) {
        locateLocked();
        if (file.empty())
            return failLocked("no home folder");
        const auto folder = file.parent_path();
        if (!makeFolder(folder, 0700))
            return failLocked("cannot create the folder " + folder.string());
        FolderLock lock(folder);
        if (!lock.held())
            return failLocked("another program keeps its folder locked");

        struct stat info {};
        if (damage && ::stat(file.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode &&
            !setAsideLocked(std::string("found in use: ") + damage))
            return false;

        Opened opened = openChecked(file, wait);
        if (opened.outcome == OpenOutcome::Damaged) {
            if (!setAsideLocked(opened.detail))
                return false;
            opened = openChecked(file, wait);
        }
        if (opened.outcome != OpenOutcome::Ok)
            return failLocked(opened.detail);
        db = opened.db;
        opener = ::getpid();
        if (::stat(file.c_str(), &info) == 0) {
            device = info.st_dev;
            inode = info.st_ino;
        }
        return true;
    }

    // Runs op (int(sqlite3*), an SQLite result code) on the open database. Damage met
    // on the way sets the file aside, and op runs once more on the fresh hive. A hive
    // that failed this run is not tried again.
    template <class Op> int run(Access access, Op&& op) {
        std::scoped_lock lock(mutex);
        if (db && opener != ::getpid())
            closeLocked();
        if (unreadable || (access == Access::Write && unwritable))
            return SQLITE_CANTOPEN;
        if (!db && !openLocked(nullptr))
            return SQLITE_CANTOPEN;
        int rc = op(db);
        if (isDamage(rc)) {
            closeLocked();
            if (!openLocked(sqlite3_errstr(rc)))
                return SQLITE_CANTOPEN;
            rc = op(db);
        }
        if (access == Access::Read && rc != SQLITE_OK)
            readFailedLocked(rc);
        else if (access == Access::Write && failsTheHive(rc))
            writeFailedLocked(rc);
        return rc;
    }
};

namespace {

Result toResult(int rc) {
    if (rc == SQLITE_OK)
        return {};
    return std::unexpected(Error::Unavailable);
}

} // namespace

HiveStore::HiveStore(Hive hive) : m_state(std::make_unique<State>(hive)) {}

HiveStore::~HiveStore() {
    m_state->closeLocked();
}

std::expected<bool, Error> HiveStore::keyExists(const KeyPath& key) {
    bool exists = false;
    const int rc =
        m_state->run(Access::Read, [&](sqlite3* db) { return keyRowExists(db, foldedPath(key), exists); });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    return exists;
}

Result HiveStore::createKey(const KeyPath& key) {
    return toResult(m_state->run(Access::Write, [&](sqlite3* db) {
        return inTransaction(db, [&] { return insertKeyChain(db, key); });
    }));
}

Result HiveStore::deleteKey(const KeyPath& key) {
    if (key.isRoot())
        return std::unexpected(Error::InvalidArgument);
    const std::string path = foldedPath(key);
    // Every descendant's folded path starts with path + "\", so they all sort in
    // [path + "\", path + "]"): ']' is the character right after '\'.
    const std::string below = path + "\\";
    const std::string beyond = path + "]";
    bool found = false;
    const int rc = m_state->run(Access::Write, [&](sqlite3* db) {
        return inTransaction(db, [&] {
            if (const int step = keyRowExists(db, path, found); step != SQLITE_OK || !found)
                return step;
            for (const char* sql : {"DELETE FROM vals WHERE key = ?1 OR (key >= ?2 AND key < ?3)",
                                    "DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)"}) {
                Statement erase(db, sql);
                erase.bind(1, path);
                erase.bind(2, below);
                erase.bind(3, beyond);
                if (const int step = erase.run(); step != SQLITE_OK)
                    return step;
            }
            return SQLITE_OK;
        });
    });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    if (!found)
        return std::unexpected(Error::NotFound);
    return {};
}

std::expected<std::vector<std::string>, Error> HiveStore::subKeyNames(const KeyPath& key) {
    std::vector<std::string> names;
    const int rc = m_state->run(Access::Read, [&](sqlite3* db) {
        names.clear();
        Statement query(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY path");
        query.bind(1, foldedPath(key));
        int step;
        while ((step = query.step()) == SQLITE_ROW)
            names.push_back(query.text(0));
        return step == SQLITE_DONE ? SQLITE_OK : step;
    });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    return names;
}

std::expected<std::vector<NamedValue>, Error> HiveStore::values(const KeyPath& key) {
    std::vector<NamedValue> values;
    const int rc = m_state->run(Access::Read, [&](sqlite3* db) {
        values.clear();
        Statement query(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
        query.bind(1, foldedPath(key));
        int step;
        while ((step = query.step()) == SQLITE_ROW)
            values.push_back(
                {query.text(0),
                 Value{static_cast<ValueType>(static_cast<std::uint32_t>(query.number(1))), query.blob(2)}});
        return step == SQLITE_DONE ? SQLITE_OK : step;
    });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    return values;
}

std::expected<Value, Error> HiveStore::value(const KeyPath& key, const std::string& fold) {
    std::optional<Value> found;
    const int rc = m_state->run(Access::Read, [&](sqlite3* db) {
        found.reset();
        Statement query(db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
        query.bind(1, foldedPath(key));
        query.bind(2, fold);
        const int step = query.step();
        if (step == SQLITE_ROW)
            found = Value{static_cast<ValueType>(static_cast<std::uint32_t>(query.number(0))), query.blob(1)};
        return step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
    });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    if (!found)
        return std::unexpected(Error::NotFound);
    return std::move(*found);
}

Result HiveStore::setValue(const KeyPath& key, const std::string& name, const std::string& fold,
                           ValueType type, std::span<const std::uint8_t> data) {
    return toResult(m_state->run(Access::Write, [&](sqlite3* db) {
        return inTransaction(db, [&] {
            if (const int step = insertKeyChain(db, key); step != SQLITE_OK)
                return step;
            // A value keeps the spelling of its name it was first written with.
            Statement upsert(
                db, "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
            upsert.bind(1, foldedPath(key));
            upsert.bind(2, fold);
            upsert.bind(3, name);
            upsert.bind(4, static_cast<std::int64_t>(static_cast<std::uint32_t>(type)));
            upsert.bindBlob(5, data);
            return upsert.run();
        });
    }));
}

Result HiveStore::deleteValue(const KeyPath& key, const std::string& fold) {
    bool found = false;
    const int rc = m_state->run(Access::Write, [&](sqlite3* db) {
        return inTransaction(db, [&] {
            Statement erase(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
            erase.bind(1, foldedPath(key));
            erase.bind(2, fold);
            const int step = erase.run();
            found = step == SQLITE_OK && sqlite3_changes(db) > 0;
            return step;
        });
    });
    if (rc != SQLITE_OK)
        return std::unexpected(Error::Unavailable);
    if (!found)
        return std::unexpected(Error::NotFound);
    return {};
}

std::filesystem::path HiveStore::file() {
    std::scoped_lock lock(m_state->mutex);
    m_state->locateLocked();
    return m_state->file;
}

void HiveStore::close() {
    std::scoped_lock lock(m_state->mutex);
    m_state->closeLocked();
    m_state->located = false;
    m_state->file.clear();
    m_state->unreadable = false;
    m_state->unwritable = false;
    m_state->reportedFailure = false;
}

HiveStore& hiveStore(Hive hive) {
    static HiveStore stores[] = {HiveStore(Hive::ClassesRoot), HiveStore(Hive::CurrentUser),
                                 HiveStore(Hive::LocalMachine), HiveStore(Hive::Users),
                                 HiveStore(Hive::CurrentConfig)};
    return stores[static_cast<std::size_t>(hive)];
}

std::size_t lockWaits() {
    return g_lockWaits.load(std::memory_order_relaxed);
}

} // namespace platform::registry::internal
