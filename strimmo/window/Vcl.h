// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"
#include "platform/qt/QtMessageBox.h"

#include <QFont>
#include <QString>
#include <QTableWidget>
#include <memory>
#include <optional>
#include <string>

class QTranslator;
class QWidget;

// The few pieces of the form library the tag remover's window is written
// against, on plain Qt Widgets: controls placed at fixed coordinates,
// message dialogs with their own titles and button texts, a report-style
// list whose rows carry a path, the folder-browse dialog and shell actions.
namespace strimmo::vcl {

// The form's font: "宋体", 12 pixels high, here a CJK font of the desktop.
QFont formFont();

// Qt's own texts (the labels of its dialogs, its standard buttons) in
// Simplified Chinese like every other text of the program, for as long as the
// returned catalog lives. Null, and Qt's English texts, when the folder
// (default: Qt's translations folder) has no Chinese catalog.
std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder = {});

// Puts a control at left, top with the given size inside its parent.
void place(QWidget* control, int left, int top, int width, int height);

QString fromLocal(const std::string& text);
std::string toLocal(const QString& text);

// A group box drawn the classic way: an etched frame whose top line runs
// through the middle of the caption, so that controls placed 16 pixels from
// the top sit inside it.
class TGroupBox : public QWidget {
public:
    TGroupBox(const QString& caption, QWidget* parent);
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

// Message dialogs: titles "Warning", "Error", "Information" (or the
// application's title for plain messages) and the buttons "确定", "是(&Y)",
// "否(&N)" and "取消".
class Dialogs : public platform::IMessageBox {
public:
    // A warning with Yes and Cancel; true for Yes.
    virtual bool askYesCancel(const std::string& text) = 0;
    // The folder-browse dialog; nothing when cancelled.
    // Opens on current when it is a folder, else on the last folder chosen.
    virtual std::optional<std::string> browseFolder(const std::string& current) = 0;
};

class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr);
    void setOwner(QWidget* owner);

    platform::MessageAnswer show(const platform::MessageRequest& request) override;
    bool askYesCancel(const std::string& text) override;
    std::optional<std::string> browseFolder(const std::string& current) override;

private:
    QWidget* m_owner;
    platform::qt::QtMessageBox m_box;
    QString m_lastFolder;
};

// The shell's "open" action, and the clipboard.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString& pathOrUrl) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

class QtShell final : public Shell {
public:
    void open(const QString& pathOrUrl) override;
    void setClipboardText(const QString& text) override;
};

// A report-style list view: grid lines, whole-row selection, several rows
// selectable, captions not editable. Each row keeps the full path of its
// file, and the path stays with the row however the rows are sorted.
class TListView : public QTableWidget {
    Q_OBJECT

public:
    explicit TListView(QWidget* parent);

    void addRow(const QString& caption, const QString& id3v1, const QString& id3v2, const std::string& path);
    std::string pathOf(int row) const;
    // The path of the selected row that comes first in the list, if any.
    std::optional<std::string> firstSelectedPath() const;
    // The tip shown when the mouse rests on a row: its full path.
    QString infoTip(int row) const;
    // Sorts every row in ascending order of the column's texts.
    void sortByColumn(int column);

signals:
    void openRequested();
    void copyRequested();
    void openFolderRequested();

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitFirstColumn();
};

} // namespace strimmo::vcl
