// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Box.h"
#include "pelorin/gui/Font.h"
#include "pelorin/gui/Peer.h"
#include "platform/MessageBox.h"

#include <QIcon>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace s::gui {

namespace drawer {
class Skinner;
class IWindowDrawer;
} // namespace drawer

// The window's section of the settings store, adapted by the application:
// integers and texts by value name.
class IWindowStore {
public:
    virtual ~IWindowStore() = default;
    virtual std::optional<std::int32_t> readInt(std::u16string_view name) = 0;
    virtual void writeInt(std::u16string_view name, std::int32_t value) = 0;
    virtual std::optional<std::u16string> readText(std::u16string_view name) = 0;
    virtual void writeText(std::u16string_view name, std::u16string_view value) = 0;
};

// Modifier bits of hot keys, as the settings store keeps them.
enum HotKeyModifier : unsigned { HotKeyAlt = 1, HotKeyCtrl = 2, HotKeyShift = 4, HotKeyWin = 8 };

// "HotKey " + "Alt+", "Ctrl+", "Shift+", "WinKey+" (in that order) + the
// key's name + " has been occupied by another application."
std::u16string hotKeyFailureMessage(unsigned modifiers, std::u16string_view keyName);

} // namespace s::gui

namespace s::gui::win {

class Button;
class MenuEx;

// A top-level window: caption, icon, client size and position kept in its
// store, maximise and minimise, keep-on-top, opacity, a content box, a menu,
// and the text source, font and skinner its components follow.
class Window : public Component, public IWindow, public IPeerHandler {
public:
    Window();
    ~Window() override;
    S_GUI_POOLED_CLASS(Window, u"s_gui_win_Window")
    void reset() override;

    IComponent* asComponent() override { return this; }
    bool isContainer() const override { return true; }
    int childCount() const override { return 1; }
    IComponent* child(int index) const override;
    // Forgets the menu (a menu destroyed before its window leaves it).
    void removeChild(IComponent* child) override;
    void layout() override;
    void onEvent(base::IObject* source, int value) override;

    Box& content() { return *m_content; }

    void setCaption(std::u16string_view caption);
    void setCaptionId(std::int32_t id);
    const std::u16string& caption() const { return m_caption; }
    void setIcon(const QIcon& icon);

    // Where the window keeps "X", "Y", "Width", "Height", "Maximized" and
    // "Skin"; restoreGeometry reads them (the client size). A window with no
    // stored place (or one no screen shows) is centred over its owner, or
    // on the screen when it has none.
    void setStore(IWindowStore* store) { m_store = store; }
    void restoreGeometry(int defaultWidth, int defaultHeight);
    // The window this one belongs to: the window manager keeps it above its
    // owner and groups them, and it opens centred over it. Not owned.
    void setOwner(Window* owner);
    Window* owner() const { return m_owner; }
    // Centres the window over its owner when the owner is shown, else on
    // the owner's (or the primary) screen, kept within that screen.
    void placeCentred();
    void maximise();
    void minimise();
    void restore();
    void setKeepOnTop(bool on);
    bool keepOnTop() const { return m_keepOnTop; }
    // 100 opaque; the platform gets percent x 255 / 100, clamped.
    void setOpacity(int percent);
    int opacity() const { return m_opacity; }
    void show();
    void close();

    // Keys no control takes: Escape closes a window that allows it, Return
    // and Enter click its default button, as in a dialog.
    void setClosesOnEscape(bool on) { m_closesOnEscape = on; }
    void setDefaultButton(Button* button) { m_defaultButton = button; }
    bool peerKeyPress(QKeyEvent& event) override;

    void setMenu(MenuEx* menu);
    MenuEx* menu() const { return m_menu; }

    // The smallest client size that shows the menu and the content whole
    // becomes the platform window's minimum, and a smaller window grows to
    // it (unless maximised). A wrapping text is as tall as the width it gets
    // makes it, so a few rounds of laying out settle both. Expects the
    // content laid out; lays it out again when the window grows.
    void fitToContent();
    // Tab and Shift+Tab visit the controls that take the keyboard focus as
    // they stand on the screen: row by row from the top, each row in the
    // reading direction. Hidden controls keep their place and are passed
    // over while hidden.
    void orderTabsVisually();
    // Forgets the minimum (a view whose content changes wholesale sets a
    // new one afterwards).
    void clearMinimumSize();
    // The minimum the last fitToContent set; 0 before.
    int minimumClientWidth() const { return m_minimumWidth; }
    int minimumClientHeight() const { return m_minimumHeight; }

    ITextSource* textSource() const override { return m_textSource; }
    void setTextSource(ITextSource* source) { m_textSource = source; }
    // Every component with a text id re-reads its caption.
    void languageChanged();
    drawer::Skinner* skinner() const override { return m_skinner; }
    // A skinner of the application's (not owned).
    void setSkinner(drawer::Skinner* skinner);
    // A skinner of the window's own with the sixteen themes: the stored
    // "Skin" when it names one, else theme.
    void createSkinner(std::u16string_view theme);
    // Selects and stores the theme.
    void selectSkin(std::u16string_view name);
    const FontSetting* fontSetting() const override { return &m_fontSetting; }
    void setFontSetting(const FontSetting& setting);
    base::IObject* languageEvents() override { return &m_languageEvents; }
    base::IObject* fontEvents() override { return &m_fontEvents; }

    // Application-wide shortcut standing in for a system-wide hot key (no
    // window of this system registers one). A key combination already taken
    // shows the failure message through messages (when given) and answers
    // false. The window's hot-key listeners are told the identifier.
    bool registerHotKey(unsigned modifiers, int qtKey, std::u16string_view keyName, int identifier,
                        platform::IMessageBox* messages);
    void unregisterHotKeys();
    void addHotKeyListener(events::IEventListener* l) { m_hotKeyListeners.add(l); }
    void addCloseListener(events::IEventListener* l) { m_closeListeners.add(l); }

    void applySkin(drawer::ISkin* skin) override;
    bool peerPaint(QWidget& widget) override;
    void peerMoved() override;
    void peerResized() override;
    bool peerClose() override;

    std::u16string accessibleName() const override {
        return Component::accessibleName().empty() ? m_caption : Component::accessibleName();
    }

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void onResized() override;
    int defaultAccessibleRole() const override { return 0x09; } // QAccessible::Window

private:
    class EventSource final : public base::IObject {
    public:
        const char16_t* className() const override { return u"s_gui_win_Window_EventSource"; }
        IObject* newInstance() const override { return nullptr; }
    };
    void tellTree(IComponent* root, base::IObject* source);
    void skinTree(IComponent* root, drawer::ISkin* skin);
    void storeGeometry();
    void applyOwner();

    std::unique_ptr<Box> m_content;
    std::u16string m_caption;
    std::int32_t m_captionId = -1;
    QIcon m_icon;
    IWindowStore* m_store = nullptr;
    bool m_keepOnTop = false;
    int m_opacity = 100;
    MenuEx* m_menu = nullptr;
    ITextSource* m_textSource = nullptr;
    drawer::Skinner* m_skinner = nullptr;
    std::unique_ptr<drawer::Skinner> m_ownSkinner;
    drawer::IWindowDrawer* m_windowDrawer = nullptr;
    FontSetting m_fontSetting;
    EventSource m_languageEvents;
    EventSource m_fontEvents;
    events::ListenerList m_hotKeyListeners;
    events::ListenerList m_closeListeners;
    std::vector<QObject*> m_shortcuts;
    bool m_restoring = false;
    Window* m_owner = nullptr;
    bool m_closesOnEscape = false;
    Button* m_defaultButton = nullptr;
    int m_minimumWidth = 0;
    int m_minimumHeight = 0;
};

} // namespace s::gui::win
