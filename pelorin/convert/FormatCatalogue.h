// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/convert/OptionModel.h"

#include <cstdint>
#include <span>
#include <string_view>

// The fixed list of output formats: the rows of the "Convert to" list, and
// per format its settings key, file extension, encoder, forced muxer, codec
// caption and option rows. Formats are named by their formatId (1..34)
// everywhere; the ids are not in list order.
namespace mp3conv {

// How a format picks its FFmpeg encoder.
enum class EncoderRule {
    Fixed,              // always FormatEntry::encoder
    PcmBigEndian,       // AIFF, AU: by sample size, big-endian
    PcmWav,             // WAV: by sample size, little-endian (8 bits unsigned)
    PcmRawLittleEndian, // headerless PCM, little-endian, by sample size
    PcmRawBigEndian,    // headerless PCM, big-endian, by sample size
};

// How a format picks the output format passed after "-f".
enum class MuxerRule {
    None,      // FFmpeg guesses it from the extension
    Fixed,     // always FormatEntry::muxer
    ByEncoder, // the headerless PCM muxer that matches the encoder
};

// One row of a format's option panel: a drop-down of an option list, or a
// read-only label showing a value that the format always uses.
struct OptionRow {
    const OptionList* list = nullptr; // null for a fixed row
    TextRef caption;                  // fixed rows only; a list row shows its list's caption
    TextRef fixedText;
    OptionTarget fixedTarget = OptionTarget::SampleRate;
    std::int32_t fixedValue = 0;

    bool isFixed() const { return list == nullptr; }
};

struct FormatEntry {
    std::int32_t formatId = 0;
    std::u16string_view formatKey; // settings section "ConvertTo2\" + key
    TextRef listText;
    bool bold = false;
    std::u16string_view extension; // with the leading dot
    EncoderRule encoderRule = EncoderRule::Fixed;
    std::string_view encoder; // for EncoderRule::Fixed
    MuxerRule muxerRule = MuxerRule::None;
    std::string_view muxer; // for MuxerRule::Fixed
    std::u16string_view codecCaption;
    std::span<const OptionRow> optionRows; // top to bottom
};

// A row of the "Convert to" list: a format, or a group header (value 0).
struct CatalogueRow {
    const FormatEntry* format = nullptr; // null for a header
    TextRef headerText;

    bool isHeader() const { return format == nullptr; }
    std::int32_t value() const { return format ? format->formatId : 0; }
    const TextRef& text() const { return format ? format->listText : headerText; }
};

// The 36 rows of the "Convert to" list in order: 34 formats and 2 headers.
std::span<const CatalogueRow> formatCatalogue();

// The format with this id, or null outside 1..34.
const FormatEntry* findFormat(std::int32_t formatId);

// Extension of the output file, with its dot; ".obj" outside 1..34.
std::u16string_view outputExtensionFor(std::int32_t formatId);

// FFmpeg encoder for the format and sample-size code (codes no list offers
// fall back to the format's 16-bit encoder); empty outside 1..34.
std::string_view audioCodecFor(std::int32_t formatId, std::int32_t bitsPerSample);

// Output format to force with "-f", or empty when FFmpeg should choose by
// the extension.
std::string_view muxerFor(std::int32_t formatId, std::string_view encoder);

} // namespace mp3conv
