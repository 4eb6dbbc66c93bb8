// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/InputWalk.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::cli {

// The walk of folder arguments is the runner's, shared with the window.
using mp3conv::AudioTest;
using mp3conv::InputPlan;
using mp3conv::planInputs;
using mp3conv::PlannedInput;

// The paths of a file list as find, xargs and rsync users write them: one
// a line (a "\r" before the line end is part of the name), or each ended by
// a NUL byte; the last may lack its end. Empty entries are passed over.
std::vector<std::string> splitFileList(std::string_view text, bool nullSeparated);

// Reads and splits the list in the file at path, or standard input for
// "-". The error is the system's reason.
std::expected<std::vector<std::string>, std::string> readFileList(const std::string& path,
                                                                  bool nullSeparated);

} // namespace pelorin::cli
