// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run converts when it is handed folders: the walk of their trees,
// done before anything is converted, so that the run's own outputs are
// never taken for inputs.
namespace mp3conv {

// One file a run converts.
struct PlannedInput {
    // The argument as given, or a folder argument joined with the path
    // found under it.
    std::string path;
    // Where its output goes: the output folder, joined with the subfolders
    // between a folder argument and the file; empty (no output folder):
    // beside the input.
    std::string outputFolder;
    // The walk found its output up to date (WalkOptions::isUpToDate): there
    // is nothing to convert.
    bool upToDate = false;
};

struct InputPlan {
    std::vector<PlannedInput> inputs;
    // One line for each path passed over, for the terminal.
    std::vector<std::string> notes;
    // How many entries were passed over (the notes' count).
    std::size_t skipped = 0;
    // Some folder could not be read, so files the user asked for are missing.
    bool unreadableFolder = false;
};

// Whether the file at a path (as the system spells it) carries sound.
using AudioTest = std::function<bool(const std::string& path)>;

struct WalkOptions {
    // With an output folder, a folder argument's tree goes to a folder of
    // its own name in it, as a file manager copies a folder; otherwise the
    // tree goes straight into the output folder, as rsync copies "Music/".
    bool keepFolderNames = false;
    // Asked before hasAudio with the folder the file's output goes to:
    // true takes the file without probing it (its output is up to date).
    std::function<bool(const std::string& path, const std::string& outputFolder)> isUpToDate;
    // Told the number of inputs found so far, after each one.
    std::function<void(std::size_t found)> found;
    // A set flag ends the walk early (the plan then holds what was found).
    const std::atomic<std::uint8_t>* cancel = nullptr;
};

// The files to convert, all found before anything is converted, so that
// the run's own outputs are never taken for inputs.
//
// Without recursive, every argument is an input as named (a folder then
// fails as a missing file does). With it, a folder argument is walked:
// the entries of each folder in the byte order of their names, subfolders
// where they fall in that order. Hidden files and subfolders (".name") and
// the output folder are passed over silently; links to folders are never followed, so
// a link cannot make the walk loop. A file found is an input when hasAudio
// says so; every other entry gets a note and is no input. A file argument
// is always an input, whatever it holds.
// outputFolder, when not empty, is made absolute here.
InputPlan planInputs(const std::vector<std::string>& arguments, bool recursive,
                     const std::string& outputFolder, const AudioTest& hasAudio,
                     const WalkOptions& options = {});

} // namespace mp3conv
