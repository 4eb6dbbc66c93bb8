// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/FormatPanel.h"

#include "pelorin/base/StrBuffer.h"

#include <algorithm>

namespace s::app::window {

namespace {

constexpr std::int32_t kDefaultFormatId = 18; // ".MP3"

constexpr int kRowGap = 2;

// An index with no item yields an empty text rather than dereferencing null, so a caller comparing
// texts just finds no match there.
std::u16string rowText(const gui::win::ComboBox& list, int index) {
    const gui::ComboBoxItem* item = list.itemAt(index);
    return item ? item->text() : std::u16string();
}

} // namespace

// A literal goes through numberText, which builds number rows from their English form. A language
// entry takes the current pack's text, and falls back to the entry's own text when the pack has
// none, so a missing translation still shows the catalogue's words.
std::u16string displayedText(const mp3conv::TextRef& text, gui::ITextSource& texts) {
    if (text.isLiteral())
        return texts.numberText(text.text);
    std::u16string shown = texts.text(text.languageId);
    return shown.empty() ? std::u16string(text.text) : shown;
}

void buildFormatList(gui::win::ComboBox& list, gui::ITextSource& texts) {
    using namespace mp3conv::item_style;
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        // Headers take kHeader and bold formats take kBold. Any other row takes no style. The same
        // value serves as both the list style and the box style.
        const std::uint32_t style = row.isHeader() ? kHeader : (row.format->bold ? kBold : 0u);
        gui::ComboBoxItem* item =
            gui::ComboBoxItem::make(displayedText(row.text(), texts), row.value(), style, style);
        if (!row.text().isLiteral())
            item->setTextId(row.text().languageId);
        list.addItem(item);
    }
}

// Matches by value, not by text, so the default is found whatever language the rows are shown in.
// An empty list, or a catalogue without that id, gives 0.
int defaultFormatIndex(const gui::win::ComboBox& list) {
    for (int i = 0; i < list.itemCount(); ++i) {
        if (list.itemAt(i)->value() == kDefaultFormatId)
            return i;
    }
    return 0;
}

int storedFormatIndex(const gui::win::ComboBox& list, AppWindow& settings) {
    str::StrBuffer stored;
    settings.convertTo(stored);
    // Nothing stored is no match, even for a row without text.
    if (stored.isEmpty())
        return defaultFormatIndex(list);
    for (int i = 0; i < list.itemCount(); ++i) {
        const std::u16string text = rowText(list, i);
        // Equal length is checked before the case-insensitive compare. For example, a stored
        // ".mp3" matches a row ".MP3", while ".mp3 " fails on length.
        if (stored.length() != text.size() || stored.compareIgnoreCase(text) != 0)
            continue;
        // A header is never a choice; its text can only come from an edited
        // store, and the default format serves that best.
        return list.itemAt(i)->value() == 0 ? defaultFormatIndex(list) : i;
    }
    // No row matched, for example a text stored while another language was shown.
    return defaultFormatIndex(list);
}

OptionPanel::OptionPanel(AppWindow& settings, gui::ITextSource& texts)
    : m_settings(settings), m_texts(texts), m_box(std::make_unique<gui::win::Box>()) {
    // A full-width column; Relayout::No asks for no layout yet, and build lays the rows out once
    // they exist.
    m_box->setModeColumn();
    m_box->setVerticalGap(kRowGap);
    m_box->setPercentWidth(100, gui::win::Box::Relayout::No);
}

OptionPanel::~OptionPanel() {
    m_rows.clear();
}

// Makes a full-width, vertically centred line holding only the caption. Callers add the value or
// list through m_rows.back() right away, since that reference lasts only until the next push_back.
void OptionPanel::addRow(const mp3conv::OptionRow* source, const mp3conv::TextRef& caption) {
    Row row;
    row.source = source;
    row.line = std::make_unique<gui::win::Box>();
    row.line->setModeRow();
    row.line->setPercentWidth(100, gui::win::Box::Relayout::No);
    row.line->setHorizontalGap(kCaptionGap);
    row.line->alignMiddle();
    row.caption = std::make_unique<gui::win::Label>();
    row.caption->setCaption(displayedText(caption, m_texts));
    if (!caption.isLiteral())
        row.caption->setCaptionId(caption.languageId);
    row.line->addChild(row.caption.get());
    m_rows.push_back(std::move(row));
}

void OptionPanel::build(std::int32_t formatId) {
    m_box->removeAllChildren();
    m_rows.clear();
    // Clearing before the lookup means an unknown id leaves an empty panel with formatId() 0, so
    // storeOption then finds no format and stores nothing.
    m_formatId = 0;
    const mp3conv::FormatEntry* format = mp3conv::findFormat(formatId);
    if (!format)
        return;
    m_formatId = formatId;

    // The codec row comes first with a null source, which applyOptions skips; its value is the
    // format's codec caption in bold.
    addRow(nullptr, mp3conv::caption::kAudioStream);
    Row& codec = m_rows.back();
    codec.value = std::make_unique<gui::win::Label>();
    codec.value->setCaption(format->codecCaption);
    codec.value->setBold(true);
    codec.caption->setCaptionOf(*codec.value);
    codec.line->addChild(codec.value.get());

    for (const mp3conv::OptionRow& source : format->optionRows) {
        // A fixed row shows a label and later applies its own fixedTarget and fixedValue. Every
        // other row builds a drop-down from its option list.
        if (source.isFixed()) {
            addRow(&source, source.caption);
            Row& row = m_rows.back();
            row.value = std::make_unique<gui::win::Label>();
            row.value->setCaption(displayedText(source.fixedText, m_texts));
            if (!source.fixedText.isLiteral())
                row.value->setCaptionId(source.fixedText.languageId);
            row.caption->setCaptionOf(*row.value);
            row.line->addChild(row.value.get());
            continue;
        }
        const mp3conv::OptionList& options = *source.list;
        addRow(&source, options.caption);
        Row& row = m_rows.back();
        row.list = std::make_unique<gui::win::ComboBox>();
        for (const mp3conv::OptionItem& option : options.items) {
            gui::ComboBoxItem* item = gui::ComboBoxItem::make(
                displayedText(option.text, m_texts), option.value, option.listStyle, option.boxStyle);
            if (!option.text.isLiteral())
                item->setTextId(option.text.languageId);
            else
                item->setNumberText(option.text.text);
            row.list->addItem(item);
        }
        // The list starts on its first item; a stored value no item has
        // (an older version, an edited store) leaves it there.
        row.list->selectIndex(0, false);
        // formatOption gives the value stored under the format's key and the list's value name, or
        // the catalogue default. The selections here pass false, and build writes nothing to the
        // store.
        const std::int32_t stored =
            m_settings.formatOption(format->formatKey, options.valueName, options.defaultValue);
        row.list->selectValue(stored, false);
        // The listener is added only after the restored selection, so restoring cannot reach
        // storeOption.
        row.list->addSelectionListener(this);
        // Screen readers name the list by its caption, not by its row.
        row.caption->setCaptionOf(*row.list);
        row.line->addChild(row.list.get());
    }
    // One caption column for all rows, so that the values line up; the
    // window widens it to its own captions. Lists take the width the
    // window has, never less than their longest row.
    for (Row& row : m_rows) {
        if (row.list)
            row.list->setPercentWidth(100);
        m_box->addChild(row.line.get());
    }
    // The captions start at the widest of this panel's own; the main window may widen them further
    // through setCaptionColumnWidth.
    setCaptionColumnWidth(captionColumnWidth());
}

// Uses each caption's stored preferred width, not its fixed one, so the column can shrink again
// when texts get shorter. An empty panel gives 0.
int OptionPanel::captionColumnWidth() const {
    int width = 0;
    for (const Row& row : m_rows)
        width = std::max(width, row.caption->storedPreferredWidth());
    return width;
}

// Every caption is fixed before any line is laid out, so each row places its value after the same
// width.
void OptionPanel::setCaptionColumnWidth(int width) {
    for (Row& row : m_rows)
        row.caption->setFixedWidth(width);
    for (Row& row : m_rows)
        row.line->layout();
}

gui::win::ComboBox* OptionPanel::listFor(mp3conv::OptionTarget target) const {
    for (const Row& row : m_rows) {
        // The list test comes first, so the codec row's null source and fixed rows' absent lists
        // are never read.
        if (row.list && row.source->list->target == target)
            return row.list.get();
    }
    return nullptr;
}

void OptionPanel::storeOption(gui::win::ComboBox& list) {
    // The owner of list is found by pointer. A foreign list, no selection, or no valid format
    // stores nothing.
    const mp3conv::FormatEntry* format = mp3conv::findFormat(m_formatId);
    if (!format)
        return;
    for (const Row& row : m_rows) {
        if (row.list.get() != &list)
            continue;
        const mp3conv::OptionList& options = *row.source->list;
        const gui::ComboBoxItem* chosen = list.selectedItem();
        if (!chosen)
            return;
        // Headers and separator lines are no choice: back to the row before.
        const bool noChoice = options.noChoiceValue && chosen->value() == *options.noChoiceValue;
        if (noChoice) {
            // Stepping back passes false and returns before storing, so the refused row never
            // reaches the store.
            list.selectIndex(list.previousIndex(), false);
            return;
        }
        // Written under the same format key and value name that build reads back.
        m_settings.setFormatOption(format->formatKey, options.valueName, chosen->value());
        return;
    }
}

void OptionPanel::applyOptions(mp3conv::Setting& setting) const {
    const std::int32_t formatId = setting.formatId;
    // Everything but formatId is reset, so values of an earlier format cannot linger. Each row
    // then writes its target: a list row writes its selected value, and a fixed row writes its
    // catalogue value.
    setting.reset();
    setting.formatId = formatId;
    for (const Row& row : m_rows) {
        if (!row.source)
            continue;
        if (row.list) {
            if (const gui::ComboBoxItem* chosen = row.list->selectedItem())
                mp3conv::applyOptionValue(setting, row.source->list->target, chosen->value());
        } else {
            mp3conv::applyOptionValue(setting, row.source->fixedTarget, row.source->fixedValue);
        }
    }
}

void OptionPanel::onEvent(base::IObject* source, int) {
    // Only drop-downs are handled; the event's value is unused.
    if (auto* list = dynamic_cast<gui::win::ComboBox*>(source))
        storeOption(*list);
}

FormatChooser::FormatChooser(AppWindow& settings, gui::ITextSource& texts)
    : m_settings(settings), m_texts(texts), m_list(std::make_unique<gui::win::ComboBox>()),
      m_panel(settings, texts) {
    // The list is filled here, but nothing is selected and the panel stays empty until restore
    // runs.
    buildFormatList(*m_list, m_texts);
    m_list->addSelectionListener(this);
}

FormatChooser::~FormatChooser() = default;

void FormatChooser::restore() {
    m_list->selectIndex(storedFormatIndex(*m_list, m_settings), false);
    // The panel is built straight from the selected row's value. restore itself writes nothing to
    // the store.
    m_panel.build(chosenFormatId());
}

std::int32_t FormatChooser::chosenFormatId() const {
    const gui::ComboBoxItem* item = m_list->selectedItem();
    // 0 when nothing is selected, the same value headers carry.
    return item ? item->value() : 0;
}

mp3conv::Setting FormatChooser::setting() const {
    mp3conv::Setting setting;
    // Set before applyOptions, which keeps only formatId across its reset.
    setting.formatId = chosenFormatId();
    m_panel.applyOptions(setting);
    return setting;
}

void FormatChooser::onEvent(base::IObject* source, int) {
    if (source != m_list.get())
        return;
    const gui::ComboBoxItem* chosen = m_list->selectedItem();
    if (!chosen)
        return;
    // A group header is no choice: the list returns to the format before.
    if (chosen->value() == 0) {
        m_list->selectIndex(m_list->previousIndex(), false);
        return;
    }
    // The shown text is stored, not the id, and storedFormatIndex matches that text at the next
    // start. The panel is rebuilt only for a different format, so picking the same one keeps the
    // rows as they stand.
    m_settings.setConvertTo(chosen->text());
    if (chosen->value() != m_panel.formatId())
        m_panel.build(chosen->value());
}

} // namespace s::app::window
