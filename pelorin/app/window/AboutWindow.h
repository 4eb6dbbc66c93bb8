// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/AppBase.h"
#include "pelorin/app/AppWindow.h"
#include "pelorin/app/window/LocalizerTexts.h"
#include "pelorin/gui/Controls.h"
#include "pelorin/gui/Indicators.h"
#include "pelorin/gui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The About window: version information, the maker's page and the
// donation row, skinned with its own theme ("Classic LG" unless another is
// stored). Made once on first use and refilled in the current language at
// every opening; its position and size live in the section "AboutWindow".
namespace s::app::window {

class SectionStore;

class AboutWindow final : public gui::events::IEventListener {
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 285;

    AboutWindow(AppBase& app, std::function<void(std::u16string_view)> openUrl);
    ~AboutWindow() override;
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    const char16_t* className() const override { return u"s_gui_dialogs_About3"; }
    base::IObject* newInstance() const override { return nullptr; }

    // Creates the window on first use, fills it and shows it.
    void show();
    void close();
    bool isShown() const;
    // The language changed: an open window shows the new texts at once,
    // laid out for them; a closed one is refilled when it opens.
    void relabel();
    gui::win::Window& window() { return m_window; }
    gui::win::Label& versionValue() { return m_versionValue; }
    gui::win::Label& dateValue() { return m_dateValue; }
    gui::win::Label& versionCaption() { return m_versionCaption; }
    gui::win::Label& dateCaption() { return m_dateCaption; }
    gui::win::Label& urlLink() { return m_urlLink; }
    gui::win::Label& donationLink() { return m_donationLink; }
    gui::win::Button& closeButton() { return m_close; }
    gui::win::Button& closeGlyph() { return m_closeGlyph; }
    // How many times the window was made (once per main window).
    int creations() const { return m_creations; }

    void onEvent(base::IObject* source, int value) override;

private:
    void build();
    void fill();
    std::u16string text(std::int32_t id);
    gui::win::Box& row(gui::win::Box& parent);
    // Opens the shipped page the language entry id names.
    void openPage(std::int32_t id);

    AppBase& m_app;
    std::function<void(std::u16string_view)> m_openUrl;
    AppWindow m_settings;
    LocalizerTexts m_texts;
    std::unique_ptr<SectionStore> m_store;
    bool m_built = false;
    int m_creations = 0;

    gui::win::Window m_window;
    std::vector<std::unique_ptr<gui::win::Box>> m_boxes;
    gui::win::Spacer m_titleSpace;
    gui::win::Label m_title;
    gui::win::Button m_closeGlyph;
    gui::win::Image m_icon;
    gui::win::Label m_programName;
    gui::win::Label m_versionCaption;
    gui::win::Label m_versionValue;
    gui::win::Label m_dateCaption;
    gui::win::Label m_dateValue;
    gui::win::Label m_urlCaption;
    gui::win::Label m_urlLink;
    gui::win::Label m_donationText;
    gui::win::Label m_donationLink;
    gui::win::Button m_close;
};

} // namespace s::app::window
