// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace s::file {

enum class SeekOrigin { Start, Current, End };

class IFileInputStream : public io::IInputStream, public base::IObject {};
class IFileOutputStream : public io::IOutputStream, public io::IInputStream, public base::IObject {};

} // namespace s::file

namespace s::file::win {

// Reads a file. The stream owns its descriptor and closes it when it is
// closed or destroyed.
class FileInputStream final : public IFileInputStream {
public:
    FileInputStream() = default;
    ~FileInputStream() override { close(); }
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    bool open(std::u16string_view path);
    bool isOpen() const { return m_fd >= 0; }
    bool read(void* buffer, std::size_t n, std::size_t& count) override;
    // The new position, or -1 when the seek failed.
    std::int64_t seek(std::int64_t offset, SeekOrigin origin);
    void close();

    const char16_t* className() const override { return u"s_file_win_FileInputStream"; }
    FileInputStream* newInstance() const override { return new FileInputStream(); }

private:
    int m_fd = -1;
};

enum class OpenMode {
    CreateNew,    // fails when the file exists: nothing of the user's is touched
    OpenOrCreate, // keeps the content; writing starts at the beginning
    CreateAlways, // an existing file is emptied
};

// Writes a file. flush() pushes the data to the disk, so a file that was
// flushed survives a crash of the program and of the machine.
class FileOutputStream final : public IFileOutputStream {
public:
    FileOutputStream() = default;
    ~FileOutputStream() override { close(); }
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    bool open(std::u16string_view path, OpenMode mode = OpenMode::CreateNew);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all n bytes unless the system refuses; answers how many were written.
    std::size_t write(const void* data, std::size_t n) override;
    bool read(void* buffer, std::size_t n, std::size_t& count) override;
    bool flush();
    // Ends the file at the current position.
    bool truncate();
    std::int64_t seek(std::int64_t offset, SeekOrigin origin);
    // Closes the file; false when the system reported a write error on close.
    bool close();

    const char16_t* className() const override { return u"s_file_win_FileOutputStream"; }
    FileOutputStream* newInstance() const override { return new FileOutputStream(); }

private:
    int m_fd = -1;
};

} // namespace s::file::win

namespace s::file {
using win::FileInputStream;
using win::FileOutputStream;
} // namespace s::file
