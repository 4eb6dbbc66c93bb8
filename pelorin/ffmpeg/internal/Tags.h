// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/Demuxer.h"

#include <optional>
#include <string>
#include <vector>

// What an output that keeps the input's tags and cover gets of them.
namespace pelorin::ffmpeg::internal {

// The tags of the converted stream's input: its container's tags, then its
// audio stream's (all that Ogg files have), each key once whatever its case,
// under FFmpeg's common names, which every muxer maps to its container's own
// keys. "TRACKTOTAL" and "DISCTOTAL" (and their "TOTAL…" spellings) are
// folded into "track" and "disc" as "n/total". What describes the old file
// rather than the recording (its encoder, creation time, container brands,
// handler names, gapless data) and pictures written as text are left out.
Dictionary collectTags(const Demuxer& demuxer);

// Loudness values measured on the input (ReplayGain gains and peaks, Opus's
// R128 gains) made true of an output whose level the volume option changed
// by gain (1: unchanged, 2: twice the amplitude): the gains move by the same
// decibels the other way and the peaks scale with it. A value that cannot be
// made true (unreadable, or a peak past full scale, where the output may
// clip) is removed, never carried as a claim about the output.
void correctLoudnessTags(AVDictionary** tags, double gain);

// A cover picture, its bytes as the input holds them.
struct Cover {
    std::string data;
    AVCodecID codec = AV_CODEC_ID_MJPEG;
    int width = 0;
    int height = 0;
    bool front = true;
    std::string description;
    // The picture stream's parameters where FFmpeg read the picture; they
    // outlive the cover only as long as the inputs stay open.
    const AVCodecParameters* parameters = nullptr;
};

// The picture to carry: the first attached picture of the inputs marked as
// the front cover, otherwise their first attached picture; for ASF (WMA)
// inputs, whose pictures FFmpeg's demuxer does not read, their WM/Picture
// attributes. Nothing for none.
std::optional<Cover> findCover(const std::vector<InputFile>& inputs);

// The MIME type of a picture coded as codec.
const char* mimeTypeOf(AVCodecID codec);

// The value of a METADATA_BLOCK_PICTURE comment holding the picture: a FLAC
// PICTURE block in base64, as Ogg Vorbis, Opus and FLAC-in-Ogg files carry
// a cover.
std::string pictureComment(const Cover& picture);

} // namespace pelorin::ffmpeg::internal
