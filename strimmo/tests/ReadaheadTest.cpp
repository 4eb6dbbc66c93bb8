// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Readahead.h"

#include "strimmo/tests/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace strimmo {
namespace {

TEST(ReadaheadTest, PassesOverWhatItCannotReadAndChangesNothing) {
    // A FIFO, a folder, a missing file and a link among tagged files: the
    // thread neither blocks nor stops on them, leaves every file as it was,
    // and ends when dropped half way.
    test::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (int i = 0; i < 40; ++i) {
        const std::string path = dir / ("f" + std::to_string(i) + ".mp3");
        switch (i % 8) {
        case 3:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case 5:
            std::filesystem::create_directory(path);
            break;
        case 6:
            break; // missing
        case 7:
            std::filesystem::create_symlink(dir / "f0.mp3", path);
            break;
        default:
            contents.push_back(test::id3v2Tag(100) + test::audioBytes(3000 + i) + test::id3v1Tag());
            test::writeFile(path, contents.back());
        }
        paths.push_back(path);
    }
    for (const bool whole : {true, false}) {
        Readahead readahead(paths, whole);
        for (std::size_t i = 0; i < 20; ++i)
            readahead.reached(i);
    }
    std::size_t next = 0;
    for (int i = 0; i < 40; ++i) {
        if (i % 8 < 3 || i % 8 == 4) {
            EXPECT_EQ(test::readFile(paths[static_cast<std::size_t>(i)]), contents[next++]) << i;
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(paths[3].c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
} // namespace strimmo
