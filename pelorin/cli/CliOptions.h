#pragma once

#include <string>
#include <vector>

namespace pelorin::cli {

enum class CliAction { Help, Probe };

struct CliOptions {
    CliAction action = CliAction::Help;
    std::vector<std::string> files; // as the system spells them
};

struct CliParseResult {
    bool ok = false;
    CliOptions options;
    std::string error; // for the user when !ok
};

// Reads the arguments after the program name. "--" ends the options, so
// that files whose names begin with "-" can be given.
CliParseResult parseCliArguments(const std::vector<std::string>& arguments);

extern const char* const kUsage;

} // namespace pelorin::cli
