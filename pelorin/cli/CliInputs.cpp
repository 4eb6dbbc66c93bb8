// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliInputs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pelorin::cli {

std::vector<std::string> splitFileList(std::string_view text, bool nullSeparated) {
    const char end = nullSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    while (!text.empty()) {
        // Takes one entry at a time: for "a\n\nb" the empty entry between the two ends is passed
        // over, giving "a" and "b".
        const std::size_t at = text.find(end);
        const std::string_view path = text.substr(0, at);
        if (!path.empty())
            paths.emplace_back(path);
        // With no end left, the rest was the last entry, already taken whole by substr, so the
        // walk stops.
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return paths;
}

std::expected<std::vector<std::string>, std::string> readFileList(const std::string& path,
                                                                  bool nullSeparated) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    std::string text;
    char buffer[65536];
    int error = 0;
    for (;;) {
        // A read cut short by a signal is tried again; zero bytes means the end of the input.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Standard input is left open; only a descriptor this call opened is closed.
    if (!standardInput)
        ::close(fd);
    // On a read error, whatever was read so far is dropped and only the reason is returned.
    if (error != 0)
        return std::unexpected(std::string(std::strerror(error)));
    return splitFileList(text, nullSeparated);
}

} // namespace pelorin::cli
