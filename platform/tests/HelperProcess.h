// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::test {

// platform_test_helper running as a child, its stdin and stdout connected to us.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& arguments);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line the helper printed, without its line feed; nullopt at the end.
    std::optional<std::string> readLine();
    void closeInput();
    void kill(int signal);
    // The exit code, or 128 + the signal that ended it.
    int wait();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

} // namespace platform::test
