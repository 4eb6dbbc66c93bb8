// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/Transcoder.h"

#include <expected>
#include <string>

namespace pelorin::ffmpeg {

// The step of a run that failed.
enum class TranscodeStage {
    Arguments,    // the argument vector itself (an unknown option, a bad number)
    OpenInput,    // opening or reading the header of an input file
    ChooseStream, // no audio stream to convert
    OpenDecoder,
    Read, // reading packets from the input
    Decode,
    Filter, // resampling, remixing, volume
    OpenEncoder,
    Encode,
    OpenOutput, // making the output context or opening the output file
    WriteHeader,
    Write,     // writing packets
    Finish,    // the trailer and closing the file
    Cancelled, // not a failure of the run: the cancel flag was seen
};

// Why a run did not produce its output: the stage, FFmpeg's error code
// (an AVERROR, 0 when the failure did not come from FFmpeg) and what was
// being done, in words ("opening the encoder 'ac3'").
struct TranscodeError {
    TranscodeStage stage = TranscodeStage::Arguments;
    int code = 0;
    std::string detail;

    bool cancelled() const { return stage == TranscodeStage::Cancelled; }
    // One line for a person: the detail, then FFmpeg's reason when there is
    // a code ("opening the input 'a.wav': Invalid data found when processing
    // input"). Needs the FFmpeg binding for the reason; without it the code
    // is given as a number.
    std::string describe() const;
};

template <class T = void> using TranscodeExpected = std::expected<T, TranscodeError>;

// The result code a failure reports through the facade: TranscodeCancelled
// for a cancel, TranscodeInputError when an input cannot be opened (or its
// forced format or decoder is unknown), TranscodeFailed for the rest.
TranscodeResult resultCodeFor(const TranscodeError& error);

} // namespace pelorin::ffmpeg
