#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One running copy of the program per executable path and user. A second
// start finds the first in the process list and hands over to it through a
// local socket named from the executable path: first "show yourself", then
// the event value 15 with the files to convert. Each message waits at most
// three seconds for its answer; a copy in another folder is another program.
namespace s::app::window {

// The executable of the running process, resolved through /proc.
std::string ownExecutablePath();
// Another process of this user runs the executable at that path.
bool otherInstanceRunning(const std::string& executablePath);
// The socket name for the executable: per user, from a digest of the path.
QString instanceSocketName(const std::string& executablePath);

// The second start's side: true when the running instance answered both
// messages in time.
bool handOverToRunningInstance(const std::string& executablePath, const std::vector<std::u16string>& files,
                               int timeoutMs = 3000);

// The running instance's side.
class InstanceServer final : public QObject {
public:
    struct Handlers {
        std::function<void()> show; // the first message: show and raise the window
        std::function<void(const std::vector<std::u16string>&)> event15; // the second, with its files
    };
    InstanceServer(const std::string& executablePath, Handlers handlers);
    ~InstanceServer() override;
    bool isListening() const;

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    Handlers m_handlers;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace s::app::window
