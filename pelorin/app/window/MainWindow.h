// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/runner/Runner.h"
#include "pelorin/app/window/FormatPanel.h"
#include "pelorin/app/window/LocalizerTexts.h"
#include "pelorin/gui/EasyDrag.h"
#include "pelorin/gui/Indicators.h"
#include "pelorin/gui/Menus.h"
#include "pelorin/gui/Window.h"
#include "platform/MessageBox.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace s::app::window {

class SectionStore;

// Menu item keys of the main window.
namespace menu_key {
inline constexpr int kKeepOnTop = 100;
inline constexpr int kRightClickTransform = 110;
inline constexpr int kEasyDrag = 120;
inline constexpr int kCloseByWheelClick = 125;
inline constexpr int kKeepTags = 130;
inline constexpr int kSaveBeside = 140;
inline constexpr int kSaveToFolder = 141;
inline constexpr int kSkipConverted = 145;
inline constexpr int kVersionInformation = 10000;
inline constexpr int kSoftwarePage = 10100;
inline constexpr int kTellDevelopers = 10200;
inline constexpr int kMoreSoftware = 10900;
} // namespace menu_key

// A box that takes files dropped from file managers (text/uri-list) and
// tells its listeners (value 1) with the paths in the order given. It takes
// the keyboard focus too: Return, Enter or Space ask for a file chooser
// (value 2), so that files can be added without a mouse.
inline constexpr int kDropBoxDropped = 1;
inline constexpr int kDropBoxOpenAsked = 2;
class DropBox final : public gui::win::Box {
public:
    DropBox();
    ~DropBox() override;
    const char16_t* className() const override { return u"s_app_window_DropBox"; }
    base::IObject* newInstance() const override { return nullptr; }
    void release() override { delete this; }

    const std::vector<std::u16string>& droppedPaths() const { return m_paths; }
    void addDropListener(gui::events::IEventListener* l) { m_dropListeners.add(l); }
    // What a drop does: local file URLs become paths, others are left out.
    void takeUrls(const std::vector<std::u16string>& urls);
    // Files are being dragged over the box: it lights up.
    void setDragging(bool on);
    bool isDragging() const { return m_dragging; }
    // The keyboard focus is on the box: it lights up as for a drag.
    void setFocused(bool on);
    bool isFocused() const { return m_focused; }
    void askToOpen() { m_dropListeners.raise(this, kDropBoxOpenAsked); }

protected:
    void afterCreate() override;

private:
    class Filter;
    // Colours from the desktop's palette: a tint of its highlight over the
    // list background, stronger while files hover.
    void applyLook();
    std::unique_ptr<Filter> m_filter;
    bool m_dragging = false;
    bool m_focused = false;
    std::vector<std::u16string> m_paths;
    gui::events::ListenerList m_dropListeners;
};

// The converter's one window: drop box, "Convert to" list and option panel,
// status area and menus. It is the job runner's status sink: the worker's
// calls are carried to the window's thread and wait there until handled.
class MainWindow final : public gui::events::IEventListener, public mp3conv::IStatusSink {
public:
    struct Services {
        platform::IMessageBox* messages = nullptr; // the failure message; none: QtMessageBox
        mp3conv::TranscodeFunction transcode = mp3conv::defaultTranscoder();
        mp3conv::ProbeFunction probe = mp3conv::defaultProber();
        // Opens a URL (a shipped page's file:// URL) with the desktop's
        // handler; failures ignored.
        std::function<void(std::u16string_view)> openUrl;
        // Opens the About window (the version information menu item).
        std::function<void()> showAbout;
        // The user picked another language: other windows follow it.
        std::function<void()> languageChanged;
        // Asks for the output folder, starting at start; empty when the
        // user cancelled. None: the desktop's folder chooser.
        std::function<std::u16string(std::u16string_view start)> chooseFolder;
        // Asks for files to convert, starting at start; none when the user
        // cancelled. None: the desktop's file chooser.
        std::function<std::vector<std::u16string>(std::u16string_view start)> chooseFiles;
    };

    static constexpr int kSmallWidth = 265;
    static constexpr int kSmallHeight = 280;
    static constexpr int kLargeWidth = 450;
    static constexpr int kLargeHeight = 300;

    MainWindow(AppBase& app, Services services);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    const char16_t* className() const override { return u"s_app_window_MainWindow"; }
    base::IObject* newInstance() const override { return nullptr; }

    // Creates the peers and shows the window with the stored view.
    void show();
    gui::win::Window& window() { return m_window; }
    // The client size below which the current view and language no longer
    // fit (0 before the window is shown).
    int minimumWidth() const { return m_window.minimumClientWidth(); }
    int minimumHeight() const { return m_window.minimumClientHeight(); }
    AppWindow& settings() { return m_settings; }
    FormatChooser& formats() { return m_formats; }
    DropBox& dropBox() { return *m_dropBox; }
    gui::win::PopupMenu& viewMenu() { return m_viewMenu; }
    gui::win::PopupMenu& languageMenu() { return m_languageMenu; }
    gui::win::PopupMenu& aboutMenu() { return m_aboutMenu; }
    gui::win::CheckBox& keepOnTopBox() { return m_keepOnTop; }
    gui::win::Button& viewButton() { return m_viewButton; }
    gui::win::Button& cancelButton() { return m_cancel; }
    gui::win::Label& statusLabel() { return m_status; }
    gui::win::ProgressBar& progressBar() { return m_progress; }
    gui::win::Box& idleRow() { return m_idleRow; }
    gui::win::Label& makerLink() { return m_link; }
    gui::win::Box& busyRow() { return m_busyRow; }
    // The rows shown: the panel leaves its holder in compact view; the idle
    // and busy rows take turns in one place.
    bool isBusyRowShown() const { return m_busyRow.visibleFlag(); }
    bool isPanelShown() { return m_formats.panel().box().getParent() != nullptr; }
    mp3conv::ConversionRunner& runner() { return *m_runner; }

    bool isCompact() const { return m_compact; }
    // byUser: the size of the view being left is stored first.
    void setCompactView(bool compact, bool byUser);
    // Whether a batch copies the inputs' tags and cover picture to its
    // outputs (the View menu's check item, stored as "KeepTags").
    pelorin::ffmpeg::TagHandling tagHandling() const;
    // Where a batch writes and whether it skips converted files (the View
    // menu's items, stored as "OutputFolder" and "SkipConverted").
    mp3conv::OutputChoice outputChoice() const { return {m_outputFolder, m_skipConverted}; }
    // The View item's text for a chosen folder: the home folder as "~",
    // a long path cut in its middle.
    static std::u16string shortFolderName(std::u16string_view folder, std::u16string_view home);
    // Starts a batch of the paths with the current choices; ignored while
    // one runs.
    void filesDropped(const std::vector<std::u16string>& paths);
    // The keyboard's way to add files (the drop box's Return, Ctrl+O).
    void openFiles();
    void cancel();
    // Cancels a running batch and waits for it, handling its events
    // meanwhile; then stores the size of the current view.
    void shutDown();
    // What a click with these buttons on a free area of the window does.
    void rightClicked();
    void middleClicked();
    void chooseLanguage(std::size_t index);
    // A second start asked this instance to show itself.
    void showAndRaise();

    void onEvent(base::IObject* source, int value) override;

    void processStatusStart() override;
    void processStatusUpdate(std::int32_t total, std::int32_t current,
                             std::u16string_view outputName) override;
    void reportError(std::u16string_view inputName, std::u16string_view outputName,
                     mp3conv::ResultCode result) override;
    void processStatusEnd() override;
    void filesFound(std::size_t count) override;

private:
    class FailureTexts;
    class MouseFilter;
    void build();
    void buildMenus();
    void menuChosen(int key);
    void setKeepOnTop(bool on);
    void setKeepTags(bool on);
    // Empty: beside each file.
    void setOutputFolder(std::u16string folder);
    void chooseOutputFolder();
    void setSkipConverted(bool on);
    void showOutputChoice();
    void relabel();
    void showBusyRow(bool busy);
    // One caption column for the "Convert to" row and the option rows; the
    // idle and busy rows' common height.
    void alignColumns();
    // Lays the whole window out after its texts, view or rows changed.
    void relayout();
    // The window's minimum client size from its content; a smaller window
    // grows to it.
    void updateMinimumSize();
    std::u16string text(std::int32_t id);
    void openUrlById(std::int32_t id);
    // Runs the call on the window's thread and waits for it.
    void onWindowThread(const std::function<void()>& call);

    AppBase& m_app;
    Services m_services;
    AppWindow m_settings;
    LocalizerTexts m_texts;
    std::unique_ptr<SectionStore> m_store;
    std::unique_ptr<platform::IMessageBox> m_ownMessages;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<MouseFilter> m_mouseFilter;
    std::unique_ptr<gui::win::EasyDrag> m_easyDragFilter;

    gui::win::Window m_window;
    gui::win::MenuEx m_menuBar;
    gui::win::PopupMenu m_viewMenu;
    gui::win::PopupMenu m_languageMenu;
    gui::win::PopupMenu m_aboutMenu;
    gui::win::CheckBox m_keepOnTop;
    std::unique_ptr<DropBox> m_dropBox;
    gui::win::Label m_dropCaption;
    gui::win::Label m_dropText;
    gui::win::Box m_convertRow;
    gui::win::Label m_convertLabel;
    FormatChooser m_formats;
    gui::win::Box m_panelHolder; // holds the option panel in large view only
    gui::win::Box m_buttonRow;
    gui::win::Spacer m_buttonGap;
    gui::win::Button m_viewButton;
    gui::win::Box m_statusArea;
    gui::win::Label m_status;
    gui::win::Box m_rowHolder; // holds the idle or the busy row
    gui::win::Box m_idleRow;
    gui::win::Label m_link;
    gui::win::Box m_busyRow;
    gui::win::ProgressBar m_progress;
    gui::win::Button m_cancel;

    bool m_compact = true;
    bool m_rightClickTransform = false;
    bool m_easyDrag = false;
    bool m_keepTags = true;
    std::u16string m_outputFolder;
    bool m_skipConverted = false;
    std::u16string m_lastOpenFolder;
    std::size_t m_filesFound = 0; // of the running batch
    bool m_shutDown = false;
    bool m_relayingOut = false;
    std::unique_ptr<mp3conv::ConversionRunner> m_runner; // last: stopped first
};

} // namespace s::app::window
