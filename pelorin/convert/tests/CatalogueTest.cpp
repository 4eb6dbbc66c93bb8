// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/CodecIds.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/convert/OptionModel.h"
#include "pelorin/convert/Setting.h"

#include <gtest/gtest.h>
#include <libavcodec/codec_id.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mp3conv;

// Narrows UTF-16 text to one char per code unit, turning every unit at or above 0x80 into '?', so
// trace messages and the row and item descriptions below can be built and printed as plain
// std::string. Expected description strings must use the same '?' substitution for any non-ASCII
// text they contain.
std::string ascii(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Builds a run of spaces so that padded captions can be written with an exact, countable width;
// the counts must match the catalogue text exactly, for example ".AIFF" followed by 19 spaces and
// then "::Lossless::".
std::u16string blanks(std::size_t count) {
    return std::u16string(count, u' ');
}

// Compares each project codec constant with the installed FFmpeg's AV_CODEC_ID value, so a build
// against an FFmpeg whose enum numbering differs fails here and names the constant to update.
TEST(CodecIds, MatchTheInstalledFFmpeg) {
    EXPECT_EQ(codec::kNone, AV_CODEC_ID_NONE);
    EXPECT_EQ(codec::kPcmS16le, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(codec::kPcmS16be, AV_CODEC_ID_PCM_S16BE);
    EXPECT_EQ(codec::kPcmU16le, AV_CODEC_ID_PCM_U16LE);
    EXPECT_EQ(codec::kPcmU16be, AV_CODEC_ID_PCM_U16BE);
    EXPECT_EQ(codec::kPcmS8, AV_CODEC_ID_PCM_S8);
    EXPECT_EQ(codec::kPcmU8, AV_CODEC_ID_PCM_U8);
    EXPECT_EQ(codec::kPcmMulaw, AV_CODEC_ID_PCM_MULAW);
    EXPECT_EQ(codec::kPcmAlaw, AV_CODEC_ID_PCM_ALAW);
    EXPECT_EQ(codec::kPcmS32le, AV_CODEC_ID_PCM_S32LE);
    EXPECT_EQ(codec::kPcmS32be, AV_CODEC_ID_PCM_S32BE);
    EXPECT_EQ(codec::kPcmU32le, AV_CODEC_ID_PCM_U32LE);
    EXPECT_EQ(codec::kPcmU32be, AV_CODEC_ID_PCM_U32BE);
    EXPECT_EQ(codec::kPcmS24le, AV_CODEC_ID_PCM_S24LE);
    EXPECT_EQ(codec::kPcmS24be, AV_CODEC_ID_PCM_S24BE);
    EXPECT_EQ(codec::kPcmU24le, AV_CODEC_ID_PCM_U24LE);
    EXPECT_EQ(codec::kPcmU24be, AV_CODEC_ID_PCM_U24BE);
    EXPECT_EQ(codec::kPcmS24daud, AV_CODEC_ID_PCM_S24DAUD);
    EXPECT_EQ(codec::kPcmZork, AV_CODEC_ID_PCM_ZORK);
    EXPECT_EQ(codec::kPcmS16lePlanar, AV_CODEC_ID_PCM_S16LE_PLANAR);
    EXPECT_EQ(codec::kPcmDvd, AV_CODEC_ID_PCM_DVD);
    EXPECT_EQ(codec::kPcmF32be, AV_CODEC_ID_PCM_F32BE);
    EXPECT_EQ(codec::kPcmF32le, AV_CODEC_ID_PCM_F32LE);
    EXPECT_EQ(codec::kPcmF64be, AV_CODEC_ID_PCM_F64BE);
    EXPECT_EQ(codec::kPcmF64le, AV_CODEC_ID_PCM_F64LE);
    EXPECT_EQ(codec::kPcmBluray, AV_CODEC_ID_PCM_BLURAY);
    EXPECT_EQ(codec::kPcmLxf, AV_CODEC_ID_PCM_LXF);
    EXPECT_EQ(codec::kS302m, AV_CODEC_ID_S302M);
    EXPECT_EQ(codec::kMp2, AV_CODEC_ID_MP2);
    EXPECT_EQ(codec::kMp3, AV_CODEC_ID_MP3);
    EXPECT_EQ(codec::kAac, AV_CODEC_ID_AAC);
    EXPECT_EQ(codec::kAc3, AV_CODEC_ID_AC3);
    EXPECT_EQ(codec::kVorbis, AV_CODEC_ID_VORBIS);
    EXPECT_EQ(codec::kWmav2, AV_CODEC_ID_WMAV2);
    EXPECT_EQ(codec::kFlac, AV_CODEC_ID_FLAC);
    EXPECT_EQ(codec::kAlac, AV_CODEC_ID_ALAC);
}

// One expected catalogue row, mirroring the accessors checked below: value 0 marks a header, and
// for those rows key and extension are empty.
struct ListRow {
    std::int32_t value;
    std::int32_t languageId;
    std::u16string text;
    bool bold;
    std::u16string key;
    std::u16string extension;
};

// Built once as a function-local static and kept in display order, not id order: 3 comes before 1,
// 21 before 20, and 31 to 33 before 30. Two headers (value 0) split the list, and the PCM raw rows
// 22 to 25 come after the second one.
const std::vector<ListRow>& expectedRows() {
    static const std::vector<ListRow> rows = {
        {0, 1190000, u"Audio Formats", false, u"", u""},
        {3, 0, u".3G2", false, u"3g2_Aac", u".3g2"},
        {4, 1192010, u".3G2  [Phone: Type-2]", false, u"3g2_Amr", u".3g2"},
        {1, 0, u".3GP", false, u"3gp_Aac", u".3gp"},
        {2, 1192020, u".3GP  [Phone: Type-1, Elicson]", false, u"3gp_Amr", u".3gp"},
        {5, 0, u".AAC", false, u"Aac", u".aac"},
        {6, 0, u".AC3", false, u"Ac3", u".ac3"},
        {7, 0, u".AIFF" + blanks(19) + u"::Lossless::", false, u"Aiff", u".aiff"},
        {8, 0, u".AMR", false, u"Amr", u".amr"},
        {9, 0, u".AU" + blanks(21) + u"::Lossless::", false, u"Au", u".au"},
        {10, 0, u".AU  (a-Law)", false, u"Au_Alaw", u".au"},
        {11, 0, u".AU  (u-Law)", false, u"Au_Mulaw", u".au"},
        {12, 0, u".FLAC" + blanks(18) + u"::Lossless::", false, u"Flac", u".flac"},
        {13, 0, u".M4A", false, u"M4a_Aac", u".m4a"},
        {14, 0, u".M4A" + blanks(2) + u"(ALAC)" + blanks(7) + u"::Lossless::", false, u"M4a_Alac", u".m4a"},
        {15, 0, u".MMF", false, u"Mmf", u".mmf"},
        {16, 0, u".MOV", false, u"Mov_Aac", u".mov"},
        {17, 0, u".MP2", false, u"Mp2", u".mp2"},
        {18, 0, u".MP3", true, u"Mp3", u".mp3"},
        {19, 0, u".MP4", false, u"Mp4_Aac", u".mp4"},
        {21, 0, u".OGG", true, u"Ogg_Vorbis", u".ogg"},
        {20, 0, u".OGG" + blanks(2) + u"(FLAC)" + blanks(7) + u"::Lossless::", false, u"Ogg_Flac", u".ogg"},
        {26, 0, u".RA", false, u"Ra_Ac3", u".ra"},
        {27, 0, u".RM", false, u"Rm_Ac3", u".rm"},
        {28, 0, u".WAV" + blanks(18) + u"::Lossless::", true, u"Wav", u".wav"},
        {29, 1192050, u".WAV  [Audio CD Burning]", false, u"Wav_AudioCd", u".wav"},
        {31, 0, u".WAV  (ADPCM IMA)", false, u"Wav_Ima", u".wav"},
        {32, 0, u".WAV  (ADPCM Microsoft)", false, u"Wav_Ms", u".wav"},
        {33, 0, u".WAV  (ADPCM Yamaha)", false, u"Wav_Yamaha", u".wav"},
        {30, 0, u".WAV  (GSM)", false, u"Wav_Gsm", u".wav"},
        {34, 0, u".WMA", true, u"Wma", u".wma"},
        {0, 1190001, u"PCM  (Raw Data)", false, u"", u""},
        {22, 0, u".RAW  (Little-Endian)", false, u"Pcm_Le", u".raw"},
        {23, 0, u".RAW  (Big-Endian)", false, u"Pcm_Be", u".raw"},
        {24, 0, u".RAW  (a-Law)", false, u"Pcm_Alaw", u".raw"},
        {25, 0, u".RAW  (u-Law)", false, u"Pcm_Mulaw", u".raw"},
    };
    return rows;
}

// Walks the catalogue and the expected table in step after checking that both have the same
// length, so a missing, extra or reordered row fails on the first mismatch.
TEST(FormatCatalogue, ListsEveryRowInOrderWithExactTexts) {
    const auto rows = formatCatalogue();
    const auto& expected = expectedRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Puts the row index and its ASCII text in every failure message, because many rows share
        // the same extension or differ only in padding.
        SCOPED_TRACE("row " + std::to_string(i) + " " + ascii(expected[i].text));
        const auto& row = rows[i];
        EXPECT_EQ(row.value(), expected[i].value);
        EXPECT_EQ(row.text().languageId, expected[i].languageId);
        EXPECT_EQ(row.text().text, expected[i].text);
        // A row counts as a header exactly when its value is 0; the test relies on this to decide
        // whether row.format may be dereferenced.
        EXPECT_EQ(row.isHeader(), expected[i].value == 0);
        // Header rows carry no format entry, so the format checks below are skipped for them.
        if (row.isHeader())
            continue;
        EXPECT_EQ(row.format->bold, expected[i].bold);
        EXPECT_EQ(row.format->formatKey, expected[i].key);
        EXPECT_EQ(row.format->extension, expected[i].extension);
        // Looking up a row's own id must return the very same entry pointer, not just an equal
        // one, so the id lookup and the row list share one set of entries.
        EXPECT_EQ(findFormat(row.value()), row.format);
        EXPECT_EQ(outputExtensionFor(row.value()), expected[i].extension);
    }
}

// Probes ids that are not format rows: 0 (the header value), a negative id, 35 (one past the
// largest id, 34), 100 and both int32 extremes. Each must give a null entry, the ".obj" fallback
// extension and empty encoder and muxer names.
TEST(FormatCatalogue, IdsOutsideTheCatalogueHaveNoFormat) {
    for (std::int32_t id : {0, -1, 35, 100, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(findFormat(id), nullptr);
        EXPECT_EQ(outputExtensionFor(id), u".obj");
        EXPECT_EQ(audioCodecFor(id, 16), "");
        // The encoder name passed in is a real encoder, so an empty result shows that the unknown
        // format id alone decides that no muxer is forced.
        EXPECT_EQ(muxerFor(id, "pcm_s16le"), "");
    }
}

// One fixed-encoder case: name becomes the gtest suffix, bitsPerSample is passed as the
// sample-size code, and an empty muxer means none is forced.
struct EncoderCase {
    const char* name;
    std::int32_t formatId;
    std::int32_t bitsPerSample;
    const char* encoder;
    const char* muxer;
};

class EncoderLookup : public testing::TestWithParam<EncoderCase> {};

// The muxer is looked up with the expected encoder string rather than with the computed one, so a
// wrong encoder and a wrong muxer show up as two separate failures.
TEST_P(EncoderLookup, GivesEncoderAndForcedMuxer) {
    const auto& c = GetParam();
    EXPECT_EQ(audioCodecFor(c.formatId, c.bitsPerSample), c.encoder);
    EXPECT_EQ(muxerFor(c.formatId, c.encoder), c.muxer);
}

// Among these cases only FLAC (12) and the raw a-law and u-law formats (24, 25) force a muxer. Ogg
// FLAC (20) uses the same flac encoder but gets none, which shows muxerFor depends on the format
// id and not only on the encoder name.
INSTANTIATE_TEST_SUITE_P(
    FixedEncoders, EncoderLookup,
    testing::Values(
        EncoderCase{"Gp3Aac", 1, 0, "aac", ""}, EncoderCase{"Gp3Amr", 2, 0, "libopencore_amrnb", ""},
        EncoderCase{"G32Aac", 3, 0, "aac", ""}, EncoderCase{"G32Amr", 4, 0, "libopencore_amrnb", ""},
        EncoderCase{"Aac", 5, 0, "aac", ""}, EncoderCase{"Ac3", 6, 0, "ac3", ""},
        EncoderCase{"Amr", 8, 0, "libopencore_amrnb", ""}, EncoderCase{"AuAlaw", 10, 16, "pcm_alaw", ""},
        EncoderCase{"AuMulaw", 11, 16, "pcm_mulaw", ""}, EncoderCase{"Flac", 12, 0, "flac", "flac"},
        EncoderCase{"M4aAac", 13, 0, "aac", ""}, EncoderCase{"Alac", 14, 0, "alac", ""},
        EncoderCase{"Mmf", 15, 0, "adpcm_yamaha", ""}, EncoderCase{"Mov", 16, 0, "aac", ""},
        EncoderCase{"Mp2", 17, 0, "mp2", ""}, EncoderCase{"Mp3", 18, 24, "libmp3lame", ""},
        EncoderCase{"Mp4", 19, 0, "aac", ""}, EncoderCase{"OggFlacHasNoForcedMuxer", 20, 0, "flac", ""},
        EncoderCase{"OggVorbis", 21, 0, "libvorbis", ""}, EncoderCase{"RawAlaw", 24, 0, "pcm_alaw", "alaw"},
        EncoderCase{"RawMulaw", 25, 0, "pcm_mulaw", "mulaw"}, EncoderCase{"Ra", 26, 0, "ac3", ""},
        EncoderCase{"Rm", 27, 0, "ac3", ""}, EncoderCase{"AudioCd", 29, 0, "pcm_s16le", ""},
        EncoderCase{"Gsm", 30, 0, "libgsm_ms", ""}, EncoderCase{"Ima", 31, 0, "adpcm_ima_wav", ""},
        EncoderCase{"Ms", 32, 0, "adpcm_ms", ""}, EncoderCase{"WavYamaha", 33, 0, "adpcm_yamaha", ""},
        EncoderCase{"Wma", 34, 0, "wmav2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Columns of the sample-size table: AIFF/AU, WAV, raw little-endian, raw big-endian.
struct SizeRow {
    // Sample-size code as used by the bit-depth lists: plain bits for signed integer samples, 100
    // plus bits for unsigned, and 1000 plus bits for float or double. For example 116 is 16-bit
    // unsigned and 1064 is 64-bit double.
    std::int32_t code;
    // Expected encoder for each column, in the order given in the comment above the struct.
    const char* encoders[4];
    // Muxer names forced for the raw little-endian and raw big-endian columns; each is the encoder
    // name without its "pcm_" prefix.
    const char* rawMuxers[2];
};

// The last three codes (0, 100, -8) appear in no list and fall back to 16-bit signed in every
// column. AIFF/AU also fall back to pcm_s16be for every unsigned code, and WAV keeps only 8-bit
// unsigned. For example, code 116 gives pcm_s16be, pcm_s16le, pcm_u16le and pcm_u16be, and the raw
// muxers u16le and u16be.
constexpr SizeRow kSizeRows[] = {
    {8, {"pcm_s8", "pcm_s16le", "pcm_s8", "pcm_s8"}, {"s8", "s8"}},
    {16, {"pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"}, {"s16le", "s16be"}},
    {24, {"pcm_s24be", "pcm_s24le", "pcm_s24le", "pcm_s24be"}, {"s24le", "s24be"}},
    {32, {"pcm_s32be", "pcm_s32le", "pcm_s32le", "pcm_s32be"}, {"s32le", "s32be"}},
    {108, {"pcm_s16be", "pcm_u8", "pcm_u8", "pcm_u8"}, {"u8", "u8"}},
    {116, {"pcm_s16be", "pcm_s16le", "pcm_u16le", "pcm_u16be"}, {"u16le", "u16be"}},
    {124, {"pcm_s16be", "pcm_s16le", "pcm_u24le", "pcm_u24be"}, {"u24le", "u24be"}},
    {132, {"pcm_s16be", "pcm_s16le", "pcm_u32le", "pcm_u32be"}, {"u32le", "u32be"}},
    {1032, {"pcm_f32be", "pcm_f32le", "pcm_f32le", "pcm_f32be"}, {"f32le", "f32be"}},
    {1064, {"pcm_f64be", "pcm_f64le", "pcm_f64le", "pcm_f64be"}, {"f64le", "f64be"}},
    {0, {"pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"}, {"s16le", "s16be"}},
    {100, {"pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"}, {"s16le", "s16be"}},
    {-8, {"pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"}, {"s16le", "s16be"}},
};

// Ids 7 and 9 (AIFF, AU) share the first column, 28 is WAV, and 22 and 23 are the raw
// little-endian and big-endian rows. The container formats must never force a muxer, while the raw
// ones must.
TEST(EncoderLookup, BySampleSizeForEveryPcmFormat) {
    for (const auto& row : kSizeRows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(audioCodecFor(7, row.code), row.encoders[0]);
        EXPECT_EQ(audioCodecFor(9, row.code), row.encoders[0]);
        EXPECT_EQ(audioCodecFor(28, row.code), row.encoders[1]);
        EXPECT_EQ(audioCodecFor(22, row.code), row.encoders[2]);
        EXPECT_EQ(audioCodecFor(23, row.code), row.encoders[3]);
        EXPECT_EQ(muxerFor(7, row.encoders[0]), "");
        EXPECT_EQ(muxerFor(28, row.encoders[1]), "");
        EXPECT_EQ(muxerFor(22, row.encoders[2]), row.rawMuxers[0]);
        EXPECT_EQ(muxerFor(23, row.encoders[3]), row.rawMuxers[1]);
    }
}

// Raw formats 22 to 25 need a forced muxer for every code, the fallback codes included. The id and
// the code are streamed into the message because there is no SCOPED_TRACE in this loop.
TEST(EncoderLookup, RawFormatsAlwaysForceAMuxer) {
    for (std::int32_t id : {22, 23, 24, 25}) {
        for (const auto& row : kSizeRows)
            EXPECT_NE(muxerFor(id, audioCodecFor(id, row.code)), "") << id << " " << row.code;
    }
}

// Option rows as "list:<caption id>" or "fixed:<caption id>:<text>=<value>".
std::vector<std::string> describeRows(const FormatEntry& format) {
    // Fixed rows render as caption id, fixed-text id, ASCII text and stored value. List rows are
    // named by comparing the list's address against the global lists, so a copy with equal
    // content, or a newly added list, renders as "?" until it is named here.
    std::vector<std::string> out;
    for (const auto& row : format.optionRows) {
        if (row.isFixed()) {
            out.push_back("fixed:" + std::to_string(row.caption.languageId) + ":" +
                          std::to_string(row.fixedText.languageId) + ":" + ascii(row.fixedText.text) + "=" +
                          std::to_string(row.fixedValue));
        } else {
            out.push_back(row.list == &QualityLevels    ? "QualityLevels"
                          : row.list == &AmrBitRates    ? "AmrBitRates"
                          : row.list == &RatesFull      ? "RatesFull"
                          : row.list == &RatesAac       ? "RatesAac"
                          : row.list == &RatesCommon    ? "RatesCommon"
                          : row.list == &RatesFlac      ? "RatesFlac"
                          : row.list == &RatesMp2       ? "RatesMp2"
                          : row.list == &RatesWma       ? "RatesWma"
                          : row.list == &RatesYamaha    ? "RatesYamaha"
                          : row.list == &ChannelsMulti  ? "ChannelsMulti"
                          : row.list == &ChannelsStereo ? "ChannelsStereo"
                          : row.list == &ChannelsRaw    ? "ChannelsRaw"
                          : row.list == &BitsBigEndian  ? "BitsBigEndian"
                          : row.list == &BitsWav        ? "BitsWav"
                          : row.list == &BitsRawLe      ? "BitsRawLe"
                          : row.list == &BitsRawBe      ? "BitsRawBe"
                          : row.list == &VolumeSteps    ? "VolumeSteps"
                                                        : "?");
        }
    }
    return out;
}

// Groups format ids that must share one codec caption and one identical sequence of option rows.
struct PanelCase {
    std::vector<std::int32_t> ids;
    std::u16string codecCaption;
    std::vector<std::string> rows;
};

TEST(FormatCatalogue, CodecCaptionsAndOptionRows) {
    // Captions 1300000 and 1400000 are the caption ids of the rate and channel lists; the fixed
    // texts here have language id 0.
    const std::string fixed8000 = "fixed:1300000:0:8,000 Hz=8000";
    const std::string fixedMono = "fixed:1400000:0:1ch (Monaural)=1";
    const std::vector<PanelCase> cases = {
        {{1, 3, 5, 13, 16, 19}, u"AAC", {"QualityLevels", "RatesAac", "ChannelsStereo", "VolumeSteps"}},
        {{2, 4, 8}, u"AMR", {"AmrBitRates", fixed8000, fixedMono, "VolumeSteps"}},
        {{6, 26, 27}, u"AC3", {"QualityLevels", "RatesCommon", "ChannelsMulti", "VolumeSteps"}},
        {{7, 9}, u"PCM", {"RatesFull", "ChannelsMulti", "BitsBigEndian", "VolumeSteps"}},
        {{10}, u"PCM a-LAW", {"RatesCommon", "ChannelsMulti", "VolumeSteps"}},
        {{11}, u"PCM u-LAW", {"RatesCommon", "ChannelsMulti", "VolumeSteps"}},
        {{12, 20}, u"FLAC", {"RatesFlac", "ChannelsMulti", "VolumeSteps"}},
        {{14}, u"ALAC", {"RatesAac", "ChannelsMulti", "VolumeSteps"}},
        {{15, 33}, u"ADPCM YAMAHA", {"RatesYamaha", "ChannelsStereo", "VolumeSteps"}},
        {{17}, u"MP2", {"QualityLevels", "RatesMp2", "ChannelsStereo", "VolumeSteps"}},
        {{18}, u"MP3", {"QualityLevels", "RatesCommon", "ChannelsStereo", "VolumeSteps"}},
        {{21}, u"VORBIS", {"QualityLevels", "RatesCommon", "ChannelsStereo", "VolumeSteps"}},
        {{22}, u"PCM LE", {"RatesFull", "ChannelsRaw", "BitsRawLe", "VolumeSteps"}},
        {{23}, u"PCM BE", {"RatesFull", "ChannelsRaw", "BitsRawBe", "VolumeSteps"}},
        {{24}, u"PCM a-LAW", {"RatesFull", "ChannelsRaw", "VolumeSteps"}},
        {{25}, u"PCM u-LAW", {"RatesFull", "ChannelsRaw", "VolumeSteps"}},
        {{28}, u"PCM", {"RatesFull", "ChannelsMulti", "BitsWav", "VolumeSteps"}},
        {{29},
         u"PCM",
         {"fixed:1300000:1301000:44,100 Hz  (Standard)=44100", "fixed:1400000:1402000:2ch  (Stereo)=2",
          "fixed:1500000:1502000:16 bits [signed] [LE]  (Standard)=16", "VolumeSteps"}},
        {{30}, u"GSM", {"fixed:1200001:0:13 kbps=13000", fixed8000, fixedMono, "VolumeSteps"}},
        {{31}, u"ADPCM IMA", {"RatesCommon", "ChannelsStereo", "VolumeSteps"}},
        {{32}, u"ADPCM MICROSOFT", {"RatesCommon", "ChannelsStereo", "VolumeSteps"}},
        {{34}, u"WMAV2", {"QualityLevels", "RatesWma", "ChannelsStereo", "VolumeSteps"}},
    };
    // Collects every id checked; because a set drops duplicates, an id listed twice or an id left
    // out both lower the count checked at the end.
    std::set<std::int32_t> seen;
    for (const auto& c : cases) {
        for (std::int32_t id : c.ids) {
            SCOPED_TRACE(id);
            const FormatEntry* format = findFormat(id);
            // ASSERT stops the whole test on a missing entry, before the following line
            // dereferences it.
            ASSERT_NE(format, nullptr);
            EXPECT_EQ(format->codecCaption, c.codecCaption);
            EXPECT_EQ(describeRows(*format), c.rows);
            seen.insert(id);
        }
    }
    // 34 distinct ids means every non-header catalogue id from 1 to 34 has a described panel.
    EXPECT_EQ(seen.size(), 34u);
}

// Applies only the fixed rows to a fresh Setting and compares it field by field. For example, GSM
// (30) writes bit rate 13000, rate 8000 and one channel, giving {0, 8000, 1, 13000, 0, 0, 100}.
// The trailing 100 is the volume of a default-constructed Setting, because no fixed row targets
// volume.
TEST(FormatCatalogue, FixedRowsFillTheSettingAsTheFormatRequires) {
    struct Fixed {
        std::int32_t id;
        Setting expected;
    };
    const Fixed cases[] = {
        {2, {0, 8000, 1, 0, 0, 0, 100}},      {4, {0, 8000, 1, 0, 0, 0, 100}},
        {8, {0, 8000, 1, 0, 0, 0, 100}},      {29, {0, 44100, 2, 0, 16, 0, 100}},
        {30, {0, 8000, 1, 13000, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        Setting setting;
        for (const auto& row : findFormat(c.id)->optionRows) {
            if (row.isFixed())
                applyOptionValue(setting, row.fixedTarget, row.fixedValue);
        }
        EXPECT_EQ(setting, c.expected) << c.id;
    }
}

// reset does not keep the volume: it puts it back to 100 (here from 150) and zeroes every other
// field.
TEST(Setting, ResetClearsEverythingButVolume) {
    Setting setting{18, 44100, 2, 128000, 24, 6, 150};
    setting.reset();
    EXPECT_EQ(setting, (Setting{0, 0, 0, 0, 0, 0, 100}));
}

// QualityOrBitRate sends a value to one field chosen by size: 999 and below go to qualityLevel,
// 1000 and above to bitRate. Each call overwrites only that field, so the 100 becomes 999 and the
// 192000 becomes 1000.
TEST(Setting, QualityValuesGoToLevelOrBitRateBySize) {
    Setting setting;
    applyOptionValue(setting, OptionTarget::QualityOrBitRate, 100);
    applyOptionValue(setting, OptionTarget::QualityOrBitRate, 192000);
    EXPECT_EQ(setting.qualityLevel, 100);
    EXPECT_EQ(setting.bitRate, 192000);
    applyOptionValue(setting, OptionTarget::QualityOrBitRate, 999);
    applyOptionValue(setting, OptionTarget::QualityOrBitRate, 1000);
    EXPECT_EQ(setting.qualityLevel, 999);
    EXPECT_EQ(setting.bitRate, 1000);

    applyOptionValue(setting, OptionTarget::SampleRate, 22050);
    applyOptionValue(setting, OptionTarget::Channels, 6);
    applyOptionValue(setting, OptionTarget::BitsPerSample, 124);
    applyOptionValue(setting, OptionTarget::Volume, 30);
    // The plain BitRate target writes bitRate directly even below 1000, so 7950 replaces the 1000
    // and qualityLevel keeps 999.
    applyOptionValue(setting, OptionTarget::BitRate, 7950);
    EXPECT_EQ(setting, (Setting{0, 22050, 6, 7950, 124, 999, 30}));
}

// Items as "<language id>:<text>=<value> <list style>/<box style>".
std::vector<std::string> describeItems(const OptionList& list) {
    // Each item renders as language id, ASCII text, value, then list style and box style as raw
    // numbers, so any change to a style flag changes the expected string.
    std::vector<std::string> out;
    for (const auto& item : list.items) {
        out.push_back(std::to_string(item.text.languageId) + ":" + ascii(item.text.text) + "=" +
                      std::to_string(item.value) + " " + std::to_string(item.listStyle) + "/" +
                      std::to_string(item.boxStyle));
    }
    return out;
}

struct ListCase {
    const char* name;
    const OptionList* list;
    std::int32_t captionId;
    std::u16string caption;
    std::u16string valueName;
    std::int32_t defaultValue;
    // Value stored on separator and header rows that the panel must not store; nullopt means the
    // list has no such rows.
    std::optional<std::int32_t> noChoice;
    OptionTarget target;
    std::vector<std::string> items;
};

// The "Same (Default)" first row shared by the rate, channel and big-endian or WAV bit lists:
// value 0, list style 1, box style 4.
const std::string kSame = "1300100:Same  (Default)=0 1/4";
// The separator that follows it, carrying value 100, which is the no-choice value of those lists.
const std::string kDash100 = "0:-=100 16/16";

// Evaluated once at instantiation. QualityLevels uses value 0 as its no-choice value, and its
// default of 100 is below 1000, so QualityOrBitRate stores it as a level. The level choices 1 to 9
// likewise stay below 1000, while its bit rates are all at least 32000 and go to bitRate.
// ChannelsRaw, BitsRawLe and BitsRawBe have no "Same" row and default to 2 and 16 instead; they
// still declare 100 as the no-choice value even though none of their items carries it.
std::vector<ListCase> listCases() {
    const std::u16string rateCaption = u"Frequency:  (Sample Rate)";
    const std::u16string channelCaption = u"Stereo / Monaural:  (Channels)";
    const std::u16string bitsCaption = u"Data Size Unit:  (Bits per Sample)";
    return {
        {"QualityLevels",
         &QualityLevels,
         1200001,
         u"Quality:  (Bit Rate)",
         u"Quality",
         100,
         0,
         OptionTarget::QualityOrBitRate,
         {"1200100:Similar Quality  (Default)=100 1/0",
          "0:-=0 16/16",
          "1200002:By Quality Level=0 8/8",
          "1208001:9  (Highest)=9 0/1",
          "1207001:8  (Studio)=8 0/1",
          "0:7=7 0/1",
          "1205001:6  (Good Enough) (Recommended)=6 1/1",
          "0:5=5 0/1",
          "1203001:4  (Near Audio CD)=4 1/1",
          "1202001:3  (FM radio)=3 0/1",
          "0:2=2 0/1",
          "1201001:1  (AM radio)=1 0/1",
          "0:-=0 32/32",
          "1200003:By Bit Rate=0 8/8",
          "1208000:320 kbps=320000 0/1",
          "1207000:256 kbps=256000 0/1",
          "1206000:224 kbps=224000 0/1",
          "1205000:192 kbps  (Common 1)=192000 1/1",
          "1204000:160 kbps=160000 0/1",
          "1203000:128 kbps  (Common 2)=128000 1/1",
          "1202000:96 kbps=96000 0/1",
          "1201500:64 kbps  (Common 3)=64000 0/1",
          "1201000:32 kbps=32000 0/1"}},
        {"AmrBitRates",
         &AmrBitRates,
         1200000,
         u"Bit Rate (Quality of Sound)",
         u"Quality",
         12200,
         0,
         OptionTarget::BitRate,
         {"1205002:12.20 kbps  (Recommended)=12200 1/0", "0:10.20 kbps=10200 0/1", "0:7.95 kbps=7950 0/1",
          "0:7.40 kbps=7400 0/1", "0:6.70 kbps=6700 0/1", "0:5.90 kbps=5900 0/1", "0:5.15 kbps=5150 0/1",
          "0:4.75 kbps=4750 0/1"}},
        {"RatesFull",
         &RatesFull,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1309000:96,000 Hz  (High Resolution)=96000 0/1", "0:88,200 Hz=88200 0/1",
          "0:64,000 Hz=64000 0/1", "0:48,000 Hz=48000 1/1", "1301000:44,100 Hz  (Standard)=44100 1/1",
          "0:32,000 Hz=32000 0/1", "0:24,000 Hz=24000 0/1", "1300800:22,050 Hz=22050 0/1",
          "0:16,000 Hz=16000 0/1", "0:12,000 Hz=12000 0/1", "0:11,025 Hz=11025 0/1",
          "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"RatesAac",
         &RatesAac,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1306000:64,000 Hz  (High Resolution)=64000 0/1", "0:48,000 Hz=48000 1/1",
          "1301000:44,100 Hz  (Standard)=44100 1/1", "0:32,000 Hz=32000 0/1", "0:24,000 Hz=24000 0/1",
          "1300800:22,050 Hz=22050 0/1", "0:16,000 Hz=16000 0/1", "0:12,000 Hz=12000 0/1",
          "0:11,025 Hz=11025 0/1", "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"RatesCommon",
         &RatesCommon,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1302001:48,000 Hz  (High Resolution)=48000 1/1",
          "1301000:44,100 Hz  (Standard)=44100 1/1", "0:32,000 Hz=32000 0/1", "0:24,000 Hz=24000 0/1",
          "1300800:22,050 Hz=22050 0/1", "0:16,000 Hz=16000 0/1", "0:12,000 Hz=12000 0/1",
          "0:11,025 Hz=11025 0/1", "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"RatesFlac",
         &RatesFlac,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1309000:96,000 Hz  (High Resolution)=96000 0/1", "0:48,000 Hz=48000 1/1",
          "1301000:44,100 Hz  (Standard)=44100 1/1", "0:32,000 Hz=32000 0/1", "0:24,000 Hz=24000 0/1",
          "1300800:22,050 Hz=22050 0/1", "0:16,000 Hz=16000 0/1",
          "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"RatesMp2",
         &RatesMp2,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1302001:48,000 Hz  (High Resolution)=48000 1/1",
          "1301000:44,100 Hz  (Standard)=44100 1/1", "0:32,000 Hz=32000 0/1", "0:24,000 Hz=24000 0/1",
          "1300800:22,050 Hz=22050 0/1", "1300600:16,000 Hz  (Low Resolution)=16000 0/1"}},
        {"RatesWma",
         &RatesWma,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1301000:44,100 Hz  (Standard)=44100 1/1", "1300800:22,050 Hz=22050 0/1",
          "0:16,000 Hz=16000 0/1", "0:11,025 Hz=11025 0/1", "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"RatesYamaha",
         &RatesYamaha,
         1300000,
         rateCaption,
         u"SampleRate",
         0,
         100,
         OptionTarget::SampleRate,
         {kSame, kDash100, "1301001:44,100 Hz  (High Resolution)=44100 1/1", "1300800:22,050 Hz=22050 0/1",
          "0:11,025 Hz=11025 0/1", "1300400:8,000 Hz  (Low Resolution)=8000 0/1"}},
        {"ChannelsMulti",
         &ChannelsMulti,
         1400000,
         channelCaption,
         u"Channels",
         0,
         100,
         OptionTarget::Channels,
         {kSame, kDash100, "1403000:5.1ch  (Not Recommended)=6 0/1", "1402000:2ch  (Stereo)=2 0/1",
          "1401000:1ch  (Monaural)=1 0/1"}},
        {"ChannelsStereo",
         &ChannelsStereo,
         1400000,
         channelCaption,
         u"Channels",
         0,
         100,
         OptionTarget::Channels,
         {kSame, kDash100, "1402000:2ch  (Stereo)=2 0/1", "1401000:1ch  (Monaural)=1 0/1"}},
        {"ChannelsRaw",
         &ChannelsRaw,
         1400000,
         channelCaption,
         u"Channels",
         2,
         100,
         OptionTarget::Channels,
         {"1403000:5.1ch  (Not Recommended)=6 0/1", "1402000:2ch  (Stereo)=2 1/0",
          "1401000:1ch  (Monaural)=1 0/1"}},
        {"BitsBigEndian",
         &BitsBigEndian,
         1500000,
         bitsCaption,
         u"BitsPerSample",
         0,
         100,
         OptionTarget::BitsPerSample,
         {kSame, kDash100, "1506001:64 bits [double] [BE]=1064 0/1", "1505001:32 bits [float] [BE]=1032 0/1",
          "1504001:32 bits [signed] [BE]=32 0/1", "1503001:24 bits [signed] [BE]=24 0/1",
          "1502001:16 bits [signed] [BE]  (Standard)=16 1/0", "1501000:8 bits [signed]=8 0/1"}},
        {"BitsWav",
         &BitsWav,
         1500000,
         bitsCaption,
         u"BitsPerSample",
         0,
         100,
         OptionTarget::BitsPerSample,
         {kSame, kDash100, "1506000:64 bits [double] [LE]=1064 0/1", "1505000:32 bits [float] [LE]=1032 0/1",
          "1504000:32 bits [signed] [LE]=32 0/1", "1503000:24 bits [signed] [LE]=24 0/1",
          "1502000:16 bits [signed] [LE]  (Standard)=16 1/0", "1501010:8 bits [unsigned]=108 0/1"}},
        {"BitsRawLe",
         &BitsRawLe,
         1500000,
         bitsCaption,
         u"BitsPerSample",
         16,
         100,
         OptionTarget::BitsPerSample,
         {"1506000:64 bits [double] [LE]=1064 0/1", "1505000:32 bits [float] [LE]=1032 0/1",
          "1504000:32 bits [signed] [LE]=32 0/1", "1503000:24 bits [signed] [LE]=24 0/1",
          "1502000:16 bits [signed] [LE]  (Standard)=16 1/0", "1501000:8 bits [signed]=8 0/1",
          "1504010:32 bits [unsigned] [LE]=132 0/1", "1503010:24 bits [unsigned] [LE]=124 0/1",
          "1502010:16 bits [unsigned] [LE]=116 0/1", "1501010:8 bits [unsigned]=108 0/1"}},
        {"BitsRawBe",
         &BitsRawBe,
         1500000,
         bitsCaption,
         u"BitsPerSample",
         16,
         100,
         OptionTarget::BitsPerSample,
         {"1506001:64 bits [double] [BE]=1064 0/1", "1505001:32 bits [float] [BE]=1032 0/1",
          "1504001:32 bits [signed] [BE]=32 0/1", "1503001:24 bits [signed] [BE]=24 0/1",
          "1502001:16 bits [signed] [BE]  (Standard)=16 1/0", "1501000:8 bits [signed]=8 0/1",
          "1504011:32 bits [unsigned] [BE]=132 0/1", "1503011:24 bits [unsigned] [BE]=124 0/1",
          "1502011:16 bits [unsigned] [BE]=116 0/1", "1501010:8 bits [unsigned]=108 0/1"}},
        {"VolumeSteps",
         &VolumeSteps,
         1380000,
         u"Volume:\u00A0\u00A0",
         u"Volume",
         100,
         std::nullopt,
         OptionTarget::Volume,
         {"0:200%=200 0/1",
          "0:190%=190 0/1",
          "0:180%=180 0/1",
          "0:170%=170 0/1",
          "0:160%=160 0/1",
          "0:150%=150 0/1",
          "0:140%=140 0/1",
          "0:130%=130 0/1",
          "0:120%=120 0/1",
          "0:110%=110 0/1",
          "1380010:100%  (Default)=100 1/4",
          "0:90%=90 0/1",
          "0:80%=80 0/1",
          "0:70%=70 0/1",
          "0:60%=60 0/1",
          "0:50%=50 0/1",
          "0:40%=40 0/1",
          "0:30%=30 0/1",
          "0:20%=20 0/1",
          "0:10%=10 0/1"}},
    };
}

// Parameterised over listCases(); each instance checks one global OptionList.
class OptionLists : public testing::TestWithParam<ListCase> {};

// Checks caption, stored-value name, default, no-choice value, target and every item, in order.
TEST_P(OptionLists, HaveExactRowsAndStorage) {
    const auto& c = GetParam();
    EXPECT_EQ(c.list->caption.languageId, c.captionId);
    EXPECT_EQ(c.list->caption.text, c.caption);
    EXPECT_EQ(c.list->valueName, c.valueName);
    EXPECT_EQ(c.list->defaultValue, c.defaultValue);
    EXPECT_EQ(c.list->noChoiceValue, c.noChoice);
    EXPECT_EQ(c.list->target, c.target);
    EXPECT_EQ(describeItems(*c.list), c.items);
}

// Separators and headers carry the no-choice value and nothing else does,
// and the default is a real choice: otherwise a fresh panel would start on a
// row that the panel refuses to store.
TEST_P(OptionLists, OnlyNonChoiceRowsCarryTheNoChoiceValue) {
    const auto& list = *GetParam().list;
    // An item counts as a non-choice when its list style has any of these three bits set.
    constexpr std::uint32_t kNotAChoice = item_style::kHeader | item_style::kLine | item_style::kShortLine;
    bool defaultFound = false;
    for (const auto& item : list.items) {
        const bool notAChoice = (item.listStyle & kNotAChoice) != 0;
        // Both directions are checked: each non-choice item must carry the no-choice value, and no
        // real choice may carry it. For VolumeSteps, which has no no-choice value, every item must
        // be a real choice.
        EXPECT_EQ(notAChoice, list.noChoiceValue && item.value == *list.noChoiceValue)
            << ascii(item.text.text);
        // The default must match a selectable item, for example 2 matching "2ch (Stereo)" in
        // ChannelsRaw; a header or separator with the same value does not count.
        if (!notAChoice && item.value == list.defaultValue)
            defaultFound = true;
    }
    EXPECT_TRUE(defaultFound);
}

// Each param's name becomes the instance name, so the names must stay unique and valid as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(AllLists, OptionLists, testing::ValuesIn(listCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
