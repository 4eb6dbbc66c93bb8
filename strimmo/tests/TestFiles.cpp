// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/tests/TestFiles.h"

#include "platform/Text.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace strimmo::test {

TempDir::TempDir() {
    // mkdtemp needs a writable buffer ending in six X's and replaces them in place, so pattern
    // holds the real folder name once it succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "strimmo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // The trailing "/" lets operator/ and the tests join names by plain concatenation.
    m_path = pattern + "/";
}

TempDir::~TempDir() {
    // Every call takes ec, so the destructor never throws. An iteration error ends the loop, and
    // remove_all still runs.
    std::error_code ec;
    // Read-only folders made by a test must not block the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped so that only real folders inside the tree get owner_all added,
        // which lets remove_all enter them and delete their entries.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes, unsigned mode) {
    {
        // The inner scope closes the stream before chmod, so the mode is set on the finished file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // This one check catches both a failed open and a failed write.
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    ::chmod(path.c_str(), mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> temporariesIn(const std::string& root) {
    std::vector<std::string> found;
    // The recursive iterator throws if root cannot be opened. Matches come back in iteration
    // order, unsorted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with("ID3_TEMP.$$$"))
            found.push_back(entry.path().string());
    }
    return found;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Only the permission, setuid, setgid and sticky bits are kept. If stat fails, st stays zeroed
    // and the result is 0.
    return st.st_mode & 07777;
}

std::string audioBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The seed is scrambled first so that nearby seeds start far apart. The same size and seed
    // give the same bytes on every call.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        // Each byte takes the top eight bits of the new state, reduced modulo 36 into the
        // alphabet.
        state = state * 1664525u + 1013904223u;
        // Lower-case letters and digits only: no "ID3", no "TAG".
        c = static_cast<char>("abcdefghijklmnopqrstuvwxyz0123456789"[(state >> 24) % 36]);
    }
    return bytes;
}

std::string syncsafe(std::uint32_t value) {
    std::string bytes(4, '\0');
    // Big-endian, 7 bits per byte with the top bit clear: 300 gives 00 00 02 2C. Bits above the
    // 28th are dropped.
    for (int i = 3; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

std::string id3v2Tag(std::uint32_t size, unsigned char version, unsigned char flags) {
    std::string tag = "ID3";
    tag += static_cast<char>(version);
    tag += '\0';
    tag += static_cast<char>(flags);
    tag += syncsafe(size);
    tag += std::string(size, 'T');
    // The footer repeats the header with "3DI". For example, size 40, version 4 and flags 0x10
    // give 10 + 40 + 10 = 60 bytes.
    if (version == 4 && (flags & 0x10)) {
        tag += "3DI";
        tag += static_cast<char>(version);
        tag += '\0';
        tag += static_cast<char>(flags);
        tag += syncsafe(size);
    }
    return tag;
}

std::string id3v1Tag(const std::string& title) {
    std::string tag = "TAG" + title;
    // Titles longer than 125 characters are cut, and shorter ones are padded with zero bytes.
    tag.resize(128, '\0');
    return tag;
}

platform::MessageAnswer RecordingMessages::show(const platform::MessageRequest& request) {
    // Each request is recorded and answered with Ok, so the code under test never waits on a user.
    shown.push_back({request.title, platform::toUtf8(request.text), request.icon, request.buttons});
    return platform::MessageAnswer::Ok;
}

} // namespace strimmo::test
