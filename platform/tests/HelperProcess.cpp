// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tests/HelperProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child starts with this process's environment, including variables
// the tests have changed.
extern char** environ;

namespace platform::test {

Helper::Helper(const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps every pipe end out of the child except the two that dup2 places on stdin and
    // stdout. If either pipe fails, pid and descriptors stay at -1, so readLine reports the end
    // and wait returns -1.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads its stdin from toChild and writes its stdout into fromChild.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<std::string> args{PLATFORM_TEST_HELPER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_input = toChild[1];
    m_output = fromChild[0];
}

Helper::~Helper() {
    closeInput();
    if (m_output >= 0)
        ::close(m_output);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
}

std::optional<std::string> Helper::readLine() {
    for (;;) {
        // Lines left from an earlier read are returned before reading more.
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        const ssize_t got = m_output >= 0 ? ::read(m_output, chunk, sizeof chunk) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the child closed its stdout; a missing m_output also counts as the
        // end.
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

void Helper::closeInput() {
    if (m_input >= 0)
        ::close(m_input);
    // Resetting to -1 makes a second call, including the destructor's, do nothing.
    m_input = -1;
}

void Helper::kill(int signal) {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int Helper::wait() {
    if (m_pid <= 0)
        return -1;
    int status = 0;
    // The loop retries waitpid when a signal interrupts it.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // For example, a child killed by SIGKILL (9) gives 137, and exit(3) gives 3.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace platform::test
