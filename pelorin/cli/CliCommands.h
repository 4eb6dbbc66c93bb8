// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/Runner.h"
#include "pelorin/cli/CliOptions.h"

namespace pelorin::cli {

enum ExitCode {
    ExitOk = 0,
    ExitSomeFileFailed = 1,
    ExitUsage = 2,
    ExitNoFFmpeg = 3,
    ExitInterrupted = 130,
};

// Each runs one action of the command line and answers the exit status.
// Probing and converting need a bound FFmpeg (bindForCli()).
// The usage, then where the pages shipped with the programs are, when they
// are found.
int showHelp();
// The list texts in the language of the failure messages.
int listFormats(const CliOptions& options);
int probeFiles(const CliOptions& options);
// Prints, per input, the output path it would get and the command that
// would convert it; creates, changes and deletes nothing of the user's.
int dryRun(const CliOptions& options);
// Converts every file, or with --recursive the audio files found in the
// folders given; SIGINT and SIGTERM cancel like the window's Cancel
// button: the running conversions stop, their partial outputs are deleted,
// no other file is started, and the status is 130. Files passed over by a
// walk are noted on stderr and are no failure. The default transcoder runs
// each file in its own run object, which tells why a file failed.
int convertFiles(const CliOptions& options,
                 const mp3conv::TranscodeFunction& transcode = mp3conv::concurrentTranscoder());

// Binds FFmpeg quietly: its own log would drown the reports. False (after
// telling the user on stderr) when the libraries cannot be loaded.
bool bindForCli();
void releaseForCli();

} // namespace pelorin::cli
