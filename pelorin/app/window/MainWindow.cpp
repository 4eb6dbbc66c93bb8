// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/MainWindow.h"

#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/window/SectionStore.h"
#include "pelorin/gui/EasyDrag.h"
#include "pelorin/gui/MessageBoxW.h"
#include "pelorin/gui/Surface.h"
#include "platform/Text.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtText.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace s::app::window {

namespace text_id = lang::text_id;

using platform::qt::fromQString;
using platform::qt::toQString;

namespace {

// Stored beside the window's other View choices, as 1 or 0; absent means
// keep.
constexpr std::u16string_view kKeepTagsValue = u"KeepTags";
constexpr std::u16string_view kOutputFolderValue = u"OutputFolder";
constexpr std::u16string_view kSkipConvertedValue = u"SkipConverted";
// The chosen folder in the View menu: longer paths are cut in the middle.
constexpr std::size_t kShownFolderLength = 40;

// Only local files can be converted; a drag of anything else is refused
// at once, so the pointer shows it.
bool carriesFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::ranges::any_of(urls, [](const QUrl& url) { return url.isLocalFile(); });
}

QColor blend(const QColor& base, const QColor& tint, double share) {
    const auto mix = [&](int a, int b) { return static_cast<int>(a + (b - a) * share + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

} // namespace

class DropBox::Filter final : public QObject {
public:
    explicit Filter(DropBox& box) : m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (carriesFiles(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                m_box.setDragging(true);
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_box.setDragging(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            m_box.setDragging(false);
            if (!carriesFiles(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            std::vector<std::u16string> urls;
            for (const QUrl& url : drop->mimeData()->urls())
                urls.push_back(fromQString(url.toString(QUrl::FullyEncoded)));
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            m_box.takeUrls(urls);
            return true;
        }
        case QEvent::PaletteChange:
            m_box.applyLook();
            return false;
        case QEvent::FocusIn:
            m_box.setFocused(true);
            return false;
        case QEvent::FocusOut:
            m_box.setFocused(false);
            return false;
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                m_box.askToOpen();
                return true;
            default:
                return false;
            }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    DropBox& m_box;
};

DropBox::DropBox() : m_filter(std::make_unique<Filter>(*this)) {}

DropBox::~DropBox() {
    if (peer())
        peer()->removeEventFilter(m_filter.get());
}

void DropBox::afterCreate() {
    Box::afterCreate();
    peer()->setAcceptDrops(true);
    peer()->setFocusPolicy(Qt::TabFocus);
    peer()->installEventFilter(m_filter.get());
    applyLook();
}

void DropBox::setFocused(bool on) {
    if (m_focused == on)
        return;
    m_focused = on;
    applyLook();
}

void DropBox::setDragging(bool on) {
    if (m_dragging == on)
        return;
    m_dragging = on;
    applyLook();
}

void DropBox::applyLook() {
    const QPalette palette = peer() ? peer()->palette() : QApplication::palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    // The keyboard focus shows as a drag does, a little lighter.
    const QColor fill = blend(base, highlight, m_dragging ? 0.30 : m_focused ? 0.20 : 0.10);
    const QColor frame = m_dragging || m_focused ? highlight : blend(base, highlight, 0.35);
    setExtraColour(frame.red(), frame.green(), frame.blue());
    setBackgroundColour(fill.red(), fill.green(), fill.blue());
}

void DropBox::takeUrls(const std::vector<std::u16string>& urls) {
    m_paths.clear();
    for (const std::u16string& text : urls) {
        // File managers send percent-encoded file URLs; anything else (a
        // web address dragged from a browser) is no file of ours.
        const std::u16string path =
            platform::qt::pathFromFileUrl(QUrl(QString::fromStdU16String(text), QUrl::StrictMode));
        if (!path.empty())
            m_paths.push_back(path);
    }
    if (!m_paths.empty())
        m_dropListeners.raise(this, kDropBoxDropped);
}

class MainWindow::FailureTexts final : public mp3conv::ITextSource {
public:
    explicit FailureTexts(lang::Localizer& localizer) : m_localizer(localizer) {}
    std::u16string text(std::int32_t id, std::u16string_view english) const override {
        const std::u16string_view text = m_localizer.text(id);
        return text.empty() ? std::u16string(english) : std::u16string(text);
    }

private:
    lang::Localizer& m_localizer;
};

// Right and middle clicks on free areas of the window.
class MainWindow::MouseFilter final : public QObject {
public:
    explicit MouseFilter(MainWindow& window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                m_window.rightClicked();
                return true;
            }
            if (mouse->button() == Qt::MiddleButton) {
                m_window.middleClicked();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& m_window;
};

MainWindow::MainWindow(AppBase& app, Services services)
    : m_app(app), m_services(std::move(services)),
      m_settings(app.store(), kMainWindowName,
                 AppWindow::Defaults{kSmallWidth, kSmallHeight, MiddleClickAction::Close}),
      m_texts(app.localizer()), m_store(std::make_unique<SectionStore>(m_settings, u"View")),
      m_context(std::make_unique<QObject>()), m_mouseFilter(std::make_unique<MouseFilter>(*this)),
      m_dropBox(std::make_unique<DropBox>()), m_formats(m_settings, m_texts) {
    if (!m_services.messages) {
        m_ownMessages = std::make_unique<platform::qt::QtMessageBox>();
        m_services.messages = m_ownMessages.get();
    }
    build();
    m_runner = std::make_unique<mp3conv::ConversionRunner>(*this, m_services.transcode, m_services.probe);
}

MainWindow::~MainWindow() {
    shutDown();
    m_runner.reset();
    // Take the window apart before its parts go, so that no layout runs
    // over parts already destroyed.
    m_window.content().removeLayoutListener(this);
    m_window.content().removeAllChildren();
    m_window.setMenu(nullptr);
}

std::u16string MainWindow::text(std::int32_t id) {
    return m_texts.text(id);
}

void MainWindow::build() {
    m_window.setTextSource(&m_texts);
    m_window.setStore(m_store.get());
    m_window.setCaption(text(text_id::kProgramTitle));
    m_window.setCaptionId(text_id::kProgramTitle);
    m_window.addCloseListener(this);
    buildMenus();

    gui::win::Box& content = m_window.content();
    content.setModeColumn();
    content.setMargins(4);
    content.setVerticalGap(5);

    // The drop box takes the whole width and every pixel of height the
    // other rows leave; it never gets less than its two texts need.
    DropBox& drop = *m_dropBox;
    drop.setModeColumn();
    drop.setVerticalGap(6);
    drop.setMargins(8);
    drop.setPercentWidth(100, gui::win::Box::Relayout::No);
    drop.setPercentHeight(100, gui::win::Box::Relayout::No);
    m_dropCaption.setCaption(text(text_id::kDropBoxCaption));
    m_dropCaption.setCaptionId(text_id::kDropBoxCaption);
    m_dropCaption.setBold(true);
    // The second text starts with its own line break; long lists of file
    // types wrap within the box.
    m_dropText.fontSetting().setMultiLine(true);
    m_dropText.setCaption(text(text_id::kDropBoxText) + text(text_id::kDropBoxFileTypes));
    drop.addChild(&m_dropCaption);
    drop.addChild(&m_dropText);
    drop.addDropListener(this);
    // For screen readers a button that opens the file chooser.
    drop.setAccessibleRole(QAccessible::Button);
    drop.setAccessibleName(text(text_id::kDropBoxText));
    content.addChild(&drop);

    // Captions in one column, values in the next: the "Convert to" row
    // lines up with the option rows below it.
    m_convertRow.setModeRow();
    m_convertRow.setHorizontalGap(kCaptionGap);
    m_convertRow.alignMiddle();
    m_convertRow.setPercentWidth(100, gui::win::Box::Relayout::No);
    m_convertLabel.setCaption(text(text_id::kConvertToLabel));
    m_convertLabel.setCaptionId(text_id::kConvertToLabel);
    m_convertLabel.setCaptionOf(m_formats.list());
    m_convertRow.addChild(&m_convertLabel);
    m_formats.list().setPercentWidth(100);
    m_convertRow.addChild(&m_formats.list());
    content.addChild(&m_convertRow);

    m_formats.restore();
    m_formats.list().addSelectionListener(this);
    m_panelHolder.setModeColumn();
    m_panelHolder.setPercentWidth(100, gui::win::Box::Relayout::No);
    content.addChild(&m_panelHolder);

    // Keep on Top at the left, the view switch at the right.
    m_buttonRow.setModeRow();
    m_buttonRow.alignMiddle();
    // The spacer is the gap: a row puts no gap after a child that may
    // shrink to nothing, yet places one when it does not.
    m_buttonRow.setHorizontalGap(0);
    m_buttonRow.setPercentWidth(100, gui::win::Box::Relayout::No);
    m_keepOnTop.setCaption(text(text_id::kKeepOnTopCheckBox));
    m_keepOnTop.setCaptionId(text_id::kKeepOnTopCheckBox);
    m_keepOnTop.setCheckedSilently(m_settings.keepOnTop());
    m_keepOnTop.addCheckedListener(this);
    m_keepOnTop.addUncheckedListener(this);
    m_buttonRow.addChild(&m_keepOnTop);
    m_buttonGap.setMinimumSize(kCaptionGap, 0);
    m_buttonGap.setPercentWidth(100);
    m_buttonRow.addChild(&m_buttonGap);
    m_viewButton.addClickListener(this);
    m_buttonRow.addChild(&m_viewButton);
    content.addChild(&m_buttonRow);

    // The status text takes what the link or the progress row leaves. Both
    // rows stay in a pile of the height of the taller, so that switching
    // between them moves nothing else.
    m_statusArea.setModeRow();
    m_statusArea.setHorizontalGap(6);
    m_statusArea.alignMiddle();
    m_statusArea.setPercentWidth(100, gui::win::Box::Relayout::No);
    m_status.setCaption(text(text_id::kStatusReady));
    m_status.setAccessibleRole(QAccessible::StatusBar);
    m_status.fontSetting().setEllipsis(true);
    m_status.setPercentWidth(100);
    m_statusArea.addChild(&m_status);
    m_idleRow.setModeRow();
    m_idleRow.alignMiddle();
    m_link.setCaption(u"zelk");
    m_link.setClickable(true);
    m_link.setUnderline(true);
    m_link.addClickListener(this);
    m_idleRow.addChild(&m_link);
    m_rowHolder.setModePile();
    m_rowHolder.alignMiddle();
    m_rowHolder.alignRight();
    m_rowHolder.addChild(&m_idleRow);
    m_busyRow.setModeRow();
    m_busyRow.setHorizontalGap(4);
    m_busyRow.alignMiddle();
    m_progress.setPreferredSize(90, 16);
    m_progress.setMinimumSize(40, 16);
    m_progress.setRange(0, 1000);
    m_progress.setAccessibleName(text(text_id::kProgressName));
    m_busyRow.addChild(&m_progress);
    m_cancel.setCaption(text(text_id::kCancel));
    m_cancel.setCaptionId(text_id::kCancel);
    m_cancel.addClickListener(this);
    m_busyRow.addChild(&m_cancel);
    m_busyRow.setVisible(false, gui::Redraw::No);
    m_rowHolder.addChild(&m_busyRow);
    m_statusArea.addChild(&m_rowHolder);
    content.addChild(&m_statusArea);
    content.addLayoutListener(this);

    m_rightClickTransform = m_settings.rightClickTransform();
    m_easyDrag = m_settings.easyDrag();
    setCompactView(m_settings.compactView(), false);
}

void MainWindow::buildMenus() {
    using gui::win::MenuItemSpec;
    m_viewMenu.build(
        {MenuItemSpec{menu_key::kKeepOnTop, {}, text_id::kViewKeepOnTop, {}, false, true},
         MenuItemSpec{menu_key::kRightClickTransform, {}, text_id::kViewRightClickTransform, {}, false, true},
         MenuItemSpec{menu_key::kEasyDrag, {}, text_id::kViewEasyDrag, {}, false, true},
         MenuItemSpec{menu_key::kCloseByWheelClick, {}, text_id::kViewCloseByWheelClick, {}, false, true},
         MenuItemSpec{menu_key::kKeepTags, {}, text_id::kViewKeepTags, {}, false, true},
         MenuItemSpec{-1, {}, -1, {}, true, false},
         MenuItemSpec{menu_key::kSaveBeside, {}, text_id::kViewSaveBeside, {}, false, true},
         MenuItemSpec{menu_key::kSaveToFolder, {}, text_id::kViewSaveToFolder, {}, false, true},
         MenuItemSpec{-1, {}, -1, {}, true, false},
         MenuItemSpec{menu_key::kSkipConverted, {}, text_id::kViewSkipConverted, {}, false, true}},
        &m_texts);
    m_viewMenu.setTitle(text(text_id::kViewMenu), m_texts.englishText(text_id::kViewMenu));
    m_viewMenu.checkItem(menu_key::kKeepOnTop, m_settings.keepOnTop());
    m_viewMenu.checkItem(menu_key::kRightClickTransform, m_settings.rightClickTransform());
    m_viewMenu.checkItem(menu_key::kEasyDrag, m_settings.easyDrag());
    m_viewMenu.checkItem(menu_key::kCloseByWheelClick,
                         m_settings.onMiddleClick() == MiddleClickAction::Close);
    m_keepTags = m_settings.store().getBool(m_settings.sectionPath(u"View").view(), kKeepTagsValue, true);
    m_viewMenu.checkItem(menu_key::kKeepTags, m_keepTags);
    {
        const str::StrBuffer view = m_settings.sectionPath(u"View");
        str::StrBuffer folder;
        m_settings.store().getString(folder, view.view(), kOutputFolderValue, u"");
        m_outputFolder = std::u16string(folder.view());
        m_skipConverted = m_settings.store().getBool(view.view(), kSkipConvertedValue, false);
    }
    showOutputChoice();
    m_viewMenu.addListener(this);

    lang::Localizer& localizer = m_app.localizer();
    std::vector<MenuItemSpec> languages;
    for (std::size_t i = 0; i < localizer.languageCount(); ++i) {
        MenuItemSpec item;
        item.key = static_cast<int>(i);
        item.caption = std::u16string(localizer.language(i).trueName());
        item.english = std::u16string(localizer.language(i).engName());
        item.checkable = true;
        languages.push_back(std::move(item));
    }
    MenuItemSpec separator;
    separator.key = -1;
    separator.separator = true;
    languages.push_back(separator);
    languages.push_back(
        MenuItemSpec{static_cast<int>(localizer.languageCount()), {}, text_id::kLanguageTranslate});
    m_languageMenu.build(languages, &m_texts);
    m_languageMenu.setTitle(text(text_id::kLanguageMenu), m_texts.englishText(text_id::kLanguageMenu));
    if (const auto current = localizer.currentIndex())
        m_languageMenu.checkRadio(0, static_cast<int>(localizer.languageCount()) - 1,
                                  static_cast<int>(*current));
    m_languageMenu.addListener(this);

    m_aboutMenu.build({MenuItemSpec{menu_key::kVersionInformation, {}, text_id::kAboutVersionInformation},
                       MenuItemSpec{menu_key::kSoftwarePage, {}, text_id::kAboutSoftwarePage},
                       MenuItemSpec{menu_key::kTellDevelopers, {}, text_id::kAboutTellDevelopers},
                       MenuItemSpec{menu_key::kMoreSoftware, {}, text_id::kMoreSoftware}},
                      &m_texts);
    m_aboutMenu.setTitle(text(text_id::kAboutMenu), m_texts.englishText(text_id::kAboutMenu));
    m_aboutMenu.addListener(this);

    m_menuBar.addMenu(&m_viewMenu);
    m_menuBar.addMenu(&m_languageMenu);
    m_menuBar.addMenu(&m_aboutMenu);
    m_window.setMenu(&m_menuBar);
}

void MainWindow::show() {
    if (m_window.peer()) {
        m_window.show();
        return;
    }
    // No skinner: the controls wear the desktop's own style and follow its
    // theme, dark ones included.
    m_window.create();
    m_window.setKeepOnTop(m_settings.keepOnTop());
    const int width = m_compact ? m_settings.smallWidth() : m_settings.largeWidth();
    const int height = m_compact ? m_settings.smallHeight() : m_settings.largeHeight();
    m_window.restoreGeometry(width, height);
    // The stored view decides the size; "Width" and "Height" follow it.
    if (!m_settings.maximized())
        m_window.setSize(width, height);
    // Clicks that no control takes travel up to the window: right and
    // middle clicks on free areas, labels and option rows alike.
    if (QWidget* top = m_window.peer()) {
        top->installEventFilter(m_mouseFilter.get());
        m_easyDragFilter = std::make_unique<gui::win::EasyDrag>(*top, [this] { return m_easyDrag; });
        top->installEventFilter(m_easyDragFilter.get());
        // The keyboard's ways in: Ctrl+O adds files, F10 opens the menus.
        auto* open = new QShortcut(QKeySequence::Open, top);
        QObject::connect(open, &QShortcut::activated, [this] { openFiles(); });
        auto* menus = new QShortcut(QKeySequence(Qt::Key_F10), top);
        QObject::connect(menus, &QShortcut::activated, [this] { m_menuBar.activateFirst(); });
        // Boxes on this window are centred over it, not on the screen.
        if (auto* own = dynamic_cast<platform::qt::QtMessageBox*>(m_ownMessages.get()))
            own->setParent(top);
    }
    relayout();
    m_window.show();
}

void MainWindow::showAndRaise() {
    QWidget* top = m_window.peer();
    if (!top)
        return;
    if (top->isMinimized())
        top->showNormal();
    else
        top->show();
    top->raise();
    top->activateWindow();
}

void MainWindow::setCompactView(bool compact, bool byUser) {
    if (byUser && m_window.peer() && !m_window.peer()->isMaximized()) {
        if (m_compact)
            m_settings.setSmallSize(m_window.getWidth(), m_window.getHeight());
        else
            m_settings.setLargeSize(m_window.getWidth(), m_window.getHeight());
    }
    m_compact = compact;
    // The panel leaves the window in compact view, so that it takes no room.
    if (compact)
        m_panelHolder.removeChild(&m_formats.panel().box());
    else
        m_panelHolder.addChild(&m_formats.panel().box());
    const std::int32_t captionId = compact ? text_id::kAdvancedOptions : text_id::kMinimize;
    m_viewButton.setCaption(text(captionId));
    m_viewButton.setCaptionId(captionId);
    const int width = compact ? m_settings.smallWidth() : m_settings.largeWidth();
    const int height = compact ? m_settings.smallHeight() : m_settings.largeHeight();
    if (m_window.peer() && m_window.peer()->isMaximized())
        m_window.restore();
    // The view's minimum goes first, so that the stored size cannot fight
    // the old view's.
    m_window.clearMinimumSize();
    // Half-changed content must not set a minimum on the way.
    m_relayingOut = true;
    m_window.setSize(width, height);
    m_relayingOut = false;
    relayout();
    m_settings.setCompactView(compact);
}

void MainWindow::showBusyRow(bool busy) {
    m_idleRow.setVisible(!busy);
    m_busyRow.setVisible(busy);
    m_rowHolder.layout();
    m_statusArea.layout();
    m_window.orderTabsVisually();
}

void MainWindow::alignColumns() {
    OptionPanel& panel = m_formats.panel();
    int captions = m_convertLabel.storedPreferredWidth();
    if (!m_compact)
        captions = std::max(captions, panel.captionColumnWidth());
    if (m_convertLabel.fixedWidth() != captions) {
        m_convertLabel.setFixedWidth(captions);
        m_convertRow.layout();
    }
    if (!m_compact)
        panel.setCaptionColumnWidth(captions);
    // The busy row is measured while hidden, so the pile keeps the height
    // of the taller row in both states.
    const int rows = std::max(m_idleRow.preferredHeight(), m_busyRow.preferredHeight());
    if (m_rowHolder.fixedHeight() != rows)
        m_rowHolder.setFixedHeight(rows, gui::win::Box::Relayout::No);
}

void MainWindow::relayout() {
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    m_window.layout();
    gui::win::layoutTree(m_window.content());
    alignColumns();
    gui::win::layoutTree(m_window.content());
    m_relayingOut = false;
    updateMinimumSize();
    // Tab follows the rows as they now stand, whatever order the controls
    // were made in.
    m_window.orderTabsVisually();
}

void MainWindow::updateMinimumSize() {
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    // The stored sizes are wishes: a window too small for its texts in this
    // language and view grows to fit them.
    m_window.fitToContent();
    m_relayingOut = false;
}

void MainWindow::setKeepOnTop(bool on) {
    m_keepOnTop.setCheckedSilently(on);
    m_viewMenu.checkItem(menu_key::kKeepOnTop, on);
    m_window.setKeepOnTop(on);
    m_settings.setKeepOnTop(on);
}

void MainWindow::setKeepTags(bool on) {
    m_keepTags = on;
    m_settings.store().setBool(m_settings.sectionPath(u"View").view(), kKeepTagsValue, on);
    m_viewMenu.checkItem(menu_key::kKeepTags, on);
}

void MainWindow::setOutputFolder(std::u16string folder) {
    m_outputFolder = std::move(folder);
    m_settings.store().setString(m_settings.sectionPath(u"View").view(), kOutputFolderValue, m_outputFolder);
    showOutputChoice();
}

namespace {

// A menu item's text without its dots titles the chooser it opens.
QString chooserTitle(std::u16string_view item) {
    QString title = toQString(item);
    while (title.endsWith(u'.') || title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

// What the chooser shows at first: the files this program converts.
constexpr const char* kAudioAndVideoPatterns[] = {
    "3g2", "3gp", "aac", "ac3",  "aif", "aifc", "aiff", "amr", "ape", "asf",  "au",  "avi", "caf",
    "dts", "dv",  "f4v", "flac", "flv", "m2ts", "m4a",  "m4b", "m4v", "mka",  "mkv", "mov", "mp2",
    "mp3", "mp4", "mpc", "mpeg", "mpg", "mts",  "oga",  "ogg", "ogv", "opus", "ra",  "rm",  "rmvb",
    "spx", "tp",  "ts",  "tta",  "vob", "wav",  "webm", "wma", "wmv", "wv"};

QString audioAndVideoFilter(const QString& name) {
    QStringList patterns;
    for (const char* extension : kAudioAndVideoPatterns) {
        // Names from cameras and old disks are often in capitals.
        patterns << QStringLiteral("*.") + QLatin1String(extension)
                 << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    }
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

void MainWindow::openFiles() {
    if (m_runner->busy())
        return;
    const std::u16string start = m_lastOpenFolder.empty() ? fromQString(QDir::homePath()) : m_lastOpenFolder;
    std::vector<std::u16string> chosen;
    if (m_services.chooseFiles) {
        chosen = m_services.chooseFiles(start);
    } else {
        const QString filters = audioAndVideoFilter(toQString(text(text_id::kAudioAndVideoFiles))) +
                                QStringLiteral(";;") + toQString(text(text_id::kAllFiles)) +
                                QStringLiteral(" (*)");
        for (const QString& file : QFileDialog::getOpenFileNames(
                 m_window.peer(), chooserTitle(text(text_id::kOpenFiles)), toQString(start), filters))
            chosen.push_back(fromQString(file));
    }
    if (chosen.empty())
        return;
    const std::u16string& first = chosen.front();
    if (const std::size_t slash = first.rfind(u'/'); slash != std::u16string::npos)
        m_lastOpenFolder = first.substr(0, std::max<std::size_t>(slash, 1));
    filesDropped(chosen);
}

void MainWindow::chooseOutputFolder() {
    std::u16string start = m_outputFolder;
    if (start.empty())
        start = fromQString(QDir::homePath());
    std::u16string chosen;
    if (m_services.chooseFolder) {
        chosen = m_services.chooseFolder(start);
    } else {
        chosen = fromQString(QFileDialog::getExistingDirectory(
            m_window.peer(), chooserTitle(text(text_id::kViewSaveToFolder)), toQString(start)));
    }
    // A cancelled chooser leaves the choice as it was.
    if (!chosen.empty())
        setOutputFolder(std::move(chosen));
    else
        showOutputChoice();
}

void MainWindow::setSkipConverted(bool on) {
    m_skipConverted = on;
    m_settings.store().setBool(m_settings.sectionPath(u"View").view(), kSkipConvertedValue, on);
    m_viewMenu.checkItem(menu_key::kSkipConverted, on);
}

void MainWindow::showOutputChoice() {
    m_viewMenu.checkItem(menu_key::kSaveBeside, m_outputFolder.empty());
    m_viewMenu.checkItem(menu_key::kSaveToFolder, !m_outputFolder.empty());
    m_viewMenu.checkItem(menu_key::kSkipConverted, m_skipConverted);
    std::u16string caption = text(text_id::kViewSaveToFolder);
    if (!m_outputFolder.empty())
        caption += u"  " + shortFolderName(m_outputFolder, fromQString(QDir::homePath()));
    m_viewMenu.setItemCaption(menu_key::kSaveToFolder, caption);
}

std::u16string MainWindow::shortFolderName(std::u16string_view folder, std::u16string_view home) {
    std::u16string shown(folder);
    while (shown.size() > 1 && shown.back() == u'/')
        shown.pop_back();
    if (!home.empty() && home != u"/" && shown.starts_with(home) &&
        (shown.size() == home.size() || shown[home.size()] == u'/'))
        shown = u"~" + shown.substr(home.size());
    if (shown.size() <= kShownFolderLength)
        return shown;
    // The start says which disk, the end which folder: the middle goes.
    const std::size_t tail = kShownFolderLength * 2 / 3;
    const std::size_t head = kShownFolderLength - tail - 1;
    return shown.substr(0, head) + u"\u2026" + shown.substr(shown.size() - tail);
}

pelorin::ffmpeg::TagHandling MainWindow::tagHandling() const {
    return m_keepTags ? pelorin::ffmpeg::TagHandling::KeepTagsAndCover
                      : pelorin::ffmpeg::TagHandling::AsCommandLine;
}

void MainWindow::rightClicked() {
    if (m_rightClickTransform)
        setCompactView(!m_compact, true);
}

void MainWindow::middleClicked() {
    switch (m_settings.onMiddleClick()) {
    case MiddleClickAction::Close:
        m_window.close();
        break;
    case MiddleClickAction::Iconize:
        m_window.minimise();
        break;
    case MiddleClickAction::DoNothing:
        break;
    }
}

void MainWindow::openUrlById(std::int32_t id) {
    // The pack names a shipped page; a missing one opens nothing.
    const std::u16string url = m_app.pages().url(text(id));
    if (m_services.openUrl && !url.empty())
        m_services.openUrl(url);
}

void MainWindow::menuChosen(int key) {
    switch (key) {
    case menu_key::kKeepOnTop:
        setKeepOnTop(!m_settings.keepOnTop());
        return;
    case menu_key::kRightClickTransform:
        m_rightClickTransform = !m_rightClickTransform;
        m_settings.setRightClickTransform(m_rightClickTransform);
        m_viewMenu.checkItem(key, m_rightClickTransform);
        return;
    case menu_key::kEasyDrag:
        m_easyDrag = !m_easyDrag;
        m_settings.setEasyDrag(m_easyDrag);
        m_viewMenu.checkItem(key, m_easyDrag);
        return;
    case menu_key::kCloseByWheelClick: {
        const bool close = m_settings.onMiddleClick() != MiddleClickAction::Close;
        m_settings.setOnMiddleClick(close ? MiddleClickAction::Close : MiddleClickAction::DoNothing);
        m_viewMenu.checkItem(key, close);
        return;
    }
    case menu_key::kKeepTags:
        setKeepTags(!m_keepTags);
        return;
    case menu_key::kSaveBeside:
        setOutputFolder({});
        return;
    case menu_key::kSaveToFolder:
        chooseOutputFolder();
        return;
    case menu_key::kSkipConverted:
        setSkipConverted(!m_skipConverted);
        return;
    default:
        break;
    }
}

void MainWindow::chooseLanguage(std::size_t index) {
    lang::Localizer& localizer = m_app.localizer();
    if (!localizer.chooseByIndex(index))
        return;
    m_app.setLanguage(localizer.language(index).engName());
    m_languageMenu.checkRadio(0, static_cast<int>(localizer.languageCount()) - 1, static_cast<int>(index));
    relabel();
}

void MainWindow::relabel() {
    m_window.languageChanged();
    m_viewMenu.reReadCaptions(m_texts);
    m_languageMenu.reReadCaptions(m_texts);
    m_aboutMenu.reReadCaptions(m_texts);
    showOutputChoice();
    m_viewMenu.setTitle(text(text_id::kViewMenu), m_texts.englishText(text_id::kViewMenu));
    m_languageMenu.setTitle(text(text_id::kLanguageMenu), m_texts.englishText(text_id::kLanguageMenu));
    m_aboutMenu.setTitle(text(text_id::kAboutMenu), m_texts.englishText(text_id::kAboutMenu));
    // Other scripts bring other fonts and line heights: the bar measures
    // its titles again, or a title that no longer fits goes to an overflow.
    m_menuBar.measure();
    m_dropText.setCaption(text(text_id::kDropBoxText) + text(text_id::kDropBoxFileTypes));
    m_dropBox->setAccessibleName(text(text_id::kDropBoxText));
    m_progress.setAccessibleName(text(text_id::kProgressName));
    // Parts out of the window (the panel in compact view) have no window to
    // re-read from: set them here.
    m_cancel.setCaption(text(text_id::kCancel));
    m_cancel.setCaptionId(text_id::kCancel);
    if (!isPanelShown())
        m_formats.panel().build(m_formats.chosenFormatId());
    if (!m_runner || !m_runner->busy())
        m_status.setCaption(text(text_id::kStatusReady));
    // The stored "ConvertTo" keeps the text the row had when it was picked;
    // a translated row picked in another language no longer matches it at
    // the next start, which then shows the default format.
    relayout();
    if (m_services.languageChanged)
        m_services.languageChanged();
}

void MainWindow::filesDropped(const std::vector<std::u16string>& paths) {
    if (paths.empty() || m_runner->busy())
        return;
    // Folders are walked on the runner's worker: a large tree never
    // freezes the window.
    m_runner->drop(paths, m_formats.setting(), tagHandling(), outputChoice(), true);
}

void MainWindow::cancel() {
    if (!m_runner->busy())
        return;
    m_runner->cancel();
    m_status.setCaption(mp3conv::kCancelingText);
}

void MainWindow::shutDown() {
    if (m_shutDown || !m_runner)
        return;
    m_shutDown = true;
    if (m_runner->busy()) {
        cancel();
        // The worker may be waiting for this thread to handle an event.
        while (m_runner->busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_runner->waitIdle();
    }
    if (m_window.peer() && !m_window.peer()->isMaximized()) {
        if (m_compact)
            m_settings.setSmallSize(m_window.getWidth(), m_window.getHeight());
        else
            m_settings.setLargeSize(m_window.getWidth(), m_window.getHeight());
    }
}

void MainWindow::onEvent(base::IObject* source, int value) {
    if (source == &m_viewMenu) {
        menuChosen(value);
    } else if (source == &m_languageMenu) {
        const std::size_t count = m_app.localizer().languageCount();
        if (static_cast<std::size_t>(value) < count)
            chooseLanguage(static_cast<std::size_t>(value));
        else if (static_cast<std::size_t>(value) == count)
            openUrlById(text_id::kTranslatorsAddress);
    } else if (source == &m_aboutMenu) {
        switch (value) {
        case menu_key::kVersionInformation:
            if (m_services.showAbout)
                m_services.showAbout();
            break;
        case menu_key::kSoftwarePage:
            openUrlById(text_id::kSoftwarePageAddress);
            break;
        case menu_key::kTellDevelopers:
            openUrlById(text_id::kTellDevelopersAddress);
            break;
        case menu_key::kMoreSoftware:
            openUrlById(text_id::kMoreSoftwareAddress);
            break;
        default:
            break;
        }
    } else if (source == &m_keepOnTop) {
        setKeepOnTop(m_keepOnTop.isChecked());
    } else if (source == m_dropBox.get()) {
        if (value == kDropBoxOpenAsked)
            openFiles();
        else
            filesDropped(m_dropBox->droppedPaths());
    } else if (source == &m_viewButton) {
        setCompactView(!m_compact, true);
    } else if (source == &m_cancel) {
        cancel();
    } else if (source == &m_link) {
        openUrlById(text_id::kMakerWebAddress);
    } else if (source == &m_window) {
        shutDown();
    } else if (source == &m_window.content() && value == gui::win::Box::kLaidOut) {
        // A resize re-wraps the drop box's text: the window's minimum
        // follows the content's.
        updateMinimumSize();
    } else if (source == &m_formats.list()) {
        // The panel was rebuilt: the large view lines up its new rows and
        // takes the size they need.
        relayout();
    }
}

void MainWindow::onWindowThread(const std::function<void()>& call) {
    if (QThread::currentThread() == m_context->thread())
        call();
    else
        QMetaObject::invokeMethod(m_context.get(), call, Qt::BlockingQueuedConnection);
}

void MainWindow::processStatusStart() {
    onWindowThread([this] {
        m_filesFound = 0;
        showBusyRow(true);
        m_progress.setRange(0, 1000);
        m_progress.setPosition(0);
    });
}

void MainWindow::processStatusUpdate(std::int32_t total, std::int32_t current,
                                     std::u16string_view outputName) {
    onWindowThread([&] {
        if (m_runner->cancelRequested())
            return;
        const mp3conv::ProgressBarState state = mp3conv::progressBarFor(total, current);
        m_progress.setRange(0, state.range);
        m_progress.setPosition(state.position);
        // In a batch of many files, which one of how many.
        if (m_filesFound > 1)
            m_status.setCaption(platform::toUtf16(std::to_string(m_runner->currentIndex()) + "/" +
                                                  std::to_string(m_filesFound) + "  ") +
                                std::u16string(outputName));
        else
            m_status.setCaption(outputName);
    });
}

void MainWindow::filesFound(std::size_t count) {
    onWindowThread([this, count] {
        m_filesFound = count;
        if (!m_runner->cancelRequested())
            m_status.setCaption(platform::toUtf16("0/" + std::to_string(count)));
    });
}

void MainWindow::reportError(std::u16string_view inputName, std::u16string_view outputName,
                             mp3conv::ResultCode result) {
    onWindowThread([&] {
        const FailureTexts texts(m_app.localizer());
        const std::u16string reportPage =
            fromQString(QString::fromStdString(m_app.pages().page(kReportPage).string()));
        std::u16string message = mp3conv::failureMessage(texts, inputName, outputName, result, reportPage);
        // Paths and file names in a right-to-left message keep their
        // leading "/" and "." where they belong.
        if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
            message = gui::keepLeftToRightWordsWhole(message);
        // A topmost window would hide the box.
        const bool onTop = m_window.keepOnTop();
        if (onTop)
            m_window.setKeepOnTop(false);
        gui::win::MessageBoxW(*m_services.messages, text(text_id::kProgramTitle)).error(message);
        if (onTop)
            m_window.setKeepOnTop(true);
    });
}

void MainWindow::processStatusEnd() {
    onWindowThread([this] {
        m_progress.setRange(0, 1);
        m_progress.setPosition(1);
        m_status.setCaption(text(text_id::kStatusDone));
        showBusyRow(false);
        m_status.setCaption(text(text_id::kStatusReady));
    });
}

} // namespace s::app::window
