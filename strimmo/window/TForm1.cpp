// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/window/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

namespace strimmo {

namespace {

// Every caption literal in this file is UTF-8 source text, converted explicitly so it is not read
// in another encoding.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The program's icon: a note on a disc with the tag struck out.
QIcon programIcon() {
    // Each of the four sizes is painted from the same 64-unit drawing scaled to it, so the small
    // icons are drawn rather than scaled down from one bitmap.
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Coordinates below are in a 64×64 space; at size 16 the factor is 0.25, so the 60-unit
        // disc becomes 15 pixels.
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x3a, 0x93));
        painter.drawEllipse(QRectF(2, 2, 60, 60));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(17, 36, 14, 11));
        painter.drawRect(QRectF(28, 14, 4, 28));
        QPainterPath flag;
        flag.moveTo(32, 14);
        flag.cubicTo(40, 18, 46, 22, 44, 32);
        flag.cubicTo(42, 26, 38, 24, 32, 23);
        painter.drawPath(flag);
        // The red stroke is drawn last so it lies over the disc and the note.
        painter.setPen(QPen(QColor(0xe0, 0x30, 0x30), 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(14, 50), QPointF(50, 14));
        // Painting is finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->move(left, top);
    // Sized to its caption, since only a position is given.
    label->adjustSize();
    return label;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* box = new QCheckBox(text(caption), parent);
    vcl::place(box, left, top, width, height);
    return box;
}

QPushButton* makeButton(QWidget* parent, const char* caption, const char* hint, int left, int top, int width,
                        int height) {
    auto* button = new QPushButton(text(caption), parent);
    vcl::place(button, left, top, width, height);
    button->setToolTip(text(hint));
    // Not auto-default, so focusing a button does not make it the default button; Enter is handled
    // in keyPressEvent instead.
    button->setAutoDefault(false);
    return button;
}

vcl::TGroupBox* makeGroupBox(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* box = new vcl::TGroupBox(text(caption), parent);
    vcl::place(box, left, top, width, height);
    return box;
}

} // namespace

// m_environment is declared before m_logic, so it is copied from environment before environment is
// moved into the logic.
TForm1::TForm1(vcl::Dialogs& dialogs, vcl::Shell& shell, ISettingsStore& settings, Environment environment,
               QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_shell(shell), m_environment(environment),
      m_logic(*this, dialogs, settings, std::move(environment)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvost Strimmo v1.4"));
    setWindowIcon(programIcon());
    setFont(vcl::formFont());
    createControls();
    // Starting place and compact size; the logic can move the window later through moveWindow.
    move(221, 128);
    resize(kPanelWidth, kTopHeight);
}

TForm1::~TForm1() {
    // Each setBusyCursor(true) pushed one override cursor; any still on Qt's stack are popped so
    // no wait cursor outlives the window.
    while (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

void TForm1::createControls() {
    // Panel_Top is the top strip and Panel_Main the boxed panel on it that holds all input
    // controls; resizeEvent sets only Panel_Top, Panel_Count and FileList.
    Panel_Top = new QFrame(this);
    Panel_Main = new QFrame(Panel_Top);
    Panel_Main->setFrameShape(QFrame::Box);
    Panel_Main->setFrameShadow(QFrame::Plain);
    vcl::place(Panel_Main, 0, 0, kPanelWidth, kTopHeight);

    directory = new QLineEdit(Panel_Main);
    vcl::place(directory, 8, 8, 270, 20);
    directory->setToolTip(text("输入路径"));
    // The filter turns focus entry, focus exit and Enter in this field into the directory
    // handlers; see eventFilter.
    directory->installEventFilter(this);
    // textEdited fires only for the user's edits, not for setText, so text set by setDirectoryText
    // or BitBtn1Click is not sent back from here.
    connect(directory, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_logic.setDirectory(vcl::toLocal(value)); });

    BitBtn1 = new QPushButton(Panel_Main);
    vcl::place(BitBtn1, 278, 8, 24, 20);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn1->setIconSize(QSize(16, 16));
    BitBtn1->setToolTip(text("浏览"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    subdirectories = makeCheckBox(Panel_Main, "包含子目录(&S)", 8, 30, 129, 17);

    GroupBox1 = makeGroupBox(Panel_Main, " 标签 ", 8, 52, 138, 57);
    remove1 = makeCheckBox(GroupBox1, "移除 ID3v1 标签(&1)", 8, 16, 125, 17);
    remove2 = makeCheckBox(GroupBox1, "移除 ID3v2 标签(&2)", 8, 32, 125, 17);

    GroupBox3 = makeGroupBox(Panel_Main, " 播放列表 ", 152, 52, 145, 57);
    cleanM3U = makeCheckBox(GroupBox3, "清除 M3U 列表(&M)", 16, 16, 115, 17);
    cleanM3U->setToolTip(text("移除 M3U 文件的每一行 (eg. EXTINF)"));
    cleanPLS = makeCheckBox(GroupBox3, "清除 PLS 列表(&P)", 16, 32, 115, 17);
    cleanPLS->setToolTip(text("从 PLS 文件移除 '标题' 和 '长度' 信息"));

    GroupBox2 = makeGroupBox(Panel_Main, " 选项 ", 8, 109, 289, 56);
    ignoreattributes = makeCheckBox(GroupBox2, "忽略文件属性(&I)", 12, 16, 113, 17);
    ignoreattributes->setToolTip(text("如果你希望忽略 '只读' 属性"));
    modonly = makeCheckBox(GroupBox2, "列出已修改文件(&L)", 160, 16, 121, 17);
    msgwhenfinished = makeCheckBox(GroupBox2, "完成后弹出消息框(&F)", 12, 33, 173, 17);
    msgwhenfinished->setToolTip(text("完成后弹出消息框"));

    // Any toggle rebuilds the whole Options from all eight boxes in optionsChanged.
    for (QCheckBox* box :
         {subdirectories, remove1, remove2, cleanM3U, cleanPLS, ignoreattributes, modonly, msgwhenfinished})
        connect(box, &QCheckBox::toggled, this, &TForm1::optionsChanged);

    start = makeButton(Panel_Main, kStartCaption, "开始移除", 8, 172, 65, 25);
    connect(start, &QPushButton::clicked, this, &TForm1::startClick);
    Button1 = makeButton(Panel_Main, "退出(&Q)", "退出 STRIMMO", 78, 172, 67, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    help = makeButton(Panel_Main, "帮助(&H)", "打开 HTML 帮助", 152, 172, 66, 25);
    connect(help, &QPushButton::clicked, this, &TForm1::helpClick);
    CleanRegistry = makeButton(Panel_Main, "清除(&C)", "移除 STRIMMO 注册表项", 226, 172, 72, 25);
    connect(CleanRegistry, &QPushButton::clicked, this, &TForm1::CleanRegistryClick);

    const QString linkHint = text("打开 ") + QString::fromLatin1(kHomepage);
    Label2 = makeLabel(Panel_Main, text("免费软件"), 195, 203);
    Label2->setToolTip(linkHint);
    // Label2 shows the same tooltip and takes the same click as the link, but keeps an arrow
    // cursor and black text.
    Label2->setCursor(Qt::ArrowCursor);
    Label2->setStyleSheet(QStringLiteral("color: black;"));
    // Releases of the mouse on either label become homepageClick in eventFilter.
    Label2->installEventFilter(this);
    homepage = makeLabel(Panel_Main, text(kHomepageCaption), 248, 203);
    homepage->setToolTip(linkHint);
    homepage->setCursor(Qt::PointingHandCursor);
    homepage->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
    homepage->installEventFilter(this);

    // Counter strip between the panel and the list; counts start at "0", the playlist counters at
    // "-".
    Panel_Count = new QFrame(this);
    makeLabel(Panel_Count, text("MP3 文件:"), 8, 6);
    makeLabel(Panel_Count, text("ID3v1标签:"), 8, 22);
    makeLabel(Panel_Count, text("ID3v2 标签:"), 8, 38);
    makeLabel(Panel_Count, text("M3U 列表:"), 192, 6);
    makeLabel(Panel_Count, text("PLS 列表:"), 192, 22);
    filesfound = makeLabel(Panel_Count, QStringLiteral("0"), 73, 6);
    id3v1tags = makeLabel(Panel_Count, QStringLiteral("0"), 73, 22);
    id3v2tags = makeLabel(Panel_Count, QStringLiteral("0"), 73, 38);
    M3Ufound = makeLabel(Panel_Count, QStringLiteral("-"), 246, 6);
    PLSfound = makeLabel(Panel_Count, QStringLiteral("-"), 246, 22);

    FileList = new vcl::TListView(this);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm1::FileListColumnClick);
    connect(FileList, &vcl::TListView::openRequested, this, &TForm1::openfile1Click);
    connect(FileList, &vcl::TListView::copyRequested, this, &TForm1::copyfilepathtoclipboard1Click);
    connect(FileList, &vcl::TListView::openFolderRequested, this, &TForm1::openpathinexplorer1Click);
    // A double-click opens the first selected row, whichever cell was hit.
    connect(FileList, &QTableWidget::doubleClicked, this, [this](const QModelIndex&) { openfile1Click(); });

    PopupMenu1 = new QMenu(this);
    openfile1 = PopupMenu1->addAction(text("打开/运行 文件"), this, &TForm1::openfile1Click);
    openfile1->setShortcut(QKeySequence(Qt::Key_Return));
    copyfilepathtoclipboard1 =
        PopupMenu1->addAction(text("将路径复制到剪贴板"), this, &TForm1::copyfilepathtoclipboard1Click);
    copyfilepathtoclipboard1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    openpathinexplorer1 =
        PopupMenu1->addAction(text("在浏览器中打开路径"), this, &TForm1::openpathinexplorer1Click);
    openpathinexplorer1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The list handles the keys itself; the menu only shows them.
    for (QAction* action : {openfile1, copyfilepathtoclipboard1, openpathinexplorer1})
        action->setShortcutContext(Qt::WidgetShortcut);
    // The point comes in viewport coordinates, so it is mapped to the screen from the viewport,
    // not from the table.
    connect(FileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& where) { PopupMenu1->popup(FileList->viewport()->mapToGlobal(where)); });

    // Tab order: start, folder, browse, sub-folders, tags, clean registry,
    // exit, options, playlists, help; the list after the panels.
    QWidget* order[] = {start,           directory,     BitBtn1,  subdirectories, remove2,
                        remove1,         CleanRegistry, Button1,  modonly,        ignoreattributes,
                        msgwhenfinished, cleanM3U,      cleanPLS, help,           FileList};
    // Each step links one widget after the one before it, so the array order is the tab order and
    // FileList ends it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::FormCreate(const CommandLine& commandLine) {
    m_logic.FormCreate(commandLine);
}

void TForm1::optionsChanged() {
    // Starts from the logic's current options so any field without a check box keeps its value.
    Options options = m_logic.options();
    options.includeSubdirectories = subdirectories->isChecked();
    options.remove1 = remove1->isChecked();
    options.remove2 = remove2->isChecked();
    options.cleanM3U = cleanM3U->isChecked();
    options.cleanPLS = cleanPLS->isChecked();
    options.ignoreAttributes = ignoreattributes->isChecked();
    options.modifiedOnly = modonly->isChecked();
    options.popupWhenFinished = msgwhenfinished->isChecked();
    m_logic.setOptions(options);
}

void TForm1::startClick() {
    // The field's text is sent first so the run uses what is shown, even if it was set without an
    // edit.
    m_logic.setDirectory(vcl::toLocal(directory->text()));
    m_logic.startClick();
}

void TForm1::directoryEnter() {
    m_logic.directoryEnter();
}

void TForm1::directoryExit() {
    // The final text is sent before directoryExit so the logic sees the folder as it was left.
    m_logic.setDirectory(vcl::toLocal(directory->text()));
    m_logic.directoryExit();
}

void TForm1::directoryKeyPress() {
    // Enter in the folder field acts as the start button.
    startClick();
}

void TForm1::BitBtn1Click() {
    // The chooser opens where the typed folder is.
    if (auto chosen = m_dialogs.browseFolder(vcl::toLocal(directory->text()))) {
        // A trailing slash is appended so the logic always receives a folder ending in '/'.
        if (chosen->empty() || chosen->back() != '/')
            *chosen += '/';
        // Compares folders without trailing slashes, so "/music/" equals "/music"; a lone "/" is
        // kept as it is.
        const auto folderOf = [](std::string path) {
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            return path;
        };
        // Computed before setDirectory replaces the logic's folder, so it compares against the old
        // one.
        const bool another = folderOf(*chosen) != folderOf(m_logic.directory());
        directory->setText(vcl::fromLocal(*chosen));
        m_logic.setDirectory(*chosen);
        // The list and the counts told of the old folder.
        if (another && !m_logic.running())
            m_logic.CleanUp();
    }
}

void TForm1::FileListColumnClick(int column) {
    // SortColumn records the last clicked column; the list always sorts ascending on it, so a
    // second click on it does not reverse the order.
    SortColumn = column;
    FileList->sortByColumn(column);
}

void TForm1::openfile1Click() {
    // Uses the selected row with the lowest row number; with no selection nothing happens.
    if (const auto path = FileList->firstSelectedPath())
        m_shell.open(vcl::fromLocal(*path));
}

void TForm1::copyfilepathtoclipboard1Click() {
    if (const auto path = FileList->firstSelectedPath())
        m_shell.setClipboardText(vcl::fromLocal(*path));
}

void TForm1::openpathinexplorer1Click() {
    // Keeps everything up to and including the last '/', so "/a/b.mp3" opens "/a/"; with no '/',
    // rfind gives npos, npos + 1 wraps to 0, and the path is empty.
    if (const auto path = FileList->firstSelectedPath())
        m_shell.open(vcl::fromLocal(path->substr(0, path->rfind('/') + 1)));
}

void TForm1::helpClick() {
    // With no help file found, an error box is shown instead.
    if (const auto file = helpFile(m_environment))
        m_shell.open(vcl::fromLocal(*file));
    else
        m_dialogs.show({u"Error", u"readme.html not found in STRIMMO directory.",
                        platform::MessageIcon::Error, platform::MessageButtons::Ok});
}

void TForm1::homepageClick() {
    // The link label opens the same help page as the help button.
    helpClick();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::CleanRegistryClick() {
    m_logic.CleanRegistryClick();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == directory) {
        // Coming back from another window or a menu is no entering or
        // leaving of the field.
        const auto reason = [event] { return static_cast<QFocusEvent*>(event)->reason(); };
        // reason() casts to QFocusEvent, and short-circuit evaluation calls it only after the type
        // test has matched FocusIn or FocusOut.
        if (event->type() == QEvent::FocusIn && reason() != Qt::ActiveWindowFocusReason &&
            reason() != Qt::PopupFocusReason)
            directoryEnter();
        else if (event->type() == QEvent::FocusOut && reason() != Qt::ActiveWindowFocusReason &&
                 reason() != Qt::PopupFocusReason)
            directoryExit();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                directoryKeyPress();
                // Consumed so Enter reaches neither the line edit nor the window's keyPressEvent,
                // which would click start a second time.
                return true;
            }
        }
    } else if ((watched == homepage || watched == Label2) && event->type() == QEvent::MouseButtonRelease) {
        homepageClick();
        // Swallowed so the label does nothing else with the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // The start button is the window's default button; a focused button
    // answers Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused push button such as Exit or Help is clicked in place of start.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            start->click();
        // Returned without the base handler, so Enter goes no further.
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    // The top strip and the counters keep fixed heights; the list takes what is left below them.
    Panel_Top->setGeometry(0, 0, w, kTopHeight);
    Panel_Count->setGeometry(0, kTopHeight, w, kCountHeight);
    const int listHeight = height() - kTopHeight - kCountHeight;
    FileList->setGeometry(0, kTopHeight + kCountHeight, w, std::max(0, listHeight));
    // Compact height 220 gives 220 - 220 - 56 = -56, so the list gets height 0 and is hidden;
    // Running's 276 gives 0, also hidden; Results' 526 gives 250.
    FileList->setVisible(listHeight > 0);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing is never refused: a running walk stops at its next file.
    if (!m_closed) {
        // close() can come again from the Exit button, closeWindow or quitProgram; the flag lets
        // the logic's close handlers run only once.
        m_closed = true;
        m_logic.FormCloseQuery();
        m_logic.FormClose();
    }
    // Accepted in every case, including a second close.
    event->accept();
}

void TForm1::setCounterText(Counter counter, const std::string& value) {
    QLabel* label = nullptr;
    switch (counter) {
    case Counter::MP3:
        label = filesfound;
        break;
    case Counter::ID3v1:
        label = id3v1tags;
        break;
    case Counter::ID3v2:
        label = id3v2tags;
        break;
    case Counter::M3U:
        label = M3Ufound;
        break;
    case Counter::PLS:
        label = PLSfound;
        break;
    }
    label->setText(vcl::fromLocal(value));
    // Resized to the new text so a longer count is not cut off.
    label->adjustSize();
}

void TForm1::setStartCaption(const std::string& caption) {
    start->setText(vcl::fromLocal(caption));
}

void TForm1::setDirectoryText(const std::string& value) {
    directory->setText(vcl::fromLocal(value));
}

void TForm1::showOptions(const Options& options) {
    const std::pair<QCheckBox*, bool> boxes[] = {{subdirectories, options.includeSubdirectories},
                                                 {remove1, options.remove1},
                                                 {remove2, options.remove2},
                                                 {cleanM3U, options.cleanM3U},
                                                 {cleanPLS, options.cleanPLS},
                                                 {ignoreattributes, options.ignoreAttributes},
                                                 {modonly, options.modifiedOnly},
                                                 {msgwhenfinished, options.popupWhenFinished}};
    for (const auto& [box, on] : boxes) {
        // Signals are blocked so setting a box does not call optionsChanged and send half-updated
        // options back to the logic.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
}

void TForm1::setFormLayout(FormLayout layout) {
    switch (layout) {
    // A window whose minimum and maximum sizes agree has a fixed border and
    // no maximise button; changing the window's flags instead would make a
    // new native window and lose its place and focus.
    case FormLayout::Compact:
        // The minimum is reset first because Results left it at the enlarged size; setFixedSize
        // then pins both bounds to 313×220.
        setMinimumSize(0, 0);
        setFixedSize(kPanelWidth, kTopHeight);
        break;
    case FormLayout::Running:
        // Keeps the current width, which may have been widened in Results, and fixes the height at
        // 220 + 56 = 276.
        setFixedSize(width(), kTopHeight + kCountHeight);
        break;
    case FormLayout::Results:
        // The current size becomes the minimum and the maximum is lifted, then the height grows to
        // 526, leaving 250 pixels for the list.
        setMinimumSize(size());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width(), kTopHeight + kCountHeight + kListHeight);
        break;
    }
}

void TForm1::clearList() {
    FileList->setRowCount(0);
}

void TForm1::addRow(const std::string& name, const std::string& id3v1, const std::string& id3v2,
                    const std::string& path) {
    // The path stays as raw bytes and is stored with the row for the open, copy and folder
    // actions.
    FileList->addRow(vcl::fromLocal(name), vcl::fromLocal(id3v1), vcl::fromLocal(id3v2), path);
}

void TForm1::setBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Counted so setBusyCursor(false) and the destructor pop no more cursors than were pushed.
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

void TForm1::processMessages() {
    // Handles pending events, such as paints and clicks, while the caller is still busy.
    QCoreApplication::processEvents();
}

void TForm1::focusDirectory() {
    // OtherFocusReason passes the filter in eventFilter, so this counts as entering the field and
    // calls directoryEnter.
    directory->setFocus(Qt::OtherFocusReason);
}

void TForm1::focusStart() {
    start->setFocus(Qt::OtherFocusReason);
}

void TForm1::activateWindow() {
    // Only a visible window is raised and activated; before it is shown, the call does nothing.
    if (isVisible()) {
        raise();
        QWidget::activateWindow();
    }
}

void TForm1::moveWindow(std::int32_t left, std::int32_t top) {
    move(left, top);
}

std::pair<std::int32_t, std::int32_t> TForm1::windowPosition() const {
    return {pos().x(), pos().y()};
}

bool TForm1::askYesCancel(const std::string& question) {
    return m_dialogs.askYesCancel(question);
}

void TForm1::closeWindow() {
    close();
}

void TForm1::quitProgram() {
    // Set even while hidden, so quitRequested can be checked after FormCreate to leave the window
    // unshown.
    m_quitRequested = true;
    if (isVisible()) {
        close();
        // close comes first so closeEvent runs the logic's close handlers; then the event loop is
        // asked to end.
        QCoreApplication::quit();
    }
}

} // namespace strimmo
