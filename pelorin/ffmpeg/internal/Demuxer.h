// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/Command.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace pelorin::ffmpeg::internal {

struct InputFile {
    InputFormatContextPtr context;
    FileOptions options;
    std::string path;
};

// The inputs of a run and the one audio stream that is converted.
class Demuxer {
public:
    // Opens every input in order, with its forced format and decoder, local
    // files only. An input that cannot be opened, or an unknown forced name,
    // fails with the stage OpenInput; unreadable stream information with the
    // stage Read.
    static TranscodeExpected<Demuxer> open(const std::vector<FileArgument>& inputs);

    // Picks the stream the command-line tool picks by default: a stream that
    // had packets beats one that had none, a stream flagged default beats the
    // rest, then the most channels; the first of equals wins. Inputs marked
    // "-an" are passed over. Every other stream of that input is discarded.
    TranscodeExpected<> chooseStream();

    // The next packet of the chosen stream, false at the end of the input.
    // A read error ends the input as its end would: what was read is kept.
    // Fails with the stage Cancelled once cancelFlag holds a non-zero byte,
    // also while the demuxer asks to be called again.
    TranscodeExpected<bool> read(AVPacket& packet, const std::atomic<std::uint8_t>* cancelFlag);

    const std::vector<InputFile>& inputs() const { return m_inputs; }
    const InputFile& source() const { return *m_source; }
    AVStream& stream() const { return *m_stream; }

private:
    std::vector<InputFile> m_inputs;
    const InputFile* m_source = nullptr;
    AVStream* m_stream = nullptr;
};

// Whether another thread asked the run to stop.
inline bool isCancelled(const std::atomic<std::uint8_t>* cancelFlag) {
    return cancelFlag && cancelFlag->load(std::memory_order_relaxed) != 0;
}

} // namespace pelorin::ffmpeg::internal
