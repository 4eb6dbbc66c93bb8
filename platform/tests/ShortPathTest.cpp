// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShortPath.h"

#include "platform/tests/HelperProcess.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::longPathFor;
using platform::shortPathFor;
using platform::test::Helper;
using platform::test::ScopedEnv;
using platform::test::TempFolder;

namespace fs = std::filesystem;

// Accepts only nonempty text in which every character lies above the blank and below 0x7F and is
// not a double quote. For example "/tmp/a.mp3" passes, while "my song" fails at the blank. "Grüße"
// also fails, because its UTF-8 bytes are negative as signed char or at least 0x80, and either
// bound rejects them.
bool isPlainToken(const std::string& text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c > ' ' && c < 0x7F && c != '"'; });
}

// Writes one byte so the file exists and is nonempty. The temporary stream is destroyed at the end
// of the statement, so the file is written before the next line runs.
void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Changes the process-wide working folder for one scope and restores it on destruction, so that
// relative paths resolve inside the temp folder. All threads share the working folder.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : m_old(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(m_old); }

private:
    // Captured in the initializer before the change, so the destructor can restore it even when a
    // later assertion ends the test early.
    fs::path m_old;
};

// A path made only of plain characters must come back unchanged, whether it is absolute, a bare
// relative name or starts with "./".
TEST(ShortPath, PlainAsciiPathIsItsOwnShortForm) {
    TempFolder temp;
    // If the temp folder itself needed an alias, every absolute path under it would be aliased,
    // and this check would fail for a reason unrelated to the file name.
    ASSERT_TRUE(isPlainToken(temp.path().string()))
        << "the temporary folder needs a plain name for this test";
    touch(temp.path() / "song-1_(live).mp3");
    const std::string absolute = (temp.path() / "song-1_(live).mp3").string();
    EXPECT_EQ(shortPathFor(absolute), absolute);
    EXPECT_EQ(shortPathFor(temp.path().string()), temp.path().string());

    ScopedCurrentFolder inside(temp.path());
    EXPECT_EQ(shortPathFor("song-1_(live).mp3"), "song-1_(live).mp3");
    EXPECT_EQ(shortPathFor("./song-1_(live).mp3"), "./song-1_(live).mp3");
}

// None of these inputs names an existing file, so shortPathFor must return the empty string rather
// than an alias, whether or not the name contains blanks or non-ASCII letters.
TEST(ShortPath, MissingPathHasNoShortForm) {
    TempFolder temp;
    EXPECT_EQ(shortPathFor((temp.path() / "missing.mp3").string()), "");
    EXPECT_EQ(shortPathFor((temp.path() / "missing song.mp3").string()), "");
    EXPECT_EQ(shortPathFor((temp.path() / "fehlt-ä.mp3").string()), "");
    EXPECT_EQ(shortPathFor(""), "");
    // A link whose target is missing counts as missing too, so existence is judged through the
    // link.
    fs::create_symlink(temp.path() / "nowhere", temp.path() / "dangling link.mp3");
    EXPECT_EQ(shortPathFor((temp.path() / "dangling link.mp3").string()), "");
    touch(temp.path() / "a");
    // The text holds a NUL right after "a". Although "a" exists, the whole text names no file, so
    // the result must be empty.
    EXPECT_EQ(shortPathFor(std::string((temp.path() / "a").string() + std::string("\0b", 2))), "");
}

// One parameter row holds the reported case name, the name to create, whether to create a folder,
// and the extension the alias must keep.
struct AliasCase {
    const char* name;
    const char* fileName;
    bool folder;
    const char* extension; // the alias's extension
};

// gtest calls this to print a parameter, so failures show the case name instead of the struct's
// raw bytes.
void PrintTo(const AliasCase& c, std::ostream* out) {
    *out << c.name;
}

class ShortPathAlias : public testing::TestWithParam<AliasCase> {};

TEST_P(ShortPathAlias, IsAPlainSymlinkToTheAbsolutePath) {
    const AliasCase& c = GetParam();
    TempFolder temp;
    const fs::path original = temp.path() / c.fileName;
    if (c.folder)
        fs::create_directory(original);
    else
        touch(original);

    const std::string alias = shortPathFor(original.string());
    ASSERT_FALSE(alias.empty());
    EXPECT_TRUE(isPlainToken(alias)) << alias;
    EXPECT_TRUE(fs::is_symlink(alias));
    // read_symlink returns the stored link text, so this requires the link to hold the absolute
    // path itself.
    EXPECT_EQ(fs::read_symlink(alias), original);
    EXPECT_TRUE(fs::equivalent(alias, original));
    EXPECT_EQ(fs::path(alias).extension().string(), c.extension);
    // The folder name carries this process's pid, which is how
    // FirstUseRemovesFoldersOfDeadProcesses tells live folders from stale ones.
    EXPECT_NE(alias.find("/lxshort-" + std::to_string(::getpid()) + "-"), std::string::npos) << alias;
    EXPECT_EQ(shortPathFor(original.string()), alias) << "asked twice";
    // Texts for the user name the path, never the alias.
    EXPECT_EQ(longPathFor(alias), original.string());
    // Text that is not a known alias comes back unchanged, and one extra character is enough to
    // miss the lookup.
    EXPECT_EQ(longPathFor(alias + "x"), alias + "x");

    // A relative path gets the same alias: its target is the absolute path.
    ScopedCurrentFolder inside(temp.path());
    EXPECT_EQ(shortPathFor(c.fileName), alias);
}

// An alias keeps the extension only when it is plain: "a b.mpä" and "a.b c" lose theirs, and
// ".hidden file" has none because its dot starts the name. "Música 2.0" keeps ".0" because
// std::filesystem reports that as its extension. A quote or a tab alone forces an alias.
INSTANTIATE_TEST_SUITE_P(ShortPath, ShortPathAlias,
                         testing::Values(AliasCase{"FileWithBlank", "my song.mp3", false, ".mp3"},
                                         AliasCase{"FileWithNonAscii", "Grüße.flac", false, ".flac"},
                                         AliasCase{"FileWithBoth", "宋体 歌曲.m4a", false, ".m4a"},
                                         AliasCase{"FolderWithBlank", "My Music", true, ""},
                                         AliasCase{"FolderWithNonAscii", "Música", true, ""},
                                         AliasCase{"FolderWithBothAndDot", "Música 2.0", true, ".0"},
                                         AliasCase{"NonAsciiExtensionIsDropped", "a b.mpä", false, ""},
                                         AliasCase{"ExtensionWithBlankIsDropped", "a.b c", false, ""},
                                         AliasCase{"HiddenFileHasNoExtension", ".hidden file", false, ""},
                                         AliasCase{"QuoteWouldBeStripped", "say\"hi\".wav", false, ".wav"},
                                         AliasCase{"ControlCharacter", "tab\there.ogg", false, ".ogg"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three 200-character folders make the path over 600 characters long, all of them plain, yet the
// alias must stay below 256 characters and keep ".wav".
TEST(ShortPath, LongPlainPathGetsAShortAlias) {
    TempFolder temp;
    const fs::path folder =
        temp.path() / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c');
    fs::create_directories(folder);
    touch(folder / "in.wav");
    const std::string alias = shortPathFor((folder / "in.wav").string());
    ASSERT_FALSE(alias.empty());
    EXPECT_TRUE(isPlainToken(alias)) << alias;
    EXPECT_LT(alias.size(), 256u);
    EXPECT_EQ(fs::path(alias).extension().string(), ".wav");
    EXPECT_TRUE(fs::equivalent(alias, folder / "in.wav"));
}

// An absolute path comes back as is even though its file name starts with a dash. The bare name
// "-vn.mp3" must come back starting with '/', so a program receiving it cannot read it as an
// option.
TEST(ShortPath, RelativePathStartingWithADashIsNoOption) {
    TempFolder temp;
    touch(temp.path() / "-vn.mp3");
    EXPECT_EQ(shortPathFor((temp.path() / "-vn.mp3").string()), (temp.path() / "-vn.mp3").string());
    ScopedCurrentFolder inside(temp.path());
    const std::string alias = shortPathFor("-vn.mp3");
    EXPECT_EQ(alias.front(), '/');
    EXPECT_EQ(fs::path(alias).extension(), ".mp3");
    EXPECT_TRUE(fs::equivalent(alias, temp.path() / "-vn.mp3"));
}

// Only the folder part is non-ASCII, yet the result must still be a plain token that reaches the
// file.
TEST(ShortPath, AliasInsideANonAsciiFolder) {
    TempFolder temp;
    fs::create_directory(temp.path() / "Música");
    touch(temp.path() / "Música" / "plain.mp3");
    const std::string alias = shortPathFor((temp.path() / "Música" / "plain.mp3").string());
    EXPECT_TRUE(isPlainToken(alias)) << alias;
    EXPECT_EQ(fs::path(alias).extension(), ".mp3");
    EXPECT_TRUE(fs::equivalent(alias, temp.path() / "Música" / "plain.mp3"));
}

// Eight threads each ask 20 times for the same four paths. Every thread must see the same
// sequence, with four distinct aliases, so concurrent first requests never create two aliases for
// one path.
TEST(ShortPath, ThreadsAskingAtOnceShareOneAliasPerPath) {
    TempFolder temp;
    std::vector<std::string> originals;
    for (int i = 0; i < 4; ++i) {
        originals.push_back((temp.path() / ("file " + std::to_string(i) + ".wav")).string());
        touch(originals.back());
    }
    std::vector<std::vector<std::string>> seen(8);
    {
        // The jthreads join when this block ends, so seen is complete before the checks read it.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round)
                    for (const auto& original : originals)
                        seen[t].push_back(shortPathFor(original));
            });
    }
    for (const auto& aliases : seen)
        EXPECT_EQ(aliases, seen[0]);
    const std::set<std::string> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), originals.size());
    for (std::size_t i = 0; i < originals.size(); ++i)
        EXPECT_TRUE(fs::equivalent(seen[0][i], originals[i]));
}

// After the link is deleted from outside, the next request must hand back a working symlink again.
TEST(ShortPath, AliasRemovedBehindItsBackIsMadeAgain) {
    TempFolder temp;
    touch(temp.path() / "again and again.mp3");
    const std::string first = shortPathFor((temp.path() / "again and again.mp3").string());
    ASSERT_TRUE(fs::remove(first));
    const std::string second = shortPathFor((temp.path() / "again and again.mp3").string());
    EXPECT_TRUE(fs::is_symlink(second));
    EXPECT_TRUE(fs::equivalent(second, temp.path() / "again and again.mp3"));
}

// Runs the helper in alias mode with TMPDIR set to the temp folder. Both aliases must sit in one
// folder directly under TMPDIR, named after the child's pid, owned by the effective user and with
// mode 0700. That folder must vanish once the child exits, while the targets remain.
TEST(ShortPath, PrivateFolderGoesAwayWhenTheProcessEnds) {
    TempFolder temp;
    touch(temp.path() / "a song.mp3");
    fs::create_directory(temp.path() / "ein Ordner");
    ScopedEnv tmp("TMPDIR", temp.path().string());

    Helper child({"alias", (temp.path() / "a song.mp3").string(), (temp.path() / "ein Ordner").string()});
    const auto fileAlias = child.readLine();
    const auto folderAlias = child.readLine();
    ASSERT_TRUE(fileAlias && folderAlias);
    const fs::path folder = fs::path(*fileAlias).parent_path();
    EXPECT_EQ(fs::path(*folderAlias).parent_path(), folder);
    EXPECT_EQ(folder.parent_path(), temp.path()) << "made under TMPDIR";
    EXPECT_TRUE(folder.filename().string().starts_with("lxshort-" + std::to_string(child.pid()) + "-"));
    struct stat info {};
    // lstat rather than stat, so a symlink standing in for the folder fails the directory check.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_TRUE(fs::equivalent(*fileAlias, temp.path() / "a song.mp3"));

    // The helper reads its input until end of file, so closing it is what lets the child exit
    // normally.
    child.closeInput();
    EXPECT_EQ(child.wait(), 0);
    // symlink_status makes even a dangling link left in the folder's place count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(temp.path() / "a song.mp3")) << "the target stays";
    EXPECT_TRUE(fs::is_directory(temp.path() / "ein Ordner"));
}

// A TMPDIR containing a blank would make every alias non-plain, so the alias is expected under
// /tmp instead.
TEST(ShortPath, TmpDirWithBlanksIsNotUsed) {
    TempFolder temp;
    fs::create_directory(temp.path() / "tmp with blank");
    touch(temp.path() / "a song.mp3");
    ScopedEnv tmp("TMPDIR", (temp.path() / "tmp with blank").string());
    Helper child({"alias", (temp.path() / "a song.mp3").string()});
    const auto alias = child.readLine();
    ASSERT_TRUE(alias);
    EXPECT_TRUE(alias->starts_with("/tmp/lxshort-")) << *alias;
    EXPECT_TRUE(isPlainToken(*alias));
    child.closeInput();
    EXPECT_EQ(child.wait(), 0);
}

// Forks a child that exits at once and reaps it, returning a pid that belongs to no running
// process at that moment.
pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Builds several lxshort folders under a fake TMPDIR and lets a fresh helper make its first alias.
// Of these, only the dead pid's folder that holds links and leftover files may vanish.
TEST(ShortPath, FirstUseRemovesFoldersOfDeadProcesses) {
    TempFolder temp;
    const fs::path& base = temp.path();
    touch(base / "target file.mp3");
    const std::string dead = std::to_string(deadPid());

    // Six characters after the pid. The folder holds a live link, a dangling link and two regular
    // files.
    const fs::path stale = base / ("lxshort-" + dead + "-abcdef");
    fs::create_directory(stale);
    fs::create_symlink(base / "target file.mp3", stale / "a1.mp3");
    fs::create_symlink(base / "nowhere", stale / "a2.mp3");
    // What a rewrite of an output through its alias left behind in earlier versions.
    touch(stale / "a3.wma");
    touch(stale / "a4.wma.Xy12Zq");
    // Not made by us: it holds a real file.
    const fs::path holdsFile = base / ("lxshort-" + dead + "-ghijkl");
    fs::create_directory(holdsFile);
    touch(holdsFile / "keep.txt");
    // Named with this test process's pid, which is alive, so it must survive even though the
    // helper has another pid.
    const fs::path alive = base / ("lxshort-" + std::to_string(::getpid()) + "-mnopqr");
    fs::create_directory(alive);
    fs::create_symlink(base / "target file.mp3", alive / "a1.mp3");
    // The same dead pid, but with a seven-character suffix, and this folder must be left alone.
    const fs::path otherName = base / ("lxshort-" + dead + "-toolong");
    fs::create_directory(otherName);

    ScopedEnv tmp("TMPDIR", base.string());
    Helper child({"alias", (base / "target file.mp3").string()});
    // The checks run as soon as the first alias is printed, so the cleanup must be done by the
    // time shortPathFor first returns.
    ASSERT_TRUE(child.readLine());
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_TRUE(fs::exists(holdsFile / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(alive / "a1.mp3"));
    EXPECT_TRUE(fs::is_directory(otherName));
    EXPECT_TRUE(fs::exists(base / "target file.mp3"));
    child.closeInput();
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
