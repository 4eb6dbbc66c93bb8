// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/PathWin.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using s::file::PathWin;
using s::str::StrBuffer;

// Creates a unique folder. Before deleting it, the destructor adds owner permissions back so
// removal can descend into it. Errors are collected rather than thrown, so the destructor never
// throws.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pathwin-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    // Gives the UTF-16 path of an entry inside the folder, in the form PathWin takes.
    std::u16string operator/(std::string_view name) const {
        return platform::toUtf16((m_path / name).string());
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Binary mode keeps the bytes exactly as given, so the read-back comparisons are byte for byte.
void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SplitCase {
    const char* name;
    std::u16string path;
    std::u16string folder, title, extension;
};

class PathSplit : public testing::TestWithParam<SplitCase> {};

// appendName must yield exactly title plus extension.
TEST_P(PathSplit, SplitsIntoFolderTitleAndExtension) {
    const auto& c = GetParam();
    const PathWin path(c.path);
    EXPECT_EQ(path.folder(), c.folder);
    EXPECT_EQ(path.title(), c.title);
    EXPECT_EQ(path.extension(), c.extension);
    StrBuffer name;
    EXPECT_EQ(path.appendName(name).view(), c.title + c.extension);
}

// The extension starts at the last dot of the name, not of the folder, so "a.b.aud" keeps "a.b" as
// its title. A name that starts with its only dot is all extension, with an empty title.
INSTANTIATE_TEST_SUITE_P(Paths, PathSplit,
                         testing::Values(SplitCase{"Plain", u"/music/song.mp3", u"/music/", u"song", u".mp3"},
                                         SplitCase{"TwoDots", u"/v/a.b.aud", u"/v/", u"a.b", u".aud"},
                                         SplitCase{"NoExtension", u"/v/noteaud", u"/v/", u"noteaud", u""},
                                         SplitCase{"DotInFolderOnly", u"/v.d/name", u"/v.d/", u"name", u""},
                                         SplitCase{"Relative", u"song.flac", u"", u"song", u".flac"},
                                         SplitCase{"HiddenIsAllExtension", u"/h/.wav", u"/h/", u"", u".wav"},
                                         SplitCase{"NonAscii", u"/m/Größe Ä.ogg", u"/m/", u"Größe Ä",
                                                   u".ogg"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 300-character name is unusable, and then every operation on the path fails. A 255-character
// name is still accepted.
TEST(PathWin, OverlongNameIsUnusableAndEveryOperationFails) {
    TempFolder dir;
    PathWin path(dir / std::string(300, 'a'));
    EXPECT_FALSE(path.usable());
    EXPECT_FALSE(path.createEmptyFile());
    EXPECT_FALSE(path.exists());
    EXPECT_TRUE(PathWin(dir / std::string(255, 'a')).usable());
}

// uniquePath returns the path itself while nothing exists there. Otherwise it inserts " (n)"
// before the extension and counts up past each taken name. For an existing folder the counter goes
// after the whole name, ".v1" included.
TEST(PathWin, UniquePathCountsPastExistingNames) {
    TempFolder dir;
    const PathWin song(dir / "song.mp3");
    EXPECT_EQ(song.uniquePath().fullPath().view(), dir / "song.mp3");
    writeFile(dir.path() / "song.mp3", "x");
    EXPECT_EQ(song.uniquePath().fullPath().view(), dir / "song (1).mp3");
    writeFile(dir.path() / "song (1).mp3", "x");
    EXPECT_EQ(song.uniquePath().fullPath().view(), dir / "song (2).mp3");

    fs::create_directory(dir.path() / "album.v1");
    EXPECT_EQ(PathWin(dir / "album.v1").uniquePath().fullPath().view(), dir / "album.v1 (1)");
}

// Missing folders along the path, including one with a space, are created. An existing file is
// left untouched and the call reports failure.
TEST(PathWin, CreateEmptyFileMakesTheFolderChainAndNeverTruncates) {
    TempFolder dir;
    const PathWin deep(dir / "a/b c/d/out.wav");
    ASSERT_TRUE(deep.createEmptyFile());
    EXPECT_TRUE(deep.isFile());
    EXPECT_EQ(deep.size(), 0);

    writeFile(dir.path() / "keep.mp3", "music");
    EXPECT_FALSE(PathWin(dir / "keep.mp3").createEmptyFile());
    EXPECT_EQ(readFile(dir.path() / "keep.mp3"), "music");

    EXPECT_FALSE(PathWin(u"/ab").createEmptyFile()); // shorter than four characters
}

// The original name is already taken. 16 threads each claim a distinct name, which must be exactly
// (1) to (16), so "take (16)" has to exist.
TEST(PathWin, ParallelUniqueCreationNeverSharesAName) {
    TempFolder dir;
    writeFile(dir.path() / "take.mp3", "original");
    constexpr int kJobs = 16;
    std::vector<std::u16string> chosen(kJobs);
    std::vector<std::thread> jobs;
    for (int i = 0; i < kJobs; ++i)
        jobs.emplace_back([&, i] {
            PathWin path(dir / "take.mp3");
            if (path.createUniqueEmptyFile())
                chosen[i] = std::u16string(path.fullPath().view());
        });
    for (auto& job : jobs)
        job.join();
    std::set<std::u16string> distinct(chosen.begin(), chosen.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kJobs));
    EXPECT_FALSE(distinct.contains(u""));
    EXPECT_TRUE(distinct.contains(dir / "take (16).mp3"));
    EXPECT_EQ(readFile(dir.path() / "take.mp3"), "original");
}

// copyTo and moveTo fail on an existing target unless Overwrite::Yes is passed. The directory
// listing then proves that neither left a temporary file behind.
TEST(PathWin, CopyAndMoveRefuseToOverwriteUnlessAsked) {
    TempFolder dir;
    writeFile(dir.path() / "a.txt", "new");
    writeFile(dir.path() / "b.txt", "old");
    const PathWin a(dir / "a.txt");
    EXPECT_FALSE(a.copyTo(dir / "b.txt"));
    EXPECT_EQ(readFile(dir.path() / "b.txt"), "old");
    EXPECT_TRUE(a.copyTo(dir / "b.txt", s::file::win::Overwrite::Yes));
    EXPECT_EQ(readFile(dir.path() / "b.txt"), "new");
    EXPECT_TRUE(a.copyTo(dir / "c.txt"));
    EXPECT_EQ(readFile(dir.path() / "c.txt"), "new");

    EXPECT_FALSE(a.moveTo(dir / "c.txt"));
    EXPECT_TRUE(a.moveTo(dir / "d.txt"));
    EXPECT_FALSE(a.exists());
    EXPECT_EQ(readFile(dir.path() / "d.txt"), "new");
    // No temporary file is left beside the targets.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"b.txt", "c.txt", "d.txt"}));
}

// remove deletes files and empty folders only. A non-empty folder or a missing path gives false.
TEST(PathWin, RemoveDeletesFilesAndOnlyEmptyFolders) {
    TempFolder dir;
    writeFile(dir.path() / "f", "x");
    fs::create_directories(dir.path() / "full/inner");
    EXPECT_TRUE(PathWin(dir / "f").remove());
    EXPECT_FALSE(PathWin(dir / "full").remove());
    EXPECT_TRUE(PathWin(dir / "full/inner").remove());
    EXPECT_FALSE(PathWin(dir / "missing").remove());
}

// XDG_DATA_HOME redirects the trash to data/Trash, with files/ and info/ beneath it. The
// .trashinfo Path line percent-encodes the space as %20. The variable is process-wide, so it is
// unset again at the end.
TEST(PathWin, RecycleMovesIntoTheTrashWithItsOrigin) {
    TempFolder dir;
    const fs::path trash = dir.path() / "data";
    ::setenv("XDG_DATA_HOME", trash.c_str(), 1);
    writeFile(dir.path() / "old song.mp3", "x");
    writeFile(dir.path() / "other", "y");
    ASSERT_TRUE(PathWin(dir / "old song.mp3").recycle());
    EXPECT_FALSE(fs::exists(dir.path() / "old song.mp3"));
    EXPECT_EQ(readFile(trash / "Trash/files/old song.mp3"), "x");
    const std::string info = readFile(trash / "Trash/info/old song.mp3.trashinfo");
    EXPECT_NE(info.find("Path=" + dir.path().string() + "/old%20song.mp3\n"), std::string::npos) << info;
    // A second file of the same name gets its own trash name.
    fs::rename(dir.path() / "other", dir.path() / "old song.mp3");
    // The trash already holds "old song.mp3", so the second file is stored as "old song.mp3.2".
    ASSERT_TRUE(PathWin(dir / "old song.mp3").recycle());
    EXPECT_EQ(readFile(trash / "Trash/files/old song.mp3.2"), "y");
    ::unsetenv("XDG_DATA_HOME");
}

// list returns bare entry names without "." or "..". A missing folder makes it return false.
TEST(PathWin, ListsFolderEntries) {
    TempFolder dir;
    writeFile(dir.path() / "x.mp3", "");
    fs::create_directory(dir.path() / "sub");
    s::str::StrArray names;
    ASSERT_TRUE(PathWin(platform::toUtf16(dir.path().string())).list(names));
    std::set<std::u16string> got;
    for (std::size_t i = 0; i < names.count(); ++i)
        got.insert(std::u16string(names.at(i).view()));
    EXPECT_EQ(got, (std::set<std::u16string>{u"x.mp3", u"sub"}));
    EXPECT_FALSE(PathWin(dir / "none").list(names));
}

// Type tests look only at the last extension and ignore its case. withSuffix replaces the
// extension with the suffix, so song.mp3 becomes song_error.txt.
TEST(PathWin, TypeTestsIgnoreCase) {
    EXPECT_TRUE(PathWin(u"/a/setup.EXE").isExecutable());
    EXPECT_TRUE(PathWin(u"/a/x.Lnk").isShortcut());
    EXPECT_TRUE(PathWin(u"/a/x.url").isUrl());
    EXPECT_FALSE(PathWin(u"/a/x.exe.bak").isExecutable());
    EXPECT_EQ(PathWin(u"/a/song.mp3").withSuffix(u"_error.txt").fullPath().view(), u"/a/song_error.txt");
}

// The dump format is fixed, one "Label:value" line per part. Drive is empty for this path.
TEST(PathWin, DumpNamesEveryPart) {
    StrBuffer text;
    PathWin(u"/m/a.b.wav").dump(text);
    EXPECT_EQ(text.view(),
              u"Original String:/m/a.b.wav\nDrive:\nDir:/m/\nFileTitle:a.b\nExt:.wav\nFullPath:/m/a.b.wav\n");
}

struct SizeCase {
    std::uint64_t bytes;
    std::u16string text;
};

class SizeText : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, ShowsThreeTruncatedDigits) {
    StrBuffer out;
    EXPECT_EQ(s::file::win::appendSizeText(out, GetParam().bytes).view(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeText,
                         testing::Values(SizeCase{0, u"0 bytes"}, SizeCase{1023, u"1023 bytes"},
                                         SizeCase{1024, u"1.00 KB"}, SizeCase{1535, u"1.49 KB"},
                                         SizeCase{14848, u"14.5 KB"}, SizeCase{148480, u"145 KB"},
                                         SizeCase{1024000, u"0.97 MB"}, SizeCase{5ULL << 30, u"5.00 GB"}));

} // namespace
