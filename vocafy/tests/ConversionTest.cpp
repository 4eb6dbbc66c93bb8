// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Conversion.h"

#include "vocafy/tests/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vocafy {
namespace {

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Kind = ConvertError::Kind;

// An input path and whether isAcceptedInput must accept it.
struct AcceptCase {
    const char* name;
    std::string path;
    bool accepted;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AcceptCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedInput : public ::testing::TestWithParam<AcceptCase> {};

// Per the cases, the check is case-sensitive and needs exactly "aud" at the end: "noteaud" and
// "aud" pass, while "ud", "", "x.aud/" (ending "ud/") and "msg.aud.bak" fail. Path structure plays
// no part.
TEST_P(AcceptedInput, TestsTheLastThreeBytesOnly) {
    EXPECT_EQ(isAcceptedInput(GetParam().path), GetParam().accepted) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, AcceptedInput,
                         ::testing::Values(AcceptCase{"Plain", "/home/u/msg.aud", true},
                                           AcceptCase{"UpperCase", "/home/u/VOICE.AUD", false},
                                           AcceptCase{"MixedCase", "/home/u/voice.Aud", false},
                                           AcceptCase{"NoDot", "/home/u/noteaud", true},
                                           AcceptCase{"BareSuffix", "aud", true},
                                           AcceptCase{"TooShort", "ud", false},
                                           AcceptCase{"Empty", "", false},
                                           AcceptCase{"LaterExtension", "/home/u/msg.aud.bak", false},
                                           AcceptCase{"FolderOnly", "/home/u/x.aud/msg.wav", false},
                                           AcceptCase{"TrailingSlash", "/home/u/x.aud/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An input path and the output path outputPathFor must give for it.
struct NamingCase {
    const char* name;
    std::string input;
    std::string output;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputName : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputName, ReplacesTheExtensionOfTheFileName) {
    EXPECT_EQ(outputPathFor(GetParam().input), GetParam().output);
}

// Only a dot in the last name counts. "/d.x/noteaud" gets ".amr" appended, and "/d/.aud" becomes
// "/d/.amr", although std::filesystem treats ".aud" as a stem with no extension. Multibyte UTF-8
// names pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Paths, OutputName,
                         ::testing::Values(NamingCase{"Plain", "/d/msg.aud", "/d/msg.amr"},
                                           NamingCase{"InnerDot", "/d/a.b.aud", "/d/a.b.amr"},
                                           NamingCase{"NoDot", "/d/noteaud", "/d/noteaud.amr"},
                                           NamingCase{"DotInFolderOnly", "/d.x/noteaud", "/d.x/noteaud.amr"},
                                           NamingCase{"Relative", "msg.aud", "msg.amr"},
                                           NamingCase{"RelativeNoDot", "noteaud", "noteaud.amr"},
                                           NamingCase{"OnlyExtension", "/d/.aud", "/d/.amr"},
                                           NamingCase{"Chinese", "/语音/消息.aud", "/语音/消息.amr"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each Convert test gets its own empty folder.
class Convert : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(Convert, WritesHeaderThenUnchangedBytes) {
    // Large enough to need several reads, with every byte value in it.
    std::string payload;
    for (int i = 0; i < 700'000; ++i) {
        // The i / 256 term shifts the pattern every 256 bytes. For example, i = 300 gives 2100 + 1
        // = 2101, and 2101 & 0xFF = 53.
        payload.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    }
    writeFile(dir.file("a.b.aud"), payload);

    const auto output = convertFile(dir.file("a.b.aud"));

    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, dir.file("a.b.amr"));
    EXPECT_EQ(readFile(*output), kHeader + payload);
    EXPECT_EQ(readFile(dir.file("a.b.aud")), payload);
    // Only the input and its output are left, so no temporary file remains after success.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.b.amr", "a.b.aud"}));
}

// An empty input is not a read failure; it yields the header alone.
TEST_F(Convert, EmptyInputGivesTheHeaderAlone) {
    writeFile(dir.file("empty.aud"), "");
    ASSERT_TRUE(convertFile(dir.file("empty.aud")).has_value());
    EXPECT_EQ(readFile(dir.file("empty.amr")), kHeader);
}

// The input's bytes are not checked: one already starting with the header gets a second one.
TEST_F(Convert, InputIsNeverInspected) {
    writeFile(dir.file("twice.aud"), kHeader + "frames");
    ASSERT_TRUE(convertFile(dir.file("twice.aud")).has_value());
    EXPECT_EQ(readFile(dir.file("twice.amr")), kHeader + kHeader + "frames");
}

TEST_F(Convert, NameWithoutDotGetsExtensionAppended) {
    writeFile(dir.file("noteaud"), "x");
    ASSERT_TRUE(convertFile(dir.file("noteaud")).has_value());
    EXPECT_EQ(readFile(dir.file("noteaud.amr")), kHeader + "x");
}

// The output had mode 0640 and an open reader before conversion. Afterwards it has the new content
// and still mode 0640, while the reader still sees the old bytes.
TEST_F(Convert, OverwritesExistingOutputKeepingItsPermissions) {
    writeFile(dir.file("msg.aud"), "new");
    writeFile(dir.file("msg.amr"), "an older and longer output");
    ASSERT_EQ(::chmod(dir.file("msg.amr").c_str(), 0640), 0);
    // A reader of the old output (a player, say) keeps a whole file: the new
    // one replaces it by name instead of being written into it.
    std::ifstream oldReader(dir.file("msg.amr"), std::ios::binary);

    ASSERT_TRUE(convertFile(dir.file("msg.aud")).has_value());

    EXPECT_EQ(readFile(dir.file("msg.amr")), kHeader + "new");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldReader), {}), "an older and longer output");
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("msg.amr").c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits of st_mode and keeps only the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"msg.amr", "msg.aud"}));
}

// A refused name fails with NotAccepted before anything is created.
TEST_F(Convert, RefusedNameTouchesNothing) {
    writeFile(dir.file("VOICE.AUD"), "frames");
    const auto output = convertFile(dir.file("VOICE.AUD"));
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, Kind::NotAccepted);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"VOICE.AUD"}));
}

// An input that cannot be read once produced a header-only output, even in
// place of a good earlier one.
TEST_F(Convert, UnreadableInputWritesNothing) {
    // Three inputs that cannot be read: one missing, one a folder, one a symlink to nothing. None
    // of them may create or replace an output.
    writeFile(dir.file("gone.amr"), "good earlier output");
    std::filesystem::create_directory(dir.file("folder.aud"));
    std::filesystem::create_symlink(dir.file("missing-target"), dir.file("dangling.aud"));

    const auto missing = convertFile(dir.file("gone.aud"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, Kind::ReadFailed);
    EXPECT_EQ(missing.error().errorNumber, ENOENT);
    // For read errors, describe gives the strerror text without the path; for write errors it adds
    // the output path.
    EXPECT_EQ(describe(missing.error(), "gone.aud"), "cannot read: No such file or directory");

    const auto folder = convertFile(dir.file("folder.aud"));
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, Kind::NotRegularFile);

    const auto dangling = convertFile(dir.file("dangling.aud"));
    ASSERT_FALSE(dangling.has_value());
    // A dangling link is followed and fails as a read, unlike the folder, which is refused as
    // NotRegularFile.
    EXPECT_EQ(dangling.error().kind, Kind::ReadFailed);

    EXPECT_EQ(readFile(dir.file("gone.amr")), "good earlier output");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling.aud", "folder.aud", "gone.amr"}));
}

// Opening a FIFO for reading blocks until a writer appears; here conversion must return
// NotRegularFile and create nothing.
TEST_F(Convert, PipeWithTheNameDoesNotHang) {
    ASSERT_EQ(::mkfifo(dir.file("pipe.aud").c_str(), 0600), 0);
    const auto output = convertFile(dir.file("pipe.aud"));
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, Kind::NotRegularFile);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"pipe.aud"}));
}

// A folder with content sits where the output goes. The conversion fails with EISDIR, the folder's
// content survives, and no temporary file is left beside it.
TEST_F(Convert, OutputThatCannotBeReplacedIsReportedAndNoTemporaryRemains) {
    writeFile(dir.file("msg.aud"), "frames");
    std::filesystem::create_directory(dir.file("msg.amr"));
    writeFile(dir.file("msg.amr/keep"), "inside");

    const auto output = convertFile(dir.file("msg.aud"));

    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().kind, Kind::WriteFailed);
    EXPECT_EQ(output.error().errorNumber, EISDIR);
    EXPECT_EQ(describe(output.error(), dir.file("msg.aud")),
              "cannot write " + dir.file("msg.amr") + ": Is a directory");
    EXPECT_EQ(readFile(dir.file("msg.amr/keep")), "inside");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"msg.amr", "msg.aud"}));
}

} // namespace
} // namespace vocafy
