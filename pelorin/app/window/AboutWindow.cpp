// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/AboutWindow.h"

#include "pelorin/app/MappedData.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/window/SectionStore.h"
#include "pelorin/gui/Box.h"

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <filesystem>

namespace s::app::window {

namespace text_id = lang::text_id;

namespace {

constexpr int kIconColumn = 100;
constexpr int kCaptionColumn = 96;
constexpr int kCloseWidth = 100;

} // namespace

AboutWindow::AboutWindow(AppBase& app, std::function<void(std::u16string_view)> openUrl)
    : m_app(app), m_openUrl(std::move(openUrl)),
      m_settings(app.store(), kAboutWindowName,
                 AppWindow::Defaults{kWidth, kHeight, MiddleClickAction::Close}),
      m_texts(app.localizer()), m_store(std::make_unique<SectionStore>(m_settings)) {}

AboutWindow::~AboutWindow() {
    m_window.content().removeAllChildren();
}

std::u16string AboutWindow::text(std::int32_t id) {
    return m_texts.text(id);
}

gui::win::Box& AboutWindow::row(gui::win::Box& parent) {
    m_boxes.push_back(std::make_unique<gui::win::Box>());
    gui::win::Box& box = *m_boxes.back();
    box.setModeRow();
    box.setHorizontalGap(6);
    box.alignMiddle();
    parent.addChild(&box);
    return box;
}

void AboutWindow::build() {
    ++m_creations;
    m_window.setTextSource(&m_texts);
    m_window.setStore(m_store.get());
    m_window.addCloseListener(this);
    gui::win::Box& content = m_window.content();
    content.setModeColumn();
    content.setMargins(8);
    content.setVerticalGap(8);

    // The caption row the window draws itself.
    gui::win::Box& titleRow = row(content);
    titleRow.setPercentWidth(100, gui::win::Box::Relayout::No);
    m_titleSpace.setMinimumSize(54, 1);
    m_titleSpace.setPreferredSize(54, 1);
    titleRow.addChild(&m_titleSpace);
    m_title.setSizeCode(100001);
    m_title.setPercentWidth(100);
    titleRow.addChild(&m_title);
    // A glyph button measures itself: a square around its cross.
    m_closeGlyph.setCaption(u"#X");
    m_closeGlyph.addClickListener(this);

    titleRow.addChild(&m_closeGlyph);

    // The icon beside the program name, the table of values below them.
    gui::win::Box& info = row(content);
    info.alignMiddle();
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // 64 by 64 in the layout, as sharp as the screen can show it.
        m_icon.setPicture(icon.pixmap(QSize(64, 64), qApp->devicePixelRatio()).toImage());
        m_icon.setFixedWidth(kIconColumn);
        info.addChild(&m_icon);
    }
    m_programName.setSizeCode(106);
    info.addChild(&m_programName);
    m_boxes.push_back(std::make_unique<gui::win::Box>());
    gui::win::Box& table = *m_boxes.back();
    table.setModeColumn();
    table.setVerticalGap(4);
    content.addChild(&table);
    for (auto [caption, value] :
         {std::pair{&m_versionCaption, &m_versionValue}, std::pair{&m_dateCaption, &m_dateValue},
          std::pair{&m_urlCaption, &m_urlLink}}) {
        gui::win::Box& line = row(table);
        caption->setFixedWidth(kCaptionColumn);
        line.addChild(caption);
        line.addChild(value);
        if (value == &m_urlLink)
            line.setPercentWidth(100, gui::win::Box::Relayout::No);
    }
    m_urlLink.setClickable(true);
    m_urlLink.setUnderline(true);
    m_urlLink.addClickListener(this);
    // A page's path is longer than a web address: it wraps at its folders
    // rather than run out of the window.
    m_urlLink.fontSetting().setMultiLine(true);
    m_urlLink.setPercentWidth(100);
    table.setPercentWidth(100, gui::win::Box::Relayout::No);

    // Donation row: this program is freeware.
    if (m_app.softwareType() == kFreeware) {
        m_boxes.push_back(std::make_unique<gui::win::Box>());
        gui::win::Box& donation = *m_boxes.back();
        donation.setModeColumn();
        donation.setMargins(6);
        donation.setVerticalGap(2);
        donation.setPercentWidth(100, gui::win::Box::Relayout::No);
        donation.setBackgroundColour(238, 250, 199);
        donation.setExtraColour(154, 206, 2); // its frame
        // Dark text on the light green, whatever the skin's text colour.
        m_donationText.setTextColour(0, 0, 0);
        m_donationLink.setTextColour(0, 0, 204);
        donation.addChild(&m_donationText);
        m_donationLink.setClickable(true);
        m_donationLink.setUnderline(true);
        m_donationLink.addClickListener(this);
        donation.addChild(&m_donationLink);
        content.addChild(&donation);
    }

    gui::win::Box& buttons = row(content);
    buttons.alignCentre();
    buttons.setPercentWidth(100, gui::win::Box::Relayout::No);
    m_close.addClickListener(this);
    buttons.addChild(&m_close);
    // Escape closes the window, Return clicks Close, as in any dialog.
    m_window.setClosesOnEscape(true);
    m_window.setDefaultButton(&m_close);

    m_window.createSkinner(u"Classic LG");
    m_window.create();
    // The glyph does what Close does: the keyboard uses that one.
    if (QWidget* glyph = m_closeGlyph.peer())
        glyph->setFocusPolicy(Qt::NoFocus);
    m_window.restoreGeometry(m_settings.width(), m_settings.height());
    m_built = true;
}

void AboutWindow::fill() {
    const auto set = [this](gui::win::TextControl& control, std::int32_t id) {
        control.setCaption(text(id));
        control.setCaptionId(id);
    };
    m_window.setCaption(text(text_id::kAboutTitle));
    set(m_title, text_id::kAboutTitle);
    set(m_programName, m_app.infoBaseId());
    set(m_versionCaption, text_id::kAboutVersionCaption);
    set(m_versionValue, m_app.infoBaseId() + 10);
    set(m_dateCaption, text_id::kAboutLastUpdatedCaption);
    set(m_dateValue, m_app.infoBaseId() + 20);
    set(m_urlCaption, text_id::kAboutUrlCaption);
    // The pack names a shipped page; the row shows where it is.
    const std::filesystem::path makerPage = m_app.pages().page(text(text_id::kMakerWebAddress));
    if (makerPage.empty())
        set(m_urlLink, text_id::kMakerWebAddress);
    else
        m_urlLink.setCaption(QString::fromStdString(makerPage.string()).toStdU16String());
    set(m_donationText, m_app.infoBaseId() + 89);
    set(m_donationLink, m_app.infoBaseId() + 90);
    set(m_close, text_id::kAboutClose);
    m_closeGlyph.setAccessibleName(text(text_id::kAboutClose));
    // The captions in one column, as wide as the longest of them.
    int captions = kCaptionColumn;
    for (gui::win::Label* caption : {&m_versionCaption, &m_dateCaption, &m_urlCaption})
        captions = std::max(captions, caption->storedPreferredWidth());
    for (gui::win::Label* caption : {&m_versionCaption, &m_dateCaption, &m_urlCaption})
        caption->setFixedWidth(captions);
    // A button of a usual width unless its text needs more.
    m_close.setFixedWidth(-1);
    m_close.setFixedWidth(std::max(kCloseWidth, m_close.preferredWidth()));
    gui::win::layoutTree(m_window.content());
    m_window.fitToContent();
}

void AboutWindow::show() {
    if (!m_built)
        build();
    fill();
    m_window.show();
    if (QWidget* top = m_window.peer()) {
        top->raise();
        top->activateWindow();
        m_window.orderTabsVisually();
        // The keyboard starts on Close, which Return clicks anyway.
        if (m_close.peer())
            m_close.peer()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void AboutWindow::relabel() {
    if (isShown())
        fill();
}

void AboutWindow::close() {
    m_window.close();
}

bool AboutWindow::isShown() const {
    return m_window.peer() && m_window.peer()->isVisible();
}

void AboutWindow::onEvent(base::IObject* source, int) {
    if (source == &m_close || source == &m_closeGlyph) {
        close();
    } else if (source == &m_urlLink) {
        openPage(text_id::kMakerWebAddress);
    } else if (source == &m_donationLink) {
        openPage(m_app.infoBaseId() + 100);
    }
}

void AboutWindow::openPage(std::int32_t id) {
    const std::u16string url = m_app.pages().url(text(id));
    if (m_openUrl && !url.empty())
        m_openUrl(url);
}

} // namespace s::app::window
