#include "pelorin/app/window/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>
#include <QVariant>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace s::app::window {

namespace {

constexpr char kShowMessage[] = "3";
constexpr char kEventMessage[] = "7";
constexpr char kFilePrefix[] = "file ";
constexpr char kAnswer[] = "ok\n";

std::string readLink(const std::filesystem::path& link) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.string();
}

bool sendAndWait(QLocalSocket& socket, const QByteArray& message, int timeoutMs) {
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kAnswer;
}

} // namespace

std::string ownExecutablePath() {
    return readLink("/proc/self/exe");
}

bool otherInstanceRunning(const std::string& executablePath) {
    if (executablePath.empty())
        return false;
    const std::string ownPid = std::to_string(getpid());
    const uid_t ownUser = getuid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == ownPid)
            continue;
        // Another user's processes are not readable and not ours anyway.
        if (readLink(entry.path() / "exe") != executablePath)
            continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_uid == ownUser)
            return true;
    }
    return false;
}

QString instanceSocketName(const std::string& executablePath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(executablePath), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("pelorin-%1-%2").arg(getuid()).arg(QString::fromLatin1(digest.left(16)));
}

bool handOverToRunningInstance(const std::string& executablePath, const std::vector<std::u16string>& files,
                               int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketName(executablePath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!sendAndWait(socket, QByteArray(kShowMessage) + '\n', timeoutMs))
        return false;
    // The files travel as file URLs, so that no character of a name can
    // break the message apart.
    QByteArray event = QByteArray(kEventMessage) + '\n';
    for (const std::u16string& file : files)
        event += kFilePrefix + QUrl::fromLocalFile(QString::fromStdU16String(file)).toEncoded() + '\n';
    event += "end\n";
    return sendAndWait(socket, event, timeoutMs);
}

InstanceServer::InstanceServer(const std::string& executablePath, Handlers handlers)
    : m_handlers(std::move(handlers)), m_server(std::make_unique<QLocalServer>()) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = instanceSocketName(executablePath);
    if (!m_server->listen(name)) {
        // A socket file left behind by a crashed instance: no process runs
        // this executable any more, so it is stale.
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::isListening() const {
    return m_server->isListening();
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
            const QUrl url = QUrl::fromEncoded(line.mid(static_cast<qsizetype>(sizeof(kFilePrefix) - 1)));
            if (url.isLocalFile())
                files.push_back(url.toLocalFile());
        } else if (inEvent && line == "end") {
            inEvent = false;
            std::vector<std::u16string> paths;
            for (const QString& file : files)
                paths.push_back(file.toStdU16String());
            files.clear();
            // Answer first: the sender's wait must not include a conversion
            // batch starting.
            socket->write(kAnswer);
            socket->flush();
            if (m_handlers.event15)
                m_handlers.event15(paths);
        }
    }
    socket->setProperty("files", files);
    socket->setProperty("inEvent", inEvent);
}

} // namespace s::app::window
