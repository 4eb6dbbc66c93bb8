// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Controls.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Drop-down lists: rows with a text, a 32-bit value and two style words, the
// index rules for selecting, inserting and removing, and the rows' painting.
namespace s::gui {

// Row style bits, for the open list and for the closed box alike.
enum ComboStyle : std::uint32_t {
    ComboBold = 0x1,
    ComboGrey = 0x2,       // text RGB (136, 136, 136)
    ComboWhite = 0x4,      // white text
    ComboHeader = 0x8,     // bold white text centred on a dark bar; not a choice
    ComboLine = 0x10,      // a line RGB (170, 170, 170) across the row
    ComboShortLine = 0x20, // a shorter line RGB (238, 238, 238)
};

class ComboBoxItem final : public base::IObject, public base::IPoolable {
public:
    S_GUI_POOLED_CLASS(ComboBoxItem, u"s_gui_ComboBoxItem")
    void reset() override;

    static ComboBoxItem* make(std::u16string_view text, std::int32_t value, std::uint32_t listStyle = 0,
                              std::uint32_t boxStyle = 0);
    static ComboBoxItem* makeById(std::int32_t textId, std::int32_t value, std::uint32_t listStyle = 0,
                                  std::uint32_t boxStyle = 0);

    const std::u16string& text() const { return m_text; }
    void setText(std::u16string_view text) { m_text = std::u16string(text); }
    // -1 for a literal text.
    std::int32_t textId() const { return m_textId; }
    void setTextId(std::int32_t id) { m_textId = id; }
    // A literal that holds numbers: its English, which the window's text
    // source writes in the current language (empty: none).
    const std::u16string& numberText() const { return m_numberText; }
    void setNumberText(std::u16string_view english) { m_numberText = std::u16string(english); }
    std::int32_t value() const { return m_value; }
    void setValue(std::int32_t v) { m_value = v; }
    // A value given as text: in font-preview mode the face a row is drawn in.
    const std::u16string& textValue() const { return m_textValue; }
    void setTextValue(std::u16string_view v) { m_textValue = std::u16string(v); }
    std::uint32_t listStyle() const { return m_listStyle; }
    std::uint32_t boxStyle() const { return m_boxStyle; }
    void setStyles(std::uint32_t list, std::uint32_t box) {
        m_listStyle = list;
        m_boxStyle = box;
    }

private:
    std::u16string m_text;
    std::int32_t m_textId = -1;
    std::u16string m_numberText;
    std::int32_t m_value = 0;
    std::u16string m_textValue;
    std::uint32_t m_listStyle = 0;
    std::uint32_t m_boxStyle = 0;
};

namespace combo {

struct RowColours {
    Rgb highlight{51, 153, 255};
    Rgb highlightText{255, 255, 255};
    Rgb text{0, 0, 0};
};

// Paints one row by its style word: a selected ordinary row on the
// highlight colour; header and line rows ignore selection; the text of a
// disabled box is RGB (161, 161, 146). The background is left as it is.
void paintRow(drawer::ISurface& surface, const drawer::Rect& rect, std::uint32_t style,
              std::u16string_view text, bool selected, bool enabled, const Font& font,
              const RowColours& colours);

// The row shown at the top when the list opens: v visible rows, s the
// selection, t the top row remembered at the last close (-1 for none).
// Answers -1 to leave the list where it is.
int firstRowOnOpen(int visibleRows, int selection, int rememberedTop);

// The width of the opened list: the widest row text (bold for bold and
// header rows, headers 10 wider), plus a scroll bar when there are more
// than 30 rows, plus the width of "0".
int dropDownWidth(const std::vector<ComboBoxItem*>& items,
                  const std::function<int(std::u16string_view, bool)>& textWidth, int scrollBarWidth);

} // namespace combo

namespace win {

class ComboPeer;

class ComboBox final : public TextControl {
public:
    // Named by its caption (setCaptionOf), not by the row it shows.
    std::u16string accessibleName() const override { return Component::accessibleName(); }
    ComboBox();
    ~ComboBox() override;
    S_GUI_POOLED_CLASS(ComboBox, u"s_gui_win_ComboBox")
    void reset() override;

    bool isEditable() const override { return m_editable; }
    void setEditable(bool on) override { m_editable = on; }

    int itemCount() const { return static_cast<int>(m_items.size()); }
    ComboBoxItem* itemAt(int index) const;
    // The box owns its rows; removed rows are handed back to the caller.
    void addItem(ComboBoxItem* item);
    void insertItem(int index, ComboBoxItem* item);
    ComboBoxItem* removeItem(ComboBoxItem* item);
    ComboBoxItem* removeItemAt(int index);
    void removeAndRelease(ComboBoxItem* item);
    void removeAtAndRelease(int index);
    // The first row with that value.
    void removeValueAndRelease(std::int32_t value);
    void removeSelectedAndRelease();
    // Out of range selects row 0; selection listeners are told (value 0)
    // when notify is set and the index changed.
    void selectIndex(int index, bool notify = true);
    // The first row with the value; nothing when no row has it.
    void selectValue(std::int32_t value, bool notify = true);
    int selectedIndex() const { return m_current; }
    ComboBoxItem* selectedItem() const { return itemAt(m_current); }
    int previousIndex() const { return m_previous; }
    ComboBoxItem* previousItem() const { return itemAt(m_previous); }
    void addSelectionListener(events::IEventListener* l) { m_selectionListeners.add(l); }
    void setDrawer(drawer::IComboDrawer* drawer);
    drawer::IComboDrawer* drawer() const { return m_drawer; }
    void applySkin(drawer::ISkin* skin) override;
    // Each row drawn in the face its text value names ("Separator": the
    // default face).
    void setFontPreview(bool on) { m_fontPreview = on; }
    bool isFontPreview() const { return m_fontPreview; }
    // Keys are offered to this component first.
    void setKeyTarget(IComponent* target) { m_keyTarget = target; }
    IComponent* keyTarget() const { return m_keyTarget; }
    // The row height the list uses: inner height less 6, not below 0.
    int rowHeight() const { return std::max(0, innerHeight() - 6); }
    bool isListOpen() const { return m_listOpen; }

    // What the platform does when the user picks a row.
    void userSelected(int index);
    // Width of the open list, measured with this box's font.
    int measureDropDownWidth() const;
    // The font a row is drawn in.
    Font rowFont(const ComboBoxItem& item, bool bold) const;

    bool peerPaint(QWidget& widget) override;
    // The chosen row asks for bold text in the closed box.
    bool boldSelection() const;
    void listOpened();
    void listClosed(int topRow);

protected:
    int defaultAccessibleRole() const override { return 0x2E; } // QAccessible::ComboBox
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;
    void onLanguageChanged() override;

private:
    friend class ComboPeer;
    void syncPeer();
    // Rows were added or removed: the peer and the size hints follow.
    void rowsChanged();
    // Rows with a text id take it from the window's text source; false
    // when there is none.
    bool readRowTexts();
    QString rowText(const ComboBoxItem& item) const;

    std::vector<ComboBoxItem*> m_items;
    int m_current = -1;
    int m_previous = -1;
    bool m_editable = false;
    bool m_fontPreview = false;
    bool m_listOpen = false;
    int m_rememberedTop = -1;
    IComponent* m_keyTarget = nullptr;
    events::ListenerList m_selectionListeners;
    drawer::IComboDrawer* m_drawer = nullptr;
};

} // namespace win
} // namespace s::gui
