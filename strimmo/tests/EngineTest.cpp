// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Engine.h"

#include "platform/FileDescriptor.h"
#include "strimmo/tests/TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace strimmo {
namespace {

using test::audioBytes;
using test::id3v1Tag;
using test::id3v2Tag;
using test::readFile;
using test::writeFile;

const std::vector<std::string> kNoFiles;

class EngineTest : public testing::Test {
protected:
    // Runs checkID3 the way the walk does: fresh per-file results, attributes
    // from the listing, the attribute rule around the call.
    bool check(const std::string& path) {
        engine.resetFile();
        engine.savedAttributes = readAttributes(path);
        const auto gate = engine.AttributeGate(path, [&] { return engine.checkID3(path); });
        EXPECT_TRUE(gate.has_value());
        return gate.value_or(false);
    }

    test::TempDir dir;
    test::RecordingMessages messages;
    TagEngine engine{messages};
};

struct StripCase {
    const char* name;
    bool remove1;
    bool remove2;
    bool withV1;
    std::string v2; // empty: no ID3v2 tag
};

class StripTest : public EngineTest, public testing::WithParamInterface<StripCase> {};

TEST_P(StripTest, LeavesExactlyTheBytesOfTheTagsNotRemoved) {
    const StripCase& c = GetParam();
    const std::string audio = audioBytes(5000);
    const std::string v1 = c.withV1 ? id3v1Tag() : std::string();
    const std::string path = dir / "song.mp3";
    writeFile(path, c.v2 + audio + v1);
    engine.options = {c.remove1, c.remove2, false};

    ASSERT_TRUE(check(path));

    const std::string expected =
        (c.remove2 ? std::string() : c.v2) + audio + (c.remove1 ? std::string() : v1);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(engine.ID3v1State, c.withV1 ? tsFound : tsAbsent);
    EXPECT_EQ(engine.ID3v2State, c.v2.empty() ? tsAbsent : tsFound);
    EXPECT_EQ(engine.ID3v1Count, c.withV1 ? 1 : 0);
    EXPECT_EQ(engine.ID3v2Count, c.v2.empty() ? 0 : 1);
    const bool changed = (c.withV1 && c.remove1) || (!c.v2.empty() && c.remove2);
    EXPECT_EQ(engine.FileModified, changed);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(test::temporariesIn(dir.path()), kNoFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, StripTest,
    testing::Values(
        StripCase{"NoTags", true, true, false, ""}, StripCase{"Id3v1Only", true, true, true, ""},
        StripCase{"Id3v1OnlyKeptWhenOff", false, true, true, ""},
        StripCase{"Id3v23", true, true, false, id3v2Tag(300, 3)},
        StripCase{"Id3v24WithFooterDropsTwentyExtraBytes", true, true, false, id3v2Tag(300, 4, 0x10)},
        StripCase{"OtherFlagBitsChangeNothing", true, true, false, id3v2Tag(300, 4, 0xEF)},
        StripCase{"BothTagsBothOptions", true, true, true, id3v2Tag(1000)},
        StripCase{"BothTagsOnlyV1", true, false, true, id3v2Tag(1000)},
        StripCase{"BothTagsOnlyV2", false, true, true, id3v2Tag(1000)},
        StripCase{"BothTagsNeitherOption", false, false, true, id3v2Tag(1000)},
        StripCase{"VersionBytesAreNotTested", true, true, false,
                  "ID3\xFF\xFF" + std::string(1, '\0') + test::syncsafe(20) + std::string(20, 'x')},
        StripCase{"TagOfZeroSize", true, true, true, id3v2Tag(0)}),
    [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// Flag bit 0x10 announces a 10-byte footer only in version 4; in versions 2
// and 3 the bit adds nothing, and reading it as a footer cut 10 bytes of
// audio. The fixture is built here byte by byte, not by id3v2Tag, so that
// the test does not share the engine's idea of the layout.
struct FooterCase {
    const char* name;
    unsigned char version;
    unsigned char flags;
    bool footer;
};

class FooterFlag : public EngineTest, public testing::WithParamInterface<FooterCase> {};

TEST_P(FooterFlag, LeavesExactlyTheAudio) {
    const FooterCase& c = GetParam();
    std::string tag = std::string("ID3") + static_cast<char>(c.version) + '\0' + static_cast<char>(c.flags) +
                      test::syncsafe(40) + std::string(40, 'T');
    if (c.footer)
        tag += std::string("3DI") + static_cast<char>(c.version) + '\0' + static_cast<char>(c.flags) +
               test::syncsafe(40);
    const std::string audio = audioBytes(700, c.version * 256u + c.flags);
    writeFile(dir / "f.mp3", tag + audio + id3v1Tag());

    ASSERT_TRUE(check(dir / "f.mp3"));
    EXPECT_EQ(readFile(dir / "f.mp3"), audio);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    VersionsAndFlags, FooterFlag,
    testing::Values(FooterCase{"V2NoFlags", 2, 0x00, false}, FooterCase{"V2Bit10", 2, 0x10, false},
                    FooterCase{"V2Bit40", 2, 0x40, false}, FooterCase{"V2Bits80And40And10", 2, 0xD0, false},
                    FooterCase{"V3NoFlags", 3, 0x00, false}, FooterCase{"V3Bit10", 3, 0x10, false},
                    FooterCase{"V3Bits80And40", 3, 0xC0, false},
                    FooterCase{"V3Bits80And40And20And10", 3, 0xF0, false},
                    FooterCase{"V4NoFlags", 4, 0x00, false}, FooterCase{"V4Footer", 4, 0x10, true},
                    FooterCase{"V4Bits80And40", 4, 0xC0, false},
                    FooterCase{"V4FooterWithBits80And40", 4, 0xD0, true},
                    FooterCase{"V4FooterWithAllBits", 4, 0xFF, true}),
    [](const testing::TestParamInfo<FooterCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SizeBytesUseOnlyTheirLowSevenBits) {
    // 0x80 0x80 0x81 0xFF decodes to (1 << 7) | 0x7F = 255, not to a huge size.
    std::string tag = std::string("ID3\x03\x00\x00", 6) + "\x80\x80\x81\xFF";
    tag += std::string(255, 'T');
    const std::string audio = audioBytes(400);
    writeFile(dir / "a.mp3", tag + audio);
    ASSERT_TRUE(check(dir / "a.mp3"));
    EXPECT_EQ(readFile(dir / "a.mp3"), audio);
}

TEST_F(EngineTest, FileOfExactly128BytesWithTagBecomesEmpty) {
    writeFile(dir / "t.mp3", id3v1Tag());
    ASSERT_TRUE(check(dir / "t.mp3"));
    EXPECT_EQ(readFile(dir / "t.mp3"), "");
    EXPECT_EQ(engine.ID3v1State, tsFound);
    // Nothing is left to hold an ID3v2 tag; the file is not an error.
    EXPECT_EQ(engine.ID3v2State, tsAbsent);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EngineTest, FileUnder128BytesHasNoId3v1Tag) {
    // Would otherwise be truncated to a negative size.
    const std::string bytes = "TAG" + audioBytes(90);
    writeFile(dir / "s.mp3", bytes);
    ASSERT_TRUE(check(dir / "s.mp3"));
    EXPECT_EQ(readFile(dir / "s.mp3"), bytes);
    EXPECT_EQ(engine.ID3v1State, tsAbsent);
    EXPECT_FALSE(engine.FileModified);
}

// A tag that leaves no audio behind is taken for damaged: the file stays
// exactly as it was, its ID3v1 tag included, and the user is told.
struct DamagedCase {
    const char* name;
    bool withV1;
    bool remove1;
    unsigned claimed; // decoded tag size written into the header
    const char* says;
};

class DamagedTag : public EngineTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedTag, LeavesTheWholeFileAndReportsIt) {
    const DamagedCase& c = GetParam();
    std::string bytes =
        id3v2Tag(100).substr(0, 10) + audioBytes(200) + (c.withV1 ? id3v1Tag() : std::string());
    bytes.replace(6, 4, test::syncsafe(c.claimed));
    writeFile(dir / "d.mp3", bytes);
    engine.options = {c.remove1, true, false};
    ASSERT_TRUE(check(dir / "d.mp3"));
    EXPECT_EQ(readFile(dir / "d.mp3"), bytes);
    EXPECT_EQ(engine.ID3v2State, tsFound);
    EXPECT_EQ(engine.ID3v1State, c.withV1 ? tsFound : tsAbsent);
    EXPECT_FALSE(engine.FileModified);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "ID3v2 Tag of " + (dir / "d.mp3") + c.says + " - ID3v2 Tag not removed!");
    EXPECT_EQ(messages.shown[0].title, u"Error");
    EXPECT_EQ(engine.failures, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DamagedTag,
    testing::Values(DamagedCase{"PastTheEnd", false, true, 100000, " reaches past the end of the file"},
                    DamagedCase{"PastTheEndKeepsV1", true, true, 100000, " reaches past the end of the file"},
                    DamagedCase{"PastTheEndV1Kept", true, false, 100000, " reaches past the end of the file"},
                    // Once the ID3v1 tag went, the ID3v2 tag would claim the rest.
                    DamagedCase{"OverlapsTheV1Tag", true, true, 250, " reaches past the end of the file"},
                    // 10 bytes of header and 200 claimed: nothing would remain.
                    DamagedCase{"FillsTheFile", false, true, 200, " fills the whole file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ways of making a temporary file: unnamed first and named when
// complete, or created under its name at once where unnamed files are
// missing.
class TemporaryCreation : public EngineTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { engine.temporaryFiles.unnamed = GetParam(); }
};

TEST_P(TemporaryCreation, StripsAndLeavesNoTemporaryFile) {
    const std::string audio = audioBytes(3000);
    writeFile(dir / "x.mp3", id3v2Tag(200) + audio + id3v1Tag(), 0640);
    writeFile(dir / "l.m3u", "#EXTM3U\nx.mp3\n");
    ASSERT_TRUE(check(dir / "x.mp3"));
    ASSERT_TRUE(engine.CleanM3UFile(dir / "l.m3u").has_value());
    EXPECT_EQ(readFile(dir / "x.mp3"), audio);
    EXPECT_EQ(test::modeOf(dir / "x.mp3"), 0640u);
    EXPECT_EQ(readFile(dir / "l.m3u"), "x.mp3\r\n");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(test::temporariesIn(dir.path()), kNoFiles);
}

// Two runs over one folder once shared one temporary name, and a run could
// rename the other's copy over its own file. A name in use, whatever bears
// it, is never taken over: when every name tried is taken, the removal
// fails, the file keeps its ID3v2 tag (its ID3v1 tag still goes) and the
// other file is untouched.
TEST_P(TemporaryCreation, NameInUseIsNeverTakenOver) {
    const std::string taken = "ID3_TEMP.$$$.1.0123456789abcdef";
    engine.temporaryFiles.nextName = [&] { return taken; };
    writeFile(dir / taken, "another run's copy");
    const std::string v2 = id3v2Tag(200);
    const std::string audio = audioBytes(1000);
    writeFile(dir / "x.mp3", v2 + audio + id3v1Tag());

    ASSERT_TRUE(check(dir / "x.mp3"));
    EXPECT_EQ(readFile(dir / "x.mp3"), v2 + audio);
    EXPECT_TRUE(engine.FileModified);
    EXPECT_EQ(readFile(dir / taken), "another run's copy");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not create " + dir.path() + "ID3_TEMP.$$$ - ID3v2 Tag not removed!");
    EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>{dir / taken});
}

TEST_P(TemporaryCreation, LinkUnderANameIsPassedOverNotWrittenThrough) {
    const std::string linkName = "ID3_TEMP.$$$.1.00000000000000aa";
    int names = 0;
    engine.temporaryFiles.nextName = [&] {
        return ++names == 1 ? linkName : "ID3_TEMP.$$$.1.00000000000000bb";
    };
    const std::string audio = audioBytes(1000);
    writeFile(dir / "x.mp3", id3v2Tag(200) + audio);
    writeFile(dir / "victim", "keep");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / linkName).c_str()), 0);

    ASSERT_TRUE(check(dir / "x.mp3"));
    EXPECT_EQ(readFile(dir / "x.mp3"), audio);
    EXPECT_EQ(readFile(dir / "victim"), "keep");
    EXPECT_EQ(names, 2);
    EXPECT_TRUE(messages.shown.empty());
    // Not made by the engine, so not removed by it either.
    EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>{dir / linkName});
}

INSTANTIATE_TEST_SUITE_P(Ways, TemporaryCreation, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnnamedFirst" : "NamedAtOnce";
                         });

TEST(TemporaryName, IsFreshRecognisedAndCarriesTheProcessId) {
    const std::string first = newTemporaryName();
    const std::string second = newTemporaryName();
    EXPECT_NE(first, second);
    EXPECT_TRUE(isTemporaryName(first)) << first;
    EXPECT_TRUE(first.starts_with("ID3_TEMP.$$$." + std::to_string(::getpid()) + ".")) << first;
}

// A leftover is a regular file of a temporary name that no live run holds
// locked; nothing else in the folder is touched.
enum class Planted { File, HeldFile, Link, Folder };

struct LeftoverCase {
    const char* name;
    const char* entry;
    Planted kind;
    bool removed;
};

class Leftover : public testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftover, IsRemovedOnlyWhenTheEngineMadeItAndNoRunHoldsIt) {
    const LeftoverCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir / c.entry;
    writeFile(dir / "victim", "keep");
    platform::FileDescriptor holder;
    switch (c.kind) {
    case Planted::File:
        writeFile(path, "copy");
        break;
    case Planted::HeldFile:
        // As a live run holds its temporary file.
        writeFile(path, "copy");
        holder.assign(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
        break;
    case Planted::Link:
        ASSERT_EQ(::symlink((dir / "victim").c_str(), path.c_str()), 0);
        break;
    case Planted::Folder:
        std::filesystem::create_directories(path + "/inside");
        break;
    }
    platform::FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    EXPECT_EQ(removeLeftoverTemporary(folder.get(), c.entry), c.removed);
    EXPECT_EQ(test::exists(path), !c.removed);
    EXPECT_EQ(readFile(dir / "victim"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Leftover,
    testing::Values(
        LeftoverCase{"OfAKilledRun", "ID3_TEMP.$$$.4242.0123456789abcdef", Planted::File, true},
        LeftoverCase{"OfAnEarlierVersion", "ID3_TEMP.$$$", Planted::File, true},
        LeftoverCase{"HeldByALiveRun", "ID3_TEMP.$$$.4242.0123456789abcdef", Planted::HeldFile, false},
        LeftoverCase{"OldNameHeld", "ID3_TEMP.$$$", Planted::HeldFile, false},
        LeftoverCase{"Link", "ID3_TEMP.$$$.4242.0123456789abcdef", Planted::Link, false},
        LeftoverCase{"Folder", "ID3_TEMP.$$$.4242.0123456789abcdef", Planted::Folder, false},
        LeftoverCase{"OldNameFolder", "ID3_TEMP.$$$", Planted::Folder, false},
        LeftoverCase{"UserFileWithAWord", "ID3_TEMP.$$$.notes", Planted::File, false},
        LeftoverCase{"NoDotAfterThePrefix", "ID3_TEMP.$$$4242.0123456789abcdef", Planted::File, false},
        LeftoverCase{"NoProcessId", "ID3_TEMP.$$$..0123456789abcdef", Planted::File, false},
        LeftoverCase{"LetterInTheProcessId", "ID3_TEMP.$$$.42x2.0123456789abcdef", Planted::File, false},
        LeftoverCase{"UpperCaseDigits", "ID3_TEMP.$$$.4242.0123456789ABCDEF", Planted::File, false},
        LeftoverCase{"FifteenDigits", "ID3_TEMP.$$$.4242.0123456789abcde", Planted::File, false},
        LeftoverCase{"SeventeenDigits", "ID3_TEMP.$$$.4242.0123456789abcdef0", Planted::File, false},
        LeftoverCase{"LowerCasePrefix", "id3_temp.$$$.4242.0123456789abcdef", Planted::File, false}),
    [](const testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

class BatchTest : public EngineTest, public testing::WithParamInterface<bool> {};

TEST_P(BatchTest, CommittedRemovalsAreComplete) {
    // Batched or not, the files come out the same, and a name that is taken
    // fails the removal at commit time. Every temporary file gets the same
    // name here: each one's rename frees it for the next.
    const std::string taken = "ID3_TEMP.$$$.7.000000000000beef";
    engine.temporaryFiles.nextName = [&] { return taken; };
    engine.batchCommits = GetParam();
    std::vector<std::string> audios;
    for (int i = 0; i < 70; ++i) {
        audios.push_back(audioBytes(2000 + i, static_cast<unsigned>(i)));
        writeFile(dir / ("s" + std::to_string(i) + ".mp3"),
                  id3v2Tag(30, 4, 0x10) + audios.back() + id3v1Tag(), 0600);
        ASSERT_TRUE(check(dir / ("s" + std::to_string(i) + ".mp3")));
        EXPECT_TRUE(engine.FileModified);
    }
    std::filesystem::create_directories(dir / "blocked");
    writeFile(dir / ("blocked/" + taken), "another run's copy");
    const std::string blockedAudio = audioBytes(999);
    writeFile(dir / "blocked/b.mp3", id3v2Tag(30) + blockedAudio + id3v1Tag());
    ASSERT_TRUE(check(dir / "blocked/b.mp3"));
    engine.commitPending();

    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(readFile(dir / ("s" + std::to_string(i) + ".mp3")), audios[static_cast<std::size_t>(i)])
            << i;
        EXPECT_EQ(test::modeOf(dir / ("s" + std::to_string(i) + ".mp3")), 0600u);
    }
    EXPECT_EQ(readFile(dir / "blocked/b.mp3"), id3v2Tag(30) + blockedAudio);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not create " + dir.path() + "blocked/ID3_TEMP.$$$ - ID3v2 Tag not removed!");
    EXPECT_EQ(readFile(dir / ("blocked/" + taken)), "another run's copy");
    EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>{dir / ("blocked/" + taken)});
}

INSTANTIATE_TEST_SUITE_P(Commits, BatchTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Batched" : "OneByOne";
                         });

// When a commit fails, the ID3v1 tag still goes, from the file that was
// examined. Another run may have renamed a file of the same size over the
// path in the meantime; cutting whatever bears the path then took 128 bytes
// of that file's audio.
TEST_F(EngineTest, FailedCommitCutsTheId3v1TagOfTheFileExaminedNotOfItsSuccessor) {
    const std::string taken = "ID3_TEMP.$$$.9.00000000000000dd";
    engine.temporaryFiles.nextName = [&] { return taken; };
    writeFile(dir / taken, "another run's copy");
    engine.batchCommits = true;
    const std::string original = id3v2Tag(60) + audioBytes(2000, 1) + id3v1Tag();
    writeFile(dir / "x.mp3", original);
    ASSERT_TRUE(check(dir / "x.mp3"));

    const std::string successor = audioBytes(original.size(), 2);
    writeFile(dir / "successor", successor);
    ASSERT_EQ(::rename((dir / "successor").c_str(), (dir / "x.mp3").c_str()), 0);
    engine.commitPending();

    EXPECT_EQ(readFile(dir / "x.mp3"), successor);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not create " + dir.path() + "ID3_TEMP.$$$ - ID3v2 Tag not removed!");
}

TEST_F(EngineTest, ReadOnlyFileInABatchIsReadOnlyAgainAfterItsCommit) {
    engine.batchCommits = true;
    engine.options.ignoreAttributes = true;
    const std::string audio = audioBytes(3000);
    writeFile(dir / "r.mp3", id3v2Tag(64) + audio, 0444);
    EXPECT_TRUE(check(dir / "r.mp3"));
    EXPECT_EQ(readFile(dir / "r.mp3"), audio);
    EXPECT_EQ(test::modeOf(dir / "r.mp3"), 0444u);
}

TEST_F(EngineTest, CopyThatComesOutShortLeavesTheOriginal) {
    // A file size limit makes the copy fail like a full disk would; the
    // ID3v1 tag stays too, whether the copy is committed alone or in a batch.
    const std::string bytes = id3v2Tag(100) + audioBytes(200000) + test::id3v1Tag();
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "alone");
        messages.shown.clear();
        writeFile(dir / "big.mp3", bytes);
        engine.batchCommits = batch;
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit limit = old;
        limit.rlim_cur = 65536;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool ran = check(dir / "big.mp3");
        engine.commitPending();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        ASSERT_TRUE(ran);
        EXPECT_EQ(readFile(dir / "big.mp3"), bytes);
        EXPECT_FALSE(engine.FileModified);
        EXPECT_EQ(test::temporariesIn(dir.path()), kNoFiles);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.starts_with("Could not write " + dir.path() + "ID3_TEMP.$$$ ("))
            << messages.shown[0].text;
        EXPECT_TRUE(messages.shown[0].text.ends_with(") - ID3v2 Tag not removed!"));
    }
}

TEST_F(EngineTest, PlaylistRewrittenWhileABatchCommitsInItsFolder) {
    // A full batch commits in the background while the playlist of the same
    // folder is rewritten: the two must not share the temporary name.
    engine.batchCommits = true;
    std::vector<std::string> audios;
    for (int i = 0; i < 65; ++i) {
        audios.push_back(audioBytes(4000 + i, static_cast<unsigned>(i)));
        writeFile(dir / ("s" + std::to_string(i) + ".mp3"), id3v2Tag(40) + audios.back());
        ASSERT_TRUE(check(dir / ("s" + std::to_string(i) + ".mp3")));
    }
    writeFile(dir / "list.m3u", "#EXTM3U\ns0.mp3\n");
    ASSERT_TRUE(engine.CleanM3UFile(dir / "list.m3u").has_value());
    engine.commitPending();

    for (int i = 0; i < 65; ++i)
        EXPECT_EQ(readFile(dir / ("s" + std::to_string(i) + ".mp3")), audios[static_cast<std::size_t>(i)])
            << i;
    EXPECT_EQ(readFile(dir / "list.m3u"), "s0.mp3\r\n");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(test::temporariesIn(dir.path()), kNoFiles);
}

TEST_F(EngineTest, RebuiltFileKeepsItsPermissionBits) {
    const std::string audio = audioBytes(3000);
    writeFile(dir / "p.mp3", id3v2Tag(64) + audio, 0640);
    ASSERT_TRUE(check(dir / "p.mp3"));
    EXPECT_EQ(readFile(dir / "p.mp3"), audio);
    EXPECT_EQ(test::modeOf(dir / "p.mp3"), 0640u);
}

TEST_F(EngineTest, ReadOnlyFileIsLeftAloneWithoutIgnoreAttributes) {
    const std::string bytes = id3v2Tag(64) + audioBytes(3000) + id3v1Tag();
    writeFile(dir / "r.mp3", bytes, 0444);
    EXPECT_FALSE(check(dir / "r.mp3"));
    EXPECT_EQ(readFile(dir / "r.mp3"), bytes);
    EXPECT_EQ(engine.ID3v1State, tsNotExamined);
    EXPECT_EQ(engine.ID3v2State, tsNotExamined);
    EXPECT_EQ(engine.ID3v1Count, 0);
}

TEST_F(EngineTest, ReadOnlyFileIsStrippedWithIgnoreAttributesAndReadOnlyAgain) {
    const std::string audio = audioBytes(3000);
    writeFile(dir / "r.mp3", id3v2Tag(64) + audio + id3v1Tag(), 0444);
    engine.options.ignoreAttributes = true;
    EXPECT_TRUE(check(dir / "r.mp3"));
    EXPECT_EQ(readFile(dir / "r.mp3"), audio);
    EXPECT_EQ(test::modeOf(dir / "r.mp3"), 0444u);
}

TEST_F(EngineTest, ReadOnlyTruncatedFileIsReadOnlyAgain) {
    const std::string audio = audioBytes(3000);
    writeFile(dir / "r1.mp3", audio + id3v1Tag(), 0444);
    engine.options.ignoreAttributes = true;
    EXPECT_TRUE(check(dir / "r1.mp3"));
    EXPECT_EQ(readFile(dir / "r1.mp3"), audio);
    EXPECT_EQ(test::modeOf(dir / "r1.mp3"), 0444u);
}

TEST_F(EngineTest, MissingFileGivesTheOpenMessageAndStaysUnexamined) {
    engine.resetFile();
    ASSERT_TRUE(engine.checkID3(dir / "gone.mp3").has_value());
    EXPECT_EQ(engine.ID3v1State, tsNotExamined);
    EXPECT_EQ(engine.ID3v2State, tsNotExamined);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not open " + (dir / "gone.mp3") + " - Error #2");
    EXPECT_EQ(messages.shown[0].icon, platform::MessageIcon::Error);
}

TEST_F(EngineTest, CountersGrowAcrossFilesAndAnnounceEachStep) {
    int announcements = 0;
    engine.countsChanged = [&] { ++announcements; };
    for (const char* name : {"1.mp3", "2.mp3"})
        writeFile(dir / name, id3v2Tag(10) + audioBytes(500) + id3v1Tag());
    check(dir / "1.mp3");
    check(dir / "2.mp3");
    EXPECT_EQ(engine.ID3v1Count, 2);
    EXPECT_EQ(engine.ID3v2Count, 2);
    EXPECT_EQ(announcements, 4);
}

} // namespace
} // namespace strimmo
