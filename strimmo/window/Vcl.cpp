#include "strimmo/window/Vcl.h"

#include "platform/Text.h"
#include "strimmo/core/Headless.h"
#include "strimmo/core/RunLogic.h"
#include "strimmo/window/BrowseFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

namespace strimmo::vcl {

QFont formFont()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    return font;
}

std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
}

TGroupBox::TGroupBox(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
{
}

void TGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = metrics.height() / 2;
    const QRect frame(0, top, width() - 2, height() - top - 2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    const QRect captionArea(8, 0, metrics.horizontalAdvance(m_caption), metrics.height());
    painter.fillRect(captionArea, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionArea, Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

QString fromLocal(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toLocal(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

QString dialogText(const std::string& text)
{
    return fromLocal(withUnixLineBreaks(text));
}

QMessageBox::Icon iconOf(platform::MessageIcon icon)
{
    switch (icon) {
    case platform::MessageIcon::Information:
        return QMessageBox::Information;
    case platform::MessageIcon::Warning:
        return QMessageBox::Warning;
    case platform::MessageIcon::Error:
        return QMessageBox::Critical;
    case platform::MessageIcon::Question:
        return QMessageBox::Question;
    case platform::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void setButtonTexts(QMessageBox& box)
{
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"}, {QMessageBox::Cancel, "取消"}};
    for (const auto& [which, text] : texts) {
        if (QAbstractButton* button = box.button(which))
            button->setText(QString::fromUtf8(text));
    }
}

} // namespace

platform::MessageAnswer QtDialogs::show(const platform::MessageRequest& request)
{
    // Plain messages carry the application's title. It is not set as Qt's
    // display name, which would be appended to every window caption.
    const QString title = request.title.empty() ? QStringLiteral("Tarvost STRIMMO")
                                                : QString::fromStdU16String(request.title);
    QMessageBox box(iconOf(request.icon), title, QString::fromStdU16String(request.text), QMessageBox::NoButton, m_owner);
    box.setText(box.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n')));
    box.setFont(formFont());
    switch (request.buttons) {
    case platform::MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case platform::MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case platform::MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case platform::MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    setButtonTexts(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return platform::MessageAnswer::Yes;
    case QMessageBox::No:
        return platform::MessageAnswer::No;
    case QMessageBox::Cancel:
        return platform::MessageAnswer::Cancel;
    default:
        break;
    }
    return platform::MessageAnswer::Ok;
}

bool QtDialogs::askYesCancel(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), dialogText(text),
                    QMessageBox::Yes | QMessageBox::Cancel, m_owner);
    box.setFont(formFont());
    setButtonTexts(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::browseFolder()
{
    TBrowseFolder dialog(m_owner, QString::fromUtf8("选择移除 ID3 的文件夹"));
    dialog.preselect(m_lastFolder);
    if (const QWidget* front = QApplication::activeWindow() ? QApplication::activeWindow() : m_owner) {
        const QRect frame = front->frameGeometry();
        dialog.adjustSize();
        dialog.move(frame.center().x() - dialog.width() / 2, frame.top() + frame.height() / 4);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    m_lastFolder = dialog.selectedFiles().constFirst();
    return toLocal(m_lastFolder);
}

void QtShell::open(const QString& pathOrUrl)
{
    const QUrl url = pathOrUrl.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    // A type without a program or a folder that is gone: nothing to report.
    QDesktopServices::openUrl(url);
}

void QtShell::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kNarrowColumn = 38;
} // namespace

TListView::TListView(QWidget* parent)
    : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({QString::fromUtf8("文件名"), QStringLiteral("ID3v1"), QStringLiteral("ID3v2")});
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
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

void TListView::fitFirstColumn()
{
    // The file-name column takes the width the two narrow ones leave.
    setColumnWidth(0, std::max(40, viewport()->width() - columnWidth(1) - columnWidth(2)));
}

void TListView::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    fitFirstColumn();
}

void TListView::addRow(const QString& caption, const QString& id3v1, const QString& id3v2, const std::string& path)
{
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
    fitFirstColumn();
}

std::string TListView::pathOf(int row) const
{
    const QTableWidgetItem* name = item(row, 0);
    if (!name)
        return {};
    const QByteArray bytes = name->data(kPathRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> TListView::firstSelectedPath() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const auto first = std::min_element(rows.begin(), rows.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return pathOf(first->row());
}

QString TListView::infoTip(int row) const
{
    return fromLocal(pathOf(row));
}

void TListView::sortByColumn(int column)
{
    struct Row {
        std::string key;
        QList<QTableWidgetItem*> items;
        bool selected;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        Row row {toLocal(item(r, column) ? item(r, column)->text() : QString()), {}, selectionModel()->isRowSelected(r)};
        for (int c = 0; c < columnCount(); ++c)
            row.items.append(takeItem(r, c));
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return FileListCompare(a.key, b.key) < 0; });
    clearSelection();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, rows[static_cast<std::size_t>(r)].items[c]);
        if (rows[static_cast<std::size_t>(r)].selected)
            selectionModel()->select(model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

bool TListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), infoTip(row), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

void TListView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !control) {
        emit openRequested();
        return;
    }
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
