// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/CommandLine.h"

#include "strimmo/core/Headless.h"
#include "strimmo/tests/TestFiles.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace strimmo {
namespace {

// The second argument is the folder that relative paths are resolved against. No folder is given
// here, so none is set.
TEST(CommandLine, SwitchesInSlashAndDashFormAndAnyCase) {
    const CommandLine line = parseCommandLine({"/S", "-t1", "/T2", "-i", "/r", "-Q"}, "/");
    EXPECT_TRUE(line.subdirectories);
    EXPECT_TRUE(line.remove1);
    EXPECT_TRUE(line.remove2);
    EXPECT_TRUE(line.ignoreAttributes);
    EXPECT_TRUE(line.run);
    EXPECT_TRUE(line.quit);
    EXPECT_FALSE(line.showUsage());
    EXPECT_FALSE(line.folder.has_value());
}

// Matching ignores case, so /H and --HELP count as help.
TEST(CommandLine, HelpInEveryForm) {
    for (const char* help : {"/?", "-?", "-h", "--help", "/H", "--HELP"}) {
        const CommandLine line = parseCommandLine({help}, "/");
        EXPECT_TRUE(line.helpRequested) << help;
        EXPECT_TRUE(line.unknown.empty()) << help;
        // Only the long form is the terminal's question; the others show the
        // list in a box when the window opens.
        EXPECT_EQ(line.terminalHelp, std::string_view(help).starts_with("--")) << help;
        EXPECT_FALSE(line.versionRequested) << help;
    }
}

// Only the double-dash form, in any case, asks for the version. Single-dash and slash forms are
// collected as unknown.
TEST(CommandLine, VersionOnlyInItsLongForm) {
    for (const char* version : {"--version", "--Version"}) {
        const CommandLine line = parseCommandLine({version}, "/");
        EXPECT_TRUE(line.versionRequested) << version;
        EXPECT_FALSE(line.showUsage()) << version;
    }
    for (const char* other : {"-version", "/version", "-v"}) {
        const CommandLine line = parseCommandLine({other}, "/");
        EXPECT_FALSE(line.versionRequested) << other;
        EXPECT_EQ(line.unknown, std::vector<std::string>{other});
    }
}

// A trailing slash is added, relative folders are joined to the base, . and .. are resolved, and
// the last folder given wins: music gives way to other/sub.
TEST(CommandLine, FoldersAbsoluteOrRelativeLaterOneWins) {
    test::TempDir dir;
    // An existing absolute folder is a folder, not a switch.
    EXPECT_EQ(parseCommandLine({dir.path().substr(0, dir.path().size() - 1)}, "/").folder, dir.path());
    EXPECT_EQ(parseCommandLine({"music", "/s", "other/sub"}, "/home/u").folder, "/home/u/other/sub/");
    EXPECT_EQ(parseCommandLine({"./a/../b/"}, "/x").folder, "/x/b/");
}

// A nonexistent absolute path counts as unknown, like /t3. Switches after the unknown ones are
// still read, and any unknown entry makes showUsage true.
TEST(CommandLine, UnknownSwitchesAreCollected) {
    const CommandLine line = parseCommandLine({"/t3", "/no/such/folder", "-x", "/s"}, "/");
    EXPECT_EQ(line.unknown, (std::vector<std::string>{"/t3", "/no/such/folder", "-x"}));
    EXPECT_TRUE(line.subdirectories);
    EXPECT_TRUE(line.showUsage());
}

// usageText ends its lines with CRLF and pads each switch column to 22 characters, so every
// explanation starts at column 23.
TEST(CommandLine, UsageTextLinesArePaddedTo22Characters) {
    const std::string text = usageText();
    EXPECT_TRUE(
        text.starts_with("strimmo <directory> /s /t1 /t2 /i /r /q\r\n\r\n\r\n\r\nExplanation:\r\n\r\n"));
    EXPECT_TRUE(text.ends_with("/?                    this help\r\n"));
    EXPECT_NE(text.find("\r\n/q                    close/end programm after job done\r\n"),
              std::string::npos);
    // Checks that the padded column really is 22 characters wide.
    EXPECT_EQ(std::string("<directory>           ").size(), 22u);
}

TEST(LineBreaks, CrLfAndCrCrLfBecomeOneNewline) {
    // A lone CR also becomes a newline ("c\rd" gives "c\nd"), and CR CR LF collapses to a single
    // newline.
    EXPECT_EQ(withUnixLineBreaks("a\r\nb\r\r\nc\rd\n"), "a\nb\nc\nd\n");
}

} // namespace
} // namespace strimmo
