// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/window/Vcl.h"

#include "platform/Text.h"
#include "platform/qt/Desktop.h"
#include "platform/qt/QtText.h"
#include "strimmo/core/Headless.h"
#include "strimmo/core/RunLogic.h"
#include "strimmo/window/BrowseFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QTranslator>
#include <algorithm>

namespace strimmo::vcl {

QFont formFont() {
    // The family is asked for by name; the pixel size stays 12 whatever the screen's resolution.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    return font;
}

std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder) {
    return platform::qt::installQtCatalog(QStringLiteral("zh_CN"), folder);
}

void place(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
}

TGroupBox::TGroupBox(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // The frame starts half a text line down so the caption sits across its top edge.
    const int top = metrics.height() / 2;
    // Two pixels are left free on the right and bottom for the lighter copy offset by one.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    // A Mid rectangle with a Light one a pixel lower and to the right gives an etched line.
    painter.drawRect(frame.translated(1, 1));
    const QRect captionArea(8, 0, metrics.horizontalAdvance(m_caption), metrics.height());
    // The caption's area, 8 pixels in, is filled with the window colour to blank the frame line
    // behind the text.
    painter.fillRect(captionArea, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionArea, Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

QString fromLocal(const std::string& text) {
    return platform::qt::fromUtf8(text);
}

std::string toLocal(const QString& text) {
    return platform::qt::toUtf8(text);
}

namespace {

QString dialogText(const std::string& text) {
    // Line breaks are made Unix-style before the text reaches the message box.
    return fromLocal(withUnixLineBreaks(text));
}

} // namespace

QtDialogs::QtDialogs(QWidget* owner)
    : m_owner(owner)
      // Plain messages carry the application's title. It is not set as Qt's
      // display name, which would be appended to every window caption.
      ,
      m_box(owner, {QStringLiteral("Tarvost STRIMMO"),
                    {QString::fromUtf8("确定"), QString::fromUtf8("取消"), QString::fromUtf8("是(&Y)"),
                     QString::fromUtf8("否(&N)")},
                    formFont()}) {}

void QtDialogs::setOwner(QWidget* owner) {
    m_owner = owner;
    // Message boxes are parented to the new owner as well.
    m_box.setParent(owner);
}

platform::MessageAnswer QtDialogs::show(const platform::MessageRequest& request) {
    return m_box.show(request);
}

bool QtDialogs::askYesCancel(const std::string& text) {
    // Only an explicit Yes gives true; Cancel, or closing the box, gives false.
    return m_box.ask(platform::MessageIcon::Warning, QStringLiteral("Warning"), dialogText(text),
                     QMessageBox::Yes | QMessageBox::Cancel) == platform::MessageAnswer::Yes;
}

std::optional<std::string> QtDialogs::browseFolder(const std::string& current) {
    TBrowseFolder dialog(m_owner, QString::fromUtf8("选择移除 ID3 的文件夹"));
    const QString typed = fromLocal(current);
    // The typed text is used only when it names an existing folder, in cleaned form; otherwise the
    // folder chosen last time.
    dialog.preselect(!typed.isEmpty() && QFileInfo(typed).isDir() ? QDir::cleanPath(typed) : m_lastFolder);
    // Placed against the active window, or the owner when none is active; with neither, the dialog
    // keeps Qt's placement.
    if (const QWidget* front = QApplication::activeWindow() ? QApplication::activeWindow() : m_owner) {
        const QRect frame = front->frameGeometry();
        dialog.adjustSize();
        // adjustSize first so the width is known; the dialog is centred across the frame, with its
        // top a quarter of the way down.
        dialog.move(frame.center().x() - dialog.width() / 2, frame.top() + frame.height() / 4);
    }
    const std::optional<QString> chosen = platform::qt::chosenPath(dialog);
    // Nothing chosen: m_lastFolder keeps its value.
    if (!chosen)
        return std::nullopt;
    // Remembered for the next call in which the typed text is no folder.
    m_lastFolder = *chosen;
    return toLocal(m_lastFolder);
}

void QtShell::open(const QString& pathOrUrl) {
    // A type without a program or a folder that is gone: nothing to report.
    platform::qt::openPathOrUrl(pathOrUrl);
}

void QtShell::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

namespace {
// The full path is stored as bytes under its own role, separate from the caption shown, so it
// comes back byte for byte.
constexpr int kPathRole = Qt::UserRole + 1;
// Width of each of the two tag columns.
constexpr int kNarrowColumn = 38;
} // namespace

TListView::TListView(QWidget* parent) : QTableWidget(0, 3, parent) {
    setHorizontalHeaderLabels(
        {QString::fromUtf8("文件名"), QStringLiteral("ID3v1"), QStringLiteral("ID3v2")});
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // No horizontal scroll bar, since fitFirstColumn makes the columns fill the viewport.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(17);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(19);
    horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
    horizontalHeaderItem(2)->setTextAlignment(Qt::AlignCenter);
    setColumnWidth(1, kNarrowColumn);
    setColumnWidth(2, kNarrowColumn);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
}

void TListView::fitFirstColumn() {
    // The file-name column takes the width the two narrow ones leave.
    setColumnWidth(0, std::max(40, viewport()->width() - columnWidth(1) - columnWidth(2)));
}

void TListView::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitFirstColumn();
}

void TListView::addRow(const QString& caption, const QString& id3v1, const QString& id3v2,
                       const std::string& path) {
    const int row = rowCount();
    insertRow(row);
    auto* name = new QTableWidgetItem(caption);
    name->setData(kPathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    auto* v1 = new QTableWidgetItem(id3v1);
    auto* v2 = new QTableWidgetItem(id3v2);
    v1->setTextAlignment(Qt::AlignCenter);
    v2->setTextAlignment(Qt::AlignCenter);
    setItem(row, 0, name);
    setItem(row, 1, v1);
    setItem(row, 2, v2);
    // Refitted after every row, since the viewport width can change as rows are added.
    fitFirstColumn();
}

std::string TListView::pathOf(int row) const {
    const QTableWidgetItem* name = item(row, 0);
    // A row without a name item gives an empty path.
    if (!name)
        return {};
    const QByteArray bytes = name->data(kPathRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> TListView::firstSelectedPath() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // selectedRows is not in row order, so the lowest row number is searched for.
    const auto first =
        std::min_element(rows.begin(), rows.end(),
                         [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return pathOf(first->row());
}

QString TListView::infoTip(int row) const {
    return fromLocal(pathOf(row));
}

void TListView::sortByColumn(int column) {
    struct Row {
        std::string key;
        QList<QTableWidgetItem*> items;
        bool selected;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        // The key is the clicked column's text in UTF-8 for FileListCompare; a missing cell sorts
        // as empty text. The row's selection is kept with it.
        Row row{toLocal(item(r, column) ? item(r, column)->text() : QString()),
                {},
                selectionModel()->isRowSelected(r)};
        // takeItem detaches the items so the table does not delete them before they are put back.
        for (int c = 0; c < columnCount(); ++c)
            row.items.append(takeItem(r, c));
        rows.push_back(std::move(row));
    }
    // Stable, so rows with equal keys keep their current order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return FileListCompare(a.key, b.key) < 0; });
    // The old selection is cleared and then set again on each selected row at its new place.
    clearSelection();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, rows[static_cast<std::size_t>(r)].items[c]);
        if (rows[static_cast<std::size_t>(r)].selected)
            selectionModel()->select(model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

bool TListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Below the last row, rowAt gives -1 and the tip is hidden.
        const int row = rowAt(help->pos().y());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), infoTip(row), viewport());
        else
            QToolTip::hideText();
        // Always consumed, so the table's own tooltip handling never runs.
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

void TListView::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Ctrl+Enter is left to the base handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !control) {
        emit openRequested();
        return;
    }
    // The keys are handled here; the context menu only shows them, since its actions are widget
    // shortcuts.
    if (control && event->key() == Qt::Key_C) {
        emit copyRequested();
        return;
    }
    if (control && event->key() == Qt::Key_E) {
        emit openFolderRequested();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace strimmo::vcl
