// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Drawers.h"
#include "pelorin/gui/Events.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Skins: named sets of drawers, one per kind of control. The converter's
// skins are all of the ThinWindow family, built from a colour theme of
// fifteen colours. A Skinner holds the skins a window may wear and tells its
// listeners when the current one changes.
namespace s::gui::drawer {

struct Theme {
    std::u16string_view name;
    std::array<Rgb, 15> colours; // C1 .. C15
    Rgb c(int n) const { return colours[static_cast<std::size_t>(n - 1)]; }
};

// The sixteen themes in the order a window's skinner offers them.
std::span<const Theme> themes();

class ISkin : public base::IObject, public base::IPoolable {
public:
    virtual const std::u16string& getName() const = 0;
    virtual void setName(std::u16string_view name) = 0;
    // The drawers, owned by the skin; null where the skin has none.
    virtual IWindowDrawer* window() const = 0;
    virtual IButtonDrawer* button() const = 0;
    virtual IText* text() const = 0;
    virtual ICheckBoxDrawer* checkbox() const = 0;
    virtual IRadioButtonDrawer* radiobutton() const = 0;
    virtual ISliderDrawer* slider() const = 0;
    virtual IStatusBarDrawer* statusbar() const = 0;
    virtual BasicMenu* menu() const = 0;
    virtual IComboDrawer* combo() const = 0;
    virtual IGroupBoxDrawer* groupbox() const = 0;
};

class ThinWindow final : public ISkin {
public:
    ThinWindow();
    ~ThinWindow() override;
    // Builds every drawer from the theme's colours and takes its name.
    void build(const Theme& theme);

    const char16_t* className() const override { return u"s_gui_drawer_skin_ThinWindow"; }
    IObject* newInstance() const override { return new ThinWindow(); }
    void release() override { delete this; }
    void reset() override;

    const std::u16string& getName() const override { return m_name; }
    void setName(std::u16string_view name) override { m_name = std::u16string(name); }
    IWindowDrawer* window() const override { return m_window.get(); }
    IButtonDrawer* button() const override { return m_button.get(); }
    IText* text() const override { return m_text.get(); }
    ICheckBoxDrawer* checkbox() const override { return m_checkbox.get(); }
    IRadioButtonDrawer* radiobutton() const override { return m_radio.get(); }
    ISliderDrawer* slider() const override { return m_slider.get(); }
    IStatusBarDrawer* statusbar() const override { return m_statusbar.get(); }
    BasicMenu* menu() const override { return m_menu.get(); }
    IComboDrawer* combo() const override { return m_combo.get(); }
    IGroupBoxDrawer* groupbox() const override { return m_groupbox.get(); }

    ThinWindowDrawer& thinWindow() { return *m_window; }
    ThinButton& thinButton() { return *m_button; }
    BasicText& basicText() { return *m_text; }

private:
    std::u16string m_name;
    std::unique_ptr<ThinWindowDrawer> m_window;
    std::unique_ptr<ThinButton> m_button;
    std::unique_ptr<BasicText> m_text;
    std::unique_ptr<ThinCheckBox> m_checkbox;
    std::unique_ptr<ThinRadioButton> m_radio;
    std::unique_ptr<ThinSlider> m_slider;
    std::unique_ptr<ThinStatusBar> m_statusbar;
    std::unique_ptr<BasicMenu> m_menu;
    std::unique_ptr<ThinCombo> m_combo;
    std::unique_ptr<ThinGroupBox> m_groupbox;
};

class Skinner final : public base::IObject, public base::IPoolable {
public:
    Skinner() = default;
    ~Skinner() override;
    Skinner(const Skinner&) = delete;
    Skinner& operator=(const Skinner&) = delete;

    // A skinner of the ThinWindow family with one skin per theme, in theme
    // order; nothing is current yet.
    static std::unique_ptr<Skinner> createThinWindow();

    const char16_t* className() const override { return u"s_gui_drawer_Skinner"; }
    IObject* newInstance() const override { return new Skinner(); }
    void release() override { delete this; }
    // Releases the skins, empties the lists and returns to family "Basic".
    void reset() override;

    const std::u16string& familyName() const { return m_family; }
    void setFamilyName(std::u16string_view name) { m_family = std::u16string(name); }
    // Takes ownership of the skin.
    void addSkin(ISkin* skin);
    // Exact comparison, first match, -1 when absent.
    int indexOfName(std::u16string_view name) const;
    // The first skin of that name, else the first skin; listeners are told
    // (value 0) only when the current skin changes.
    void selectByName(std::u16string_view name);
    ISkin* currentSkin() const { return m_current; }
    int skinCount() const { return static_cast<int>(m_skins.size()); }
    ISkin* skin(int index) const { return m_skins[static_cast<std::size_t>(index)]; }
    const std::vector<std::u16string>& names() const { return m_names; }
    void addListener(events::IEventListener* listener) { m_listeners.add(listener); }
    void removeListener(events::IEventListener* listener) { m_listeners.remove(listener); }

private:
    std::u16string m_family = u"Basic";
    std::vector<ISkin*> m_skins;
    std::vector<std::u16string> m_names;
    ISkin* m_current = nullptr;
    events::ListenerList m_listeners;
};

} // namespace s::gui::drawer
