// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliCommands.h"
#include "pelorin/cli/CliInputs.h"
#include "pelorin/cli/CliOptions.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace pelorin::cli;

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out, so the parser sees only the user's arguments.
    const CliParseResult parsed = parseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "pelorin-cli: %s\nTry 'pelorin-cli --help'.\n", parsed.error.c_str());
        return ExitUsage;
    }
    CliOptions options = parsed.options;
    // Help, version and the format list return here, before the file list is read and before
    // bindForCli, so they never depend on either.
    switch (options.action) {
    case CliAction::Help:
        return showHelp();
    case CliAction::Version:
        std::fputs(kVersionText, stdout);
        return ExitOk;
    case CliAction::ListFormats:
        return listFormats(options);
    default:
        break;
    }
    if (!options.filesFrom.empty()) {
        auto listed = readFileList(options.filesFrom, options.nullSeparated);
        if (!listed) {
            std::fprintf(stderr, "pelorin-cli: cannot read the file list '%s': %s\n",
                         options.filesFrom.c_str(), listed.error().c_str());
            return ExitUsage;
        }
        // Names from the list are appended after those given on the command line, in the list's
        // order.
        options.files.insert(options.files.end(), listed->begin(), listed->end());
        // A search that found nothing leaves nothing to do, as with xargs -r.
        if (options.files.empty())
            return ExitOk;
    }

    // Every probe, dry run or conversion runs only after this binding succeeds; releaseForCli
    // below undoes it once the chosen action returns.
    if (!bindForCli())
        return ExitNoFFmpeg;
    int status = ExitOk;
    // Probe is checked first, so with both actions asked for, the files are probed and no dry run
    // happens.
    if (options.action == CliAction::Probe)
        status = probeFiles(options);
    else if (options.dryRun)
        status = dryRun(options);
    else
        status = convertFiles(options);
    releaseForCli();
    return status;
}
