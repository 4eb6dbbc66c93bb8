#pragma once

#include "pelorin/gui/Component.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

// Menus on Qt: pop-up menus whose items are identified by keys, and the menu
// bar of a window made of them.
namespace s::gui::win {

struct MenuItemSpec {
    int key = 0;
    std::u16string caption;             // a literal, when captionId is -1
    std::int32_t captionId = -1;        // a text of the window's text source
    std::vector<MenuItemSpec> children; // a sub-menu
    bool separator = false;
    bool checkable = false;
};

class PopupMenu final : public base::IObject, public base::IPoolable {
public:
    PopupMenu();
    ~PopupMenu() override;
    S_GUI_POOLED_CLASS(PopupMenu, u"s_gui_win_PopupMenu")
    void reset() override;

    // Replaces the items; captions by id come from texts (may be null).
    void build(const std::vector<MenuItemSpec>& items, ITextSource* texts);
    void setTitle(std::u16string_view title);
    bool enableItem(int key, bool on);
    bool checkItem(int key, bool on);
    // Checks key and unchecks every other item of first..last.
    void checkRadio(int first, int last, int key);
    bool setItemCaption(int key, std::u16string_view caption);
    void reReadCaptions(ITextSource& texts);
    bool isChecked(int key) const;
    bool isEnabled(int key) const;
    // Shows the menu at a screen point and answers the chosen key, 0 for none.
    int exec(int screenX, int screenY);
    // Told onEvent(menu, key) when an item is chosen.
    void addListener(events::IEventListener* l) { m_listeners.add(l); }
    // What choosing an item does (also from tests and shortcuts).
    void choose(int key);

    QMenu* qmenu() const { return m_menu.get(); }

private:
    void add(QMenu* menu, const MenuItemSpec& spec, ITextSource* texts);

    std::unique_ptr<QMenu> m_menu;
    std::map<int, QAction*> m_actions;
    std::map<int, std::int32_t> m_captionIds;
    std::vector<std::unique_ptr<QMenu>> m_subMenus;
    events::ListenerList m_listeners;
};

// The menu bar of a window: a row of pop-up menus.
class MenuEx final : public Component {
public:
    MenuEx();
    ~MenuEx() override;
    S_GUI_POOLED_CLASS(MenuEx, u"s_gui_win_MenuEx")
    void reset() override;
    // The bar does not own its menus.
    void addMenu(PopupMenu* menu);
    int menuCount() const { return static_cast<int>(m_menus.size()); }
    // The name of the window's skin; the bar takes its colours from it.
    void setSkinName(std::u16string_view name) { m_skinName = std::u16string(name); }
    const std::u16string& skinName() const { return m_skinName; }
    void applySkin(drawer::ISkin* skin) override;
    // Takes the bar's size hints from its titles as they are now (after a
    // change of language or font).
    void measure();

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    std::vector<PopupMenu*> m_menus;
    std::u16string m_skinName;
};

} // namespace s::gui::win
