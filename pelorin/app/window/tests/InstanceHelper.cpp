// SPDX-License-Identifier: GPL-3.0-or-later
// Starts as the program does, without a window, so that tests can start
// several copies at once or kill the running one:
//   pelorin_instance_helper [--barrier] [--serve-after MS] [--stay] FILE...
// It marks its start; with --barrier it then writes a byte to descriptor 3
// and waits for the end of its input before it stands for election, so that
// a test can let all copies go at the same moment. Then it prints one line:
// "running", "handed-over" or "not-answered". The running copy waits MS
// milliseconds before it serves (a window being built), gathers, and prints
// "shown" for every show message and "file PATH" lines followed by "event"
// for every event; it ends after the first event unless --stay is given.
#include "pelorin/app/window/SingleInstance.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    using namespace s::app::window;
    int serveAfterMs = 0;
    bool stay = false;
    bool barrier = false;
    std::vector<std::u16string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve-after") == 0 && i + 1 < argc)
            serveAfterMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--stay") == 0)
            stay = true;
        else if (std::strcmp(argv[i], "--barrier") == 0)
            barrier = true;
        else
            files.push_back(QString::fromLocal8Bit(argv[i]).toStdU16String());
    }

    InstanceStart start(ownExecutablePath());
    QCoreApplication app(argc, argv);
    if (barrier) {
        const char marked = 1;
        if (::write(3, &marked, 1) != 1)
            return 2;
        ::close(3);
        char ignored[64];
        while (::read(0, ignored, sizeof ignored) > 0) {
        }
    }

    InstanceStart::Election election = start.elect(files);
    if (!election.server) {
        print(election.handedOver ? "handed-over" : "not-answered");
        return 0;
    }
    print(election.server->isListening() ? "running" : "running-alone");
    QThread::msleep(static_cast<unsigned long>(serveAfterMs));
    election.server->setHandlers({[] { print("shown"); },
                                  [stay](const std::vector<std::u16string>& handed) {
                                      for (const std::u16string& file : handed)
                                          print("file " + QString::fromStdU16String(file).toStdString());
                                      print("event");
                                      if (!stay)
                                          QCoreApplication::quit();
                                  }});
    QTimer::singleShot(0, [&] { election.server->gather(files); });
    return QCoreApplication::exec();
}
