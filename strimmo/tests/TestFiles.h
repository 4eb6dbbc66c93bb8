// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"

#include <cstdint>
#include <string>
#include <vector>

// Small file helpers for the tag remover's tests: a private folder per test
// and writers for MP3 files with generated tags.
namespace strimmo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
bool exists(const std::string& path);
// The entries under root (at any depth) whose names start like the engine's
// temporary files, "ID3_TEMP.$$$", as paths.
std::vector<std::string> temporariesIn(const std::string& root);
unsigned modeOf(const std::string& path);

// Deterministic filler that never spells "ID3" or "TAG".
std::string audioBytes(std::size_t size, unsigned seed = 1);
// A 4-byte syncsafe integer.
std::string syncsafe(std::uint32_t value);
// An ID3v2 tag: header ("ID3", version, flags, size) and size bytes of body,
// plus a 10-byte footer when flags has 0x10 in version 4 (the only version
// that has one).
std::string id3v2Tag(std::uint32_t size, unsigned char version = 3, unsigned char flags = 0);
// An ID3v1 tag of 128 bytes.
std::string id3v1Tag(const std::string& title = "Title");

struct RecordedMessage {
    std::u16string title;
    std::string text;
    platform::MessageIcon icon;
    platform::MessageButtons buttons;
};

class RecordingMessages : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override;
    std::vector<RecordedMessage> shown;
};

} // namespace strimmo::test
