// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/ProbeJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace pelorin::cli {
namespace {

using namespace std::string_literals;

// One case per escaping rule: name becomes the test's suffix, text is the raw bytes given to
// appendJsonString, and json is the exact expected output, quotes included.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string json;
};

class JsonString : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonString, IsEscapedAndValidUtf8) {
    // Starts empty, so after the append it must equal the expected literal byte for byte.
    std::string out;
    appendJsonString(out, GetParam().text);
    EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonString,
    ::testing::Values(EscapeCase{"Plain", "a.wav", R"("a.wav")"},
                      EscapeCase{"QuoteAndBackslash", R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
                      EscapeCase{"LineEndsAndTab", "a\nb\r\tc", R"("a\nb\r\tc")"},
                      EscapeCase{"OtherControls", "\x01\x1B[0m\x7F"s, R"("\u0001\u001b[0m\u007f")"},
                      EscapeCase{"Nul", "a\0b"s, R"("a\u0000b")"},
                      EscapeCase{"Utf8Kept", "日本 Grüße", R"("日本 Grüße")"},
                      EscapeCase{"Latin1Byte", "caf\xE9.wav", R"("caf\ufffd.wav")"},
                      EscapeCase{"Overlong", "\xC0\xAF", R"("\ufffd\ufffd")"},
                      EscapeCase{"Surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
                      EscapeCase{"Truncated", "ab\xE6\x97", R"("ab\ufffd\ufffd")"},
                      EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(ProbeJson, OneObjectPerFileWithNullsForWhatIsUnknown) {
    // A default info stands for what is unknown: exists and readable false, size and durations
    // null, empty names, no tags and no streams.
    ProbedFile missing{"gone.mp3", {}};
    ProbedFile sound{"d\xE9/a.wav", {}};
    // A reference, so the fields set below land in the ProbedFile passed to probeJson.
    s::video::VideoInfo& info = sound.info;
    info.exists = true;
    info.analysed = true;
    info.fileName = u"a.wav";
    info.formatName = u"wav";
    info.formatLongName = u"WAV / WAVE";
    // In microseconds: printed as duration_us 1500000 and as duration 1.500000 seconds, with six
    // decimals.
    info.duration = 1500000;
    info.fileSize = 1234;
    // A negative value is printed as null, as is the stream's duration of -1.
    info.bitRate = -1;
    // A repeated key keeps only its first value, so "second" is dropped, and that value's line end
    // is escaped as \n.
    info.metadataKeys = {u"title", u"title"};
    info.metadataValues = {u"Line\none", u"second"};
    s::video::StreamInfo stream;
    stream.type = s::video::StreamType::Audio;
    stream.codecName = u"pcm_s16le";
    stream.codecTag = 1;
    // Printed as "1/44100"; every rational left unset comes out as "0/0".
    stream.timeBase = {1, 44100};
    stream.duration = -1;
    stream.sampleRate = 44100;
    stream.channels = 2;
    stream.sampleFormat = s::video::SampleFormatCode::Signed16;
    info.streams.push_back(stream);

    // An empty list still gives a valid array; otherwise each file's object is on its own line,
    // separated by commas, and the path with the invalid byte also gets a path_base64 field.
    EXPECT_EQ(probeJson({}), "[]\n");
    EXPECT_EQ(
        probeJson({missing, sound}),
        "[\n"
        R"({"path":"gone.mp3","file_name":"","exists":false,"readable":false,"size":null,)"
        R"("format":{"name":"","long_name":"","duration":null,"duration_us":null,"bit_rate":null},)"
        R"("tags":{},"streams":[]},)"
        "\n"
        R"({"path":"d\ufffd/a.wav","path_base64":"ZOkvYS53YXY=","file_name":"a.wav","exists":true,)"
        R"("readable":true,"size":1234,)"
        R"("format":{"name":"wav","long_name":"WAV / WAVE","duration":1.500000,"duration_us":1500000,)"
        R"("bit_rate":null},"tags":{"title":"Line\none"},)"
        R"("streams":[{"index":0,"type":"audio","codec":"pcm_s16le","codec_long_name":"","codec_tag":1,)"
        R"("codec_tag_string":"","codec_time_base":"0/0","time_base":"1/44100","real_frame_rate":"0/0",)"
        R"("average_frame_rate":"0/0","duration":null,"duration_us":null,"bit_rate":null,"frames":null,)"
        R"("channels":2,"sample_rate":44100,"sample_format":"s16","sample_bits":16,"tags":{}}]})"
        "\n]\n");
}

} // namespace
} // namespace pelorin::cli
