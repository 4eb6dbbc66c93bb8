// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/convert/Setting.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The drop-down lists of the option panel: what each row says, the value it
// stands for, how it is drawn and which field of the Setting it fills.
namespace mp3conv {

// A text shown to the user: either a language-pack text (languageId > 0, with
// its English wording) or a literal that is the same in every language
// (languageId 0).
struct TextRef {
    std::int32_t languageId = 0;
    std::u16string_view text;

    bool isLiteral() const { return languageId == 0; }
    friend bool operator==(const TextRef&, const TextRef&) = default;
};

// Style bits of a drop-down row, the same for both style words.
namespace item_style {
inline constexpr std::uint32_t kBold = 0x01;
inline constexpr std::uint32_t kGrey = 0x02;
inline constexpr std::uint32_t kWhite = 0x04;
inline constexpr std::uint32_t kHeader = 0x08;    // a group title, never a choice
inline constexpr std::uint32_t kLine = 0x10;      // a separator line, never a choice
inline constexpr std::uint32_t kShortLine = 0x20; // a shorter separator line, never a choice
} // namespace item_style

// Captions of the option panel's rows.
namespace caption {
inline constexpr TextRef kAudioStream{1190211,
                                      u"Audio Stream:\u00A0\u00A0\u00A0"}; // before the codec caption
inline constexpr TextRef kQuality{1200001, u"Quality:  (Bit Rate)"};
inline constexpr TextRef kAmrBitRate{1200000, u"Bit Rate (Quality of Sound)"};
inline constexpr TextRef kSampleRate{1300000, u"Frequency:  (Sample Rate)"};
inline constexpr TextRef kChannels{1400000, u"Stereo / Monaural:  (Channels)"};
inline constexpr TextRef kBitsPerSample{1500000, u"Data Size Unit:  (Bits per Sample)"};
inline constexpr TextRef kVolume{1380000, u"Volume:\u00A0\u00A0"};
} // namespace caption

struct OptionItem {
    TextRef text;
    std::int32_t value = 0;
    std::uint32_t listStyle = 0; // while the list is open
    std::uint32_t boxStyle = 0;  // when shown in the closed box
};

// Where a chosen value goes. QualityOrBitRate splits by size: values below
// 1000 are quality levels, larger ones bit rates.
enum class OptionTarget { QualityOrBitRate, BitRate, SampleRate, Channels, BitsPerSample, Volume };

struct OptionList {
    TextRef caption;
    std::span<const OptionItem> items;
    std::u16string_view valueName; // name of the stored value in the format's section
    std::int32_t defaultValue = 0; // used when nothing is stored
    // Value of the separator and header rows; such a row is never a choice.
    // Lists without such rows have none.
    std::optional<std::int32_t> noChoiceValue;
    OptionTarget target = OptionTarget::QualityOrBitRate;
};

extern const OptionList QualityLevels;
extern const OptionList AmrBitRates;
extern const OptionList RatesFull;
extern const OptionList RatesAac;
extern const OptionList RatesCommon;
extern const OptionList RatesFlac;
extern const OptionList RatesMp2;
extern const OptionList RatesWma;
extern const OptionList RatesYamaha;
extern const OptionList ChannelsMulti;
extern const OptionList ChannelsStereo;
extern const OptionList ChannelsRaw;
extern const OptionList BitsBigEndian;
extern const OptionList BitsWav;
extern const OptionList BitsRawLe;
extern const OptionList BitsRawBe;
extern const OptionList VolumeSteps;

// Copies a chosen value into the field that the target names.
void applyOptionValue(Setting& setting, OptionTarget target, std::int32_t value);

} // namespace mp3conv
