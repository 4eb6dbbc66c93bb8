// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The English caption of a literal, whose letter a caption in another
    // script takes for its mnemonic.
    std::u16string english;
};

class PopupMenu final : public base::IObject, public base::IPoolable {
public:
    PopupMenu();
    ~PopupMenu() override;
    S_GUI_POOLED_CLASS(PopupMenu, u"s_gui_win_PopupMenu")
    void reset() override;

    // Replaces the items; captions by id come from texts (may be null).
    void build(const std::vector<MenuItemSpec>& items, ITextSource* texts);
    // The bar gives the title its mnemonic; english is the title in English
    // (for scripts without letters of their own).
    void setTitle(std::u16string_view title, std::u16string_view english = {});
    const std::u16string& title() const { return m_title; }
    const std::u16string& englishTitle() const { return m_englishTitle; }
    // The item's caption as given, without its mnemonic.
    std::u16string itemCaption(int key) const;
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
    // Every item's text anew from its caption, with mnemonics.
    void applyMnemonics();

    std::unique_ptr<QMenu> m_menu;
    std::map<int, QAction*> m_actions;
    std::map<int, std::int32_t> m_captionIds;
    std::vector<std::unique_ptr<QMenu>> m_subMenus;
    events::ListenerList m_listeners;
    std::map<QAction*, std::u16string> m_plain;
    std::map<QAction*, std::u16string> m_english;
    std::u16string m_title;
    std::u16string m_englishTitle;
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
    // Gives the titles their mnemonics and takes the bar's size hints from
    // them as they are now (after a change of language or font).
    void measure();
    // Opens the first menu with the keyboard (F10).
    void activateFirst();

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    std::vector<PopupMenu*> m_menus;
    std::u16string m_skinName;
};

} // namespace s::gui::win
