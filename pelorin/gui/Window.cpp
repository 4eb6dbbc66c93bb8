// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Window.h"

#include "pelorin/gui/Controls.h"
#include "pelorin/gui/Menus.h"
#include "pelorin/gui/Skin.h"
#include "pelorin/gui/internal/QtText.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <set>
#include <utility>

namespace s::gui {

// Each modifier bit that is set adds its prefix, so modifiers 6 (Ctrl and Shift) with keyName "F9"
// gives "HotKey Ctrl+Shift+F9 has been occupied by another application."
std::u16string hotKeyFailureMessage(unsigned modifiers, std::u16string_view keyName) {
    std::u16string text = u"HotKey ";
    if (modifiers & HotKeyAlt)
        text += u"Alt+";
    if (modifiers & HotKeyCtrl)
        text += u"Ctrl+";
    if (modifiers & HotKeyShift)
        text += u"Shift+";
    if (modifiers & HotKeyWin)
        text += u"WinKey+";
    text += keyName;
    text += u" has been occupied by another application.";
    return text;
}

} // namespace s::gui

namespace s::gui::win {

using internal::toQString;

namespace {

// The key combinations taken in this process: a second registration of one
// fails the way a system-wide hot key taken by another program did.
std::set<std::pair<unsigned, int>>& takenHotKeys() {
    // This set is shared by every Window in the process. registerHotKey adds a pair of modifier
    // bits and Qt key, and unregisterHotKeys removes it again.
    static std::set<std::pair<unsigned, int>> taken;
    return taken;
}

} // namespace

// The content box is made here and given this window as its parent, and it stays the window's only
// child for its whole life.
Window::Window() : m_content(std::make_unique<Box>()) {
    setWindowValue(this);
    m_content->setParent(this);
}

// Hot keys are unregistered before destroyPeer, because their shortcuts are children of the peer
// and unregisterHotKeys deletes them through the pointers in m_shortcuts. Listening on the skinner
// stops before the window goes away. The menu and content are detached but not destroyed here.
Window::~Window() {
    unregisterHotKeys();
    if (m_skinner)
        m_skinner->removeListener(this);
    if (m_menu)
        m_menu->setParent(nullptr);
    m_content->setParent(nullptr);
    destroyPeer();
}

// Detaches in the same steps as the destructor, then lets Component reset itself, then builds a
// new content box and returns the settings to their starting values. The old box is destroyed when
// m_content is assigned.
void Window::reset() {
    unregisterHotKeys();
    if (m_skinner)
        m_skinner->removeListener(this);
    if (m_menu)
        m_menu->setParent(nullptr);
    m_content->setParent(nullptr);
    Component::reset();
    m_content = std::make_unique<Box>();
    setWindowValue(this);
    m_content->setParent(this);
    m_caption.clear();
    m_captionId = -1;
    m_icon = QIcon();
    m_store = nullptr;
    m_keepOnTop = false;
    m_opacity = 100;
    m_menu = nullptr;
    m_textSource = nullptr;
    m_skinner = nullptr;
    // The window stops listening to its skinner above before the skinner it owns is destroyed
    // here.
    m_ownSkinner.reset();
    m_windowDrawer = nullptr;
    m_fontSetting = FontSetting{};
    m_hotKeyListeners.clear();
    m_closeListeners.clear();
    m_minimumWidth = m_minimumHeight = 0;
    m_owner = nullptr;
    m_closesOnEscape = false;
    m_defaultButton = nullptr;
}

// Only the content box counts as a child. The menu can therefore be reached only through the
// special case in skinTree.
IComponent* Window::child(int index) const {
    return index == 0 ? m_content.get() : nullptr;
}

// Only the menu is forgotten here, and other children are ignored. The layout then gives the
// content the menu's strip as well.
void Window::removeChild(IComponent* child) {
    if (child && child == m_menu) {
        m_menu = nullptr;
        child->setParent(nullptr);
        layout();
    }
}

// The peer is always a top-level widget: the parent widget passed in is not used. Setters called
// before creation only store their value, so each stored value is applied here.
QWidget* Window::makePeer(QWidget*) {
    auto* widget = new Peer<QWidget>(this, nullptr);
    widget->setWindowTitle(toQString(m_caption));
    if (!m_icon.isNull())
        widget->setWindowIcon(m_icon);
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, m_keepOnTop);
    // A window with an owner is a dialog of it: only those are marked as
    // belonging to another window.
    if (m_owner)
        widget->setWindowFlag(Qt::Dialog, true);
    // For example, 80 percent gives 80 * 255 / 100 = 204, and 204 / 255 = 0.8.
    if (m_opacity != 100)
        widget->setWindowOpacity(std::clamp(m_opacity * 255 / 100, 0, 255) / 255.0);
    return widget;
}

// The caption id is looked up again because the text source may have been set after setCaptionId.
// The menu and the content are created before the skin is applied to the tree, and layout runs
// last.
void Window::afterCreate() {
    if (m_captionId >= 0)
        setCaptionId(m_captionId);
    if (m_menu)
        m_menu->create();
    m_content->create();
    if (m_skinner && m_skinner->currentSkin())
        skinTree(this, m_skinner->currentSkin());
    layout();
}

// The menu takes a strip at the top as tall as it asks to be, and the content gets the rest. For
// example, a window 460 pixels high with a 22-pixel menu puts the content at y 22 with a height of
// 438. If the window is shorter than the menu, the content's height becomes 0.
void Window::layout() {
    const int menuHeight = m_menu ? m_menu->preferredHeight() : 0;
    if (m_menu)
        m_menu->setBounds(0, 0, getWidth(), menuHeight);
    m_content->setBounds(0, menuHeight, getWidth(), std::max(0, getHeight() - menuHeight));
}

void Window::onResized() {
    layout();
    // The skin is applied again because the window's shape mask depends on its size.
    if (m_windowDrawer)
        applySkin(m_skinner ? m_skinner->currentSkin() : nullptr);
}

// An event from this window's own skinner means its current skin has changed, so the whole tree is
// skinned again. Any other event goes to Component.
void Window::onEvent(base::IObject* source, int value) {
    if (m_skinner && source == static_cast<base::IObject*>(m_skinner)) {
        skinTree(this, m_skinner->currentSkin());
        return;
    }
    Component::onEvent(source, value);
}

void Window::setCaption(std::u16string_view caption) {
    m_caption = std::u16string(caption);
    // Clearing the id stops languageChanged from replacing this caption with text from the text
    // source.
    m_captionId = -1;
    if (peer())
        peer()->setWindowTitle(toQString(m_caption));
    describeToScreenReaders();
}

// The id is kept even when there is no text source yet, and afterCreate and languageChanged look
// it up again. A negative id changes only the stored id.
void Window::setCaptionId(std::int32_t id) {
    m_captionId = id;
    if (id >= 0 && m_textSource) {
        m_caption = m_textSource->text(id);
        if (peer())
            peer()->setWindowTitle(toQString(m_caption));
        describeToScreenReaders();
    }
}

void Window::setIcon(const QIcon& icon) {
    m_icon = icon;
    if (peer())
        peer()->setWindowIcon(icon);
}

void Window::restoreGeometry(int defaultWidth, int defaultHeight) {
    int w = defaultWidth;
    int h = defaultHeight;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    bool maximized = false;
    if (m_store) {
        w = m_store->readInt(u"Width").value_or(defaultWidth);
        h = m_store->readInt(u"Height").value_or(defaultHeight);
        x = m_store->readInt(u"X");
        y = m_store->readInt(u"Y");
        maximized = m_store->readInt(u"Maximized").value_or(0) != 0;
    }
    // While m_restoring is set, storeGeometry does nothing, so moving and resizing here cannot
    // write half-restored values back to the store.
    m_restoring = true;
    setSize(std::max(1, w), std::max(1, h));
    // Client 0,0 is where a window that was never shown used to be stored:
    // under a window manager its title bar would be off the screen.
    const bool placed = x && y && (*x != 0 || *y != 0) &&
                        QGuiApplication::screenAt(QPoint(*x + std::min(w, 40), *y + 8)) != nullptr;
    // A stored place is used only when a point 8 pixels down, and at most 40 pixels in from its
    // left edge, lies on some screen. A position at x -5000 that no screen covers is centred
    // instead.
    if (placed)
        setPosition(*x, *y);
    else
        placeCentred();
    m_restoring = false;
    // The window is maximised after it has been placed, so restoring it later brings back the
    // stored normal place.
    if (maximized)
        maximise();
}

void Window::setOwner(Window* owner) {
    m_owner = owner;
    applyOwner();
}

// Nothing happens until both peers exist, and show() calls this again. The Dialog flag is set only
// while the widget is hidden, because changing a visible widget's flags hides it in Qt.
void Window::applyOwner() {
    if (!peer() || !m_owner || !m_owner->peer())
        return;
    if (peer()->windowType() != Qt::Dialog && !peer()->isVisible())
        peer()->setWindowFlag(Qt::Dialog, true);
    // The platform windows exist once asked for their ids.
    peer()->winId();
    m_owner->peer()->winId();
    if (QWindow* own = peer()->windowHandle())
        own->setTransientParent(m_owner->peer()->windowHandle());
}

void Window::placeCentred() {
    QWidget* ownerPeer = m_owner ? m_owner->peer() : nullptr;
    QScreen* screen =
        ownerPeer && ownerPeer->screen() ? ownerPeer->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect over = ownerPeer && ownerPeer->isVisible() ? ownerPeer->geometry() : available;
    // The window is centred over the rectangle, then kept inside the screen's available area.
    // QRect::right() is left + width - 1, hence the +1. For example, with an available area
    // 0..1919 and a width of 640, the largest x is 1280. Centring over an owner at x 1700 that is
    // 400 wide gives 1580, which is clamped to 1280.
    int x = over.x() + (over.width() - getWidth()) / 2;
    int y = over.y() + (over.height() - getHeight()) / 2;
    x = std::max(available.left(), std::min(x, available.right() + 1 - getWidth()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - getHeight()));
    setPosition(x, y);
}

void Window::storeGeometry() {
    // Before it shows, the window is only where this program put it.
    if (!m_store || !peer() || m_restoring || !peer()->isVisible())
        return;
    // When the window is maximised or minimised, the last normal place and size stay in the store
    // and only "Maximized" is updated.
    const bool maximized = peer()->isMaximized();
    if (!maximized && !peer()->isMinimized()) {
        // The client area, as the window is placed by it: the frame's place
        // would move the window by its title bar at each start.
        const QRect client = peer()->geometry();
        m_store->writeInt(u"X", client.x());
        m_store->writeInt(u"Y", client.y());
        m_store->writeInt(u"Width", client.width());
        m_store->writeInt(u"Height", client.height());
    }
    m_store->writeInt(u"Maximized", maximized ? 1 : 0);
}

void Window::maximise() {
    if (peer())
        peer()->showMaximized();
}

void Window::minimise() {
    if (peer())
        peer()->showMinimized();
}

void Window::restore() {
    if (peer())
        peer()->showNormal();
}

void Window::setKeepOnTop(bool on) {
    m_keepOnTop = on;
    if (!peer())
        return;
    // Only the stays-on-top flag changes, and the widget's other flags are kept.
    Qt::WindowFlags flags = peer()->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* handle = peer()->windowHandle()) {
        // Told to the platform window as it is: changing the widget's flags
        // would make it anew, and a window manager need not give the new
        // one the focus, so the keyboard would be left nowhere.
        peer()->overrideWindowFlags(flags);
        handle->setFlags(flags);
        return;
    }
    // With no platform window yet, setting the widget's flags does not make any window anew.
    peer()->setWindowFlags(flags);
}

void Window::setOpacity(int percent) {
    // Setting the same value again does nothing. Values outside 0..100 are clamped, so 150 gives
    // 382, which becomes 255 (opaque), and -10 gives 0.
    if (percent == m_opacity)
        return;
    m_opacity = percent;
    const int alpha = std::clamp(percent * 255 / 100, 0, 255);
    if (peer())
        peer()->setWindowOpacity(alpha / 255.0);
}

void Window::show() {
    // The peer is created when it is first needed. If it still does not exist after that, the
    // window is not shown.
    if (!peer())
        create();
    if (!peer())
        return;
    peer()->show();
    // Qt sets a parentless window's transient parent as it shows it: the
    // owner is given after.
    applyOwner();
}

void Window::close() {
    if (peer())
        peer()->close();
}

bool Window::peerKeyPress(QKeyEvent& event) {
    // Any modifier other than the keypad one means the key is not handled here, so Ctrl+Return
    // passes on to others. The keypad's Enter carries the keypad modifier and is still accepted.
    if (event.modifiers() & ~(Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        if (!m_closesOnEscape)
            return false;
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A default button that is disabled or hidden is not clicked, and the key is passed on.
        if (!m_defaultButton || !m_defaultButton->isEnabled() || !m_defaultButton->isVisible())
            return false;
        m_defaultButton->click();
        return true;
    default:
        return false;
    }
}

// The old menu is detached but not destroyed, and layout then divides the client area again.
void Window::setMenu(MenuEx* menu) {
    if (m_menu)
        m_menu->setParent(nullptr);
    m_menu = menu;
    if (menu)
        menu->setParent(this);
    layout();
}

void Window::fitToContent() {
    // The loop stops as soon as a round gives the same minimum as the last, or when there is no
    // peer, and it runs at most four rounds. Widening the window can make wrapped text shorter,
    // which changes the next round's height.
    for (int round = 0; round < 4; ++round) {
        const int width = std::max(m_content->minimumWidth(), m_menu ? m_menu->preferredWidth() : 0);
        const int height = (m_menu ? m_menu->preferredHeight() : 0) + m_content->minimumHeight();
        if (width == m_minimumWidth && height == m_minimumHeight)
            return;
        m_minimumWidth = width;
        m_minimumHeight = height;
        if (!peer())
            return;
        peer()->setMinimumSize(width, height);
        // A window that is maximised keeps its size. Otherwise each side grows only when it is
        // below the minimum.
        if (!peer()->isMaximized() && (getWidth() < width || getHeight() < height))
            setSize(std::max(getWidth(), width), std::max(getHeight(), height));
        layout();
        layoutTree(*m_content);
    }
}

void Window::orderTabsVisually() {
    QWidget* top = peer();
    if (!top)
        return;
    struct Stop {
        QWidget* widget;
        QRect place; // in the window
    };
    std::vector<Stop> stops;
    // A widget is skipped if it does not take Tab focus, belongs to another top-level window, has
    // a focus proxy, or was hidden explicitly.
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        // A control's own parts (a list's editor, a menu bar's extension)
        // go with it.
        // Hidden on their own: let go of by their component, or out of the
        // view; they are placed when shown again.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->window() != top || widget->focusProxy() ||
            widget->isHidden())
            continue;
        // A widget whose parent, other than the window itself, takes Tab focus is part of that
        // control, and it keeps its place after it.
        if (QWidget* parent = widget->parentWidget();
            parent && parent != top && parent->focusPolicy() & Qt::TabFocus)
            continue;
        stops.push_back({widget, QRect(widget->mapTo(top, QPoint(0, 0)), widget->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.place.top() < b.place.top(); });
    // Rows: a control whose middle lies within the band of the row above
    // belongs to it.
    const bool mirrored = top->layoutDirection() == Qt::RightToLeft;
    std::vector<Stop> ordered;
    for (std::size_t first = 0; first < stops.size();) {
        // The row's band grows with each control it takes in. For example, A spans y 10..30 and B
        // spans y 15..35 with its middle at 25, so B joins A's row and the band now ends at 35. C,
        // with its middle at y 48, starts a new row.
        int bottom = stops[first].place.bottom();
        std::size_t end = first + 1;
        while (end < stops.size() && stops[end].place.center().y() <= bottom) {
            bottom = std::max(bottom, stops[end].place.bottom());
            ++end;
        }
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(first),
                         stops.begin() + static_cast<std::ptrdiff_t>(end), [&](const Stop& a, const Stop& b) {
                             // Within a row, controls go from left to right, or from right to left
                             // when the window's layout is mirrored.
                             return mirrored ? a.place.right() > b.place.right()
                                             : a.place.left() < b.place.left();
                         });
        ordered.insert(ordered.end(), stops.begin() + static_cast<std::ptrdiff_t>(first),
                       stops.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    // Each stop is linked to the next one, so Tab follows the order built above.
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1].widget, ordered[i].widget);
}

void Window::clearMinimumSize() {
    m_minimumWidth = m_minimumHeight = 0;
    if (peer())
        peer()->setMinimumSize(0, 0);
}

// tellTree starts at the content box, so the menu is not told. Each component it reaches gets
// languageEvents as the source with a value of 0.
void Window::languageChanged() {
    if (m_captionId >= 0)
        setCaptionId(m_captionId);
    tellTree(m_content.get(), &m_languageEvents);
}

void Window::setFontSetting(const FontSetting& setting) {
    m_fontSetting = setting;
    tellTree(m_content.get(), &m_fontEvents);
}

// The walk is depth-first, and each parent is told before its children.
void Window::tellTree(IComponent* root, base::IObject* source) {
    if (!root)
        return;
    root->onEvent(source, 0);
    for (int i = 0; i < root->childCount(); ++i)
        tellTree(root->child(i), source);
}

void Window::skinTree(IComponent* root, drawer::ISkin* skin) {
    if (!root)
        return;
    root->applySkin(skin);
    // The menu is not among the window's children, so it is skinned here.
    if (root == this) {
        if (m_menu)
            m_menu->applySkin(skin);
    }
    for (int i = 0; i < root->childCount(); ++i)
        skinTree(root->child(i), skin);
}

// A skinner that already has a current skin is applied at once. Later skin changes arrive through
// onEvent.
void Window::setSkinner(drawer::Skinner* skinner) {
    if (m_skinner)
        m_skinner->removeListener(this);
    m_skinner = skinner;
    if (skinner) {
        skinner->addListener(this);
        if (skinner->currentSkin())
            skinTree(this, skinner->currentSkin());
    }
}

void Window::createSkinner(std::u16string_view theme) {
    auto own = drawer::Skinner::createThinWindow();
    drawer::Skinner* skinner = own.get();
    // The window stops listening before m_ownSkinner is replaced, so a skinner it owned before is
    // destroyed only after the window has stopped listening to it.
    setSkinner(nullptr);
    m_ownSkinner = std::move(own);
    setSkinner(skinner);
    std::u16string name(theme);
    if (m_store) {
        const std::optional<std::u16string> stored = m_store->readText(u"Skin");
        // A stored name is used only if the new skinner knows it. Otherwise the theme given as the
        // argument is selected.
        if (stored && skinner->indexOfName(*stored) >= 0)
            name = *stored;
    }
    skinner->selectByName(name);
}

void Window::selectSkin(std::u16string_view name) {
    if (!m_skinner)
        return;
    m_skinner->selectByName(name);
    // The store gets the name of the skin that is now current, not necessarily the name that was
    // asked for.
    if (m_store && m_skinner->currentSkin())
        m_store->writeText(u"Skin", m_skinner->currentSkin()->getName());
}

void Window::applySkin(drawer::ISkin* skin) {
    // The drawer is kept even when there is no peer, so onResized and peerPaint can use it later.
    m_windowDrawer = skin ? skin->window() : nullptr;
    if (!peer())
        return;
    // The window's shape follows its drawer's corners; a square one needs
    // no mask.
    const QRegion region = m_windowDrawer
                               ? m_windowDrawer->createRegion(drawer::Rect{0, 0, getWidth(), getHeight()})
                               : QRegion();
    if (region.isEmpty() || region == QRegion(0, 0, getWidth(), getHeight()))
        peer()->clearMask();
    else
        peer()->setMask(region);
    peer()->update();
}

// With no window drawer, false leaves painting to the widget's default. Otherwise the drawer
// paints through paintThrough, with white passed to it, and true is returned.
bool Window::peerPaint(QWidget& widget) {
    if (!m_windowDrawer)
        return false;
    internal::paintThrough(widget, Rgb{255, 255, 255},
                           [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
                               m_windowDrawer->paint(surface, rect);
                           });
    return true;
}

void Window::peerMoved() {
    if (!peer())
        return;
    // The client area's place and size: the window is placed by them.
    const QRect client = peer()->geometry();
    adoptPeerGeometry(client.x(), client.y(), client.width(), client.height());
    storeGeometry();
}

void Window::peerResized() {
    peerMoved();
}

bool Window::peerClose() {
    // Close listeners get value 0, and true is returned every time.
    m_closeListeners.raise(this, 0);
    return true;
}

bool Window::registerHotKey(unsigned modifiers, int qtKey, std::u16string_view keyName, int identifier,
                            platform::IMessageBox* messages) {
    const auto combination = std::make_pair(modifiers, qtKey);
    // Registration fails with no peer, or when this process already holds the same pair of
    // modifiers and key.
    if (!peer() || takenHotKeys().contains(combination)) {
        if (messages) {
            platform::MessageRequest request;
            request.text = hotKeyFailureMessage(modifiers, keyName);
            request.icon = platform::MessageIcon::Warning;
            messages->show(request);
        }
        return false;
    }
    int qtModifiers = 0;
    if (modifiers & HotKeyAlt)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & HotKeyCtrl)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & HotKeyShift)
        qtModifiers |= Qt::ShiftModifier;
    if (modifiers & HotKeyWin)
        qtModifiers |= Qt::MetaModifier;
    // The modifiers are turned into Qt's flags and combined with the key. Because the shortcut
    // applies across the application, it fires while any of its windows is active.
    auto* shortcut = new QShortcut(QKeySequence(qtModifiers | qtKey), peer());
    shortcut->setContext(Qt::ApplicationShortcut);
    // The original bits and key are kept on the shortcut so that unregisterHotKeys can remove
    // exactly this pair from the set.
    shortcut->setProperty("pelorinModifiers", modifiers);
    shortcut->setProperty("pelorinKey", qtKey);
    QObject::connect(shortcut, &QShortcut::activated,
                     [this, identifier] { m_hotKeyListeners.raise(this, identifier); });
    takenHotKeys().insert(combination);
    m_shortcuts.push_back(shortcut);
    return true;
}

void Window::unregisterHotKeys() {
    for (QObject* shortcut : m_shortcuts) {
        // Each combination is freed in the shared set before its shortcut is deleted, so another
        // window can register it again.
        takenHotKeys().erase(std::make_pair(shortcut->property("pelorinModifiers").toUInt(),
                                            shortcut->property("pelorinKey").toInt()));
        delete shortcut;
    }
    m_shortcuts.clear();
}

} // namespace s::gui::win
