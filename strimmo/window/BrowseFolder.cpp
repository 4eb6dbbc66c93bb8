// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/window/BrowseFolder.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <string>

namespace strimmo::vcl {

namespace {

constexpr std::size_t kStatusLength = 35;
constexpr QLatin1String kEllipsis("...");

// Counts Unicode code points by converting to UTF-32, so a character outside the Basic
// Multilingual Plane counts once, where QString::size would count its two UTF-16 units.
std::size_t characters(const QString& text) {
    return text.toStdU32String().size();
}

} // namespace

QString shortenedFolderPath(const QString& path) {
    if (characters(path) <= kStatusLength)
        return path;
    // Empty parts are skipped, so doubled or trailing slashes give no empty folder names; with
    // fewer than three parts there is nothing between the first and the last folder to replace.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() >= 3) {
        const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
        // The leading slash is restored here because split drops it.
        const QString first = root + parts.first();
        // Drop the folders after the first one by one, nearest to it first,
        // so that the chosen folder's own name stays.
        for (qsizetype kept = parts.size() - 2; kept >= 1; --kept) {
            // Example: "/home/user/Music/Collection/Albums/2011 Live" (44) has six parts; kept 4
            // gives 43, kept 3 gives 37, kept 2 gives "/home/.../Albums/2011 Live" (26), which
            // fits.
            const QString shortened = first + QLatin1Char('/') + kEllipsis + QLatin1Char('/') +
                                      parts.mid(parts.size() - kept).join(QLatin1Char('/'));
            if (characters(shortened) <= kStatusLength)
                return shortened;
        }
    }
    // Reached when even kept = 1 is too long or the path has under three parts; the path is over
    // 35 characters here, so the start all.size() - 32 of the tail is never negative.
    const std::u32string all = path.toStdU32String();
    const std::size_t tail = kStatusLength - static_cast<std::size_t>(kEllipsis.size());
    return QString(kEllipsis) + QString::fromStdU32String(all.substr(all.size() - tail));
}

TBrowseFolder::TBrowseFolder(QWidget* parent, const QString& title)
    : QFileDialog(parent, title), m_status(new QLabel(this)) {
    // The grid layout and the named line edit looked up below belong to Qt's widget dialog, so
    // they can only be found when the desktop's dialog is not used.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    m_status->setObjectName(QStringLiteral("status"));
    // Plain text, so a folder name containing markup characters shows as it is written.
    m_status->setTextFormat(Qt::PlainText);
    // Qt's own chooser lays itself out on a grid; the status line is its
    // last row, across every column.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_status, grid->rowCount(), 0, 1, grid->columnCount());
    // Every source of change goes through scheduleStatus, so several signals from one change lead
    // to one update.
    connect(this, &QFileDialog::currentChanged, this, &TBrowseFolder::scheduleStatus);
    connect(this, &QFileDialog::directoryEntered, this, &TBrowseFolder::scheduleStatus);
    // If no line edit by that name exists, typing a name does not refresh the status line.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &TBrowseFolder::scheduleStatus);
}

void TBrowseFolder::preselect(const QString& folder) {
    // An empty folder opens the home folder and selects nothing; otherwise the folder itself is
    // selected, which is what updateStatus later reads through selectedFiles.
    setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    if (!folder.isEmpty())
        selectFile(folder);
}

QString TBrowseFolder::statusText() const {
    return m_status->text();
}

void TBrowseFolder::showEvent(QShowEvent* event) {
    // The base runs first so the dialog is shown before the status is read; the first status text
    // comes from here, not from a signal.
    QFileDialog::showEvent(event);
    updateStatus();
}

void TBrowseFolder::scheduleStatus() {
    // While an update is pending, further signals are dropped, since that one update will read the
    // latest selection.
    if (m_statusPending)
        return;
    m_statusPending = true;
    // A zero-delay timer runs after the events already queued; with this as context it never fires
    // after the dialog is gone.
    QTimer::singleShot(0, this, [this] {
        m_statusPending = false;
        updateStatus();
    });
}

void TBrowseFolder::updateStatus() {
    const QStringList chosen = selectedFiles();
    // Only the first selected entry is shown; with none, the status line is emptied.
    m_status->setText(chosen.isEmpty() ? QString() : shortenedFolderPath(chosen.constFirst()));
}

} // namespace strimmo::vcl
