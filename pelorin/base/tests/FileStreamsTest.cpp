// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/FileStreams.h"

#include "platform/Text.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using s::file::FileInputStream;
using s::file::FileOutputStream;
using s::file::SeekOrigin;
using s::file::win::OpenMode;

// Each test gets a fresh folder. mkdtemp rewrites XXXXXX in place, so the pattern must be a
// writable string. TearDown deletes the folder and everything in it.
class FileStreams : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "streams-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Converts a child path to UTF-16 for the stream API. The non-ASCII name checks that the
    // conversion holds.
    std::u16string path(std::string_view name) const { return platform::toUtf16((m_dir / name).string()); }
    fs::path m_dir;
};

// seek returns the new offset. truncate cuts the file at the current offset 5, so seeking to the
// end reports 5. Seeking 3 back from that end lands at 2, and the read returns "llo".
TEST_F(FileStreams, WriteSeekTruncateAndReadBack) {
    FileOutputStream out;
    ASSERT_TRUE(out.open(path("räw.bin")));
    EXPECT_EQ(out.write("hello world", 11), 11u);
    EXPECT_EQ(out.seek(5, SeekOrigin::Start), 5);
    EXPECT_TRUE(out.truncate());
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.seek(0, SeekOrigin::End), 5);
    EXPECT_TRUE(out.close());

    FileInputStream in;
    ASSERT_TRUE(in.open(path("räw.bin")));
    char buffer[16] = {};
    std::size_t count = 0;
    EXPECT_EQ(in.seek(-3, SeekOrigin::End), 2);
    ASSERT_TRUE(in.read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "llo");
    EXPECT_FALSE(in.read(buffer, sizeof buffer, count)); // end of data
    EXPECT_EQ(count, 0u);
}

// CreateNew fails on an existing file. OpenOrCreate opens it without truncating, so one byte
// written at offset 0 turns "precious" into "Precious".
TEST_F(FileStreams, CreateNewNeverTouchesAnExistingFile) {
    std::ofstream(m_dir / "keep") << "precious";
    FileOutputStream out;
    EXPECT_FALSE(out.open(path("keep"), OpenMode::CreateNew));
    ASSERT_TRUE(out.open(path("keep"), OpenMode::OpenOrCreate));
    EXPECT_EQ(out.write("P", 1), 1u);
    out.close();
    std::ifstream in(m_dir / "keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Precious");
}

// A stream that never opened fails every call without throwing: read zeroes count, seek returns -1
// and write returns 0.
TEST_F(FileStreams, MissingFilesAndClosedStreamsFailQuietly) {
    FileInputStream in;
    EXPECT_FALSE(in.open(path("none")));
    std::size_t count = 7;
    char byte;
    EXPECT_FALSE(in.read(&byte, 1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(in.seek(0, SeekOrigin::Start), -1);
    FileOutputStream out;
    EXPECT_EQ(out.write("x", 1), 0u);
    EXPECT_FALSE(out.open(path("no/such/folder/file")));
}

} // namespace
