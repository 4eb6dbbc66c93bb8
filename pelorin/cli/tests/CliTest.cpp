// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/base/tests/CaseName.h"
#include "pelorin/cli/tests/CliRun.h"
#include "pelorin/ffmpeg/tests/MediaFixtures.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::cli {
namespace {

using ffmpeg::testing::MediaFixtures;
using testing::folderSnapshot;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::RunResult;
using ::testing::StartsWith;

// Each test gets a fresh `MediaFixtures`. `run` writes `cli.out` and `cli.err` into the same
// folder that holds the inputs; they are gone again when `run` returns.
class PelorinCli : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& arguments) {
        return testing::runCli(fixtures.folder(), arguments);
    }

    MediaFixtures fixtures;
};

TEST_F(PelorinCli, HelpAndVersion) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Exact first line of the usage text; the option list itself is only probed for "--dry-run".
    EXPECT_THAT(help.out, StartsWith("Usage: pelorin-cli [OPTION]... FILE...\n"));
    EXPECT_THAT(help.out, HasSubstr("--dry-run"));
    EXPECT_THAT(help.err, IsEmpty());
    // Run from the build, it finds the pages copied beside it.
    const std::filesystem::path index =
        std::filesystem::path(PELORIN_CLI).parent_path() / "doc" / "index.html";
    EXPECT_TRUE(std::filesystem::is_regular_file(index));
    EXPECT_THAT(help.out, HasSubstr("how to report a problem: " + index.string() + "\n"));

    const RunResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, StartsWith("pelorin-cli "));
}

TEST_F(PelorinCli, UsageErrorsExitWithTwo) {
    // Each list is a usage error: no files, `--probe` with only a dashed name taken as an option,
    // an unknown option, `-j` without or with a non-numeric value, a negative job count, an
    // unknown quality, `--list-formats` with a file, and `-n` alone. All must exit 2 with the hint
    // on stderr and nothing on stdout.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"--probe"},
                                               {"--frobnicate"},
                                               {"--probe", "-x.wav"},
                                               {"-j"},
                                               {"-j", "many", "a.wav"},
                                               {"--jobs=-1", "a.wav"},
                                               {"-q", "loud", "a.wav"},
                                               {"--list-formats", "a.wav"},
                                               {"-n"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
        EXPECT_THAT(result.err, HasSubstr("Try 'pelorin-cli --help'."));
        EXPECT_THAT(result.out, IsEmpty());
    }
}

TEST_F(PelorinCli, OutputFolderThatIsAFileIsAUsageError) {
    const std::string input = fixtures.pcmWav();
    const std::string file = fixtures.writeFile("not a folder", "text");
    // Taken after the input and the file exist, so any output or folder the CLI created would show
    // up in the final comparison.
    const std::string before = folderSnapshot(fixtures.folder());
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-o", file, input},
                                               {"-n", "--output-dir=" + file, input},
                                               {"-R", "-o", file, fixtures.folder()}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
        // The whole of stderr is compared, so the message must be the only line, identical for
        // `-o`, `--output-dir=` and a recursive run.
        EXPECT_EQ(result.err, "pelorin-cli: the output folder '" + file + "' exists and is not a folder\n");
        EXPECT_THAT(result.out, IsEmpty());
    }
    EXPECT_EQ(folderSnapshot(fixtures.folder()), before);
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};
using s::test::PrintTo;

class RefusedChoice : public PelorinCli, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChoice, ExitsWithTwoAndSaysWhatIsOffered) {
    const std::string input = fixtures.pcmWav();
    const std::string before = folderSnapshot(fixtures.folder());
    // The chosen options come first and the input last, as a real invocation would give them.
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back(input);
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 2);
    // Each case checks only a distinctive part of the message, e.g. that the MP3 rate list offers
    // just "same, 48000" after 12345 is refused.
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_EQ(folderSnapshot(fixtures.folder()), before);
}

// The `name` field becomes the test's name; the last case shows that `-n` validates options the
// same way a real run does.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChoice,
    ::testing::Values(
        RefusedCase{"AmbiguousExtension", {"-f", ".wav"}, "'.wav' is written by several formats"},
        RefusedCase{"UnknownId", {"--format=35"}, "no format has the id 35"},
        RefusedCase{"UnknownName", {"-f", "mp5"}, "unknown format 'mp5'"},
        RefusedCase{"RateNotInTheList",
                    {"-f", "mp3", "-r", "12345"},
                    "--rate 12345 is not offered for .MP3; choose one of: same, 48000"},
        RefusedCase{"SeparatorIsNoChoice", {"-f", "mp3", "-r", "100"}, "--rate 100 is not offered"},
        RefusedCase{"FixedRate", {"-f", "amr", "-r", "44100"}, ".AMR always uses the sample rate 8,000 Hz"},
        RefusedCase{"NoQualityRow", {"-f", "28", "-q", "6"}, "offers no choice of quality"},
        RefusedCase{"DryRunToo", {"-n", "-f", "Mp3", "-v", "105"}, "--volume 105 is not offered"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(PelorinCli, ListFormatsPrintsTheCatalogue) {
    const RunResult result = run({"--list-formats"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.err, IsEmpty());
    // 34 newlines means 34 catalogue rows. Each row is tab-separated: a number, a name, the list
    // text, the extension and the encoder.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 34);
    EXPECT_THAT(result.out, StartsWith("3\t3g2_Aac\t.3G2\t.3g2\taac\n"));
    EXPECT_THAT(result.out, HasSubstr("\n18\tMp3\t.MP3\t.mp3\tlibmp3lame\n"));
    EXPECT_THAT(result.out, HasSubstr("\n28\tWav\t.WAV                  ::Lossless::\t.wav\tpcm_s16le\n"));
    EXPECT_THAT(result.out, HasSubstr("\n23\tPcm_Be\t.RAW  (Big-Endian)\t.raw\tpcm_s16be\n"));
}

struct DryRunCase {
    const char* name;
    std::vector<std::string> options;
    // The expected output is derived from these two fields and the input path in the test body.
    const char* output;  // file name in the fixtures' folder
    const char* command; // between the input and the output
};

class DryRun : public PelorinCli, public ::testing::WithParamInterface<DryRunCase> {};

TEST_P(DryRun, PrintsOutputAndCommandAndChangesNothing) {
    const std::string input = fixtures.pcmWav();
    // A name clash: the output would get " (1)"; the folder must stay as it is.
    std::filesystem::copy_file(input, fixtures.path("pcm.mp3"));
    const std::string before = folderSnapshot(fixtures.folder());
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.begin(), "--dry-run");
    arguments.push_back(input);
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    const std::string output = fixtures.path(GetParam().output);
    // Only an output containing a space is expected in single quotes, e.g. "pcm (1).mp3"; the
    // input path is expected unquoted.
    const std::string quoted = output.find(' ') == std::string::npos ? output : "'" + output + "'";
    EXPECT_EQ(result.out,
              output + "\nffmpeg -i " + input + " -y -vn " + GetParam().command + " " + quoted + "\n");
    EXPECT_EQ(folderSnapshot(fixtures.folder()), before);
}

// The input is 16-bit stereo PCM at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P(
    Cases, DryRun,
    ::testing::Values(
        DryRunCase{"Mp3SimilarQualityOfLossless",
                   {},
                   "pcm (1).mp3",
                   "-acodec libmp3lame -ar 44100 -ac 2 -ab 192000"},
        DryRunCase{"Mp3BitRateRateAndVolume",
                   {"-q", "128k", "-r", "22050", "-c", "1", "-v", "150%"},
                   "pcm (1).mp3",
                   "-acodec libmp3lame -ar 22050 -ac 1 -ab 128000 -vol 384"},
        DryRunCase{"AmrFixedRateAndChannels",
                   {"-f", "amr", "-q", "7.95k"},
                   "pcm.amr",
                   "-acodec libopencore_amrnb -ar 8000 -ac 1 -ab 7950"},
        DryRunCase{"ThreeGpAmrFixedValues",
                   {"-f", "2"},
                   "pcm.3gp",
                   "-acodec libopencore_amrnb -ar 8000 -ac 1 -ab 12200"},
        DryRunCase{"WavForAudioCd",
                   {"-f", "wav_audiocd"},
                   "pcm (1).wav",
                   "-acodec pcm_s16le -ar 44100 -ac 2 -ab 1411200"},
        DryRunCase{
            "WavGsmFixedBitRate", {"-f", "30"}, "pcm (1).wav", "-acodec libgsm_ms -ar 8000 -ac 1 -ab 13000"},
        DryRunCase{
            "FlacByKey", {"-f", "flac"}, "pcm.flac", "-acodec flac -ar 44100 -ac 2 -ab 1411200 -f flac"}),
    [](const ::testing::TestParamInfo<DryRunCase>& info) { return std::string(info.param.name); });

TEST_F(PelorinCli, DryRunTakesDashedNamesAfterTheEndOfOptions) {
    const std::string dashed = fixtures.writeFile("-x.wav", MediaFixtures::readFile(fixtures.pcmWav()));
    const std::string folder = fixtures.folder();
    // After "--" the dashed name is a file. The missing file makes the exit status 1, yet the
    // first file's plan is still printed.
    const RunResult result = run({"-n", "--", dashed, fixtures.path("missing.wav")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, StartsWith(folder + "/-x.mp3\nffmpeg -i " + dashed + " -y -vn "));
    EXPECT_THAT(result.err, HasSubstr("missing.wav: no such file"));
}

TEST_F(PelorinCli, DryRunNamesOutputsAsARealRunWould) {
    const std::string wav = fixtures.pcmWav();
    const std::string flac = fixtures.writeFile("pcm.flac", MediaFixtures::readFile(wav));
    fixtures.writeFile("pcm (1).mp3", "taken");
    // The dry run counts the names it would itself create: the first input takes `pcm.mp3`, "(1)"
    // is taken on disk, so the FLAC gets "(2)" and the repeated WAV gets "(3)".
    const RunResult result = run({"-n", wav, flac, wav});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> outputs;
    // Stdout holds two lines per input, and each pass keeps the first and skips the second. When
    // no newline follows, npos + 1 wraps to 0, which ends the loop.
    for (std::size_t at = 0; at < result.out.size();) {
        const std::size_t end = result.out.find('\n', at);
        outputs.push_back(result.out.substr(at, end - at));
        at = result.out.find('\n', end + 1) + 1; // skips the command line
        if (at == 0)
            break;
    }
    EXPECT_THAT(outputs, ::testing::ElementsAre(fixtures.path("pcm.mp3"), fixtures.path("pcm (2).mp3"),
                                                fixtures.path("pcm (3).mp3")));
}

TEST_F(PelorinCli, DryRunNamesRelativeInputsByTheirFullPath) {
    const std::string input = fixtures.pcmWav();
    const std::string logs = fixtures.path("logs");
    std::filesystem::create_directory(logs);
    // The working folder is the fixtures' folder, so the relative names resolve to `pcm.wav`
    // there. Output files go to a subfolder so the run's own files stay out of the way.
    const RunResult result = testing::runCli(logs, {"-n", "pcm.wav", "./pcm.wav"}, fixtures.folder());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string expected = fixtures.path("pcm.mp3") + "\nffmpeg -i " + input + " -y -vn ";
    EXPECT_THAT(result.out, StartsWith(expected));
    // Searching from `expected.size()` finds the newline ending the first command line; the second
    // plan starts right after it.
    EXPECT_THAT(result.out.substr(result.out.find('\n', expected.size()) + 1),
                StartsWith(fixtures.path("pcm (1).mp3") + "\nffmpeg -i " + input + " -y -vn "));
}

// The window keeps its chosen format and that format's options in the
// user's settings; --settings starts from them, and options given on the
// command line still win.
TEST_F(PelorinCli, SettingsStartFromTheWindowsStoredChoices) {
    const std::string config = fixtures.path("config");
    // Saved here so the variable can be restored at the end, whether or not it was set before.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Hives are closed before the window writes, after its block ends and after the variable is
    // restored, so each phase starts with none open.
    platform::registry::closeHives();
    {
        s::lang::Localizer localizer;
        localizer.loadBuiltIn();
        s::reg::MappedData store(s::reg::win::Root::CurrentUser, s::app::settingsKeyPath(localizer).view());
        // The window and its store are confined to the block, so both are gone before any child
        // process runs.
        s::app::AppWindow window(store, s::app::kMainWindowName);
        window.setConvertTo(u".FLAC                  ::Lossless::");
        window.setFormatOption(u"Flac", u"SampleRate", 22050);
        window.setFormatOption(u"Flac", u"Volume", 50);
    }
    platform::registry::closeHives();
    const std::string input = fixtures.pcmWav();

    const RunResult stored = run({"--settings", "--dry-run", input});
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_THAT(stored.out, StartsWith(fixtures.path("pcm.flac") + "\nffmpeg -i " + input));
    EXPECT_THAT(stored.out, HasSubstr("-acodec flac -ar 22050 -ac 2 "));
    // Volume 50 stored for FLAC shows up as -vol 128.
    EXPECT_THAT(stored.out, HasSubstr(" -vol 128 "));

    const RunResult overridden = run({"--settings", "-r", "44100", "--dry-run", input});
    // The rate given on the command line replaces the stored 22050, while the stored volume still
    // applies.
    EXPECT_THAT(overridden.out, HasSubstr("-acodec flac -ar 44100 -ac 2 "));
    EXPECT_THAT(overridden.out, HasSubstr(" -vol 128 "));

    // Another format named on the command line brings its own stored
    // options, here none: the lists' defaults, as without --settings.
    EXPECT_EQ(run({"--settings", "-f", "18", "--dry-run", input}).out,
              run({"-f", "18", "--dry-run", input}).out);

    if (previous)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    platform::registry::closeHives();
}

TEST_F(PelorinCli, ProbePrintsTheReportOfEachFile) {
    const std::string wav = fixtures.pcmWav();
    const std::string dashed = fixtures.writeFile("-dashed name.wav", MediaFixtures::readFile(wav));
    // "--" makes the dashed name with a space a file rather than an option; both reports go to
    // stdout in order, separated by a blank line.
    const RunResult result = run({"--probe", wav, "--", dashed});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.err, IsEmpty()) << "FFmpeg's own log stays quiet";
    EXPECT_THAT(result.out, StartsWith("File Name: pcm.wav\nFile Size (Bytes): 176,444\n"));
    EXPECT_THAT(result.out,
                HasSubstr("Sample Data Format: 16 bits (Integer) \n\nFile Name: -dashed name.wav\n"));
}

TEST_F(PelorinCli, ProbeOfUnreadableFilesExitsWithOne) {
    const std::string text = fixtures.writeFile("notes.avi", "just text\n");
    // The missing file still gets a report, with an empty file name. The text file gets one
    // showing zero streams, and the readable WAV comes last.
    const RunResult result = run({"--probe", fixtures.path("missing.mp3"), text, fixtures.pcmWav()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.mp3: no such file"));
    EXPECT_THAT(result.err, HasSubstr("notes.avi: not a media file FFmpeg can read"));
    // Every file still gets its report, in order.
    EXPECT_THAT(result.out, StartsWith("File Name: \n"));
    EXPECT_THAT(result.out, HasSubstr("\n\nFile Name: notes.avi\n"));
    EXPECT_THAT(result.out, HasSubstr("Number of Streams: 0\n\nFile Name: pcm.wav\n"));
}

// --probe --json is read by a real JSON parser: the tagged MP3's streams and
// tags, a name with control characters and a byte that is no UTF-8 (whose
// exact bytes come back in base64), and a missing file, which makes the
// exit status 1 as with the text reports.
TEST_F(PelorinCli, ProbeJsonIsValidJsonWithOneObjectPerFile) {
    const std::string mp3 = fixtures.taggedMp3();
    // The name holds a control byte, a newline, a lone 0xE9 byte that is not valid UTF-8, and
    // double quotes.
    const std::string oddName = "odd\x01\n\xE9\"name\".mp3";
    const std::string odd = fixtures.writeFile(oddName, MediaFixtures::readFile(mp3));
    const RunResult result = run({"--probe", "--json", mp3, odd, fixtures.path("missing.wav")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.wav: no such file"));
    // The JSON is written to a file and checked by the Python script. The script's arguments are
    // the document, the MP3 path and a file holding the odd path's exact bytes.
    const std::string document = fixtures.writeFile("probe.json", result.out);
    const std::string script = R"(
import base64, json, sys
files = json.load(open(sys.argv[1], encoding="utf-8"))
assert isinstance(files, list) and len(files) == 3, files
mp3, odd, missing = files
assert mp3["path"] == sys.argv[2] and mp3["exists"] and mp3["readable"], mp3
assert mp3["file_name"] == "tagged.mp3" and mp3["size"] > 0, mp3
assert mp3["format"]["name"] == "mp3" and 0.9 < mp3["format"]["duration"] < 1.2, mp3["format"]
assert mp3["tags"]["title"], mp3["tags"]
audio = mp3["streams"][0]
assert audio["type"] == "audio" and audio["codec"].startswith("mp3") and audio["sample_rate"] > 0, audio
assert base64.b64decode(odd["path_base64"]) == open(sys.argv[3], "rb").read(), odd
assert "\x01\n\ufffd\"name\"" in odd["path"] and odd["readable"], odd
assert not "path_base64" in mp3
assert not missing["exists"] and missing["size"] is None and missing["streams"] == [], missing
print("ok")
)";
    const std::string scriptFile = fixtures.writeFile("check.py", script);
    const std::string expectedPath = fixtures.writeFile("odd-path", odd);
    const std::string verdict = ffmpeg::testing::capture("python3 '" + scriptFile + "' '" + document + "' '" +
                                                         mp3 + "' '" + expectedPath + "' 2>&1");
    EXPECT_EQ(verdict, "ok\n") << result.out;
}

// The pack's text for the id in the language of that English name.
std::string packText(std::u16string_view language, std::int32_t id) {
    // A fresh localizer with the built-in pack; `chooseByName` failing marks the test failed, but
    // the text is still looked up.
    s::lang::Localizer localizer;
    localizer.loadBuiltIn();
    EXPECT_TRUE(localizer.chooseByName(language)) << platform::toUtf8(language);
    return platform::toUtf8(localizer.text(id));
}

// The failure message of pelorin-cli for input (a file in the fixtures'
// folder), in the language of that English name.
void expectFailureMessageIn(std::u16string_view language, const std::string& err, const std::string& input) {
    namespace id = s::lang::text_id;
    // Every line starts with "pelorin-cli: ", and labelled lines put two spaces between the label
    // and the value.
    const auto line = [&](std::int32_t text) { return "pelorin-cli: " + packText(language, text); };
    EXPECT_THAT(err, HasSubstr(line(id::kConversionFailed) + "\n"));
    EXPECT_THAT(err, HasSubstr("\n" + line(id::kInputFile) + "  " + input + "\n"));
    EXPECT_THAT(err, HasSubstr("\n" + line(id::kOutputFile) + "  "));
    EXPECT_THAT(err, HasSubstr("\n" + line(id::kError) + "  "));
    EXPECT_THAT(err, HasSubstr("\n" + line(id::kSorry) + "\n"));
    // For any language other than English, the English heading must not appear alongside the
    // translation.
    if (language != u"English") {
        EXPECT_THAT(err, Not(HasSubstr("Conversion Failed!")));
    }
}

// The locale variables a run gets (the others are unset) and the language
// the failure message must then be in.
struct LocaleRun {
    const char* name;
    testing::Environment environment;
    std::u16string_view language;
};

class FailureMessageLanguage : public PelorinCli, public ::testing::WithParamInterface<LocaleRun> {};

// As the window chooses its language at its first start.
TEST_P(FailureMessageLanguage, FollowsTheLocale) {
    const std::string input = fixtures.writeFile("notes.wav", "just text, no media\n");
    // `runCli` first strips all four locale variables from the inherited environment, so only this
    // case's variables are seen; `NoLocale` runs with none.
    const RunResult result = testing::runCli(fixtures.folder(), {input}, {}, GetParam().environment);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    expectFailureMessageIn(GetParam().language, result.err, "notes.wav");
    // FFmpeg's reason and the report stay as they are in every language.
    EXPECT_THAT(result.err, HasSubstr("\npelorin-cli: Reason:  "));
    // The report written into the fixtures' folder begins with the input path and a CRLF line end
    // in every language.
    EXPECT_THAT(MediaFixtures::readFile(fixtures.path("_error.txt")),
                StartsWith("[Input Path]: " + input + "\r\n"));
}

// The cases fit a precedence of LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG. A LANGUAGE
// list is read left to right and skips languages the pack lacks. A C locale ignores LANGUAGE.
// Unknown or untranslated locales fall back to English.
INSTANTIATE_TEST_SUITE_P(
    PelorinCli, FailureMessageLanguage,
    ::testing::Values(
        LocaleRun{"Lang", {{"LANG", "ja_JP.UTF-8"}}, u"Japanese"},
        LocaleRun{"LangGerman", {{"LANG", "de_DE.UTF-8"}}, u"German"},
        LocaleRun{"LanguageOverLang", {{"LANGUAGE", "ja"}, {"LANG", "de_DE.UTF-8"}}, u"Japanese"},
        LocaleRun{
            "LanguageListFirstInPack", {{"LANGUAGE", "fi:ja:de"}, {"LANG", "en_US.UTF-8"}}, u"Japanese"},
        LocaleRun{"LcAllOverLang", {{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, u"Japanese"},
        LocaleRun{
            "LcMessagesOverLang", {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, u"Japanese"},
        LocaleRun{"LcAllCOverLang", {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, u"English"},
        LocaleRun{"LanguageIgnoredInC", {{"LANGUAGE", "ja"}}, u"English"},
        LocaleRun{"UnknownLocale", {{"LANG", "xx_YY.UTF-8"}}, u"English"},
        LocaleRun{"LanguageNotInPack", {{"LANG", "el_GR.UTF-8"}}, u"English"},
        LocaleRun{"NoLocale", {}, u"English"}),
    [](const auto& info) { return std::string(info.param.name); });

// The format list speaks the language of the failure message, as the
// window's list does; literal rows read the same in every language.
TEST_F(PelorinCli, ListFormatsInTheUsersLanguage) {
    const RunResult result =
        testing::runCli(fixtures.folder(), {"--list-formats"}, {}, {{"LANG", "ja_JP.UTF-8"}});
    EXPECT_EQ(result.exitCode, 0);
    const std::string japanese = packText(u"Japanese", 1192010);
    // The id must differ between the two languages; otherwise the Japanese check below would prove
    // nothing.
    ASSERT_NE(japanese, packText(u"English", 1192010));
    EXPECT_THAT(result.out, HasSubstr("\n4\t3g2_Amr\t" + japanese + "\t.3g2\t"));
    // The 3g2_Aac row reads the same in Japanese as in English.
    EXPECT_THAT(result.out, StartsWith("3\t3g2_Aac\t.3G2\t.3g2\taac\n"));
}

// With --settings the language stored by the window wins over the locale, as
// at the window's start; pelorin-cli reads it and stores nothing.
TEST_F(PelorinCli, StoredLanguageWinsOverTheLocaleWithSettings) {
    platform::test::RegistrySandbox sandbox;
    const std::string input = fixtures.writeFile("notes.wav", "just text, no media\n");
    const testing::Environment japanese = {{"LANG", "ja_JP.UTF-8"}};
    s::lang::Localizer localizer;
    localizer.loadBuiltIn();
    const s::str::StrBuffer keyPath = s::app::settingsKeyPath(localizer);
    // Returns nullopt when no Language value is stored. Hives are closed after each read so none
    // stays open into the next run.
    const auto storedLanguage = [&]() -> std::optional<std::string> {
        s::reg::MappedData store(s::reg::win::Root::CurrentUser, keyPath.view());
        std::optional<std::string> language;
        if (store.hasValue(u"", u"Language")) {
            s::str::StrBuffer text;
            language = platform::toUtf8(store.getString(text, u"", u"Language", u"").view());
        }
        platform::registry::closeHives();
        return language;
    };

    RunResult result = testing::runCli(fixtures.folder(), {"--settings", input}, {}, japanese);
    expectFailureMessageIn(u"Japanese", result.err, "notes.wav");
    // A run with `--settings` reads the store but must not write the locale's language into it.
    EXPECT_EQ(storedLanguage(), std::nullopt);

    {
        s::reg::MappedData store(s::reg::win::Root::CurrentUser, keyPath.view());
        // With "german" stored, German must win over the Japanese locale.
        store.setString(u"", u"Language", u"german");
    }
    platform::registry::closeHives();
    result = testing::runCli(fixtures.folder(), {"--settings", input}, {}, japanese);
    expectFailureMessageIn(u"German", result.err, "notes.wav");
    EXPECT_EQ(storedLanguage(), "german");
    // Without --settings the window's store is not read.
    result = testing::runCli(fixtures.folder(), {input}, {}, japanese);
    // The same store and locale without `--settings` give Japanese again.
    expectFailureMessageIn(u"Japanese", result.err, "notes.wav");
}

// Another program holding the settings locked throughout does not stop --settings
// (the store's own tests count its waits). Where the lock lets readers in, the
// stored choices still count; where it does not, the defaults do and one line says
// why. Nothing is stored either way.
TEST_F(PelorinCli, SettingsHeldByAnotherProgramCostOneShortWait) {
    platform::test::RegistrySandbox sandbox;
    const std::string input = fixtures.pcmWav();
    {
        s::lang::Localizer localizer;
        localizer.loadBuiltIn();
        s::reg::MappedData store(s::reg::win::Root::CurrentUser, s::app::settingsKeyPath(localizer).view());
        s::app::AppWindow window(store, s::app::kMainWindowName);
        window.setConvertTo(u".FLAC                  ::Lossless::");
    }
    platform::registry::closeHives();
    const auto file = platform::registry::hiveFile(platform::registry::Hive::CurrentUser);
    // The hive file's bytes are compared at the end to show no run wrote to it.
    const std::string before = platform::test::readFile(file);

    for (const auto hold : {platform::test::HiveHold::Writer, platform::test::HiveHold::Exclusive}) {
        // A writer's lock still lets readers in, so the stored FLAC choice applies. An exclusive
        // lock does not, so the MP3 default applies and stderr carries one line mentioning the
        // lock.
        const bool readable = hold == platform::test::HiveHold::Writer;
        SCOPED_TRACE(readable ? "writer" : "exclusive");
        // The hold lasts for one loop pass and is released before the next kind of hold is taken.
        const platform::test::HeldHive held(file, hold);
        ASSERT_TRUE(held.held());
        const RunResult result = run({"--settings", "-n", input});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.out, StartsWith(fixtures.path(readable ? "pcm.flac" : "pcm.mp3") + "\n"));
        if (readable) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_THAT(result.err, HasSubstr("locked"));
        }
    }
    EXPECT_EQ(platform::test::readFile(file), before);
}

TEST(PelorinCliBinary, LinksNoFFmpegLibrary) {
    // FFmpeg is only ever reached through the run-time binding.
    std::FILE* pipe = popen(("readelf -d '" + std::string(PELORIN_CLI) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dynamic.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    // The NEEDED check shows the output really lists libraries before the absence of any libav or
    // libsw entry is trusted.
    EXPECT_THAT(dynamic, HasSubstr("(NEEDED)"));
    EXPECT_THAT(dynamic, Not(HasSubstr("[libav")));
    EXPECT_THAT(dynamic, Not(HasSubstr("[libsw")));
}

} // namespace
} // namespace pelorin::cli
