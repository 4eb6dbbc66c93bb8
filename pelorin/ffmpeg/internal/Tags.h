#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/Demuxer.h"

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

// The picture to carry: the first attached picture of the inputs marked as
// the front cover, otherwise their first attached picture; null for none.
const AVStream* findCover(const std::vector<InputFile>& inputs);

// The value of a METADATA_BLOCK_PICTURE comment holding the picture: a FLAC
// PICTURE block in base64, as Ogg Vorbis, Opus and FLAC-in-Ogg files carry
// a cover.
std::string pictureComment(const AVStream& picture);

} // namespace pelorin::ffmpeg::internal
