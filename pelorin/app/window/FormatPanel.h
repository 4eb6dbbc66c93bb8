// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/AppWindow.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "pelorin/convert/Setting.h"
#include "pelorin/gui/ComboBox.h"
#include "pelorin/gui/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The "Convert to" list and the option panel of the chosen format: filled
// from the catalogue, each format's choices kept in its own settings
// section, and the Setting of a drop filled from what the rows show.
// Everything here runs on the window's thread.
namespace s::app::window {

// Between a caption and its value, here and in the window's own rows, so
// that the value columns line up.
inline constexpr int kCaptionGap = 6;

// The text a catalogue entry shows in the current language.
std::u16string displayedText(const mp3conv::TextRef& text, gui::ITextSource& texts);

// Adds the catalogue's rows in order: formats (bold ones 1/1) and group
// headers (8/8, value 0). Texts of the language pack keep their ids so
// that the list re-reads them when the language changes.
void buildFormatList(gui::win::ComboBox& list, gui::ITextSource& texts);

// The index of the first row for ".MP3" (id 18); 0 when there is none.
int defaultFormatIndex(const gui::win::ComboBox& list);

// The first row whose text equals the stored "ConvertTo" ignoring case, else
// defaultFormatIndex.
int storedFormatIndex(const gui::win::ComboBox& list, AppWindow& settings);

// The option rows of one format under a caption column: the codec row,
// then one drop-down or fixed label per option row of the catalogue.
class OptionPanel final : public gui::events::IEventListener {
public:
    struct Row {
        const mp3conv::OptionRow* source = nullptr; // null for the codec row
        std::unique_ptr<gui::win::Box> line;
        std::unique_ptr<gui::win::Label> caption;
        std::unique_ptr<gui::win::ComboBox> list; // an option row
        std::unique_ptr<gui::win::Label> value;   // the codec or a fixed value
    };

    OptionPanel(AppWindow& settings, gui::ITextSource& texts);
    ~OptionPanel() override;
    OptionPanel(const OptionPanel&) = delete;
    OptionPanel& operator=(const OptionPanel&) = delete;

    const char16_t* className() const override { return u"s_app_window_OptionPanel"; }
    base::IObject* newInstance() const override { return nullptr; }

    // The box holding the rows; the main window places it.
    gui::win::Box& box() { return *m_box; }
    // Forgets the rows and builds those of the format; an id outside the
    // catalogue leaves the panel empty. Nothing is written to the store.
    void build(std::int32_t formatId);
    std::int32_t formatId() const { return m_formatId; }
    const std::vector<Row>& rows() const { return m_rows; }
    // The widest caption as measured, and the width all captions take (at
    // least that, so that the window can line them up with its own).
    int captionColumnWidth() const;
    void setCaptionColumnWidth(int width);
    // The drop-down of the row that fills target, or null.
    gui::win::ComboBox* listFor(mp3conv::OptionTarget target) const;

    // A row changed by the user: store its value, or step back from a row
    // that is no choice (a header or separator) without storing anything.
    void storeOption(gui::win::ComboBox& list);
    // The Setting for the chosen format and the rows as they stand.
    void applyOptions(mp3conv::Setting& setting) const;

    void onEvent(base::IObject* source, int value) override;

private:
    void addRow(const mp3conv::OptionRow* source, const mp3conv::TextRef& caption);

    AppWindow& m_settings;
    gui::ITextSource& m_texts;
    std::unique_ptr<gui::win::Box> m_box;
    std::vector<Row> m_rows;
    std::int32_t m_formatId = 0;
};

// The "Convert to" list together with the panel of its chosen format.
class FormatChooser final : public gui::events::IEventListener {
public:
    FormatChooser(AppWindow& settings, gui::ITextSource& texts);
    ~FormatChooser() override;

    const char16_t* className() const override { return u"s_app_window_FormatChooser"; }
    base::IObject* newInstance() const override { return nullptr; }

    gui::win::ComboBox& list() { return *m_list; }
    OptionPanel& panel() { return m_panel; }
    // Selects the stored format and builds its panel.
    void restore();
    std::int32_t chosenFormatId() const;
    // Reset, then filled from the chosen format and its panel.
    mp3conv::Setting setting() const;

    // The user picked a row of the list.
    void onEvent(base::IObject* source, int value) override;

private:
    AppWindow& m_settings;
    gui::ITextSource& m_texts;
    std::unique_ptr<gui::win::ComboBox> m_list;
    OptionPanel m_panel;
};

} // namespace s::app::window
