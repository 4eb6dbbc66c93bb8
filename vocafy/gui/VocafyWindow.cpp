// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/gui/VocafyWindow.h"

#include "platform/qt/QtText.h"
#include "vocafy/core/Conversion.h"
#include "vocafy/core/Version.h"
#include "vocafy/gui/Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QUrl>
#include <functional>

namespace vocafy {

namespace {

// Restored by setButtonState on every return to Idle, the only state with an enabled button.
const QString kBrowseCaption = QStringLiteral("浏览");
const QString kChoosingCaption = QStringLiteral("等待文件");
// Shown on the disabled button during the pause, before convertFile has run.
const QString kConvertingCaption = QStringLiteral("转换完成");
const QString kGroupTitle = QStringLiteral("Aud to Amr");
const QString kStartText = QStringLiteral("☆ 请浏览(或拖放)文件转换格式");
const QString kWrongFormatText = QStringLiteral("☆ 导入的文件格式不正确.");
const QString kTipText = QStringLiteral("☆ 小技巧:可批量拖动文件到本窗口");
// Set as soon as a batch is handed to the pool, before any worker has finished.
const QString kBatchStartedText = QStringLiteral("☆ 转换完成 ！！");
const QString kReadFailedText = QStringLiteral("☆ 文件读取失败.");
const QString kWriteFailedText = QStringLiteral("☆ 文件保存失败.");
// %1 takes the count of failed batch files, filled in by showBatchFailures.
const QString kBatchFailedText = QStringLiteral("☆ 有 %1 个文件转换失败.");
// The contact number that would follow is left out: there is none to give.
const QString kContactText = QStringLiteral("提供各类软件定制");
const QString kDialogTitle = QStringLiteral("请选择需要转换的微信Aud格式文件   1.0");
const QString kDialogFilterText = QStringLiteral("微信Aud文件(*.Aud)");
const QString kDialogPattern = QStringLiteral("*.aud");

// A label that acts when the left button is released over it, like a link.
class ContactLabel final : public QLabel {
public:
    ContactLabel(const QString& text, QWidget* parent, std::function<void()> onRelease)
        : QLabel(text, parent), m_onRelease(std::move(onRelease)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the label does nothing, so pressing on it and dragging away cancels,
        // as with a link.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onRelease();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onRelease;
};

// Local files of a drag, in the order delivered, as the file system names
// them (not necessarily UTF-8).
std::vector<std::string> droppedPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        // Non-local URLs such as web links are skipped; a drag of only those yields an empty list,
        // which the drag handlers refuse.
        if (url.isLocalFile()) {
            // encodeName gives the file system's bytes, the same form browse produces for
            // convertFile.
            const QByteArray path = QFile::encodeName(url.toLocalFile());
            paths.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
        }
    }
    return paths;
}

} // namespace

// An empty contactPage leaves m_contactUrl empty, which openContactLink tests before opening
// anything.
VocafyWindow::VocafyWindow(FileChooser& chooser, UrlOpener& urlOpener,
                           const std::filesystem::path& contactPage, QWidget* parent,
                           std::chrono::milliseconds pause)
    : QWidget(parent), m_chooser(chooser), m_urlOpener(urlOpener),
      m_contactUrl(contactPage.empty() ? QUrl()
                                       : QUrl::fromLocalFile(QFile::decodeName(contactPage.c_str()))),
      m_pool(std::make_unique<BatchPool>()) {
    setWindowTitle(platform::qt::fromUtf8(kProgramName) + QStringLiteral("  ") +
                   platform::qt::fromUtf8(kVersion));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(225, 153);
    move(50, 50);
    setAcceptDrops(true);

    m_groupBox = new QGroupBox(kGroupTitle, this);
    m_groupBox->setObjectName(QStringLiteral("分组框1"));
    m_groupBox->setGeometry(8, 8, 200, 96);

    m_button = new QPushButton(kBrowseCaption, this);
    m_button->setObjectName(QStringLiteral("按钮1"));
    m_button->setGeometry(69, 31, 80, 32);
    connect(m_button, &QPushButton::clicked, this, [this] { browse(); });

    m_status = new QLabel(kStartText, this);
    m_status->setObjectName(QStringLiteral("标签1"));
    m_status->setGeometry(13, 72, 192, 24);

    m_contact = new ContactLabel(kContactText, this, [this] { openContactLink(); });
    m_contact->setObjectName(QStringLiteral("标签2"));
    m_contact->setGeometry(11, 102, 200, 24);
    m_contact->setToolTip(m_contactUrl.toLocalFile());
    m_contact->setForegroundRole(QPalette::Link);

    // Single-shot, so the timer triggers at most one finishSingleConversion per
    // startSingleConversion.
    m_pause.setSingleShot(true);
    m_pause.setInterval(pause);
    connect(&m_pause, &QTimer::timeout, this, [this] { finishSingleConversion(); });
}

// A file still waiting out its pause is converted here rather than lost, as closeEvent also does.
VocafyWindow::~VocafyWindow() {
    if (m_pause.isActive()) {
        finishSingleConversion();
    }
    // Drained while the window is whole: the workers' reports may still be
    // posted to it.
    m_pool.reset();
}

// StartingBatch keeps whatever caption is showing, since it lasts only until dropPaths moves on.
void VocafyWindow::setButtonState(ButtonState state) {
    m_state = state;
    switch (state) {
    case ButtonState::Idle:
        m_button->setText(kBrowseCaption);
        m_button->setEnabled(true);
        break;
    case ButtonState::Choosing:
        m_button->setText(kChoosingCaption);
        m_button->setEnabled(false);
        break;
    case ButtonState::Converting:
        m_button->setText(kConvertingCaption);
        m_button->setEnabled(false);
        break;
    case ButtonState::StartingBatch:
        m_button->setEnabled(false);
        break;
    }
}

void VocafyWindow::browse() {
    if (m_state != ButtonState::Idle) {
        return;
    }
    // Set before the modal dialog opens, so drops arriving during it are refused by the handlers
    // testing for Idle.
    setButtonState(ButtonState::Choosing);
    const std::optional<QString> chosen =
        m_chooser.chooseFileToOpen(this, kDialogTitle, kDialogFilterText, kDialogPattern);
    if (!chosen) {
        setButtonState(ButtonState::Idle);
        return;
    }
    const QByteArray path = QFile::encodeName(*chosen);
    startSingleConversion(std::string(path.constData(), static_cast<std::size_t>(path.size())));
}

void VocafyWindow::dropPaths(const std::vector<std::string>& paths) {
    if (m_state != ButtonState::Idle || paths.empty()) {
        return;
    }
    // Held only until the next state is set: two paths go to startBatch and end in Idle, one path
    // ends in Converting or, if refused, Idle.
    setButtonState(ButtonState::StartingBatch);
    if (paths.size() == 1) {
        startSingleConversion(paths.front());
    } else {
        startBatch(paths);
    }
}

void VocafyWindow::startSingleConversion(const std::string& path) {
    // Counting up first makes any batch report still on its way stale, so it cannot overwrite this
    // file's result.
    ++m_generation;
    m_currentFile = path;
    // Only names ending in lower-case "aud" go on; others get the wrong-format message and nothing
    // is touched.
    if (!isAcceptedInput(m_currentFile)) {
        m_status->setText(kWrongFormatText);
        setButtonState(ButtonState::Idle);
        return;
    }
    // The pause lets the caption be read; a timer instead of a sleep keeps
    // the window painting and answering meanwhile.
    setButtonState(ButtonState::Converting);
    m_pause.start();
}

void VocafyWindow::finishSingleConversion() {
    // Needed when the destructor or closeEvent call this during the pause: the timeout cannot then
    // convert the file again.
    m_pause.stop();
    const auto result = convertFile(m_currentFile);
    if (result) {
        m_status->setText(kTipText);
    } else if (result.error().kind == ConvertError::Kind::WriteFailed) {
        m_status->setText(kWriteFailedText);
    } else {
        // ReadFailed and NotRegularFile both land here; NotAccepted cannot, as
        // startSingleConversion already refused such names.
        m_status->setText(kReadFailedText);
    }
    setButtonState(ButtonState::Idle);
}

void VocafyWindow::startBatch(const std::vector<std::string>& paths) {
    const unsigned generation = ++m_generation;
    m_batchList = std::make_shared<const BatchList>(paths);
    // Refused names are skipped without a word; only files that should have
    // been converted and were not are worth telling about.
    m_pool->submit(m_batchList, {}, [this, generation](const BatchSummary& summary) {
        // A batch with no failures posts nothing, leaving the started text in place.
        if (summary.failed > 0) {
            // QueuedConnection posts the call to the window's event loop, so the status line is
            // touched only from the window's thread.
            QMetaObject::invokeMethod(
                this, [this, generation, failed = summary.failed] { showBatchFailures(generation, failed); },
                Qt::QueuedConnection);
        }
    });
    m_status->setText(kBatchStartedText);
    // Idle at once, so more files can be dropped or browsed while the workers run.
    setButtonState(ButtonState::Idle);
}

// For example, a batch started as generation 3 whose report arrives after a single file raised the
// count to 4 is ignored.
void VocafyWindow::showBatchFailures(unsigned generation, std::size_t failed) {
    // A later result owns the status line.
    if (generation == m_generation) {
        m_status->setText(kBatchFailedText.arg(failed));
    }
}

void VocafyWindow::openContactLink() {
    // Without the page there is nothing to open.
    if (!m_contactUrl.isEmpty()) {
        m_urlOpener.openUrl(m_contactUrl);
    }
}

void VocafyWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting only while Idle and with a local file keeps the cursor from promising a drop that
    // dropEvent would ignore.
    if (m_state == ButtonState::Idle && !droppedPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void VocafyWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Tested on each move, as the state can change while a drag is held.
    if (m_state == ButtonState::Idle) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void VocafyWindow::dropEvent(QDropEvent* event) {
    // Checked again at the drop itself, since state and paths can differ from what dragEnterEvent
    // saw.
    const std::vector<std::string> paths = droppedPaths(event->mimeData());
    if (m_state != ButtonState::Idle || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropPaths(paths);
}

void VocafyWindow::closeEvent(QCloseEvent* event) {
    // A pending file is converted before the window closes instead of being lost with the timer.
    if (m_pause.isActive()) {
        finishSingleConversion();
    }
    QWidget::closeEvent(event);
}

void applyLook(QApplication& application) {
    // Without Fusion the current style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        application.setStyle(fusion);
    }
    // Roles not set below keep the style's standard values.
    QPalette palette = application.style()->standardPalette();
    // Disabled controls keep the style's greyed colours, so a busy button
    // still looks busy.
    const auto set = [&palette](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
    };
    set(QPalette::Window, QColor(0xEE, 0xF3, 0xF8));
    set(QPalette::Button, QColor(0xE2, 0xEB, 0xF4));
    set(QPalette::WindowText, QColor(0x1F, 0x2D, 0x3D));
    set(QPalette::ButtonText, QColor(0x1F, 0x2D, 0x3D));
    // The same colour for disabled windows keeps the background unchanged while widgets are
    // disabled.
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0xEE, 0xF3, 0xF8));
    application.setPalette(palette);
}

} // namespace vocafy
