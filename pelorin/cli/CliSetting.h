// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/Runner.h"
#include "pelorin/cli/CliOptions.h"
#include "pelorin/convert/Setting.h"
#include "pelorin/ffmpeg/Transcoder.h"

#include <cstdint>
#include <expected>
#include <string>

namespace pelorin::cli {

// The format a name stands for: an id 1..34, a format key (ignoring case,
// "mp3", "wav_Cd"), or an extension with or without its dot (".flac") when
// only one format writes it. The error names the candidates of an
// ambiguous extension.
std::expected<std::int32_t, std::string> resolveFormat(const std::string& name);

// The Setting the window would hand to the command builder for this format
// and these choices: each of the format's lists at the value given or at its
// default, then the format's fixed values. A value the format's list does
// not offer, or an option the format has no list for, is refused with a
// text that says what is offered.
std::expected<mp3conv::Setting, std::string> settingFor(const CliOptions& options);

// How the run carries tags: as the command-line tool does with --no-tags;
// else, with --settings, as the window is set (its "KeepTags" view value,
// 0 for not; keep when nothing is stored); else every tag and the cover.
pelorin::ffmpeg::TagHandling tagHandlingFor(const CliOptions& options);

// Where the outputs go and whether converted files are skipped: as given,
// or, with --settings, as the window is set ("OutputFolder", which -o
// overrides; "SkipConverted", which -u sets too).
struct StoredOutput {
    std::string outputFolder;
    // The folder is the window's choice: it must exist, as the window
    // requires, instead of being created.
    bool folderIsStored = false;
    bool update = false;
};
StoredOutput storedOutputFor(const CliOptions& options);

// The catalogue, one format a line in list order: id, key, list text (as
// texts gives it, as the window's list shows it), extension and encoder of
// the default choices, separated by tabs.
std::string formatListText(const mp3conv::ITextSource& texts);

} // namespace pelorin::cli
