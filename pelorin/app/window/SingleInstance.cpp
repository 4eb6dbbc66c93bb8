// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/SingleInstance.h"

#include "pelorin/app/LocalPages.h"
#include "platform/qt/QtText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace s::app::window {

namespace {

constexpr char kShowMessage[] = "3";
constexpr char kEventMessage[] = "7";
constexpr char kFilePrefix[] = "file ";
constexpr char kAnswer[] = "ok\n";

// How often a start looks again for an elected copy that does not listen
// yet, and the running copy for copies that are still starting.
constexpr int kRetryMs = 20;

// The longest name put into the instance folder, and the longest socket path
// the kernel takes.
constexpr std::string_view kLongestName = "pelorin-0123456789abcdef.starting";
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

enum class Links { Follow, Refuse };

std::filesystem::path usableFolder(const std::filesystem::path& folder, Links links) {
    struct stat info {};
    if (!folder.is_absolute())
        return {};
    if ((links == Links::Follow ? ::stat(folder.c_str(), &info) : ::lstat(folder.c_str(), &info)) != 0)
        return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    if ((folder / kLongestName).native().size() > kMaxSocketPath)
        return {};
    return folder;
}

// Per executable path: a copy in another folder is another program.
std::string instanceFileName(const std::string& executablePath, std::string_view suffix) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(executablePath), QCryptographicHash::Sha1).toHex();
    return "pelorin-" + digest.left(16).toStdString() + std::string(suffix);
}

int openLockFile(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool lockFile(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

enum class Reply { Answered, Closed, Late };

Reply sendAndWait(QLocalSocket& socket, const QByteArray& message, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const auto failed = [&socket] {
        return socket.state() == QLocalSocket::ConnectedState ? Reply::Late : Reply::Closed;
    };
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return failed();
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return failed();
    }
    return socket.readLine() == kAnswer ? Reply::Answered : Reply::Late;
}

// One attempt to hand over to the copy listening on the socket. Closed means
// that nobody took the messages (nobody listens, or the copy ended before it
// answered), so that the start may stand again.
Reply handOver(const QString& socketName, const std::vector<std::u16string>& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(timeoutMs))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Reply::Late : Reply::Closed;
    if (const Reply shown = sendAndWait(socket, QByteArray(kShowMessage) + '\n', timeoutMs);
        shown != Reply::Answered)
        return shown;
    // The files travel as file URLs, so that no character of a name can
    // break the message apart.
    QByteArray event = QByteArray(kEventMessage) + '\n';
    for (const std::u16string& file : files)
        event += kFilePrefix + platform::qt::fileUrlOf(file) + '\n';
    event += "end\n";
    return sendAndWait(socket, event, timeoutMs);
}

} // namespace

std::string ownExecutablePath() {
    return runningProgram().string();
}

std::filesystem::path instanceFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (std::filesystem::path folder = usableFolder(runtime, Links::Follow); !folder.empty())
            return folder;
    }
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    const std::filesystem::path folder = temp / ("pelorin-" + std::to_string(::getuid()));
    // Fails harmlessly when the folder exists; whoever made it, the checks
    // decide whether it is ours alone. A link in its place is refused: in a
    // shared temporary folder anyone could have put it there.
    ::mkdir(folder.c_str(), 0700);
    return usableFolder(folder, Links::Refuse);
}

QString instanceSocketName(const std::string& executablePath) {
    const std::filesystem::path folder = instanceFolder();
    if (folder.empty())
        return {};
    return QFile::decodeName(
        QByteArray::fromStdString((folder / instanceFileName(executablePath, ".socket")).native()));
}

InstanceServer::InstanceServer(int lockFd, const std::filesystem::path& startingMark,
                               const QString& socketName)
    : m_lockFd(lockFd), m_server(std::make_unique<QLocalServer>()) {
    if (!startingMark.empty())
        m_startingFd = openLockFile(startingMark);
    m_gatherTimer = new QTimer(this);
    m_gatherTimer->setInterval(kRetryMs);
    connect(m_gatherTimer, &QTimer::timeout, this, &InstanceServer::finishGatheringIfDone);
    if (lockFd < 0 || socketName.isEmpty())
        return;
    // Only the holder of the election lock makes or removes the socket, so a
    // file found in its place was left by a copy that ended without closing
    // it (a crash, a kill).
    QLocalServer::removeServer(socketName);
    m_server->listen(socketName);
    connect(m_server.get(), &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    // Closing removes the socket file: that must happen while the lock still
    // keeps the next copy from making its own.
    m_server.reset();
    if (m_startingFd >= 0)
        ::close(m_startingFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool InstanceServer::isListening() const {
    return m_server->isListening();
}

void InstanceServer::setHandlers(Handlers handlers) {
    m_handlers = std::move(handlers);
}

void InstanceServer::gather(std::vector<std::u16string> ownFiles, int timeoutMs) {
    if (!m_gathering) {
        deliver(std::move(ownFiles));
        return;
    }
    m_held.insert(m_held.begin(), ownFiles.begin(), ownFiles.end());
    m_gatherDeadline = QDeadlineTimer(timeoutMs);
    finishGatheringIfDone();
    if (m_gathering)
        m_gatherTimer->start();
}

bool InstanceServer::copiesStarting() const {
    if (m_startingFd < 0)
        return false;
    if (::flock(m_startingFd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(m_startingFd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK || errno == EINTR;
}

void InstanceServer::finishGatheringIfDone() {
    // A copy drops its mark only after its files were answered, and they
    // are held before the answer goes out: no mark left means no files on
    // their way.
    if (!m_gathering || (copiesStarting() && !m_gatherDeadline.hasExpired()))
        return;
    m_gatherTimer->stop();
    m_gathering = false;
    const std::vector<std::u16string> files = std::exchange(m_held, {});
    if (m_handlers.event15)
        m_handlers.event15(files);
}

void InstanceServer::deliver(std::vector<std::u16string> files) {
    if (m_gathering)
        m_held.insert(m_held.end(), files.begin(), files.end());
    else if (m_handlers.event15)
        m_handlers.event15(files);
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    // Files collected for the event message until its "end" line.
    auto files = socket->property("files").value<QStringList>();
    bool inEvent = socket->property("inEvent").toBool();
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().chopped(1);
        if (!inEvent && line == kShowMessage) {
            if (m_handlers.show)
                m_handlers.show();
            socket->write(kAnswer);
        } else if (!inEvent && line == kEventMessage) {
            inEvent = true;
            files.clear();
        } else if (inEvent && line.startsWith(kFilePrefix)) {
            // Kept encoded until the event ends: the names' bytes stay as sent.
            files.push_back(QString::fromLatin1(line.mid(static_cast<qsizetype>(sizeof(kFilePrefix) - 1))));
        } else if (inEvent && line == "end") {
            inEvent = false;
            std::vector<std::u16string> paths;
            for (const QString& file : files)
                if (std::u16string path = platform::qt::pathFromFileUrl(QUrl::fromEncoded(file.toLatin1()));
                    !path.empty())
                    paths.push_back(std::move(path));
            files.clear();
            // Answer first: the sender's wait must not include a conversion
            // batch starting.
            socket->write(kAnswer);
            socket->flush();
            deliver(std::move(paths));
        }
    }
    socket->setProperty("files", files);
    socket->setProperty("inEvent", inEvent);
}

InstanceStart::InstanceStart(std::string executablePath) : m_executablePath(std::move(executablePath)) {
    if (m_executablePath.empty())
        return;
    m_folder = instanceFolder();
    if (m_folder.empty())
        return;
    m_startingFd = openLockFile(m_folder / instanceFileName(m_executablePath, ".starting"));
    // Waits only for the moment in which a running copy looks whether any
    // copy is starting.
    if (m_startingFd >= 0 && !lockFile(m_startingFd, LOCK_SH)) {
        ::close(m_startingFd);
        m_startingFd = -1;
    }
}

InstanceStart::~InstanceStart() {
    endStart();
}

void InstanceStart::endStart() {
    if (m_startingFd >= 0)
        ::close(m_startingFd);
    m_startingFd = -1;
}

InstanceStart::Election InstanceStart::elect(const std::vector<std::u16string>& files, int timeoutMs) {
    Election election;
    const int lockFd =
        m_folder.empty() ? -1 : openLockFile(m_folder / instanceFileName(m_executablePath, ".lock"));
    if (lockFd < 0) {
        // Nothing to elect with: this copy runs on its own.
        election.server.reset(new InstanceServer(-1, {}, {}));
        endStart();
        return election;
    }
    const QString socketName = instanceSocketName(m_executablePath);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (lockFile(lockFd, LOCK_EX | LOCK_NB)) {
            election.server.reset(new InstanceServer(
                lockFd, m_folder / instanceFileName(m_executablePath, ".starting"), socketName));
            break;
        }
        if (errno != EWOULDBLOCK) {
            ::close(lockFd);
            election.server.reset(new InstanceServer(-1, {}, {}));
            break;
        }
        const Reply reply = handOver(socketName, files, timeoutMs);
        if (reply != Reply::Closed || deadline.hasExpired()) {
            election.handedOver = reply == Reply::Answered;
            ::close(lockFd);
            break;
        }
        // The elected copy is between its lock and its socket, or has just
        // ended: look again, and stand again if it has gone.
        QThread::msleep(kRetryMs);
    }
    // The running copy is listening, or this copy's files have been taken
    // (or will not be): nobody needs to wait for this start any more.
    endStart();
    return election;
}

} // namespace s::app::window
