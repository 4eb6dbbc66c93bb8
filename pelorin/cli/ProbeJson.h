// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/VideoInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelorin::cli {

// One probed file: the path as the system spells it (argv's bytes) and what
// the probe learnt of it.
struct ProbedFile {
    std::string path;
    s::video::VideoInfo info;
};

// --probe --json: one JSON document (RFC 8259), an array with an object per
// file in the order given, holding what the text report holds. Every object
// has every key; what the probe could not learn (a missing file, a value
// FFmpeg reports as unknown) is null. Strings are valid UTF-8 with control
// characters escaped; a byte that is no UTF-8 reads U+FFFD, and a path that
// is no UTF-8 also comes whole as "path_base64", so that the file can still
// be named. Ends with a line feed.
std::string probeJson(const std::vector<ProbedFile>& files);

// text as a JSON string, quotes included (see probeJson).
void appendJsonString(std::string& out, std::string_view text);

} // namespace pelorin::cli
