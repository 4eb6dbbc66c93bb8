// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "strimmo/core/RunLogic.h"
#include "strimmo/window/Vcl.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace strimmo {

// The tag remover's only window: folder field, options, buttons, counters
// and the result list. The controls carry their historic names; the run
// logic behind the buttons lives in RunLogic, which sees this window only
// through IFormView.
class TForm1 final : public QWidget, public IFormView {
    Q_OBJECT

public:
    static constexpr int kPanelWidth = 313;
    static constexpr int kTopHeight = 220;
    static constexpr int kCountHeight = 56;
    static constexpr int kListHeight = 250;
    // The program has no web site: the link beside "免费软件" opens its help
    // page, which says what the program is and where it comes from.
    static inline const char* kHomepage = "readme.html";
    static inline const char* kHomepageCaption = "使用说明";

    TForm1(vcl::Dialogs& dialogs, vcl::Shell& shell, ISettingsStore& settings, Environment environment,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Settings, then the command line; a run from /r happens in here,
    // before the window is shown.
    void FormCreate(const CommandLine& commandLine);
    bool quitRequested() const { return m_quitRequested; }
    RunLogic& logic() { return m_logic; }

    // Event handlers.
    void startClick();
    void directoryEnter();
    void directoryExit();
    void directoryKeyPress();
    void BitBtn1Click();
    void FileListColumnClick(int column);
    void openfile1Click();
    void copyfilepathtoclipboard1Click();
    void openpathinexplorer1Click();
    void helpClick();
    void homepageClick();
    void Button1Click();
    void CleanRegistryClick();

    // IFormView
    void setCounterText(Counter counter, const std::string& text) override;
    void setStartCaption(const std::string& caption) override;
    void setDirectoryText(const std::string& text) override;
    void showOptions(const Options& options) override;
    void setFormLayout(FormLayout layout) override;
    void clearList() override;
    void addRow(const std::string& name, const std::string& id3v1, const std::string& id3v2,
                const std::string& path) override;
    void setBusyCursor(bool busy) override;
    void processMessages() override;
    void focusDirectory() override;
    void focusStart() override;
    void activateWindow() override;
    void moveWindow(std::int32_t left, std::int32_t top) override;
    std::pair<std::int32_t, std::int32_t> windowPosition() const override;
    bool askYesCancel(const std::string& text) override;
    void closeWindow() override;
    void quitProgram() override;

    // Controls.
    QFrame* Panel_Top;
    QFrame* Panel_Main;
    QFrame* Panel_Count;
    QLineEdit* directory;
    QPushButton* BitBtn1;
    QCheckBox* subdirectories;
    vcl::TGroupBox* GroupBox1;
    QCheckBox* remove1;
    QCheckBox* remove2;
    vcl::TGroupBox* GroupBox3;
    QCheckBox* cleanM3U;
    QCheckBox* cleanPLS;
    vcl::TGroupBox* GroupBox2;
    QCheckBox* ignoreattributes;
    QCheckBox* modonly;
    QCheckBox* msgwhenfinished;
    QPushButton* start;
    QPushButton* Button1;
    QPushButton* help;
    QPushButton* CleanRegistry;
    QLabel* Label2;
    QLabel* homepage;
    QLabel* filesfound;
    QLabel* id3v1tags;
    QLabel* id3v2tags;
    QLabel* M3Ufound;
    QLabel* PLSfound;
    vcl::TListView* FileList;
    QMenu* PopupMenu1;
    QAction* openfile1;
    QAction* copyfilepathtoclipboard1;
    QAction* openpathinexplorer1;

    int SortColumn = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void optionsChanged();

    vcl::Dialogs& m_dialogs;
    vcl::Shell& m_shell;
    Environment m_environment;
    RunLogic m_logic;
    bool m_quitRequested = false;
    bool m_closed = false;
    int m_busy = 0;
};

} // namespace strimmo
