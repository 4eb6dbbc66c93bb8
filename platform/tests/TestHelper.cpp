// SPDX-License-Identifier: GPL-3.0-or-later
// Runs registry writes and alias requests in a process of its own for the tests:
//   burst KEY               writes values without end, printing each committed index
//   write-many KEY PREFIX N writes N values named PREFIX0.., exit code 0 when all stored
//   alias PATH...           prints the short form of each path, then exits normally
//                           once its input closes
//   session KEY [BYTES]     starts as the programs do: reads "Language", stores
//                           "Japanese" over anything else, stores "Count" five times;
//                           prints the language read and how many writes were
//                           refused; its diagnostics go to stdout too. Without BYTES
//                           it runs without root's powers, with BYTES no file can grow
//                           beyond that size, as on a full disk
#include "platform/Registry.h"
#include "platform/ShortPath.h"

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using platform::registry::Hive;
using platform::registry::Key;

platform::registry::Bytes pattern(int index) {
    // Several pages large, so that a kill can land inside the writing of one value.
    platform::registry::Bytes bytes(9000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(index * 31 + static_cast<int>(i));
    return bytes;
}

int burst(const Key& key) {
    for (int i = 0; i < 1000000; ++i) {
        const std::string suffix = std::to_string(i);
        if (!key.setS32("n" + suffix, i) || !key.setBytes("b" + suffix, pattern(i)))
            return 2;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

int writeMany(const Key& key, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        if (!key.setS32(prefix + std::to_string(i), i))
            return 2;
    }
    return 0;
}

int session(const Key& key, std::optional<long> fileLimit) {
    ::dup2(1, 2);
    if (fileLimit) {
        // Writing past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(*fileLimit), static_cast<rlim_t>(*fileLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
    }
    // Root writes wherever it likes; an unwritable folder needs an ordinary user.
    constexpr uid_t kNobody = 65534;
    if (!fileLimit && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        return 3;
    const std::string language = key.getStringUtf8("Language", "(default)");
    int refused = 0;
    if (language != "Japanese" && !key.setString("Language", "Japanese"))
        ++refused;
    for (int i = 0; i < 5; ++i) {
        if (!key.setS32("Count", i))
            ++refused;
    }
    std::printf("%s %d\n", language.c_str(), refused);
    return 0;
}

int alias(int count, char** paths) {
    for (int i = 0; i < count; ++i)
        std::printf("%s\n", platform::shortPathFor(paths[i]).c_str());
    std::fflush(stdout);
    char ignored[64];
    while (::read(0, ignored, sizeof ignored) > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "burst" && argc == 3)
        return burst(Key(Hive::CurrentUser, argv[2]));
    if (command == "write-many" && argc == 5)
        return writeMany(Key(Hive::CurrentUser, argv[2]), argv[3], std::stoi(argv[4]));
    if (command == "session" && (argc == 3 || argc == 4))
        return session(Key(Hive::CurrentUser, argv[2]),
                       argc == 4 ? std::optional(std::stol(argv[3])) : std::nullopt);
    if (command == "alias")
        return alias(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: platform_test_helper burst KEY | write-many KEY PREFIX N | session KEY [BYTES] | "
                 "alias PATH...\n");
    return 64;
}
