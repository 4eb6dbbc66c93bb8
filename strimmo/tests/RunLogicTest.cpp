// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/RunLogic.h"

#include "platform/FileDescriptor.h"
#include "strimmo/tests/TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strimmo {
namespace {

using test::audioBytes;
using test::id3v1Tag;
using test::id3v2Tag;
using test::writeFile;

// One list row as the view received it, holding the name, the ID3v1 and ID3v2 columns ("X", "-" or
// "?" in these tests) and the full path. The defaulted == lets whole rows be compared.
struct Row {
    std::string name, id3v1, id3v2, path;
    bool operator==(const Row&) const = default;
};

// Stands in for the form. It keeps whatever RunLogic sends to the view in public fields, so tests
// can check counters, caption, layouts, rows, focus and window calls afterwards.
class FakeView : public IFormView {
public:
    void setCounterText(Counter counter, const std::string& text) override { counters[counter] = text; }
    void setStartCaption(const std::string& text) override { caption = text; }
    void setDirectoryText(const std::string& text) override { directory = text; }
    void showOptions(const Options& shown) override { options = shown; }
    void setFormLayout(FormLayout value) override { layouts.push_back(value); }
    void clearList() override { rows.clear(); }
    void addRow(const std::string& name, const std::string& v1, const std::string& v2,
                const std::string& path) override {
        rows.push_back({name, v1, v2, path});
    }
    void setBusyCursor(bool value) override { busy = value; }
    // RunLogic calls this while a run is going, so onMessages lets a test click Start or close the
    // form in the middle of a walk.
    void processMessages() override {
        ++messagesProcessed;
        if (onMessages)
            onMessages();
    }
    void focusDirectory() override { ++directoryFocused; }
    void focusStart() override { ++startFocused; }
    void activateWindow() override {}
    void moveWindow(std::int32_t left, std::int32_t top) override { position = {left, top}; }
    std::pair<std::int32_t, std::int32_t> windowPosition() const override { return position; }
    // Records the question and answers with answerYes; false plays the part of Cancel.
    bool askYesCancel(const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    void closeWindow() override { ++closed; }
    void quitProgram() override { ++quit; }

    std::map<Counter, std::string> counters;
    std::string caption, directory;
    Options options;
    std::vector<FormLayout> layouts;
    std::vector<Row> rows;
    bool busy = false;
    int messagesProcessed = 0, directoryFocused = 0, startFocused = 0, closed = 0, quit = 0;
    std::function<void()> onMessages;
    // Starting place of the window. The settings test expects FormClose to store 221 as "Last
    // PosX" from here.
    std::pair<std::int32_t, std::int32_t> position{221, 128};
    std::vector<std::string> questions;
    bool answerYes = false;
};

// Each test gets a fresh temporary folder, set as the directory after FormCreate with an empty
// command line. logic is declared last because it is built from view, messages and settings, which
// must exist first. The first Environment path is what FormCreate shows as the folder without
// stored settings, and the second is what an emptied folder field becomes.
class RunLogicTest : public testing::Test {
protected:
    void SetUp() override {
        logic.FormCreate({});
        logic.setDirectory(dir.path());
    }

    // After both tags are removed only the 400 audio bytes remain, which is what the rewrite tests
    // compare against.
    std::string tagged(unsigned seed = 1) { return id3v2Tag(50) + audioBytes(400, seed) + id3v1Tag(); }
    std::string plain(unsigned seed = 1) { return audioBytes(600, seed); }

    // Cuts the temporary folder's prefix off each row path, so this relies on every listed path
    // starting with dir.path().
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const Row& row : view.rows)
            names.push_back(row.path.substr(dir.path().size()));
        return names;
    }

    test::TempDir dir;
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    RunLogic logic{view, messages, settings, {"/opt/strimmo/", "/home/user/"}};
};

// In each folder the walk lists its MP3 files, then M3U, then PLS, then descends into subfolders
// in name order, finishing each subfolder before the next. notes.txt is tagged yet ignored,
// because only these extensions are taken.
TEST_F(RunLogicTest, WalksFilesThenPlaylistsThenSubFoldersDepthFirst) {
    std::filesystem::create_directories(dir / "b/deep");
    std::filesystem::create_directories(dir / "a");
    writeFile(dir / "z.mp3", tagged());
    writeFile(dir / "Y.MP3", tagged());
    writeFile(dir / "list.m3u", "#EXTM3U\nz.mp3\n");
    writeFile(dir / "list.pls", "[playlist]\nNumberOfEntries=1\nTitle1=x\n");
    writeFile(dir / "b/deep/d.mp3", tagged());
    writeFile(dir / "b/c.mp3", tagged());
    writeFile(dir / "a/a.mp3", tagged());
    writeFile(dir / "notes.txt", tagged());

    logic.startClick();

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Y.MP3", "z.mp3", "list.m3u", "list.pls", "a/a.mp3",
                                                    "b/c.mp3", "b/deep/d.mp3"}));
    // "X" marks a tag that was found. Playlists get "-" in both tag columns.
    EXPECT_EQ(view.rows[0], (Row{"Y.MP3", "X", "X", dir / "Y.MP3"}));
    EXPECT_EQ(view.rows[2], (Row{"list.m3u", "-", "-", dir / "list.m3u"}));
    // PathList holds all seven listed paths, while MP3Count counts only the five MP3 files.
    EXPECT_EQ(logic.PathList().size(), 7u);
    EXPECT_EQ(logic.MP3Count, 5);
    EXPECT_EQ(view.counters[Counter::MP3], "5");
    EXPECT_EQ(view.counters[Counter::ID3v1], "5");
    EXPECT_EQ(view.counters[Counter::ID3v2], "5");
    EXPECT_EQ(view.counters[Counter::M3U], "1");
    EXPECT_EQ(view.counters[Counter::PLS], "1");
    // The file two folders down ends as bare audio, which shows that the walk reached b/deep and
    // removed both tags.
    EXPECT_EQ(test::readFile(dir / "b/deep/d.mp3"), audioBytes(400));
    EXPECT_EQ(view.caption, kContinueCaption);
    EXPECT_EQ(view.layouts, (std::vector<FormLayout>{FormLayout::Compact, FormLayout::Compact,
                                                     FormLayout::Running, FormLayout::Results}));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The MP3 sentence and the playlist sentence are joined with \r\n, and the box gets the
    // "Information" title.
    EXPECT_EQ(messages.shown[0].text, "已经移除 5 个 ID3v1 标签和 5 个 ID3v2 标签，共计 5 个 MP3 "
                                      "文件。\r\n已经检查和清除 1 个 M3U 文件和 1 个 PLS 文件。");
    EXPECT_EQ(messages.shown[0].title, u"Information");
    EXPECT_EQ(logic.exitStatus(), 0);
}

// A folder whose name ends in .mp3 is walked as a folder and is not counted as a file, so the
// count is exactly the two files inside it.
TEST_F(RunLogicTest, FolderNamedLikeAnMp3IsWalkedOnce) {
    std::filesystem::create_directories(dir / "album.mp3");
    writeFile(dir / "album.mp3/t.mp3", plain());
    writeFile(dir / "album.mp3/u.mp3", tagged());
    Options options = logic.options();
    options.modifiedOnly = false;
    logic.setOptions(options);

    logic.startClick();

    EXPECT_EQ(logic.MP3Count, 2);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"album.mp3/t.mp3", "album.mp3/u.mp3"}));
}

// Neither the link back to the root nor the link to real.mp3 is followed, and the self-referring
// link and the FIFO are not counted and do not block the walk. The linked file is reached only
// through its real path, and link.mp3 is still a symlink afterwards.
TEST_F(RunLogicTest, SymlinkLoopsAndLinkedFilesAreNotFollowed) {
    std::filesystem::create_directories(dir / "sub");
    writeFile(dir / "sub/real.mp3", tagged());
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "sub/real.mp3").c_str(), (dir / "link.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("loop.mp3", (dir / "loop.mp3").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);

    logic.startClick();

    EXPECT_EQ(logic.MP3Count, 1);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"sub/real.mp3"}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mp3"));
}

// With subfolders off, neither sub nor the folder named x.mp3 is entered, and sub/a.mp3 keeps its
// tags.
TEST_F(RunLogicTest, WithoutSubdirectoriesOnlyTheStartFolderIsWalked) {
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_directories(dir / "x.mp3");
    writeFile(dir / "sub/a.mp3", tagged());
    writeFile(dir / "x.mp3/b.mp3", tagged());
    writeFile(dir / "c.mp3", tagged());
    Options options = logic.options();
    options.includeSubdirectories = false;
    logic.setOptions(options);

    logic.startClick();

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"c.mp3"}));
    EXPECT_EQ(test::readFile(dir / "sub/a.mp3"), tagged());
}

// Temporary files of runs that were killed go when the walk lists their
// folder, whether or not anything there is rewritten; one that a live run
// holds stays.
TEST_F(RunLogicTest, LeftoverTemporaryFilesGoWhenTheirFolderIsListed) {
    // The leftovers include a bare name, two names with suffixes, and one in sub/deeper, a folder
    // with no MP3 at all. The held copy sits in sub, and the exclusive flock on it is what marks
    // it as in use by a live run.
    std::filesystem::create_directories(dir / "sub/deeper");
    writeFile(dir / "a.mp3", tagged());
    const std::vector<std::string> leftovers{dir / "ID3_TEMP.$$$", dir / "ID3_TEMP.$$$.77.00000000000000c0",
                                             dir / "sub/deeper/ID3_TEMP.$$$.78.00000000000000c1"};
    for (const std::string& path : leftovers)
        writeFile(path, "copy of a killed run");
    const std::string held = dir / "sub/ID3_TEMP.$$$.79.00000000000000c2";
    writeFile(held, "copy of a live run");
    // holder keeps the lock open until the end of the test, so it is still held while startClick
    // walks.
    platform::FileDescriptor holder(::open(held.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

    logic.startClick();

    EXPECT_EQ(test::readFile(dir / "a.mp3"), audioBytes(400));
    EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>{held});
    EXPECT_EQ(logic.exitStatus(), 0);
}

// The hidden folder is skipped entirely, so its file is neither counted nor listed. The 3-byte and
// 127-byte files are counted, making three, but they are not listed even though modifiedOnly is
// off.
TEST_F(RunLogicTest, HiddenFoldersAreSkippedAndSmallFilesCountedOnly) {
    std::filesystem::create_directories(dir / ".hidden");
    writeFile(dir / ".hidden/a.mp3", tagged());
    writeFile(dir / "small.mp3", "TAG");
    writeFile(dir / "tiny.mp3", std::string(127, 'x'));
    writeFile(dir / "big.mp3", tagged());
    Options options = logic.options();
    options.modifiedOnly = false;
    logic.setOptions(options);

    logic.startClick();

    EXPECT_EQ(logic.MP3Count, 3);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"big.mp3"}));
}

// One combination of options and the rows expected from the six fixed files. expected holds paths
// relative to the folder.
struct ListingCase {
    const char* name;
    bool modifiedOnly, remove1, remove2, ignoreAttributes;
    std::vector<Row> expected; // paths relative to the folder
};

class ListingTest : public RunLogicTest, public testing::WithParamInterface<ListingCase> {};

// PLS cleaning is off so that only the MP3 and M3U rules apply. The last two checks show that, in
// every case, MP3Count and M3UCount count all files whatever the listing rule.
TEST_P(ListingTest, ListsByTheRule) {
    const ListingCase& c = GetParam();
    writeFile(dir / "a_plain.mp3", plain());
    writeFile(dir / "b_v1.mp3", audioBytes(300) + id3v1Tag());
    writeFile(dir / "c_v2.mp3", id3v2Tag(20) + audioBytes(300));
    writeFile(dir / "d_readonly.mp3", tagged(), 0444);
    writeFile(dir / "e.m3u", "#EXTM3U\na\n", 0444);
    writeFile(dir / "f.m3u", "a\n");
    Options options = logic.options();
    options.modifiedOnly = c.modifiedOnly;
    options.remove1 = c.remove1;
    options.remove2 = c.remove2;
    options.ignoreAttributes = c.ignoreAttributes;
    options.cleanPLS = false;
    logic.setOptions(options);

    logic.startClick();

    std::vector<Row> rows = view.rows;
    for (Row& row : rows)
        row.path = row.path.substr(dir.path().size());
    EXPECT_EQ(rows, c.expected);
    EXPECT_EQ(logic.MP3Count, 4);
    EXPECT_EQ(logic.M3UCount, 2);
}

// modifiedOnly lists files that carry a tag even when removal is off. Listing everything shows a
// read-only MP3 unexamined as "?", leaves out the read-only e.m3u and shows f.m3u, which has no
// comment line. With ignoreAttributes, both read-only files are taken and e.m3u is listed even
// though f.m3u has nothing to drop.
INSTANTIATE_TEST_SUITE_P(
    Rules, ListingTest,
    testing::Values(ListingCase{"ModifiedOnly",
                                true,
                                true,
                                true,
                                false,
                                {{"b_v1.mp3", "X", "-", "b_v1.mp3"}, {"c_v2.mp3", "-", "X", "c_v2.mp3"}}},
                    ListingCase{"ModifiedOnlyWithoutRemovalListsTaggedFiles",
                                true,
                                false,
                                false,
                                false,
                                {{"b_v1.mp3", "X", "-", "b_v1.mp3"}, {"c_v2.mp3", "-", "X", "c_v2.mp3"}}},
                    ListingCase{"EverythingShowsUnexaminedReadOnlyFile",
                                false,
                                true,
                                true,
                                false,
                                {{"a_plain.mp3", "-", "-", "a_plain.mp3"},
                                 {"b_v1.mp3", "X", "-", "b_v1.mp3"},
                                 {"c_v2.mp3", "-", "X", "c_v2.mp3"},
                                 {"d_readonly.mp3", "?", "?", "d_readonly.mp3"},
                                 {"f.m3u", "-", "-", "f.m3u"}}},
                    ListingCase{"IgnoreAttributesTakesReadOnlyFiles",
                                true,
                                true,
                                true,
                                true,
                                {{"b_v1.mp3", "X", "-", "b_v1.mp3"},
                                 {"c_v2.mp3", "-", "X", "c_v2.mp3"},
                                 {"d_readonly.mp3", "X", "X", "d_readonly.mp3"},
                                 {"e.m3u", "-", "-", "e.m3u"}}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// With nothing found, the layout stays Running instead of reaching Results. The M3U counter shows
// "-" because cleaning M3U files is off.
TEST_F(RunLogicTest, EmptyFolderEndsAtOnceInTheRunningLayout) {
    Options options = logic.options();
    options.cleanM3U = options.cleanPLS = false;
    options.remove1 = false;
    logic.setOptions(options);
    logic.startClick();
    EXPECT_EQ(view.layouts.back(), FormLayout::Running);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The closing full stop comes always, also after the first sentence.
    EXPECT_EQ(messages.shown[0].text, "已经移除 0 个 ID3v2 标签，共计 0 个 MP3 文件。。");
    EXPECT_EQ(view.counters[Counter::M3U], "-");
}

struct SummaryCase {
    const char* name;
    bool remove1, remove2, cleanM3U, cleanPLS;
    const char* text;
};

class SummaryTest : public RunLogicTest, public testing::WithParamInterface<SummaryCase> {};

// summaryText can be built without a run, so every count is 0. A tag clause appears only for a tag
// chosen for removal, and the second sentence names only the playlist kinds chosen for cleaning.
TEST_P(SummaryTest, IsBuiltFromTheChosenPieces) {
    const SummaryCase& c = GetParam();
    Options options = logic.options();
    options.remove1 = c.remove1;
    options.remove2 = c.remove2;
    options.cleanM3U = c.cleanM3U;
    options.cleanPLS = c.cleanPLS;
    logic.setOptions(options);
    EXPECT_EQ(logic.summaryText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, SummaryTest,
    testing::Values(
        SummaryCase{"Nothing", false, false, false, false, "已经移除 ，共计 0 个 MP3 文件。。"},
        SummaryCase{"OnlyV1AndPls", true, false, false, true,
                    "已经移除 0 个 ID3v1 标签，共计 0 个 MP3 文件。\r\n已经检查和清除 0 个 PLS 文件。"},
        SummaryCase{"V2AndM3U", false, true, true, false,
                    "已经移除 0 个 ID3v2 标签，共计 0 个 MP3 文件。\r\n已经检查和清除 0 个 M3U 文件。"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogicTest, StartDuringARunStopsItAtTheNextFile) {
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        writeFile(dir / name, tagged());
    // Presses Start a second time once the first file has been counted, which is how a running
    // walk is stopped.
    view.onMessages = [&] {
        if (logic.running() && logic.MP3Count == 1)
            logic.startClick();
    };
    logic.startClick();
    // The file counted before the stop is still done; nothing after it.
    EXPECT_EQ(logic.MP3Count, 1);
    EXPECT_EQ(test::readFile(dir / "2.mp3"), tagged());
    EXPECT_EQ(view.caption, kContinueCaption);
    EXPECT_EQ(messages.shown.size(), 1u); // the summary of the counts so far
}

// FormCloseQuery at the message pump stops the run after the first file, and unlike a stop through
// Start, no summary is shown.
TEST_F(RunLogicTest, ClosingDuringARunStopsItWithoutSummary) {
    for (const char* name : {"1.mp3", "2.mp3"})
        writeFile(dir / name, tagged());
    view.onMessages = [&] { logic.FormCloseQuery(); };
    logic.startClick();
    EXPECT_EQ(logic.MP3Count, 1);
    EXPECT_TRUE(messages.shown.empty());
}

// The message shows the folder with a slash appended and has an empty title. The folder field gets
// focus, the exit status becomes 1, and the caption is left empty.
TEST_F(RunLogicTest, MissingFolderGivesThePlainMessage) {
    logic.setDirectory(dir / "nothing");
    logic.startClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Directory " + (dir / "nothing/") + " not found or empty.");
    EXPECT_EQ(messages.shown[0].title, u"");
    EXPECT_EQ(view.directoryFocused, 1);
    EXPECT_EQ(logic.exitStatus(), 1);
    EXPECT_EQ(view.caption, "");
}

// Leaving the field appends a trailing slash, and an empty field becomes the home folder from the
// Environment.
TEST_F(RunLogicTest, FolderFieldEmptyOnLeavingBecomesHome) {
    logic.setDirectory("");
    logic.directoryExit();
    EXPECT_EQ(view.directory, "/home/user/");
    logic.setDirectory("/tmp");
    logic.directoryExit();
    EXPECT_EQ(view.directory, "/tmp/");
}

// Entering the field after a run clears the list, resets the MP3 counter to "0" and the PLS
// counter to "-", and goes back to the Compact layout. The caption stays as the run left it.
TEST_F(RunLogicTest, EnteringTheFolderFieldAfterARunClearsIt) {
    writeFile(dir / "a.mp3", tagged());
    logic.startClick();
    ASSERT_FALSE(view.rows.empty());
    logic.directoryEnter();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.counters[Counter::MP3], "0");
    EXPECT_EQ(view.counters[Counter::PLS], "-");
    EXPECT_EQ(view.layouts.back(), FormLayout::Compact);
    EXPECT_EQ(view.caption, kContinueCaption);
}

// Without stored settings, the folder shown is the program folder and nothing is written until
// FormClose.
TEST(RunLogicSettings, OnlyDeparturesFromTheDefaultsAreStored) {
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    RunLogic logic(view, messages, settings, {"/opt/strimmo/", "/home/user/"});
    logic.FormCreate({});
    EXPECT_EQ(view.directory, "/opt/strimmo/");
    EXPECT_FALSE(settings.exists);

    logic.FormClose();
    EXPECT_TRUE(settings.exists);
    EXPECT_EQ(settings.values.size(), 2u); // the window's place only
    // 221 is FakeView's starting position, read through windowPosition.
    EXPECT_EQ(settings.values["Last PosX"].integer, 221);

    Options options = logic.options();
    options.remove1 = false;
    options.ignoreAttributes = true;
    logic.setOptions(options);
    logic.FormClose();
    // Only options that differ from their defaults are stored. An option set back to its default
    // is removed again on the next close, as the last two checks show.
    EXPECT_EQ(settings.values["Remove ID3v1"].integer, 0);
    EXPECT_EQ(settings.values["Ignore Attributes"].integer, 1);
    EXPECT_EQ(settings.values.count("Remove ID3v2"), 0u);

    options.remove1 = true;
    options.ignoreAttributes = false;
    logic.setOptions(options);
    logic.FormClose();
    EXPECT_EQ(settings.values.count("Remove ID3v1"), 0u);
    EXPECT_EQ(settings.values.count("Ignore Attributes"), 0u);
}

TEST(RunLogicSettings, LoadsStoredValuesThenSwitchesTurnOptionsOn) {
    test::TempDir dir;
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    settings.exists = true;
    settings.values["Last Directory"] = {"/music/", std::nullopt};
    settings.values["Last PosX"] = {std::nullopt, 40};
    settings.values["Last PosY"] = {std::nullopt, 50};
    settings.values["Remove ID3v1"] = {std::nullopt, 0};
    settings.values["Remove ID3v2"] = {std::nullopt, 0};
    settings.values["Popup"] = {std::nullopt, 0};
    settings.values["Clean M3U"] = {"text", std::nullopt}; // wrong type: ignored
    RunLogic logic(view, messages, settings, {"/opt/strimmo/", "/home/user/"});

    // Stored zeros turned remove1, remove2 and popupWhenFinished off, and the remove2 switch turns
    // its option back on. The wrongly typed "Clean M3U" leaves that option at its default of on.
    CommandLine line;
    line.remove2 = true;
    logic.FormCreate(line);

    EXPECT_EQ(view.directory, "/music/");
    EXPECT_EQ(view.position, (std::pair<std::int32_t, std::int32_t>{40, 50}));
    EXPECT_FALSE(view.options.remove1);
    EXPECT_TRUE(view.options.remove2);
    EXPECT_FALSE(view.options.popupWhenFinished);
    EXPECT_TRUE(view.options.cleanM3U);
}

// The file holds two ID3v1 tags, and after the run exactly one remains. With quit, quitProgram is
// called once, and the later FormCloseQuery and FormClose store no settings.
TEST(RunLogicSettings, RunWithQuitStoresNothingAndEndsTheProgram) {
    test::TempDir dir;
    writeFile(dir / "a.mp3", id3v1Tag() + id3v1Tag());
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    RunLogic logic(view, messages, settings, {"/opt/strimmo/", "/home/user/"});

    CommandLine line;
    line.folder = dir.path();
    line.remove1 = line.run = line.quit = true;
    logic.FormCreate(line);
    logic.FormCloseQuery();
    logic.FormClose();

    EXPECT_EQ(view.quit, 1);
    EXPECT_EQ(test::readFile(dir / "a.mp3"), id3v1Tag());
    EXPECT_FALSE(settings.exists);
}

// Asking for help shows the usage text and turns off storing settings, which comes back on only
// when the folder field is entered.
TEST(RunLogicSettings, UsageTurnsOffStoringUntilTheFolderFieldIsEntered) {
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    RunLogic logic(view, messages, settings, {"/opt/strimmo/", "/home/user/"});
    CommandLine line;
    line.helpRequested = true;
    logic.FormCreate(line);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, usageText());
    EXPECT_FALSE(logic.saveSettings());
    logic.FormClose();
    EXPECT_FALSE(settings.exists);
    logic.directoryEnter();
    EXPECT_TRUE(logic.saveSettings());
}

// On Cancel the store is kept, nothing closes and Start gets focus. On Yes the store is deleted,
// options go back to their defaults, the window closes, and the FormClose that follows does not
// write the store again.
TEST(RunLogicSettings, CleanRegistryAsksThenDeletesResetsAndCloses) {
    FakeView view;
    test::RecordingMessages messages;
    MemorySettingsStore settings;
    settings.exists = true;
    settings.values["Include Subdirectories"] = {std::nullopt, 0};
    settings.values["Ignore Attributes"] = {std::nullopt, 1};
    RunLogic logic(view, messages, settings, {"/opt/strimmo/", "/home/user/"});
    logic.FormCreate({});
    ASSERT_FALSE(view.options.includeSubdirectories);

    logic.CleanRegistryClick(); // Cancel
    EXPECT_TRUE(settings.exists);
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(view.startFocused, 1);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0],
              "你将失去当前设置并使 STRIMMO 关闭，除非你决定要卸载此软件，否则不要执行此步骤。" +
                  std::string(24, ' ') + "\r\r\n你确实要移除所有 STRIMMO 注册表项吗？");

    view.answerYes = true;
    logic.CleanRegistryClick();
    EXPECT_FALSE(settings.exists);
    EXPECT_TRUE(view.options.includeSubdirectories);
    EXPECT_FALSE(view.options.ignoreAttributes);
    EXPECT_EQ(view.closed, 1);
    logic.FormClose();
    EXPECT_FALSE(settings.exists);
}

// The help page of an installed program lives in the data folder; a copy
// beside the program (a build tree) comes first.
TEST(HelpFileTest, BesideTheProgramFirstThenTheDataFolder) {
    // Environment holds the program folder, the home folder and the data folder, in that order.
    test::TempDir program, data;
    const Environment environment{program.path(), "/home/user/", data.path()};
    EXPECT_EQ(helpFile(environment), std::nullopt);

    // A folder named readme.html does not count as the page, so the copy in the data folder is
    // found.
    std::filesystem::create_directory(program / "readme.html"); // a folder is no page
    writeFile(data / "readme.html", "<html></html>");
    EXPECT_EQ(helpFile(environment), data / "readme.html");

    std::filesystem::remove(program / "readme.html");
    writeFile(program / "readme.html", "<html></html>");
    EXPECT_EQ(helpFile(environment), program / "readme.html");

    // With empty program and data folders, no page is found.
    EXPECT_EQ(helpFile({"", "/home/user/", ""}), std::nullopt);
}

} // namespace
} // namespace strimmo
