// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running copy of the program per executable path and user. The copies
// of one executable elect the running one with an exclusive lock on a file
// in the user's private folder, held for the running copy's whole life; it
// listens on a local socket beside the lock. Every other start hands over to
// it through that socket, first "show yourself", then the event value 15
// with the files to convert, waits at most three seconds for each answer and
// ends either way. A copy of the program file in another folder is another
// program.
//
// Copies started at the same moment all end in the elected one: from its
// first moment until it has handed over, every start holds a shared lock
// that marks it as starting, and the running copy holds back the files it is
// given until no copy is starting any more, then passes them on together
// with its own in one event. A copy started later reaches a window that is
// already at work.
//
// A crashed running copy leaves its socket file behind but no lock (the
// kernel drops it with the process); the next elected copy replaces the
// file. The process list plays no part: two copies started together each
// found the other there and handed over to nobody.
namespace s::app::window {

// The executable of the running process, resolved through /proc.
std::string ownExecutablePath();

// The folder that holds the locks and the socket: $XDG_RUNTIME_DIR, else
// "pelorin-<uid>" in the temporary folder, made 0700 on first use. Empty
// when neither is a folder of this user's that no other user may enter
// (the fallback must not be a symbolic link), or when a socket's path in it
// would be too long for the kernel.
std::filesystem::path instanceFolder();

// The socket's path for the executable: in the instance folder, named from a
// digest of the executable's path. Empty without an instance folder.
QString instanceSocketName(const std::string& executablePath);

// The running copy's side, made by the election. Destroying it closes the
// socket first and then gives up the election lock, so that the next start
// takes over and never finds its new socket removed by the old copy.
class InstanceServer final : public QObject {
public:
    struct Handlers {
        std::function<void()> show; // the first message: show and raise the window
        std::function<void(const std::vector<std::u16string>&)> event15; // the second, with its files
    };
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // False when there was no instance folder or the socket could not be
    // made: this copy then runs on its own.
    bool isListening() const;
    // May come after the server listens. Hand-overs served before (only
    // while the event loop runs) are answered; a "show" then has nobody to
    // show and files are held as during the gathering.
    void setHandlers(Handlers handlers);
    // Ends the start-up, once: as soon as no copy of the executable is
    // starting any more, or after timeoutMs at the latest, passes ownFiles
    // followed by the files handed over so far to event15 in one call (even
    // when there are none). Until then handed-over files are held; from then
    // on each hand-over reaches event15 as it comes. Needs the event loop.
    void gather(std::vector<std::u16string> ownFiles, int timeoutMs = 3000);

private:
    friend class InstanceStart;
    // Takes over the election lock (-1 when there is none) and listens.
    InstanceServer(int lockFd, const std::filesystem::path& startingMark, const QString& socketName);
    void accept();
    void readFrom(QLocalSocket* socket);
    void deliver(std::vector<std::u16string> files);
    bool copiesStarting() const;
    void finishGatheringIfDone();

    Handlers m_handlers;
    int m_lockFd = -1;     // held while the server lives
    int m_startingFd = -1; // the starting mark, tried exclusively to see whether any copy holds it
    std::unique_ptr<QLocalServer> m_server;
    bool m_gathering = true;
    std::vector<std::u16string> m_held;
    QDeadlineTimer m_gatherDeadline;
    QTimer* m_gatherTimer = nullptr;
};

// One start of the program, from its first moment to the end of its
// election. Make it first thing in main, before anything slow: while it is
// marked as starting, a copy that has just been elected waits for its files.
class InstanceStart final {
public:
    explicit InstanceStart(std::string executablePath);
    ~InstanceStart();
    InstanceStart(const InstanceStart&) = delete;
    InstanceStart& operator=(const InstanceStart&) = delete;

    struct Election {
        // Set when this process is the running copy; it runs on its own,
        // without listening, when there is nothing to elect with (no
        // executable path, no instance folder).
        std::unique_ptr<InstanceServer> server;
        // Otherwise: whether the running copy answered both messages.
        bool handedOver = false;
    };
    // Becomes the running copy, or hands the files to the one that is. A
    // copy elected but not listening yet, or ending before it answers, is
    // tried again (or replaced in the election) for up to timeoutMs; then
    // each message waits up to timeoutMs for its answer. The mark as
    // starting ends here. Call once; the copy elected must be on the thread
    // of the event loop.
    Election elect(const std::vector<std::u16string>& files, int timeoutMs = 3000);

private:
    void endStart();

    std::string m_executablePath;
    std::filesystem::path m_folder;
    int m_startingFd = -1;
};

} // namespace s::app::window
