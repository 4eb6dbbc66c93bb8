// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/CommandLine.h"

#include "platform/Text.h"

namespace pelorin::ffmpeg {

std::optional<std::vector<std::string>> splitCommandLine(std::u16string_view command) {
    std::vector<std::string> tokens;
    std::size_t position = 0;
    while (position < command.size()) {
        // find gives npos after the last blank; min turns that into size(), so the last token runs
        // to the end and position passes size(), ending the loop.
        const std::size_t end = std::min(command.find(u' ', position), command.size());
        std::u16string_view token = command.substr(position, end - position);
        position = end + 1;
        while (!token.empty() && token.front() == u'"')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == u'"')
            token.remove_suffix(1);
        if (token.empty())
            continue;
        std::string utf8 = platform::toUtf8(token);
        // Both limits are checked after conversion; one over-long token refuses the whole command.
        if (token.size() > kMaxTokenUnits || utf8.size() > kMaxTokenBytes)
            return std::nullopt;
        tokens.push_back(std::move(utf8));
    }
    return tokens;
}

} // namespace pelorin::ffmpeg
