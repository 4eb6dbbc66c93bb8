// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"
#include "strimmo/core/CommandLine.h"
#include "strimmo/core/Engine.h"
#include "strimmo/core/Settings.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The run logic of the tag remover: starting and stopping a run, the walk
// over a folder tree, the listing rules, counters and summary, the command
// line and the settings. It drives a window (or a terminal) through IFormView
// and never sees a window library.
namespace strimmo {

enum class Counter { MP3, ID3v1, ID3v2, M3U, PLS };

enum class FormLayout {
    Compact, // only the option panel, fixed size
    Running, // option and counter panels
    Results, // resizable, with the result list
};

inline constexpr const char* kStartCaption = "开始(&G)";
inline constexpr const char* kBusyCaption = "稍等";
inline constexpr const char* kContinueCaption = "继续";

// What the run logic asks of its window. A terminal implements the same
// calls as no-ops where there is nothing to show.
class IFormView {
public:
    virtual ~IFormView() = default;

    virtual void setCounterText(Counter counter, const std::string& text) = 0;
    virtual void setStartCaption(const std::string& caption) = 0;
    virtual void setDirectoryText(const std::string& text) = 0;
    virtual void showOptions(const Options& options) = 0;
    virtual void setFormLayout(FormLayout layout) = 0;
    virtual void clearList() = 0;
    // One result row; the row keeps path as its own for every later action.
    virtual void addRow(const std::string& name, const std::string& id3v1, const std::string& id3v2,
                        const std::string& path) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // Lets the window handle pending input (clicks on the start button,
    // close requests) between two files.
    virtual void processMessages() = 0;
    virtual void focusDirectory() = 0;
    virtual void focusStart() = 0;
    virtual void activateWindow() = 0;
    virtual void moveWindow(std::int32_t left, std::int32_t top) = 0;
    virtual std::pair<std::int32_t, std::int32_t> windowPosition() const = 0;
    // Warning with the buttons Yes and Cancel; true for Yes.
    virtual bool askYesCancel(const std::string& text) = 0;
    virtual void closeWindow() = 0;
    // Ends the program after a run started with /q.
    virtual void quitProgram() = 0;
};

struct DirEntry;

// Order of the result list: texts compared without regard to the case of
// ASCII letters, byte by byte on their codes, a text that is a prefix of the
// other first. Negative, zero or positive.
int FileListCompare(std::string_view a, std::string_view b);

struct Environment {
    std::string programFolder; // ending in "/"
    std::string homeFolder;    // stands in for "c:\"
    std::string dataFolder; // the installed data, e.g. "/usr/share/doc/pelorin/strimmo/"; empty when unknown
};

// The help page: "readme.html" beside the program, else in the installed data
// folder; nothing when neither holds it.
std::optional<std::string> helpFile(const Environment& environment);

class RunLogic {
public:
    RunLogic(IFormView& view, platform::IMessageBox& messages, ISettingsStore& settings,
             Environment environment);

    // Start-up: settings, then the command line; may run at once.
    void FormCreate(const CommandLine& commandLine);
    // Starts a run, or asks the running one to stop.
    void startClick();
    void CleanUp();
    void FormCloseQuery();
    void FormClose();
    void CleanRegistryClick();
    void directoryEnter();
    void directoryExit();

    // The window reports the user's edits here.
    void setDirectory(std::string text) { m_directory = std::move(text); }
    void setOptions(const Options& options) { m_options = options; }

    const std::string& directory() const { return m_directory; }
    const Options& options() const { return m_options; }
    bool running() const { return m_running; }
    bool saveSettings() const { return m_saveSettings; }
    bool quitWhenDone() const { return m_quitWhenDone; }
    const std::vector<std::string>& PathList() const { return m_pathList; }

    std::int32_t MP3Count = 0;
    std::int32_t M3UCount = 0;
    std::int32_t PLSCount = 0;
    const TagEngine& engine() const { return m_engine; }

    // The summary shown after a run.
    std::string summaryText() const;
    // 0 when every run went well; 1 when a file failed, a run ended on an
    // input/output error or its folder was missing.
    int exitStatus() const { return m_failed || m_engine.failures > 0 ? 1 : 0; }

private:
    enum class Walk { Go, Stop, Failed };

    Walk getfiles(const std::string& folder);
    Walk playlistPass(const std::string& folder, const std::vector<DirEntry>& entries, const char* suffix,
                      std::int32_t& count, Counter counter,
                      EngineResult (TagEngine::*clean)(const std::string&));
    void listFile(const std::string& name, const std::string& id3v1, const std::string& id3v2,
                  const std::string& path);
    void showCount(Counter counter, std::int32_t value);
    void loadSettings();
    void storeSettings();
    void message(std::u16string title, const std::string& text, platform::MessageIcon icon);

    IFormView& m_view;
    platform::IMessageBox& m_messages;
    ISettingsStore& m_settings;
    Environment m_environment;
    TagEngine m_engine;

    Options m_options;
    std::string m_directory;
    std::vector<std::string> m_pathList;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_visited;
    std::string m_runError;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_closing = false;
    bool m_resultsLayout = false;
    bool m_saveSettings = true;
    bool m_quitWhenDone = false;
    bool m_failed = false;
};

} // namespace strimmo
