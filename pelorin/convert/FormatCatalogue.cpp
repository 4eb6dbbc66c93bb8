// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/FormatCatalogue.h"

#include <array>

namespace mp3conv {

namespace {

// Holds the table of output formats and the option rows each one offers, and answers lookups on it
// by format id. The row helpers and the two FormatEntry builders fill kFormats at compile time,
// and kRows lays those entries out under two header rows as one list. audioCodecFor and muxerFor
// tell formatCommand which FFmpeg encoder and muxer to name. A PCM format's encoder is picked from
// kBySampleSize by the sample-size code, and a raw one's muxer from kRawMuxers by that encoder.
// Everything is constexpr static data, so the pointers and views handed out never dangle. A list
// row carries only the list; its caption and text stay empty and its target and value are
// SampleRate and 0 whatever the list is.
constexpr OptionRow listRow(const OptionList& list) {
    return OptionRow{&list, {}, {}, OptionTarget::SampleRate, 0};
}

// A row with no list: one caption and text shown as they are, and the single value it puts into
// target.
constexpr OptionRow fixedRow(TextRef caption, TextRef text, OptionTarget target, std::int32_t value) {
    return OptionRow{nullptr, caption, text, target, value};
}

// A text given directly, with id 0, unlike the numbered TextRefs in the tables below.
constexpr TextRef literal(std::u16string_view text) {
    return TextRef{0, text};
}

// Shared by the AMR and GSM rows, whose sample rate and channel count cannot be chosen.
constexpr OptionRow kFixed8000Hz =
    fixedRow(caption::kSampleRate, literal(u"8,000 Hz"), OptionTarget::SampleRate, 8000);
constexpr OptionRow kFixedMono =
    fixedRow(caption::kChannels, literal(u"1ch (Monaural)"), OptionTarget::Channels, 1);

// One row table per kind of format; every table ends with VolumeSteps, and the lossy ones start
// with QualityLevels.
constexpr OptionRow kAacRows[] = {listRow(QualityLevels), listRow(RatesAac), listRow(ChannelsStereo),
                                  listRow(VolumeSteps)};
constexpr OptionRow kAmrRows[] = {listRow(AmrBitRates), kFixed8000Hz, kFixedMono, listRow(VolumeSteps)};
constexpr OptionRow kAc3Rows[] = {listRow(QualityLevels), listRow(RatesCommon), listRow(ChannelsMulti),
                                  listRow(VolumeSteps)};
constexpr OptionRow kPcmBigEndianRows[] = {listRow(RatesFull), listRow(ChannelsMulti), listRow(BitsBigEndian),
                                           listRow(VolumeSteps)};
constexpr OptionRow kLawRows[] = {listRow(RatesCommon), listRow(ChannelsMulti), listRow(VolumeSteps)};
constexpr OptionRow kFlacRows[] = {listRow(RatesFlac), listRow(ChannelsMulti), listRow(VolumeSteps)};
constexpr OptionRow kAlacRows[] = {listRow(RatesAac), listRow(ChannelsMulti), listRow(VolumeSteps)};
constexpr OptionRow kYamahaRows[] = {listRow(RatesYamaha), listRow(ChannelsStereo), listRow(VolumeSteps)};
constexpr OptionRow kMp2Rows[] = {listRow(QualityLevels), listRow(RatesMp2), listRow(ChannelsStereo),
                                  listRow(VolumeSteps)};
constexpr OptionRow kLossyCommonRows[] = {listRow(QualityLevels), listRow(RatesCommon),
                                          listRow(ChannelsStereo), listRow(VolumeSteps)};
constexpr OptionRow kRawLeRows[] = {listRow(RatesFull), listRow(ChannelsRaw), listRow(BitsRawLe),
                                    listRow(VolumeSteps)};
constexpr OptionRow kRawBeRows[] = {listRow(RatesFull), listRow(ChannelsRaw), listRow(BitsRawBe),
                                    listRow(VolumeSteps)};
constexpr OptionRow kRawLawRows[] = {listRow(RatesFull), listRow(ChannelsRaw), listRow(VolumeSteps)};
constexpr OptionRow kWavRows[] = {listRow(RatesFull), listRow(ChannelsMulti), listRow(BitsWav),
                                  listRow(VolumeSteps)};
// Every value is fixed to match the format's fixed pcm_s16le encoder: 44100 Hz, 2 channels, 16
// bits; only the volume can be chosen.
constexpr OptionRow kAudioCdRows[] = {
    fixedRow(caption::kSampleRate, TextRef{1301000, u"44,100 Hz  (Standard)"}, OptionTarget::SampleRate,
             44100),
    fixedRow(caption::kChannels, TextRef{1402000, u"2ch  (Stereo)"}, OptionTarget::Channels, 2),
    fixedRow(caption::kBitsPerSample, TextRef{1502000, u"16 bits [signed] [LE]  (Standard)"},
             OptionTarget::BitsPerSample, 16),
    listRow(VolumeSteps),
};
// GSM gets a fixed 13000 bits per second in the quality slot, on top of the fixed rate and channel
// count.
constexpr OptionRow kGsmRows[] = {
    fixedRow(caption::kQuality, literal(u"13 kbps"), OptionTarget::BitRate, 13000), kFixed8000Hz, kFixedMono,
    listRow(VolumeSteps)};
constexpr OptionRow kAdpcmRows[] = {listRow(RatesCommon), listRow(ChannelsStereo), listRow(VolumeSteps)};
constexpr OptionRow kWmaRows[] = {listRow(QualityLevels), listRow(RatesWma), listRow(ChannelsStereo),
                                  listRow(VolumeSteps)};

// An entry whose encoder never changes. It gets MuxerRule::Fixed only when a muxer is named, as
// for Flac ("flac") or Pcm_Alaw ("alaw"); otherwise MuxerRule::None and no -f option.
constexpr FormatEntry fixedEncoder(std::int32_t id, std::u16string_view key, TextRef text, bool bold,
                                   std::u16string_view extension, std::string_view encoder,
                                   std::u16string_view codecCaption, std::span<const OptionRow> rows,
                                   std::string_view muxer = {}) {
    return FormatEntry{id,        key,
                       text,      bold,
                       extension, EncoderRule::Fixed,
                       encoder,   muxer.empty() ? MuxerRule::None : MuxerRule::Fixed,
                       muxer,     codecCaption,
                       rows};
}

// An entry with no encoder name: audioCodecFor picks one from kBySampleSize by the bits per
// sample, through the column the rule names.
constexpr FormatEntry pcmBySize(std::int32_t id, std::u16string_view key, TextRef text, bool bold,
                                std::u16string_view extension, EncoderRule rule,
                                std::u16string_view codecCaption, std::span<const OptionRow> rows) {
    // Raw data has no container to imply its layout, so its muxer follows the chosen encoder;
    // AIFF, AU and WAV get none.
    const bool raw = rule == EncoderRule::PcmRawLittleEndian || rule == EncoderRule::PcmRawBigEndian;
    return FormatEntry{id,        key,          text, bold,
                       extension, rule,         {},   raw ? MuxerRule::ByEncoder : MuxerRule::None,
                       {},        codecCaption, rows};
}

// In list order. The list texts are exact, blank for blank.
constexpr std::array<FormatEntry, 34> kFormats = {
    fixedEncoder(3, u"3g2_Aac", literal(u".3G2"), false, u".3g2", "aac", u"AAC", kAacRows),
    fixedEncoder(4, u"3g2_Amr", TextRef{1192010, u".3G2  [Phone: Type-2]"}, false, u".3g2",
                 "libopencore_amrnb", u"AMR", kAmrRows),
    fixedEncoder(1, u"3gp_Aac", literal(u".3GP"), false, u".3gp", "aac", u"AAC", kAacRows),
    fixedEncoder(2, u"3gp_Amr", TextRef{1192020, u".3GP  [Phone: Type-1, Elicson]"}, false, u".3gp",
                 "libopencore_amrnb", u"AMR", kAmrRows),
    fixedEncoder(5, u"Aac", literal(u".AAC"), false, u".aac", "aac", u"AAC", kAacRows),
    fixedEncoder(6, u"Ac3", literal(u".AC3"), false, u".ac3", "ac3", u"AC3", kAc3Rows),
    pcmBySize(7, u"Aiff", literal(u".AIFF                   ::Lossless::"), false, u".aiff",
              EncoderRule::PcmBigEndian, u"PCM", kPcmBigEndianRows),
    fixedEncoder(8, u"Amr", literal(u".AMR"), false, u".amr", "libopencore_amrnb", u"AMR", kAmrRows),
    pcmBySize(9, u"Au", literal(u".AU                     ::Lossless::"), false, u".au",
              EncoderRule::PcmBigEndian, u"PCM", kPcmBigEndianRows),
    fixedEncoder(10, u"Au_Alaw", literal(u".AU  (a-Law)"), false, u".au", "pcm_alaw", u"PCM a-LAW", kLawRows),
    fixedEncoder(11, u"Au_Mulaw", literal(u".AU  (u-Law)"), false, u".au", "pcm_mulaw", u"PCM u-LAW",
                 kLawRows),
    fixedEncoder(12, u"Flac", literal(u".FLAC                  ::Lossless::"), false, u".flac", "flac",
                 u"FLAC", kFlacRows, "flac"),
    fixedEncoder(13, u"M4a_Aac", literal(u".M4A"), false, u".m4a", "aac", u"AAC", kAacRows),
    fixedEncoder(14, u"M4a_Alac", literal(u".M4A  (ALAC)       ::Lossless::"), false, u".m4a", "alac",
                 u"ALAC", kAlacRows),
    fixedEncoder(15, u"Mmf", literal(u".MMF"), false, u".mmf", "adpcm_yamaha", u"ADPCM YAMAHA", kYamahaRows),
    fixedEncoder(16, u"Mov_Aac", literal(u".MOV"), false, u".mov", "aac", u"AAC", kAacRows),
    fixedEncoder(17, u"Mp2", literal(u".MP2"), false, u".mp2", "mp2", u"MP2", kMp2Rows),
    fixedEncoder(18, u"Mp3", literal(u".MP3"), true, u".mp3", "libmp3lame", u"MP3", kLossyCommonRows),
    fixedEncoder(19, u"Mp4_Aac", literal(u".MP4"), false, u".mp4", "aac", u"AAC", kAacRows),
    fixedEncoder(21, u"Ogg_Vorbis", literal(u".OGG"), true, u".ogg", "libvorbis", u"VORBIS",
                 kLossyCommonRows),
    fixedEncoder(20, u"Ogg_Flac", literal(u".OGG  (FLAC)       ::Lossless::"), false, u".ogg", "flac",
                 u"FLAC", kFlacRows),
    fixedEncoder(26, u"Ra_Ac3", literal(u".RA"), false, u".ra", "ac3", u"AC3", kAc3Rows),
    fixedEncoder(27, u"Rm_Ac3", literal(u".RM"), false, u".rm", "ac3", u"AC3", kAc3Rows),
    pcmBySize(28, u"Wav", literal(u".WAV                  ::Lossless::"), true, u".wav", EncoderRule::PcmWav,
              u"PCM", kWavRows),
    fixedEncoder(29, u"Wav_AudioCd", TextRef{1192050, u".WAV  [Audio CD Burning]"}, false, u".wav",
                 "pcm_s16le", u"PCM", kAudioCdRows),
    fixedEncoder(31, u"Wav_Ima", literal(u".WAV  (ADPCM IMA)"), false, u".wav", "adpcm_ima_wav", u"ADPCM IMA",
                 kAdpcmRows),
    fixedEncoder(32, u"Wav_Ms", literal(u".WAV  (ADPCM Microsoft)"), false, u".wav", "adpcm_ms",
                 u"ADPCM MICROSOFT", kAdpcmRows),
    fixedEncoder(33, u"Wav_Yamaha", literal(u".WAV  (ADPCM Yamaha)"), false, u".wav", "adpcm_yamaha",
                 u"ADPCM YAMAHA", kYamahaRows),
    fixedEncoder(30, u"Wav_Gsm", literal(u".WAV  (GSM)"), false, u".wav", "libgsm_ms", u"GSM", kGsmRows),
    fixedEncoder(34, u"Wma", literal(u".WMA"), true, u".wma", "wmav2", u"WMAV2", kWmaRows),
    pcmBySize(22, u"Pcm_Le", literal(u".RAW  (Little-Endian)"), false, u".raw",
              EncoderRule::PcmRawLittleEndian, u"PCM LE", kRawLeRows),
    pcmBySize(23, u"Pcm_Be", literal(u".RAW  (Big-Endian)"), false, u".raw", EncoderRule::PcmRawBigEndian,
              u"PCM BE", kRawBeRows),
    fixedEncoder(24, u"Pcm_Alaw", literal(u".RAW  (a-Law)"), false, u".raw", "pcm_alaw", u"PCM a-LAW",
                 kRawLawRows, "alaw"),
    fixedEncoder(25, u"Pcm_Mulaw", literal(u".RAW  (u-Law)"), false, u".raw", "pcm_mulaw", u"PCM u-LAW",
                 kRawLawRows, "mulaw"),
};

// Points into kFormats, which is static, so the pointer stays valid for the whole run.
constexpr CatalogueRow formatRow(std::size_t index) {
    return CatalogueRow{&kFormats[index], {}};
}

// A null format pointer marks the row as a header that shows only its text.
constexpr CatalogueRow headerRow(TextRef text) {
    return CatalogueRow{nullptr, text};
}

// 36 is the 34 formats plus two headers. Entries 0 to 29 (3g2_Aac to Wma) go under "Audio Formats"
// and 30 to 33 (the four raw ones) under the PCM header, so the split at 30 and the size must
// change with kFormats.
constexpr std::array<CatalogueRow, 36> kRows = [] {
    std::array<CatalogueRow, 36> rows{};
    std::size_t out = 0;
    rows[out++] = headerRow(TextRef{1190000, u"Audio Formats"});
    for (std::size_t i = 0; i < 30; ++i)
        rows[out++] = formatRow(i);
    rows[out++] = headerRow(TextRef{1190001, u"PCM  (Raw Data)"});
    for (std::size_t i = 30; i < kFormats.size(); ++i)
        rows[out++] = formatRow(i);
    return rows;
}();

// Encoders by sample-size code; columns: AIFF/AU, WAV, raw little-endian,
// raw big-endian. The last row is the fallback for 0 and unknown codes.
struct SampleSizeEncoders {
    // The sample-size code from the setting's bits per sample; looked up by exact match only.
    std::int32_t code;
    std::string_view bigEndian;
    std::string_view wav;
    std::string_view rawLittleEndian;
    std::string_view rawBigEndian;
};

// The columns do not always agree: code 8 gives pcm_s8 for AIFF/AU but pcm_s16le for WAV, and
// codes 108 to 132 give pcm_s16be for AIFF/AU. For example, code 24 gives pcm_s24le for WAV and
// pcm_s24be for raw big-endian.
constexpr SampleSizeEncoders kBySampleSize[] = {
    {8, "pcm_s8", "pcm_s16le", "pcm_s8", "pcm_s8"},
    {16, "pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"},
    {24, "pcm_s24be", "pcm_s24le", "pcm_s24le", "pcm_s24be"},
    {32, "pcm_s32be", "pcm_s32le", "pcm_s32le", "pcm_s32be"},
    {108, "pcm_s16be", "pcm_u8", "pcm_u8", "pcm_u8"},
    {116, "pcm_s16be", "pcm_s16le", "pcm_u16le", "pcm_u16be"},
    {124, "pcm_s16be", "pcm_s16le", "pcm_u24le", "pcm_u24be"},
    {132, "pcm_s16be", "pcm_s16le", "pcm_u32le", "pcm_u32be"},
    {1032, "pcm_f32be", "pcm_f32le", "pcm_f32le", "pcm_f32be"},
    {1064, "pcm_f64be", "pcm_f64le", "pcm_f64le", "pcm_f64be"},
};
// Used for 0 and any code missing above; it names the same encoders as the 16 row.
constexpr SampleSizeEncoders kDefaultSampleSize{0, "pcm_s16be", "pcm_s16le", "pcm_s16le", "pcm_s16be"};

// Pairs an encoder with the FFmpeg raw muxer of the same sample layout.
struct RawMuxer {
    std::string_view encoder;
    std::string_view muxer;
};

// Every encoder that the two raw columns of kBySampleSize and kDefaultSampleSize name has a row
// here, so a raw format always gets a muxer.
constexpr RawMuxer kRawMuxers[] = {
    {"pcm_s8", "s8"},       {"pcm_u8", "u8"},       {"pcm_s16le", "s16le"}, {"pcm_s16be", "s16be"},
    {"pcm_s24le", "s24le"}, {"pcm_s24be", "s24be"}, {"pcm_s32le", "s32le"}, {"pcm_s32be", "s32be"},
    {"pcm_u16le", "u16le"}, {"pcm_u16be", "u16be"}, {"pcm_u24le", "u24le"}, {"pcm_u24be", "u24be"},
    {"pcm_u32le", "u32le"}, {"pcm_u32be", "u32be"}, {"pcm_f32le", "f32le"}, {"pcm_f32be", "f32be"},
    {"pcm_f64le", "f64le"}, {"pcm_f64be", "f64be"},
};

// A linear search by exact code; the reference is to static storage, never to a temporary.
const SampleSizeEncoders& encodersForSize(std::int32_t code) {
    for (const auto& row : kBySampleSize) {
        if (row.code == code)
            return row;
    }
    return kDefaultSampleSize;
}

} // namespace

// Header rows and format rows in display order; a row's format pointer is null for a header.
std::span<const CatalogueRow> formatCatalogue() {
    return kRows;
}

// Ids 1 to 34 each appear once in kFormats, though not in order (21 comes before 20). Any other
// id, 0 included, gives nullptr.
const FormatEntry* findFormat(std::int32_t formatId) {
    for (const auto& format : kFormats) {
        if (format.formatId == formatId)
            return &format;
    }
    return nullptr;
}

// An unknown id still gets an extension, ".obj", rather than an empty view.
std::u16string_view outputExtensionFor(std::int32_t formatId) {
    const FormatEntry* format = findFormat(formatId);
    return format ? format->extension : u".obj";
}

// An empty result means the id is unknown. formatCommand then writes -an and no audio options.
// Example: Wav (28) with bits 24 gives pcm_s24le. With bits 0 it gives the default pcm_s16le,
// which formatCommand may then replace from the input's sample layout.
std::string_view audioCodecFor(std::int32_t formatId, std::int32_t bitsPerSample) {
    const FormatEntry* format = findFormat(formatId);
    if (!format)
        return {};
    switch (format->encoderRule) {
    case EncoderRule::Fixed:
        return format->encoder;
    case EncoderRule::PcmBigEndian:
        return encodersForSize(bitsPerSample).bigEndian;
    case EncoderRule::PcmWav:
        return encodersForSize(bitsPerSample).wav;
    case EncoderRule::PcmRawLittleEndian:
        return encodersForSize(bitsPerSample).rawLittleEndian;
    case EncoderRule::PcmRawBigEndian:
        return encodersForSize(bitsPerSample).rawBigEndian;
    }
    // Reached only for an EncoderRule value outside the cases above.
    return {};
}

// An empty result makes formatCommand write no -f option. Example: Pcm_Le (22) with bits 16 gets
// encoder pcm_s16le, and the ByEncoder lookup below turns that into "s16le".
std::string_view muxerFor(std::int32_t formatId, std::string_view encoder) {
    const FormatEntry* format = findFormat(formatId);
    if (!format)
        return {};
    switch (format->muxerRule) {
    case MuxerRule::None:
        return {};
    case MuxerRule::Fixed:
        return format->muxer;
    // Only the raw PCM entries built by pcmBySize have this rule; an encoder not listed gives an
    // empty muxer.
    case MuxerRule::ByEncoder:
        for (const auto& row : kRawMuxers) {
            if (row.encoder == encoder)
                return row.muxer;
        }
        return {};
    }
    return {};
}

} // namespace mp3conv
