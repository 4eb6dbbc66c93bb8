// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vocafy/core/BatchPool.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace vocafy {

class FileChooser;
class UrlOpener;

// How long the button shows "转换完成" before a single file is converted.
inline constexpr std::chrono::milliseconds kSingleConversionPause{1000};

// The converter's one window: a browse button, a status line, a contact line
// that opens contactPage (nothing when that is empty) and the whole window as
// a target for dropped files. One file (chosen or
// dropped alone) is converted on the window's thread after a short pause that
// keeps the window responsive; several dropped files go to a bounded pool of
// workers, and the window learns of failures among them when they are done.
//
// The controls carry the object names 分组框1, 按钮1, 标签1 and 标签2.
class VocafyWindow final : public QWidget {
public:
    VocafyWindow(FileChooser& chooser, UrlOpener& urlOpener, const std::filesystem::path& contactPage,
                 QWidget* parent = nullptr, std::chrono::milliseconds pause = kSingleConversionPause);

    // Converts a file still waiting out its pause and every queued batch
    // entry before the window goes.
    ~VocafyWindow() override;

    // What a click on the button does: choose a file, then convert it.
    void browse();

    // What a drop does: one path is converted on its own, several as a batch.
    // Ignored while a file is being chosen or converted.
    void dropPaths(const std::vector<std::string>& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ButtonState { Idle, Choosing, Converting, StartingBatch };

    void setButtonState(ButtonState state);
    void startSingleConversion(const std::string& path);
    void finishSingleConversion();
    void startBatch(const std::vector<std::string>& paths);
    void showBatchFailures(unsigned generation, std::size_t failed);
    void openContactLink();

    FileChooser& m_chooser;
    UrlOpener& m_urlOpener;
    const QUrl m_contactUrl;
    QGroupBox* m_groupBox;
    QPushButton* m_button;
    QLabel* m_status;
    QLabel* m_contact;
    QTimer m_pause;

    ButtonState m_state = ButtonState::Idle;
    std::string m_currentFile;
    std::shared_ptr<const BatchList> m_batchList; // the last drop of several files
    unsigned m_generation = 0;                    // counts results shown in the status line
    std::unique_ptr<BatchPool> m_pool;
};

// The program's own look: a calm palette and a CJK font for the Chinese texts.
void applyLook(QApplication& application);

} // namespace vocafy
