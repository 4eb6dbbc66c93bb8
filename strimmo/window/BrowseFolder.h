// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>

class QLabel;

namespace strimmo::vcl {

// The folder path as the browse dialog's status line shows it: unchanged up
// to 35 characters (Unicode characters, not bytes); a longer one keeps its
// first folder and as many of its last folders as fit, with "..." in place of
// those between ("/home/.../Albums/2011 Live"). When not even the last folder
// fits that way, "..." and the path's last 32 characters.
QString shortenedFolderPath(const QString& path);

// The folder-browse dialog: Qt's own folder chooser (not the desktop's, so
// that it can be placed and extended) with a status line below it that shows
// the folder OK would choose, shortened, whenever that changes: a folder
// selected in the list, a folder entered, a name typed.
class TBrowseFolder final : public QFileDialog {
public:
    TBrowseFolder(QWidget* parent, const QString& title);

    // Opens on the folder's parent with the folder selected; an empty one
    // opens the home folder with nothing selected.
    void preselect(const QString& folder);

    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Qt settles the selection after the signals it sends; the status is
    // read once the events have run.
    void scheduleStatus();
    void updateStatus();

    QLabel* m_status;
    bool m_statusPending = false;
};

} // namespace strimmo::vcl
