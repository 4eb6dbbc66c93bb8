#include "pelorin/cli/CliOptions.h"

namespace pelorin::cli {

const char* const kUsage =
    "Usage: pelorin-cli --probe FILE...\n"
    "       pelorin-cli --help\n"
    "\n"
    "  --probe FILE...  print the media information of each file\n"
    "  --help           show this text\n"
    "  --               end of options: the following arguments are files\n"
    "\n"
    "Exit status: 0 when every file could be read, 1 when some file is\n"
    "missing or not readable media, 2 for a usage error, 3 when the FFmpeg\n"
    "libraries cannot be loaded.\n";

CliParseResult parseCliArguments(const std::vector<std::string>& arguments)
{
    CliParseResult result;
    bool sawAction = false;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--help" || argument == "-h") {
                result.options.action = CliAction::Help;
                result.ok = true;
                return result;
            }
            if (argument == "--probe") {
                result.options.action = CliAction::Probe;
                sawAction = true;
            } else {
                result.error = "unknown option '" + argument + "'";
                return result;
            }
        } else {
            result.options.files.push_back(argument);
        }
    }
    if (!sawAction) {
        result.error = arguments.empty() ? "no action given" : "files need an action such as --probe";
        return result;
    }
    if (result.options.files.empty()) {
        result.error = "--probe needs at least one file";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace pelorin::cli
