// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/Runner.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace mp3conv {

// Converts the paths with up to `jobs` files at once (0: one per processor),
// each file exactly as the runner's worker converts it (convertFile), with
// the job's number (0-based) as its job index. The sink gets
// processStatusStart once, then the files' events from the converting
// threads (it must lock), then processStatusEnd once every job has ended.
// A set cancel flag stops the running conversions and starts no other file.
// transcode must allow as many runs at once as there are jobs.
// outputFolders, when not empty, holds the output folder of each path, in
// path order (ConversionContext::outputFolder: an empty one writes beside
// the input); empty, every output is written beside its input. output
// gives the folder the user chose, which must exist, and update mode.
// Answers the outcome of every path that was started, in path order.
std::vector<FileOutcome>
runParallelBatch(const std::vector<std::u16string>& paths, const Setting& setting, unsigned jobs,
                 IStatusSink& sink, const std::atomic<std::uint8_t>& cancelRequested,
                 const TranscodeFunction& transcode, const ProbeFunction& probe = defaultProber(),
                 pelorin::ffmpeg::TagHandling tags = pelorin::ffmpeg::TagHandling::KeepTagsAndCover,
                 const std::vector<std::u16string>& outputFolders = {}, const OutputChoice& output = {});

// The number of jobs that `jobs` stands for: itself, or for 0 the number of
// processors (at least 1).
unsigned effectiveJobCount(unsigned jobs);

} // namespace mp3conv
