// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/RunLogic.h"

#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "strimmo/core/Readahead.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strimmo {

std::optional<std::string> helpFile(const Environment& environment) {
    for (const std::string* folder : {&environment.programFolder, &environment.dataFolder}) {
        if (folder->empty())
            continue;
        const std::string path = *folder + "readme.html";
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return path;
    }
    return std::nullopt;
}

// One folder entry as listFolder reports it: size is st_size from fstatat without following links,
// and folder is true only for a real directory.
struct DirEntry {
    std::string name;
    bool folder = false;
    off_t size = 0;
};

namespace {

// Folds only A to Z, so the bytes of non-ASCII letters compare by exact value.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*.mp3" and its kin: extensions are met without regard to case.
bool matchesSuffix(const std::string& name, std::string_view suffix) {
    // The suffix must be given in lower case, because only the name side is folded.
    if (name.size() < suffix.size())
        return false;
    // For "Song.MP3" and ".mp3": start is 8 - 4 = 4, and ".MP3" folds to ".mp3", so it matches.
    const std::size_t start = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lowerAscii(name[start + i]) != suffix[i])
            return false;
    }
    return true;
}

// Lists a folder in name order (case folded first, as the folders of the
// original platform list). Symbolic links, devices, FIFOs and sockets are
// left out: links are never followed, so a link loop cannot trap the walk,
// and the others are no music files. Temporary files that a killed run left
// behind are removed on the way; those of live runs are left to them.
std::vector<DirEntry> listFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    // The descriptor of the open stream lets fstatat and the removal resolve names inside this
    // very folder.
    const int fd = ::dirfd(dir);
    std::vector<std::string> temporaries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself, so the checks below drop it.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        // Temporaries are only collected here and removed after the loop, so the folder is not
        // changed while readdir is still reading it.
        if (S_ISREG(st.st_mode) && isTemporaryName(name)) {
            temporaries.emplace_back(name);
            continue;
        }
        entries.push_back({std::string(name), S_ISDIR(st.st_mode), st.st_size});
    }
    // Runs before closedir, because fd belongs to the DIR stream.
    for (const std::string& name : temporaries)
        removeLeftoverTemporary(fd, name.c_str());
    ::closedir(dir);
    // Names that differ only in case compare equal under FileListCompare and are then ordered by
    // raw bytes, so "A.mp3" comes before "a.mp3" (65 < 97) and the order never depends on readdir.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        if (const int order = FileListCompare(a.name, b.name); order != 0)
            return order < 0;
        return a.name < b.name;
    });
    return entries;
}

// stat follows links here, so a link to a folder passes as the start folder, although listFolder
// skips links.
bool isExistingFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Bytes are compared as unsigned after folding, so bytes of 0x80 and above sort after ASCII. When
// one name is a prefix of the other, the shorter comes first: "abc" before "abcd". "B" against "a"
// gives 98 > 97, so 1.
int FileListCompare(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

RunLogic::RunLogic(IFormView& view, platform::IMessageBox& messages, ISettingsStore& settings,
                   Environment environment)
    : m_view(view), m_messages(messages), m_settings(settings), m_environment(std::move(environment)),
      m_engine(messages) {
    // The engine calls this whenever its tag counts change, and the two ID3 counters on the form
    // then show them.
    m_engine.countsChanged = [this] {
        m_view.setCounterText(Counter::ID3v1, std::to_string(m_engine.ID3v1Count));
        m_view.setCounterText(Counter::ID3v2, std::to_string(m_engine.ID3v2Count));
    };
}

void RunLogic::message(std::u16string title, const std::string& text, platform::MessageIcon icon) {
    m_messages.show({std::move(title), platform::toUtf16(text), icon, platform::MessageButtons::Ok});
}

// Order matters: defaults are reset, then stored settings load, then the program folder stands in
// for a missing directory, and only then do command-line switches override, so a switch always
// beats a stored value.
void RunLogic::FormCreate(const CommandLine& commandLine) {
    CleanUp();
    loadSettings();
    if (m_directory.empty())
        m_directory = m_environment.programFolder;

    // Switches only turn options on.
    if (commandLine.folder)
        m_directory = *commandLine.folder;
    if (commandLine.subdirectories)
        m_options.includeSubdirectories = true;
    if (commandLine.ignoreAttributes)
        m_options.ignoreAttributes = true;
    if (commandLine.remove1)
        m_options.remove1 = true;
    if (commandLine.remove2)
        m_options.remove2 = true;
    // A quitting run and the usage message both turn saving off, so these runs do not overwrite
    // the stored settings.
    if (commandLine.quit) {
        m_quitWhenDone = true;
        m_saveSettings = false;
    }
    m_view.setDirectoryText(m_directory);
    m_view.showOptions(m_options);
    if (commandLine.showUsage()) {
        m_saveSettings = false;
        message(u"Information", usageText(), platform::MessageIcon::Information);
    }
    // The run starts inside FormCreate and returns only after the walk.
    if (commandLine.run)
        startClick();
}

void RunLogic::loadSettings() {
    // When the key does not exist, nothing changes and the current values stay.
    if (!m_settings.openKey(false))
        return;
    m_directory = m_settings.readString("Last Directory").value_or(std::string());
    const auto left = m_settings.readInteger("Last PosX");
    const auto top = m_settings.readInteger("Last PosY");
    // The window moves only when at least one coordinate is stored; a missing one keeps its
    // current value.
    if (left || top) {
        const auto [currentLeft, currentTop] = m_view.windowPosition();
        m_view.moveWindow(left.value_or(currentLeft), top.value_or(currentTop));
    }
    for (const OptionValue& value : kOptionValues) {
        // Through member pointers, each stored option maps to its field: any nonzero value means
        // on, and a missing name keeps the current value.
        if (const auto stored = m_settings.readInteger(value.name))
            m_options.*value.member = *stored != 0;
    }
    m_settings.closeKey();
}

void RunLogic::storeSettings() {
    if (!m_settings.openKey(true))
        return;
    const auto [left, top] = m_view.windowPosition();
    m_settings.writeInteger("Last PosX", left);
    m_settings.writeInteger("Last PosY", top);
    for (const OptionValue& value : kOptionValues) {
        const bool on = m_options.*value.member;
        // An option at its default is deleted, not written, so the key holds only the options that
        // differ from it.
        if (on == value.defaultOn)
            m_settings.deleteValue(value.name);
        else
            m_settings.writeInteger(value.name, on ? 1 : 0);
    }
    m_settings.closeKey();
}

void RunLogic::CleanUp() {
    m_view.clearList();
    MP3Count = M3UCount = PLSCount = 0;
    m_engine.ID3v1Count = m_engine.ID3v2Count = 0;
    m_view.setCounterText(Counter::MP3, "0");
    m_view.setCounterText(Counter::ID3v1, "0");
    m_view.setCounterText(Counter::ID3v2, "0");
    m_view.setCounterText(Counter::M3U, "-");
    m_view.setCounterText(Counter::PLS, "-");
    // Clearing the stop flag keeps a stop from the last run from ending the next one at once.
    m_stopRequested = false;
    // With this false, the first row listFile adds switches the form to the Results layout.
    m_resultsLayout = false;
    m_view.setFormLayout(FormLayout::Compact);
}

void RunLogic::showCount(Counter counter, std::int32_t value) {
    m_view.setCounterText(counter, std::to_string(value));
}

void RunLogic::startClick() {
    // A click during a run reaches here while the walk lets messages through with processMessages;
    // it only sets the flag that the walk loops check before each entry, so the current file is
    // finished first.
    if (m_running) {
        m_stopRequested = true;
        m_view.setStartCaption(kContinueCaption);
        return;
    }
    // Paths are built by plain concatenation, so the folder must end in '/'.
    if (!m_directory.empty() && m_directory.back() != '/') {
        m_directory += '/';
        m_view.setDirectoryText(m_directory);
    }
    if (m_directory.empty() || !isExistingFolder(m_directory)) {
        m_failed = true;
        message(u"", "Directory " + m_directory + " not found or empty.", platform::MessageIcon::None);
        m_view.focusDirectory();
        return;
    }
    // The directory is stored before the walk, so it is kept even if the run then fails.
    if (m_saveSettings && m_settings.openKey(true)) {
        m_settings.writeString("Last Directory", m_directory);
        m_settings.closeKey();
    }

    m_view.setBusyCursor(true);
    CleanUp();
    m_pathList.clear();
    m_visited.clear();
    m_engine.failures = 0;
    m_view.setStartCaption(kBusyCaption);
    m_view.setFormLayout(FormLayout::Running);
    m_running = true;
    // Rewrites are batched for the walk; commitPending after it runs on every outcome, Go, Stop or
    // Failed, before batching is turned off.
    m_engine.batchCommits = true;
    const Walk walk = getfiles(m_directory);
    // Whatever ended the walk, every rewrite begun is finished.
    m_engine.commitPending();
    m_engine.batchCommits = false;
    m_running = false;

    m_view.setStartCaption(kContinueCaption);
    m_view.setBusyCursor(false);
    // Pending messages are handled before a message box opens.
    m_view.processMessages();
    if (walk == Walk::Failed) {
        // The run ended on an input/output error: say so instead of giving
        // counts of a run that did not finish.
        m_failed = true;
        message(u"", m_runError, platform::MessageIcon::Error);
    } else if (m_options.popupWhenFinished && !m_closing) {
        m_view.activateWindow();
        message(u"Information", summaryText(), platform::MessageIcon::Information);
    }
    if (m_quitWhenDone)
        m_view.quitProgram();
}

// A pass's count appears only when its option is on, and a joining word is put in only when both
// counts of a pair are shown.
std::string RunLogic::summaryText() const {
    std::string text = "已经移除 ";
    if (m_options.remove1) {
        text += std::to_string(m_engine.ID3v1Count) + " 个 ID3v1 标签";
        if (m_options.remove2)
            text += "和 ";
    }
    if (m_options.remove2)
        text += std::to_string(m_engine.ID3v2Count) + " 个 ID3v2 标签";
    text += "，共计 " + std::to_string(MP3Count) + " 个 MP3 文件。";
    if (m_options.cleanM3U || m_options.cleanPLS) {
        text += "\r\n已经检查和清除 ";
        if (m_options.cleanM3U) {
            text += std::to_string(M3UCount) + " 个 M3U 文件";
            if (m_options.cleanPLS)
                text += "和 ";
        }
        if (m_options.cleanPLS)
            text += std::to_string(PLSCount) + " 个 PLS 文件";
    }
    text += "。";
    return text;
}

void RunLogic::listFile(const std::string& name, const std::string& id3v1, const std::string& id3v2,
                        const std::string& path) {
    if (!m_resultsLayout) {
        m_resultsLayout = true;
        m_view.setFormLayout(FormLayout::Results);
    }
    // m_pathList grows with each added row, so both are filled in the same order during a run;
    // startClick clears m_pathList before each run.
    m_view.addRow(name, id3v1, id3v2, path);
    m_pathList.push_back(path);
}

RunLogic::Walk RunLogic::getfiles(const std::string& folder) {
    // Every folder is walked once per run, however it is reached: a folder
    // whose name ends in ".mp3" is met by the MP3 pass and again by the
    // sub-folder pass, and a bind mount can lead back to a parent.
    struct stat st {};
    // A path that is gone or is no folder ends this branch quietly with Go.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Walk::Go;
    // The (device, inode) pair identifies the folder. If it was already in the set, emplace
    // returns false and the folder is skipped, which ends repeat visits and cycles through bind
    // mounts.
    if (!m_visited.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino))
             .second)
        return Walk::Go;

    const std::vector<DirEntry> entries = listFolder(folder);

    // The files the MP3 pass examines, in its order, read ahead of it.
    std::vector<std::string> examined;
    for (const DirEntry& entry : entries) {
        // Same filter and order as the pass below: a non-folder of at least 128 bytes with an .mp3
        // name. So the n-th file the pass examines is examined[n], and the reached counter stays
        // in step with it.
        if (!entry.folder && entry.size >= 128 && matchesSuffix(entry.name, ".mp3"))
            examined.push_back(folder + entry.name);
    }
    // Held in an optional so it can be reset below; whole tagged files are read ahead only when
    // ID3v2 removal is on.
    std::optional<Readahead> readahead(std::in_place, std::move(examined), m_options.remove2);
    std::size_t reached = 0;

    for (const DirEntry& entry : entries) {
        if (!matchesSuffix(entry.name, ".mp3"))
            continue;
        if (m_stopRequested)
            return Walk::Stop;
        if (entry.folder) {
            // A folder named like "x.mp3" is walked here when sub-folders are on; names starting
            // with '.' are skipped. The later sub-folder pass meets it again, but m_visited skips
            // it then.
            if (m_options.includeSubdirectories && entry.name.front() != '.') {
                if (const Walk walk = getfiles(folder + entry.name + "/"); walk != Walk::Go)
                    return walk;
            }
            continue;
        }
        const std::string path = folder + entry.name;
        // The count includes files too small to examine.
        showCount(Counter::MP3, ++MP3Count);
        m_view.processMessages();
        // Too small to hold a tag: counted, not examined, not listed; the
        // pass goes on with the next file.
        if (entry.size < 128)
            continue;
        // Tells the readahead thread the walk is at this file, which frees its budget for files at
        // or before this index.
        readahead->reached(reached++);
        // Per-file engine state is reset and the options are copied again for every file, so
        // nothing from the last file carries over.
        m_engine.savedAttributes = readAttributes(path);
        m_engine.resetFile();
        m_engine.options = {m_options.remove1, m_options.remove2, m_options.ignoreAttributes};
        // An error from the gate ends the whole walk: Failed propagates up through every recursive
        // getfiles, and its text becomes the run's error message.
        const auto gate = m_engine.AttributeGate(path, [&] { return m_engine.checkID3(path); });
        if (!gate) {
            m_runError = gate.error().text;
            return Walk::Failed;
        }
        const bool tagFound = m_engine.ID3v1State == tsFound || m_engine.ID3v2State == tsFound;
        // With modifiedOnly on, a file is listed only if it was changed, or, when both removals
        // are off, if any tag was found. For example, with both removals off, a file with an ID3v1
        // tag is listed although nothing changed.
        const bool listed = !m_options.modifiedOnly || m_engine.FileModified ||
                            (!m_options.remove1 && !m_options.remove2 && tagFound);
        if (listed)
            listFile(entry.name, tagStateText(m_engine.ID3v1State), tagStateText(m_engine.ID3v2State), path);
    }

    // Stops and joins the readahead thread before the playlist passes and the sub-folders.
    readahead.reset();

    // Playlists are cleaned after the MP3 pass, M3U before PLS, and a Stop or Failed from either
    // ends the walk.
    if (m_options.cleanM3U) {
        if (const Walk walk =
                playlistPass(folder, entries, ".m3u", M3UCount, Counter::M3U, &TagEngine::CleanM3UFile);
            walk != Walk::Go)
            return walk;
    }
    if (m_options.cleanPLS) {
        if (const Walk walk =
                playlistPass(folder, entries, ".pls", PLSCount, Counter::PLS, &TagEngine::CleanPLSFile);
            walk != Walk::Go)
            return walk;
    }

    // Sub-folders only when the user asked for them.
    if (m_options.includeSubdirectories) {
        for (const DirEntry& entry : entries) {
            // Hidden folders, whose names start with '.', are never walked.
            if (!entry.folder || entry.name.front() == '.')
                continue;
            if (m_stopRequested)
                return Walk::Stop;
            if (const Walk walk = getfiles(folder + entry.name + "/"); walk != Walk::Go)
                return walk;
        }
    }
    return Walk::Go;
}

// Does for one playlist suffix what the MP3 pass does. Playlists have no size threshold, and only
// FileModified and ignoreAttributes are reset, so the remove flags stay as the MP3 pass set them.
RunLogic::Walk RunLogic::playlistPass(const std::string& folder, const std::vector<DirEntry>& entries,
                                      const char* suffix, std::int32_t& count, Counter counter,
                                      EngineResult (TagEngine::*clean)(const std::string&)) {
    for (const DirEntry& entry : entries) {
        if (!matchesSuffix(entry.name, suffix))
            continue;
        if (m_stopRequested)
            return Walk::Stop;
        if (entry.folder) {
            if (m_options.includeSubdirectories && entry.name.front() != '.') {
                if (const Walk walk = getfiles(folder + entry.name + "/"); walk != Walk::Go)
                    return walk;
            }
            continue;
        }
        const std::string path = folder + entry.name;
        showCount(counter, ++count);
        m_view.processMessages();
        m_engine.savedAttributes = readAttributes(path);
        m_engine.FileModified = false;
        m_engine.options.ignoreAttributes = m_options.ignoreAttributes;
        const auto gate = m_engine.AttributeGate(path, [&] { return (m_engine.*clean)(path); });
        if (!gate) {
            m_runError = gate.error().text;
            return Walk::Failed;
        }
        // When the engine's result is false the file is left unlisted, but it still counts.
        if (!*gate)
            continue;
        if (!m_options.modifiedOnly || m_engine.FileModified)
            listFile(entry.name, "-", "-", path);
    }
    return Walk::Go;
}

// Lets a running walk stop at its next entry, and keeps startClick from showing the summary popup
// as it unwinds.
void RunLogic::FormCloseQuery() {
    m_stopRequested = true;
    m_closing = true;
}

void RunLogic::FormClose() {
    // Saving is skipped in the cases that cleared m_saveSettings: quit, the usage message, or the
    // registry removal.
    if (m_saveSettings)
        storeSettings();
    m_pathList.clear();
}

void RunLogic::directoryEnter() {
    // During a run the counters and the list belong to the run.
    if (!m_running)
        CleanUp();
    // Editing the directory turns saving back on, even after a switch turned it off.
    m_saveSettings = true;
}

void RunLogic::directoryExit() {
    // An empty field falls back to the home folder; if that is empty too, the result is "/".
    if (m_directory.empty())
        m_directory = m_environment.homeFolder;
    if (m_directory.empty() || m_directory.back() != '/')
        m_directory += '/';
    m_view.setDirectoryText(m_directory);
}

void RunLogic::CleanRegistryClick() {
    const std::string question =
        "你将失去当前设置并使 STRIMMO 关闭，除非你决定要卸载此软件，否则不要执行此步骤。" +
        std::string(24, ' ') + "\r\r\n你确实要移除所有 STRIMMO 注册表项吗？";
    // After a yes the key is deleted, the options take fixed values and saving is turned off, so
    // closing the window does not write the key back.
    if (m_view.askYesCancel(question)) {
        m_settings.deleteKey();
        m_options.includeSubdirectories = true;
        m_options.remove1 = true;
        m_options.remove2 = true;
        m_options.modifiedOnly = true;
        m_options.ignoreAttributes = false;
        m_view.showOptions(m_options);
        m_saveSettings = false;
        m_view.closeWindow();
    }
    // Runs for both answers.
    m_view.focusStart();
}

} // namespace strimmo
