#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::cli {

// One file a run converts.
struct PlannedInput {
    // The argument as given, or a folder argument joined with the path
    // found under it.
    std::string path;
    // Where its output goes: the output folder, joined with the subfolders
    // between a folder argument and the file; empty (no output folder):
    // beside the input.
    std::string outputFolder;
};

struct InputPlan {
    std::vector<PlannedInput> inputs;
    // One line for each path passed over, for the terminal.
    std::vector<std::string> notes;
    // Some folder could not be read, so files the user asked for are missing.
    bool unreadableFolder = false;
};

// Whether the file at a path (as the system spells it) carries sound.
using AudioTest = std::function<bool(const std::string& path)>;

// The files to convert, all found before anything is converted, so that
// the run's own outputs are never taken for inputs.
//
// Without recursive, every argument is an input as named (a folder then
// fails as a missing file does). With it, a folder argument is walked:
// the entries of each folder in the byte order of their names, subfolders
// where they fall in that order. Hidden subfolders (".name") and the output
// folder are passed over silently; links to folders are never followed, so
// a link cannot make the walk loop. A file found is an input when hasAudio
// says so; every other entry gets a note and is no input. A file argument
// is always an input, whatever it holds.
// outputFolder, when not empty, is made absolute here.
InputPlan planInputs(const std::vector<std::string>& arguments, bool recursive,
                     const std::string& outputFolder, const AudioTest& hasAudio);

// The paths of a file list as find, xargs and rsync users write them: one
// a line (a "\r" before the line end is part of the name), or each ended by
// a NUL byte; the last may lack its end. Empty entries are passed over.
std::vector<std::string> splitFileList(std::string_view text, bool nullSeparated);

// Reads and splits the list in the file at path, or standard input for
// "-". The error is the system's reason.
std::expected<std::vector<std::string>, std::string> readFileList(const std::string& path,
                                                                  bool nullSeparated);

} // namespace pelorin::cli
