// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliOptions.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/cli/CliCommands.h"
#include "pelorin/cli/CliInputs.h"
#include "pelorin/cli/CliSetting.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pelorin::cli {
namespace {

using pelorin::ffmpeg::TagHandling;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// One row of the folder-option table: the arguments given to parseCliArguments and the recursive,
// outputFolder and noTags values the parse must yield; every row also names exactly one file, "a".
struct ParsedCase {
    const char* name;
    std::vector<std::string> arguments;
    bool recursive;
    std::string outputFolder;
    bool noTags;
};

class ParsesFolderOptions : public ::testing::TestWithParam<ParsedCase> {};

// ASSERT stops the row on a failed parse, so the checks below never read the options of a refused
// parse; streaming parsed.error puts the parser's own reason in the failure.
TEST_P(ParsesFolderOptions, IntoTheOptions) {
    const CliParseResult parsed = parseCliArguments(GetParam().arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.recursive, GetParam().recursive);
    EXPECT_EQ(parsed.options.outputFolder, GetParam().outputFolder);
    EXPECT_EQ(parsed.options.noTags, GetParam().noTags);
    // Checking that "a" is the only file proves that a value taken by -o is never also counted as
    // a file, and that "-R" before "--" is still read as a flag.
    EXPECT_THAT(parsed.options.files, ElementsAre("a"));
}

// Test names come from each row's name through the last lambda, so every name must be unique in
// the suite and use only letters, digits or underscores, or the suite fails to register.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsesFolderOptions,
    ::testing::Values(ParsedCase{"Neither", {"a"}, false, "", false},
                      ParsedCase{"ShortRecursive", {"-R", "a"}, true, "", false},
                      ParsedCase{"LongRecursive", {"a", "--recursive"}, true, "", false},
                      ParsedCase{"ShortOutput", {"-o", "out", "a"}, false, "out", false},
                      ParsedCase{"AttachedShortOutput", {"-oout", "a"}, false, "out", false},
                      ParsedCase{"LongOutputWithBlank", {"--output-dir=my out", "a"}, false, "my out", false},
                      // The value is the next argument whatever it looks like.
                      ParsedCase{"OutputNamedLikeAnOption", {"-o", "-R", "a"}, false, "-R", false},
                      ParsedCase{"NoTags", {"--no-tags", "a"}, false, "", true},
                      ParsedCase{"FlagsAfterTheEndAreFiles", {"-R", "--", "a"}, true, "", false}),
    [](const ::testing::TestParamInfo<ParsedCase>& info) { return std::string(info.param.name); });

// The error is compared as a whole string, so any change in the parser's wording fails these rows;
// both the Cases and the Neighbours tables below reuse this row type.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;
};

class RefusesFolderOptions : public ::testing::TestWithParam<RefusedCase> {};

// Only ok and the message are checked; whatever options a refused parse leaves behind are not
// looked at.
TEST_P(RefusesFolderOptions, WithAClearError) {
    const CliParseResult parsed = parseCliArguments(GetParam().arguments);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// The "needs a value" message repeats the spelling typed ('-o' or '--output-dir'), but an empty
// folder is always reported under '--output-dir'; a file list counts as files, which is why
// --list-formats refuses it while -R alone gets "no files given".
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesFolderOptions,
    ::testing::Values(
        RefusedCase{"OutputWithoutValue", {"a", "-o"}, "option '-o' needs a value"},
        RefusedCase{"LongOutputWithoutValue", {"a", "--output-dir"}, "option '--output-dir' needs a value"},
        RefusedCase{"EmptyOutput", {"-o", "", "a"}, "option '--output-dir' needs a folder"},
        RefusedCase{"EmptyAttachedOutput", {"--output-dir=", "a"}, "option '--output-dir' needs a folder"},
        RefusedCase{"RecursiveWithoutFolders", {"-R"}, "no files given"},
        RefusedCase{"NoTagsIsNoValueOption", {"--no-tags=1", "a"}, "unknown option '--no-tags=1'"},
        RefusedCase{"FileListWithoutValue", {"--files-from"}, "option '--files-from' needs a value"},
        RefusedCase{"EmptyFileList",
                    {"--files-from="},
                    "option '--files-from' needs a file, or '-' for standard input"},
        RefusedCase{"NullWithoutFileList", {"-0", "a"}, "option '--null' goes with '--files-from'"},
        RefusedCase{"ListFormatsWithAFileList",
                    {"--list-formats", "--files-from", "-"},
                    "--list-formats takes no files"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Short options as getopt reads them: bundled, a value option last in the
// bundle with its value attached or next; the last of -Q and -V wins.
struct BundleCase {
    // Expected state after parsing a bundle; jobs is 1 in every row without -j, which the table
    // relies on as the parser's default.
    const char* name;
    std::vector<std::string> arguments;
    bool dryRun;
    bool recursive;
    unsigned jobs;
    std::string outputFolder;
    bool quiet;
    bool verbose;
};

class ParsesBundles : public ::testing::TestWithParam<BundleCase> {};

// All six fields are checked in every row, so a letter in a bundle that also sets some other
// option is caught.
TEST_P(ParsesBundles, AsSeparateOptions) {
    const CliParseResult parsed = parseCliArguments(GetParam().arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.dryRun, GetParam().dryRun);
    EXPECT_EQ(parsed.options.recursive, GetParam().recursive);
    EXPECT_EQ(parsed.options.jobs, GetParam().jobs);
    EXPECT_EQ(parsed.options.outputFolder, GetParam().outputFolder);
    EXPECT_EQ(parsed.options.quiet, GetParam().quiet);
    EXPECT_EQ(parsed.options.verbose, GetParam().verbose);
    EXPECT_THAT(parsed.options.files, ElementsAre("a"));
}

// In DigitOptionInABundle, -0 works as a bundle letter, and --files-from is added only because -0
// is refused without it; the list is named but its contents do not show up in files, which is
// still just "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsesBundles,
    ::testing::Values(
        BundleCase{"TwoFlags", {"-nR", "a"}, true, true, 1, "", false, false},
        BundleCase{"ValueAttachedLast", {"-nj4", "a"}, true, false, 4, "", false, false},
        BundleCase{"ValueNextAfterBundle", {"-nj", "4", "a"}, true, false, 4, "", false, false},
        BundleCase{"FolderAttached", {"-Roout", "a"}, false, true, 1, "out", false, false},
        // A value that looks like a bundle is still the value.
        BundleCase{"ValueLikeABundle", {"-o", "-nR", "a"}, false, false, 1, "-nR", false, false},
        BundleCase{"ShortQuiet", {"-uQ", "a"}, false, false, 1, "", true, false},
        BundleCase{"ShortVerbose", {"-V", "a"}, false, false, 1, "", false, true},
        BundleCase{"VerboseAfterQuiet", {"-QV", "a"}, false, false, 1, "", false, true},
        BundleCase{"QuietAfterVerbose", {"--verbose", "--quiet", "a"}, false, false, 1, "", true, false},
        BundleCase{"DigitOptionInABundle", {"-0n", "--files-from=l", "a"}, true, false, 1, "", false, false}),
    [](const ::testing::TestParamInfo<BundleCase>& info) { return std::string(info.param.name); });

// What a user of ffmpeg, sox or LAME may type with another meaning in mind
// is refused, and the message names the option meant here.
INSTANTIATE_TEST_SUITE_P(
    Neighbours, RefusesFolderOptions,
    ::testing::Values(
        RefusedCase{"UnknownInABundle", {"-nx", "a"}, "unknown option '-x' in '-nx'"},
        RefusedCase{"BundleEndingInAValueOption", {"-nj"}, "option '-j' needs a value"},
        RefusedCase{
            "LameVbrLevel",
            {"-V", "2", "a"},
            "option '-V' is --verbose and takes no level; for a quality level use -q (1 to 9, 9 the best)"},
        RefusedCase{
            "LameFractionalLevel",
            {"-nV", "0.5", "a"},
            "option '-V' is --verbose and takes no level; for a quality level use -q (1 to 9, 9 the best)"},
        RefusedCase{
            "SoxVerbosityLevel",
            {"-V3", "a"},
            "option '-V' is --verbose and takes no level; for a quality level use -q (1 to 9, 9 the best)"},
        RefusedCase{
            "FFmpegLogLevel",
            {"-v", "quiet", "a"},
            "option '--volume': 'quiet' is not a value ('-v' is --volume here, as in sox; more output: -V, "
            "--verbose; less: -Q, --quiet)"},
        RefusedCase{
            "VerboseHabit",
            {"a", "-v"},
            "option '-v' needs a value ('-v' is --volume here, as in sox; more output: -V, --verbose; "
            "less: -Q, --quiet)"},
        RefusedCase{"LongVolumeNeedsNoHint", {"--volume", "x", "a"}, "option '--volume': 'x' is not a value"},
        RefusedCase{"JsonWithoutProbe", {"--json", "a"}, "option '--json' goes with '--probe'"},
        RefusedCase{"VerboseTakesNoValue", {"--verbose=2", "a"}, "unknown option '--verbose=2'"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --json is accepted here only because --probe comes with it; JsonWithoutProbe in the Neighbours
// table shows the refusal.
TEST(ParsesProbe, WithJson) {
    const CliParseResult parsed = parseCliArguments({"--probe", "--json", "a"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.action, CliAction::Probe);
    EXPECT_TRUE(parsed.options.json);
}

// A file list is the only file argument a run may need.
TEST(ParsesFileLists, AsTheOnlyFilesOrBesideOthers) {
    // A file list alone satisfies the need for files, unlike "-R" alone, which is refused; -0 may
    // come after --files-from and still sets nullSeparated.
    const CliParseResult alone = parseCliArguments({"--files-from", "-", "-0"});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(alone.options.filesFrom, "-");
    EXPECT_TRUE(alone.options.nullSeparated);
    EXPECT_TRUE(alone.options.files.empty());
    // Without -0 the list is newline separated, and named files are kept beside the list rather
    // than replaced by it.
    const CliParseResult beside = parseCliArguments({"a", "--files-from=list.txt", "--probe"});
    ASSERT_TRUE(beside.ok) << beside.error;
    EXPECT_EQ(beside.options.filesFrom, "list.txt");
    EXPECT_FALSE(beside.options.nullSeparated);
    EXPECT_THAT(beside.options.files, ElementsAre("a"));
}

// Raw list text, the separator mode, and the paths splitFileList must return in order.
struct FileListCase {
    const char* name;
    std::string text;
    bool nullSeparated;
    std::vector<std::string> paths;
};

class SplitsFileLists : public ::testing::TestWithParam<FileListCase> {};

// splitFileList only splits the text it is given; no file is opened, so rows need no temp folder.
TEST_P(SplitsFileLists, IntoPaths) {
    EXPECT_EQ(splitFileList(GetParam().text, GetParam().nullSeparated), GetParam().paths);
}

// The rows with embedded NULs use the s suffix so the std::string keeps them; a plain literal
// would end at the first NUL. In NUL mode a newline is part of a name, while in line mode empty
// lines are dropped, and blanks and a lone high byte are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitsFileLists,
    ::testing::Values(FileListCase{"Lines", "a.wav\nb c.flac\n", false, {"a.wav", "b c.flac"}},
                      FileListCase{"LastLineWithoutEnd", "a.wav\nb.wav", false, {"a.wav", "b.wav"}},
                      FileListCase{"EmptyLinesPassedOver", "\n\na.wav\n\n", false, {"a.wav"}},
                      FileListCase{"Nothing", "", false, {}},
                      FileListCase{"NulEnded", "./x\ny.wav\0./z.wav\0"s, true, {"./x\ny.wav", "./z.wav"}},
                      FileListCase{"NulEndedLastWithoutEnd", "a\0b"s, true, {"a", "b"}},
                      FileListCase{"BlanksAndBytesKept", " lead\xE9 \n", false, {" lead\xE9 "}}),
    [](const ::testing::TestParamInfo<FileListCase>& info) { return std::string(info.param.name); });

// Gives each test its own folder under the system temp path; mkdtemp fills in the X's in place,
// hence the writable pattern.data(), and m_root stays empty if it fails.
class TempFolder : public ::testing::Test {
protected:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pelorin-cli-unit-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFolder() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // Joins a relative name onto m_root; touch also makes the parent folders and writes a few
    // bytes, then returns the full path for use as an argument.
    std::string path(const std::string& relative) const { return (m_root / relative).string(); }
    std::string touch(const std::string& relative) {
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream(path(relative)) << "bytes";
        return path(relative);
    }

    fs::path m_root;
};

class PlanInputs : public TempFolder {
protected:
    // Audio by the extension; remembers what it was asked about.
    AudioTest byExtension() {
        // Records every file it is asked about, relative to m_root, so tests can show which files
        // were probed; audio means exactly the extension ".wav" or ".flac", compared
        // case-sensitively.
        return [this](const std::string& file) {
            m_asked.insert(fs::path(file).lexically_relative(m_root).string());
            const std::string extension = fs::path(file).extension().string();
            return extension == ".wav" || extension == ".flac";
        };
    }
    std::set<std::string> m_asked;
};

TEST_F(PlanInputs, WalksInNameOrderAndPassesOverWhatIsNoAudio) {
    const std::string f = path("F");
    touch("F/b.wav");
    touch("F/a/z.wav");
    touch("F/a/y.flac");
    touch("F/.hidden/h.wav");
    touch("F/cover.jpg");
    touch("F/out/earlier.wav");
    fs::create_directories(path("F/c"));
    // The link points back up to F, so following folder links would recurse without end.
    fs::create_directory_symlink("..", path("F/c/loop")); // would walk forever if followed
    // A link to a file is followed and planned like the file itself; the dangling link below is
    // noted as not a file.
    fs::create_symlink("b.wav", path("F/link.wav"));
    fs::create_symlink("gone.wav", path("F/dangling.wav"));
    // A FIFO named .wav is noted as not a file without being asked about, since opening it to
    // probe would block.
    ASSERT_EQ(::mkfifo(path("F/pipe.wav").c_str(), 0600), 0); // probing it would block

    // Recursive walk of F with F/out as the output folder, so the walk must also leave that
    // folder's earlier.wav alone.
    const InputPlan plan = planInputs({f}, true, path("F/out"), byExtension());

    std::vector<std::string> inputs;
    for (const PlannedInput& input : plan.inputs)
        inputs.push_back(input.path + " -> " + input.outputFolder);
    const std::string out = path("F/out");
    // Each output folder mirrors the input's subfolder under the walked root (F/a/z.wav goes to
    // out/a, F/b.wav to out), and entries come in name order, so folder a is walked before b.wav.
    EXPECT_THAT(inputs, ElementsAre(f + "/a/y.flac -> " + out + "/a", f + "/a/z.wav -> " + out + "/a",
                                    f + "/b.wav -> " + out, f + "/link.wav -> " + out));
    // Notes keep the same name order; the hidden folder and the output folder are passed over
    // without any note.
    EXPECT_THAT(plan.notes, ElementsAre("skipped (link to a folder): " + f + "/c/loop",
                                        "skipped (no audio): " + f + "/cover.jpg",
                                        "skipped (not a file): " + f + "/dangling.wav",
                                        "skipped (not a file): " + f + "/pipe.wav"));
    EXPECT_FALSE(plan.unreadableFolder);
    // Nothing hidden, in the output folder or behind a link to a folder was
    // even probed.
    EXPECT_EQ(m_asked,
              (std::set<std::string>{"F/a/y.flac", "F/a/z.wav", "F/b.wav", "F/cover.jpg", "F/link.wav"}));
}

TEST_F(PlanInputs, NamedPathsAreInputsAsGiven) {
    touch("F/x.wav");
    const std::string note = touch("note.txt");
    // Without -R a folder stays an input, to fail as it always has.
    const InputPlan flat = planInputs({path("F"), note}, false, "", byExtension());
    ASSERT_EQ(flat.inputs.size(), 2u);
    EXPECT_EQ(flat.inputs[0].path, path("F"));
    EXPECT_EQ(flat.inputs[0].outputFolder, "");
    EXPECT_EQ(flat.inputs[1].path, note);

    // A named file is converted whatever it holds; a relative output folder
    // is taken from the working folder.
    const InputPlan walked = planInputs({note, path("F")}, true, "rel/out", byExtension());
    ASSERT_EQ(walked.inputs.size(), 2u);
    EXPECT_EQ(walked.inputs[0].path, note);
    // A relative -o is resolved against the working folder at planning time, not against the temp
    // root.
    EXPECT_EQ(walked.inputs[0].outputFolder, (fs::current_path() / "rel/out").string());
    EXPECT_EQ(walked.inputs[1].path, path("F") + "/x.wav");
    EXPECT_EQ(m_asked, std::set<std::string>{"F/x.wav"});
    EXPECT_TRUE(walked.notes.empty());
}

// The tag handling a run is given must reach the transcoder, whichever way
// the files are run: the runner's queue, parallel jobs, or an output folder.
struct TagsCase {
    // The options to add before two files, and the tag handling the transcoder must receive for
    // each of them.
    const char* name;
    std::vector<std::string> options;
    TagHandling expected;
};

// TempFolder already derives from testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would add a second Test base.
class TagsReachTheTranscoder : public TempFolder, public ::testing::WithParamInterface<TagsCase> {};

TEST_P(TagsReachTheTranscoder, OnEveryRoute) {
    std::vector<std::string> arguments = GetParam().options;
    // Any argument spelled OUT becomes the out folder under the temp root, so runs with -o write
    // only inside it.
    for (std::string& argument : arguments) {
        if (argument == "OUT")
            argument = path("out");
    }
    arguments.push_back(touch("a.wav"));
    arguments.push_back(touch("b.wav"));
    const CliParseResult parsed = parseCliArguments(arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    CliOptions options = parsed.options;
    // quiet is set after parsing so a run prints nothing, whatever the row's options.
    options.quiet = true;

    // With -j 2 the transcode function may run on several threads at once, so seen is guarded;
    // ElementsAre of two equal values does not depend on the order the files finish.
    std::mutex lock;
    std::vector<TagHandling> seen;
    // Ignores every argument but the tag handling and reports success without writing output, so
    // convertFiles must return ExitOk on every route.
    const mp3conv::TranscodeFunction record = [&](std::u16string_view, std::u16string_view, int, float,
                                                  std::int64_t, void*, int, const std::atomic<std::uint8_t>*,
                                                  pelorin::ffmpeg::TranscodeProgressFn,
                                                  TagHandling tags) -> mp3conv::TranscodeOutcome {
        std::scoped_lock locked(lock);
        seen.push_back(tags);
        return pelorin::ffmpeg::TranscodeOk;
    };
    EXPECT_EQ(convertFiles(options, record), ExitOk);
    EXPECT_THAT(seen, ElementsAre(GetParam().expected, GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagsReachTheTranscoder,
    ::testing::Values(TagsCase{"KeptByDefault", {}, TagHandling::KeepTagsAndCover},
                      TagsCase{"NoTags", {"--no-tags"}, TagHandling::AsCommandLine},
                      TagsCase{"NoTagsWithJobs", {"--no-tags", "-j", "2"}, TagHandling::AsCommandLine},
                      TagsCase{
                          "NoTagsWithOutputFolder", {"--no-tags", "-o", "OUT"}, TagHandling::AsCommandLine},
                      TagsCase{"KeptWithOutputFolder", {"-o", "OUT"}, TagHandling::KeepTagsAndCover}),
    [](const ::testing::TestParamInfo<TagsCase>& info) { return std::string(info.param.name); });

// With --settings the window's stored choice decides, and --no-tags still
// wins; without --settings the store is not read.
TEST_F(TempFolder, StoredKeepTagsIsTheDefaultOfSettings) {
    // The old value is copied into restore before setenv, because the pointer getenv returns may
    // not survive the change; closeHives makes the registry open its store again under the new
    // config folder.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    platform::registry::closeHives();
    // Opens the main window's settings under the built-in localizer's key path and, when given a
    // value, writes KeepTags to its View section; with nullopt nothing is written.
    const auto store = [](std::optional<std::int32_t> keep) {
        s::lang::Localizer localizer;
        localizer.loadBuiltIn();
        s::reg::MappedData data(s::reg::win::Root::CurrentUser, s::app::settingsKeyPath(localizer).view());
        const s::app::AppWindow window(data, s::app::kMainWindowName);
        if (keep)
            data.setS32(window.sectionPath(u"View").view(), u"KeepTags", *keep);
    };
    // Every other option keeps its default, so only --settings and --no-tags can affect the
    // answer.
    const auto tagsFor = [](bool settings, bool noTags) {
        CliOptions options;
        options.useStoredSettings = settings;
        options.noTags = noTags;
        return tagHandlingFor(options);
    };

    // With nothing stored, --settings keeps tags; a stored 0 switches to command-line handling
    // only when --settings is given; a stored 1 keeps tags, and --no-tags overrides even that.
    EXPECT_EQ(tagsFor(true, false), TagHandling::KeepTagsAndCover) << "nothing stored";
    store(0);
    EXPECT_EQ(tagsFor(true, false), TagHandling::AsCommandLine);
    EXPECT_EQ(tagsFor(false, false), TagHandling::KeepTagsAndCover);
    store(1);
    EXPECT_EQ(tagsFor(true, false), TagHandling::KeepTagsAndCover);
    EXPECT_EQ(tagsFor(true, true), TagHandling::AsCommandLine);

    // Only EXPECT checks are used above, so this restore is always reached, and closing the hives
    // again leaves later tests a fresh store.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    platform::registry::closeHives();
}

// With --settings the window's output folder and update mode are the
// defaults; -o and -u still say otherwise; without --settings the store is
// not read.
TEST_F(TempFolder, StoredOutputFolderAndUpdateModeAreTheDefaultsOfSettings) {
    // Same environment swap as the test above, so this store is separate from the user's real
    // settings.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    platform::registry::closeHives();
    {
        s::lang::Localizer localizer;
        localizer.loadBuiltIn();
        s::reg::MappedData data(s::reg::win::Root::CurrentUser, s::app::settingsKeyPath(localizer).view());
        const s::app::AppWindow window(data, s::app::kMainWindowName);
        data.setString(window.sectionPath(u"View").view(), u"OutputFolder", u"/media/card/Music");
        data.setBool(window.sectionPath(u"View").view(), u"SkipConverted", true);
    }
    // EXPECT rather than ASSERT, since an ASSERT cannot sit in a lambda that returns a value; a
    // failed parse is reported and its options still go to storedOutputFor.
    const auto outputFor = [](std::vector<std::string> arguments) {
        const CliParseResult parsed = parseCliArguments(arguments);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        return storedOutputFor(parsed.options);
    };
    // With --settings, the stored folder is used and flagged as stored, and the stored
    // SkipConverted turns on update.
    const StoredOutput stored = outputFor({"--settings", "a.wav"});
    EXPECT_EQ(stored.outputFolder, "/media/card/Music");
    EXPECT_TRUE(stored.folderIsStored);
    EXPECT_TRUE(stored.update);
    // -o replaces the stored folder and clears folderIsStored.
    const StoredOutput given = outputFor({"--settings", "-o", "out", "a.wav"});
    EXPECT_EQ(given.outputFolder, "out");
    EXPECT_FALSE(given.folderIsStored);
    // Without --settings nothing is read: no folder and no update, even though the store holds
    // both; only -u or --update turns update on then.
    const StoredOutput none = outputFor({"a.wav"});
    EXPECT_EQ(none.outputFolder, "");
    EXPECT_FALSE(none.update);
    EXPECT_TRUE(outputFor({"-u", "a.wav"}).update);
    EXPECT_TRUE(outputFor({"--update", "a.wav"}).update);

    if (previous)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    platform::registry::closeHives();
}

} // namespace
} // namespace pelorin::cli
