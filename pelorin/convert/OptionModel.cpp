// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/OptionModel.h"

namespace mp3conv {

namespace {

// Style pairs (list style, box style) as the rows use them.
struct Styles {
    // Style word used while the list is open; it takes the same item_style bits as the box word,
    // e.g. 8 for a header or 16 for a separator line.
    std::uint32_t list;
    std::uint32_t box;
};
// Each pair is (list style, box style). kPlain is plain in the open list and bold in the closed
// box; kBoldRow is bold in both; kDefaultRow is bold only in the open list; kSameRow is bold in
// the list and white (0x04) in the box; kLine, kShortLine and kHeader set the same separator or
// header bit in both words.
constexpr Styles kPlain{0, 1};
constexpr Styles kBoldRow{1, 1};
constexpr Styles kDefaultRow{1, 0};
constexpr Styles kSameRow{1, 4};
constexpr Styles kLine{16, 16};
constexpr Styles kShortLine{32, 32};
constexpr Styles kHeader{8, 8};

// Spreads the style pair into OptionItem's listStyle and boxStyle, so each table row below fits on
// one line.
constexpr OptionItem item(TextRef text, std::int32_t value, Styles styles) {
    return OptionItem{text, value, styles.list, styles.box};
}

// Language id 0 marks a text that TextRef::isLiteral reports as the same in every language, such
// as a bare number like "7" or "88,200 Hz".
constexpr TextRef literal(std::u16string_view text) {
    return TextRef{0, text};
}

// A language-pack text: a positive id plus the English wording that goes with it.
constexpr TextRef lang(std::int32_t id, std::u16string_view english) {
    return TextRef{id, english};
}

// Texts that several lists share.
constexpr TextRef kSame = lang(1300100, u"Same  (Default)");
// Separator rows share this text; their value (0 or 100) and their kLine or kShortLine style are
// what make them separators.
constexpr TextRef kDash = literal(u"-");
constexpr TextRef kRate96000High = lang(1309000, u"96,000 Hz  (High Resolution)");
constexpr TextRef kRate64000High = lang(1306000, u"64,000 Hz  (High Resolution)");
constexpr TextRef kRate48000High = lang(1302001, u"48,000 Hz  (High Resolution)");
constexpr TextRef kRate44100High = lang(1301001, u"44,100 Hz  (High Resolution)");
constexpr TextRef kRate44100 = lang(1301000, u"44,100 Hz  (Standard)");
constexpr TextRef kRate22050 = lang(1300800, u"22,050 Hz");
constexpr TextRef kRate16000Low = lang(1300600, u"16,000 Hz  (Low Resolution)");
constexpr TextRef kRate8000 = lang(1300400, u"8,000 Hz  (Low Resolution)");
constexpr TextRef kChannels51 = lang(1403000, u"5.1ch  (Not Recommended)");
constexpr TextRef kChannels2 = lang(1402000, u"2ch  (Stereo)");
constexpr TextRef kChannels1 = lang(1401000, u"1ch  (Monaural)");
constexpr TextRef kBits64Le = lang(1506000, u"64 bits [double] [LE]");
constexpr TextRef kBits32FloatLe = lang(1505000, u"32 bits [float] [LE]");
constexpr TextRef kBits32Le = lang(1504000, u"32 bits [signed] [LE]");
constexpr TextRef kBits24Le = lang(1503000, u"24 bits [signed] [LE]");
constexpr TextRef kBits16Le = lang(1502000, u"16 bits [signed] [LE]  (Standard)");
constexpr TextRef kBits64Be = lang(1506001, u"64 bits [double] [BE]");
constexpr TextRef kBits32FloatBe = lang(1505001, u"32 bits [float] [BE]");
constexpr TextRef kBits32Be = lang(1504001, u"32 bits [signed] [BE]");
constexpr TextRef kBits24Be = lang(1503001, u"24 bits [signed] [BE]");
constexpr TextRef kBits16Be = lang(1502001, u"16 bits [signed] [BE]  (Standard)");
constexpr TextRef kBits8Signed = lang(1501000, u"8 bits [signed]");
constexpr TextRef kBits8Unsigned = lang(1501010, u"8 bits [unsigned]");

// Values below 1000 (1..9 and 100) are quality levels and values of 32000 and up are bit rates, so
// QualityOrBitRate can route them by size: 6 goes to qualityLevel and 192000 goes to bitRate. The
// separator and header rows carry 0, which QualityLevels declares as its no-choice value.
constexpr OptionItem kQualityItems[] = {
    item(lang(1200100, u"Similar Quality  (Default)"), 100, kDefaultRow),
    item(kDash, 0, kLine),
    item(lang(1200002, u"By Quality Level"), 0, kHeader),
    item(lang(1208001, u"9  (Highest)"), 9, kPlain),
    item(lang(1207001, u"8  (Studio)"), 8, kPlain),
    item(literal(u"7"), 7, kPlain),
    item(lang(1205001, u"6  (Good Enough) (Recommended)"), 6, kBoldRow),
    item(literal(u"5"), 5, kPlain),
    item(lang(1203001, u"4  (Near Audio CD)"), 4, kBoldRow),
    item(lang(1202001, u"3  (FM radio)"), 3, kPlain),
    item(literal(u"2"), 2, kPlain),
    item(lang(1201001, u"1  (AM radio)"), 1, kPlain),
    item(kDash, 0, kShortLine),
    item(lang(1200003, u"By Bit Rate"), 0, kHeader),
    item(lang(1208000, u"320 kbps"), 320000, kPlain),
    item(lang(1207000, u"256 kbps"), 256000, kPlain),
    item(lang(1206000, u"224 kbps"), 224000, kPlain),
    item(lang(1205000, u"192 kbps  (Common 1)"), 192000, kBoldRow),
    item(lang(1204000, u"160 kbps"), 160000, kPlain),
    item(lang(1203000, u"128 kbps  (Common 2)"), 128000, kBoldRow),
    item(lang(1202000, u"96 kbps"), 96000, kPlain),
    item(lang(1201500, u"64 kbps  (Common 3)"), 64000, kPlain),
    item(lang(1201000, u"32 kbps"), 32000, kPlain),
};

// Values are in bits per second, so 12200 stands for the 12.20 kbps row. The list has no separator
// or header rows.
constexpr OptionItem kAmrItems[] = {
    item(lang(1205002, u"12.20 kbps  (Recommended)"), 12200, kDefaultRow),
    item(literal(u"10.20 kbps"), 10200, kPlain),
    item(literal(u"7.95 kbps"), 7950, kPlain),
    item(literal(u"7.40 kbps"), 7400, kPlain),
    item(literal(u"6.70 kbps"), 6700, kPlain),
    item(literal(u"5.90 kbps"), 5900, kPlain),
    item(literal(u"5.15 kbps"), 5150, kPlain),
    item(literal(u"4.75 kbps"), 4750, kPlain),
};

// Every rate list opens with "Same" at 0, which Setting reads as the input's own rate. Because 0
// is a real choice here, the separator carries 100 instead, which rateList declares as the
// no-choice value. The rate lists differ only in which rates they offer.
constexpr OptionItem kRatesFullItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate96000High, 96000, kPlain),
    item(literal(u"88,200 Hz"), 88200, kPlain),
    item(literal(u"64,000 Hz"), 64000, kPlain),
    item(literal(u"48,000 Hz"), 48000, kBoldRow),
    item(kRate44100, 44100, kBoldRow),
    item(literal(u"32,000 Hz"), 32000, kPlain),
    item(literal(u"24,000 Hz"), 24000, kPlain),
    item(kRate22050, 22050, kPlain),
    item(literal(u"16,000 Hz"), 16000, kPlain),
    item(literal(u"12,000 Hz"), 12000, kPlain),
    item(literal(u"11,025 Hz"), 11025, kPlain),
    item(kRate8000, 8000, kPlain),
};

constexpr OptionItem kRatesAacItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate64000High, 64000, kPlain),
    item(literal(u"48,000 Hz"), 48000, kBoldRow),
    item(kRate44100, 44100, kBoldRow),
    item(literal(u"32,000 Hz"), 32000, kPlain),
    item(literal(u"24,000 Hz"), 24000, kPlain),
    item(kRate22050, 22050, kPlain),
    item(literal(u"16,000 Hz"), 16000, kPlain),
    item(literal(u"12,000 Hz"), 12000, kPlain),
    item(literal(u"11,025 Hz"), 11025, kPlain),
    item(kRate8000, 8000, kPlain),
};

constexpr OptionItem kRatesCommonItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate48000High, 48000, kBoldRow),
    item(kRate44100, 44100, kBoldRow),
    item(literal(u"32,000 Hz"), 32000, kPlain),
    item(literal(u"24,000 Hz"), 24000, kPlain),
    item(kRate22050, 22050, kPlain),
    item(literal(u"16,000 Hz"), 16000, kPlain),
    item(literal(u"12,000 Hz"), 12000, kPlain),
    item(literal(u"11,025 Hz"), 11025, kPlain),
    item(kRate8000, 8000, kPlain),
};

constexpr OptionItem kRatesFlacItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate96000High, 96000, kPlain),
    item(literal(u"48,000 Hz"), 48000, kBoldRow),
    item(kRate44100, 44100, kBoldRow),
    item(literal(u"32,000 Hz"), 32000, kPlain),
    item(literal(u"24,000 Hz"), 24000, kPlain),
    item(kRate22050, 22050, kPlain),
    item(literal(u"16,000 Hz"), 16000, kPlain),
    item(kRate8000, 8000, kPlain),
};

constexpr OptionItem kRatesMp2Items[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate48000High, 48000, kBoldRow),
    item(kRate44100, 44100, kBoldRow),
    item(literal(u"32,000 Hz"), 32000, kPlain),
    item(literal(u"24,000 Hz"), 24000, kPlain),
    item(kRate22050, 22050, kPlain),
    item(kRate16000Low, 16000, kPlain),
};

constexpr OptionItem kRatesWmaItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate44100, 44100, kBoldRow),
    item(kRate22050, 22050, kPlain),
    item(literal(u"16,000 Hz"), 16000, kPlain),
    item(literal(u"11,025 Hz"), 11025, kPlain),
    item(kRate8000, 8000, kPlain),
};

constexpr OptionItem kRatesYamahaItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kRate44100High, 44100, kBoldRow),
    item(kRate22050, 22050, kPlain),
    item(literal(u"11,025 Hz"), 11025, kPlain),
    item(kRate8000, 8000, kPlain),
};

// A value is the channel count itself, so the 5.1 row stores 6. "Same" is 0 and the separator is
// 100, as in the rate lists.
constexpr OptionItem kChannelsMultiItems[] = {
    item(kSame, 0, kSameRow),    item(kDash, 100, kLine),     item(kChannels51, 6, kPlain),
    item(kChannels2, 2, kPlain), item(kChannels1, 1, kPlain),
};

constexpr OptionItem kChannelsStereoItems[] = {
    item(kSame, 0, kSameRow),
    item(kDash, 100, kLine),
    item(kChannels2, 2, kPlain),
    item(kChannels1, 1, kPlain),
};

// There is no "Same" row and no separator, so ChannelsRaw takes 2 as its default, and its 2ch row
// is the one styled as the default.
constexpr OptionItem kChannelsRawItems[] = {
    item(kChannels51, 6, kPlain),
    item(kChannels2, 2, kDefaultRow),
    item(kChannels1, 1, kPlain),
};

// Values are Setting's sample-size codes: 1064 for 64-bit float, 1032 for 32-bit float, and
// otherwise the bit count for signed integers. This list's 8-bit row is signed (8), while the WAV
// list's 8-bit row is unsigned (108).
constexpr OptionItem kBitsBigEndianItems[] = {
    item(kSame, 0, kSameRow),           item(kDash, 100, kLine),       item(kBits64Be, 1064, kPlain),
    item(kBits32FloatBe, 1032, kPlain), item(kBits32Be, 32, kPlain),   item(kBits24Be, 24, kPlain),
    item(kBits16Be, 16, kDefaultRow),   item(kBits8Signed, 8, kPlain),
};

constexpr OptionItem kBitsWavItems[] = {
    item(kSame, 0, kSameRow),           item(kDash, 100, kLine),           item(kBits64Le, 1064, kPlain),
    item(kBits32FloatLe, 1032, kPlain), item(kBits32Le, 32, kPlain),       item(kBits24Le, 24, kPlain),
    item(kBits16Le, 16, kDefaultRow),   item(kBits8Unsigned, 108, kPlain),
};

// The headerless lists have no "Same" row. Besides the signed codes, they add the unsigned codes,
// which are 100 + bits: 132, 124, 116 and 108.
constexpr OptionItem kBitsRawLeItems[] = {
    item(kBits64Le, 1064, kPlain),
    item(kBits32FloatLe, 1032, kPlain),
    item(kBits32Le, 32, kPlain),
    item(kBits24Le, 24, kPlain),
    item(kBits16Le, 16, kDefaultRow),
    item(kBits8Signed, 8, kPlain),
    item(lang(1504010, u"32 bits [unsigned] [LE]"), 132, kPlain),
    item(lang(1503010, u"24 bits [unsigned] [LE]"), 124, kPlain),
    item(lang(1502010, u"16 bits [unsigned] [LE]"), 116, kPlain),
    item(kBits8Unsigned, 108, kPlain),
};

constexpr OptionItem kBitsRawBeItems[] = {
    item(kBits64Be, 1064, kPlain),
    item(kBits32FloatBe, 1032, kPlain),
    item(kBits32Be, 32, kPlain),
    item(kBits24Be, 24, kPlain),
    item(kBits16Be, 16, kDefaultRow),
    item(kBits8Signed, 8, kPlain),
    item(lang(1504011, u"32 bits [unsigned] [BE]"), 132, kPlain),
    item(lang(1503011, u"24 bits [unsigned] [BE]"), 124, kPlain),
    item(lang(1502011, u"16 bits [unsigned] [BE]"), 116, kPlain),
    item(kBits8Unsigned, 108, kPlain),
};

// Values are percentages from 200 down to 10 in steps of 10. The 100% row uses the kSameRow style,
// and the list has no separator rows.
constexpr OptionItem kVolumeItems[] = {
    item(literal(u"200%"), 200, kPlain),
    item(literal(u"190%"), 190, kPlain),
    item(literal(u"180%"), 180, kPlain),
    item(literal(u"170%"), 170, kPlain),
    item(literal(u"160%"), 160, kPlain),
    item(literal(u"150%"), 150, kPlain),
    item(literal(u"140%"), 140, kPlain),
    item(literal(u"130%"), 130, kPlain),
    item(literal(u"120%"), 120, kPlain),
    item(literal(u"110%"), 110, kPlain),
    item(lang(1380010, u"100%  (Default)"), 100, kSameRow),
    item(literal(u"90%"), 90, kPlain),
    item(literal(u"80%"), 80, kPlain),
    item(literal(u"70%"), 70, kPlain),
    item(literal(u"60%"), 60, kPlain),
    item(literal(u"50%"), 50, kPlain),
    item(literal(u"40%"), 40, kPlain),
    item(literal(u"30%"), 30, kPlain),
    item(literal(u"20%"), 20, kPlain),
    item(literal(u"10%"), 10, kPlain),
};

// Every rate list shares the caption and the stored name "SampleRate". Its default is 0 ("Same")
// and its no-choice value is the separator's 100.
constexpr OptionList rateList(std::span<const OptionItem> items) {
    return OptionList{caption::kSampleRate, items, u"SampleRate", 0, 100, OptionTarget::SampleRate};
}

// The default comes from the caller: 0 selects the list's "Same" row, and 2 serves a list without
// one. The separator value is 100, as in rateList.
constexpr OptionList channelList(std::span<const OptionItem> items, std::int32_t defaultValue) {
    return OptionList{caption::kChannels, items, u"Channels", defaultValue, 100, OptionTarget::Channels};
}

// Same layout as channelList, with the value stored under "BitsPerSample" and routed to
// Setting::bitsPerSample.
constexpr OptionList bitsList(std::span<const OptionItem> items, std::int32_t defaultValue) {
    return OptionList{caption::kBitsPerSample,    items, u"BitsPerSample", defaultValue, 100,
                      OptionTarget::BitsPerSample};
}

} // namespace

// Defaults to 100, the "Similar Quality" row. Its no-choice value is 0, the value of its separator
// and header rows.
constinit const OptionList QualityLevels{
    caption::kQuality, kQualityItems, u"Quality", 100, 0, OptionTarget::QualityOrBitRate};
// The AMR list has no separator rows; it shares the quality row's stored value
// and its rule that a 0 is never a choice.
constinit const OptionList AmrBitRates{caption::kAmrBitRate, kAmrItems, u"Quality", 12200, 0,
                                       OptionTarget::BitRate};
// These lists differ only in their items; the caption, stored name, default 0 and no-choice value
// 100 all come from rateList.
constinit const OptionList RatesFull = rateList(kRatesFullItems);
constinit const OptionList RatesAac = rateList(kRatesAacItems);
constinit const OptionList RatesCommon = rateList(kRatesCommonItems);
constinit const OptionList RatesFlac = rateList(kRatesFlacItems);
constinit const OptionList RatesMp2 = rateList(kRatesMp2Items);
constinit const OptionList RatesWma = rateList(kRatesWmaItems);
constinit const OptionList RatesYamaha = rateList(kRatesYamahaItems);
// Both lists with a "Same" row default to 0. The raw list, which has no such row, defaults to 2
// channels.
constinit const OptionList ChannelsMulti = channelList(kChannelsMultiItems, 0);
constinit const OptionList ChannelsStereo = channelList(kChannelsStereoItems, 0);
constinit const OptionList ChannelsRaw = channelList(kChannelsRawItems, 2);
// The two header formats default to 0 ("Same"), and the headerless ones default to 16, their
// signed 16-bit row.
constinit const OptionList BitsBigEndian = bitsList(kBitsBigEndianItems, 0);
constinit const OptionList BitsWav = bitsList(kBitsWavItems, 0);
constinit const OptionList BitsRawLe = bitsList(kBitsRawLeItems, 16);
constinit const OptionList BitsRawBe = bitsList(kBitsRawBeItems, 16);
// The no-choice value is std::nullopt because kVolumeItems has no separator or header rows.
// Nothing stored means 100%, which matches Setting's default volume.
constinit const OptionList VolumeSteps{caption::kVolume, kVolumeItems,        u"Volume", 100,
                                       std::nullopt,     OptionTarget::Volume};

// Writes exactly one field of the Setting. A target outside the six enumerators matches no case
// and leaves the setting unchanged.
void applyOptionValue(Setting& setting, OptionTarget target, std::int32_t value) {
    switch (target) {
    case OptionTarget::QualityOrBitRate:
        // Splits one list's values by size: 9 becomes qualityLevel 9, 100 becomes qualityLevel 100
        // (similar to the input), and 128000 becomes bitRate. The other field keeps whatever value
        // it already held.
        if (value < 1000)
            setting.qualityLevel = value;
        else
            setting.bitRate = value;
        return;
    // The AMR rows are all in bits per second (4750..12200), so no size split is needed and each
    // value goes straight to bitRate.
    case OptionTarget::BitRate:
        setting.bitRate = value;
        return;
    case OptionTarget::SampleRate:
        setting.sampleRate = value;
        return;
    case OptionTarget::Channels:
        setting.channels = value;
        return;
    case OptionTarget::BitsPerSample:
        setting.bitsPerSample = value;
        return;
    case OptionTarget::Volume:
        setting.volume = value;
        return;
    }
}

} // namespace mp3conv
