// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/ComboBox.h"

#include "pelorin/gui/Skin.h"
#include "pelorin/gui/internal/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <cstdlib>

namespace s::gui {

using internal::toQString;

// Clears every field, so an item taken from the pool again starts with no text, no text id (-1),
// no number text, value 0, an empty text value and both styles 0.
void ComboBoxItem::reset() {
    m_text.clear();
    m_textId = -1;
    m_numberText.clear();
    m_value = 0;
    m_textValue.clear();
    m_listStyle = m_boxStyle = 0;
}

ComboBoxItem* ComboBoxItem::make(std::u16string_view text, std::int32_t value, std::uint32_t listStyle,
                                 std::uint32_t boxStyle) {
    // The item comes from the class pool rather than from new, so whoever ends up holding it gives
    // it back with release().
    ComboBoxItem* item = thread::ClassPool<ComboBoxItem>::take();
    item->setText(text);
    item->setValue(value);
    item->setStyles(listStyle, boxStyle);
    return item;
}

ComboBoxItem* ComboBoxItem::makeById(std::int32_t textId, std::int32_t value, std::uint32_t listStyle,
                                     std::uint32_t boxStyle) {
    // The text stays empty until a window text source resolves the id, either in insertItem or
    // later in readRowTexts.
    ComboBoxItem* item = make(u"", value, listStyle, boxStyle);
    item->setTextId(textId);
    return item;
}

namespace combo {

// Draws one list row in one of three forms, chosen in this order: a header bar, a separator line,
// or an ordinary text row. A row flagged both ComboHeader and ComboLine is drawn as a header.
void paintRow(drawer::ISurface& surface, const drawer::Rect& rect, std::uint32_t style,
              std::u16string_view text, bool selected, bool enabled, const Font& font,
              const RowColours& colours) {
    if (rect.isEmpty())
        return;
    if (style & ComboHeader) {
        constexpr Rgb bar{85, 85, 85};
        // The first five pixel rows are inset by shrinking amounts, which rounds the bar's top
        // corners. Row 0 is inset 5 on each side, so it is width minus 10 long. The loop stops at
        // the rect's bottom when the rect is shorter than five pixels.
        static constexpr int kInsets[5] = {5, 3, 2, 1, 1};
        for (int i = 0; i < 5 && rect.top + i < rect.bottom; ++i)
            surface.fillRect(rect.left + kInsets[i], rect.top + i, rect.width() - 2 * kInsets[i], 1, bar);
        // Everything below the rounded top is filled across the full width.
        if (rect.height() > 5)
            surface.fillRect(rect.left, rect.top + 5, rect.width(), rect.height() - 5, bar);
        FontSetting setting = font.setting();
        setting.setBold(true);
        setting.setTextColour(Rgb{255, 255, 255});
        surface.drawText(rect, text, Font(setting),
                         drawer::TextSingleLine | drawer::TextVCentre | drawer::TextHCentre |
                             drawer::TextNoPrefix,
                         Rgb{255, 255, 255});
        return;
    }
    // ComboLine draws a darker one-pixel line inset 2 at each end. ComboShortLine draws a lighter
    // one inset 7. Both sit at the vertical middle, so a row 15 high gets its line at top + 7.
    if (style & (ComboLine | ComboShortLine)) {
        const bool full = (style & ComboLine) != 0;
        const int inset = full ? 2 : 7;
        surface.fillRect(rect.left + inset, rect.top + rect.height() / 2, rect.width() - 2 * inset, 1,
                         full ? Rgb{170, 170, 170} : Rgb{238, 238, 238});
        return;
    }
    // Colour precedence: ComboWhite beats ComboGrey because it is applied later. Selection
    // overrides both. The disabled grey applies only when the row is not selected.
    Rgb colour = colours.text;
    if (style & ComboGrey)
        colour = Rgb{136, 136, 136};
    if (style & ComboWhite)
        colour = Rgb{255, 255, 255};
    if (selected) {
        surface.fillRect(rect.left, rect.top, rect.width(), rect.height(), colours.highlight);
        colour = colours.highlightText;
    } else if (!enabled) {
        colour = Rgb{161, 161, 146};
    }
    FontSetting setting = font.setting();
    if (style & ComboBold)
        setting.setBold(true);
    setting.setTextColour(colour);
    // The text starts 2 pixels in from the left edge and is not centred horizontally, unlike
    // header text.
    surface.drawText(drawer::Rect{rect.left + 2, rect.top, rect.right, rect.bottom}, text, Font(setting),
                     drawer::TextSingleLine | drawer::TextVCentre | drawer::TextNoPrefix, colour);
}

// Returns the row to scroll to the top when the list opens, or -1 to leave the scroll position
// alone. With 10 visible rows and a remembered top of 20: selection 25 is within reach (distance 5
// < 10), so 20 is returned; selection 18 returns 18. Selection 40 is out of reach, so it returns
// 40 - 5 = 35, which roughly centres it. With 3 or fewer visible rows and no usable memory, the
// result is -1.
int firstRowOnOpen(int visibleRows, int selection, int rememberedTop) {
    if (rememberedTop >= 0 && std::abs(selection - rememberedTop) < visibleRows)
        return std::min(rememberedTop, selection);
    if (visibleRows > 3)
        return std::max(0, selection - visibleRows / 2);
    return -1;
}

// Header and bold rows are measured in bold, and headers get 10 extra pixels. Past 30 items the
// scroll bar's width is added, and the width of one "0" pads the total. So widest 120, 31 items, a
// 16-pixel bar and an 8-pixel "0" give 144. Exactly 30 items get no bar allowance.
int dropDownWidth(const std::vector<ComboBoxItem*>& items,
                  const std::function<int(std::u16string_view, bool)>& textWidth, int scrollBarWidth) {
    int widest = 0;
    for (const ComboBoxItem* item : items) {
        const bool header = (item->listStyle() & ComboHeader) != 0;
        const bool bold = header || (item->listStyle() & ComboBold) != 0;
        int w = textWidth(item->text(), bold);
        if (header)
            w += 10;
        widest = std::max(widest, w);
    }
    if (items.size() > 30)
        widest += scrollBarWidth;
    return widest + textWidth(u"0", false);
}

} // namespace combo

namespace win {

namespace {

Rgb fromQColor(const QColor& c) {
    // Only red, green and blue are carried over; the alpha channel is dropped.
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// Paints each open-list row through combo::paintRow onto an off-screen surface, then copies it to
// the painter. m_box is set to null by forgetBox once the peer loses its component, and every use
// checks it.
class ComboDelegate final : public QStyledItemDelegate {
public:
    ComboDelegate(ComboBox* box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}
    void forgetBox() { m_box = nullptr; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A row index with no matching item yields null, and nothing is drawn.
        const ComboBoxItem* item = m_box ? m_box->itemAt(index.row()) : nullptr;
        if (!item || option.rect.isEmpty())
            return;
        // Rows that are no choice are disabled items; they still sit on the
        // list's own background, or a light separator would vanish.
        const QPalette& palette = option.palette;
        // The surface is row-sized, pre-filled with the list's Base colour and matched to the
        // device pixel ratio. That is why paintRow gets a rect at the origin.
        drawer::ImageSurface surface(option.rect.width(), option.rect.height(),
                                     fromQColor(palette.color(QPalette::Active, QPalette::Base)),
                                     painter->device()->devicePixelRatioF());
        surface.setRightToLeft(option.direction == Qt::RightToLeft);
        combo::RowColours colours;
        colours.highlight = fromQColor(palette.color(QPalette::Active, QPalette::Highlight));
        colours.highlightText = fromQColor(palette.color(QPalette::Active, QPalette::HighlightedText));
        colours.text = fromQColor(palette.color(QPalette::Active, QPalette::Text));
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The enabled state comes from the whole box, not from the row, and the row font is always
        // requested non-bold here; paintRow adds bold itself from the list style.
        combo::paintRow(surface, drawer::Rect{0, 0, option.rect.width(), option.rect.height()},
                        item->listStyle(), item->text(), selected, m_box->isEnabled(),
                        m_box->rowFont(*item, false), colours);
        painter->drawImage(option.rect.topLeft(), surface.image());
    }

    // Only the height is overridden: every row takes the box's row height, at least 1. The width
    // stays the base delegate's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_box)
            size.setHeight(std::max(1, m_box->rowHeight()));
        return size;
    }

private:
    ComboBox* m_box;
};

// The style's own combo box, except that the open list is a plain list
// below the box: the popup form some styles use shows every row at once,
// which for the format list is taller than many screens.
class ListPopupStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 0 for this hint makes the style show a scrolling list under the box instead of
        // a popup menu laid over it.
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// QPointer drops to null if the style is ever destroyed, and a new one is then built on the next
// call. The proxy takes ownership of the base style it wraps. Parenting to qApp deletes it with
// the application.
QStyle* listPopupStyle() {
    // One for the process, made from the application's style; Qt keeps
    // styles for the application's life.
    static QPointer<QStyle> style;
    if (!style) {
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        style = new ListPopupStyle(base);
        style->setParent(qApp);
    }
    return style.data();
}

} // namespace

// The Qt widget behind a ComboBox. It forwards user choices, list opening and closing, painting
// and keys to the component, and it does nothing component-related after forgetComponent sets
// m_box to null.
class ComboPeer final : public QComboBox, public IPeerLink {
public:
    ComboPeer(ComboBox* box, QWidget* parent) : QComboBox(parent), m_box(box) {
        setStyle(listPopupStyle());
        m_delegate = new ComboDelegate(box, this);
        setItemDelegate(m_delegate);
        setMouseTracking(true);
        // Qt emits activated only for user choices, so programmatic selection never comes back
        // through userSelected.
        QObject::connect(this, &QComboBox::activated, [this](int index) {
            if (m_box)
                m_box->userSelected(index);
        });
    }

    void changeEvent(QEvent* event) override {
        QComboBox::changeEvent(event);
        // Row texts depend on layout direction (see rowText), so a direction change rebuilds the
        // rows.
        if (event->type() == QEvent::LayoutDirectionChange && m_box)
            m_box->syncPeer();
    }

    void forgetComponent() override {
        m_box = nullptr;
        m_delegate->forgetBox();
    }

    // The order matters. The minimum width must be set before the base showPopup sizes the list,
    // and the view's height is known only after it is shown. A height of 360 with 18-pixel rows
    // gives 20 visible rows; 20 is also the fallback, matching setMaxVisibleItems.
    void showPopup() override {
        if (!m_box)
            return;
        m_box->listOpened();
        view()->setMinimumWidth(m_box->measureDropDownWidth());
        QComboBox::showPopup();
        const int rowHeight = std::max(1, m_box->rowHeight());
        const int visible = view()->height() > 0 ? view()->height() / rowHeight : 20;
        const int top = combo::firstRowOnOpen(visible, m_box->selectedIndex(), m_box->m_rememberedTop);
        if (top >= 0)
            view()->scrollTo(model()->index(top, 0), QAbstractItemView::PositionAtTop);
    }

    // The row at the view's top-left is read before the base call hides the list. If no row is
    // there, row() is -1, and firstRowOnOpen then ignores the memory.
    void hidePopup() override {
        if (m_box)
            m_box->listClosed(view()->indexAt(QPoint(1, 1)).row());
        QComboBox::hidePopup();
    }

protected:
    // Three paths: a skin drawer paints everything; otherwise, if the chosen row asks for a bold
    // box, the style's frame is drawn with a bold label; otherwise plain Qt painting.
    void paintEvent(QPaintEvent* event) override {
        if (!m_box)
            return;
        if (m_box->peerPaint(*this))
            return;
        if (!m_box->boldSelection()) {
            QComboBox::paintEvent(event);
            return;
        }
        // The platform's box, with the chosen row's text bold as the row
        // asks for.
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys go first to the key target's peer with the event marked ignored. Only if that peer
        // accepts it does the combo skip its own handling.
        IComponent* target = m_box ? m_box->keyTarget() : nullptr;
        if (target && target->peer()) {
            event->ignore();
            QApplication::sendEvent(target->peer(), event);
            if (event->isAccepted())
                return;
        }
        QComboBox::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        // m_pointer is 0 outside, 1 hovering and 2 pressed; peerPaint passes it to the skin
        // drawer.
        m_pointer = 1;
        update();
        QComboBox::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        m_pointer = 0;
        update();
        QComboBox::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_pointer = 2;
        QComboBox::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // After a release the state goes back to hover or outside, depending on where the mouse
        // now is.
        m_pointer = underMouse() ? 1 : 0;
        QComboBox::mouseReleaseEvent(event);
    }

public:
    int pointer() const { return m_pointer; }

private:
    ComboBox* m_box;
    ComboDelegate* m_delegate = nullptr;
    int m_pointer = 0;
};

ComboBox::ComboBox() = default;

// The box owns its items, so each is released back to its pool here, after the peer is destroyed.
ComboBox::~ComboBox() {
    destroyPeer();
    for (ComboBoxItem* item : m_items)
        item->release();
}

// Returns the box to its pooled default state: items released, no current or previous selection,
// list closed with no remembered top row, and no listeners, key target or drawer.
void ComboBox::reset() {
    TextControl::reset();
    for (ComboBoxItem* item : m_items)
        item->release();
    m_items.clear();
    m_current = m_previous = -1;
    m_editable = false;
    m_fontPreview = false;
    m_listOpen = false;
    m_rememberedTop = -1;
    m_keyTarget = nullptr;
    m_selectionListeners.clear();
    m_drawer = nullptr;
}

ComboBoxItem* ComboBox::itemAt(int index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

void ComboBox::addItem(ComboBoxItem* item) {
    insertItem(itemCount(), item);
}

// The index is clamped, so inserting at 10 into 3 items appends at 3. A text id is resolved now
// only if the window already has a text source; otherwise afterCreate resolves it.
void ComboBox::insertItem(int index, ComboBoxItem* item) {
    if (!item)
        return;
    index = std::clamp(index, 0, itemCount());
    if (item->textId() >= 0 && getWindow() && getWindow()->textSource())
        item->setText(getWindow()->textSource()->text(item->textId()));
    m_items.insert(m_items.begin() + index, item);
    // Inserting at or before the current row shifts it, so the same item stays selected. Current 2
    // with an insert at 2 becomes 3.
    if (m_current >= 0 && index <= m_current)
        ++m_current;
    if (m_previous >= 0 && index <= m_previous)
        ++m_previous;
    rowsChanged();
}

// Only the first slot holding this pointer is removed. The caller then owns the returned item, and
// null means it was not found.
ComboBoxItem* ComboBox::removeItem(ComboBoxItem* item) {
    for (int i = 0; i < itemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)] == item)
            return removeItemAt(i);
    }
    return nullptr;
}

ComboBoxItem* ComboBox::removeItemAt(int index) {
    if (index < 0 || index >= itemCount())
        return nullptr;
    ComboBoxItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    // Removing the selected row clears both current and previous, so the peer is resynced with no
    // current row. Removing the previous row alone clears only previous.
    if (index == m_current) {
        m_current = m_previous = -1;
    } else {
        if (index < m_current)
            --m_current;
        if (index == m_previous)
            m_previous = -1;
        else if (index < m_previous)
            --m_previous;
    }
    rowsChanged();
    return item;
}

void ComboBox::removeAndRelease(ComboBoxItem* item) {
    if (ComboBoxItem* removed = removeItem(item))
        removed->release();
}

void ComboBox::removeAtAndRelease(int index) {
    if (ComboBoxItem* removed = removeItemAt(index))
        removed->release();
}

// Only the first item with a matching value is removed.
void ComboBox::removeValueAndRelease(std::int32_t value) {
    for (int i = 0; i < itemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->value() == value) {
            removeAtAndRelease(i);
            return;
        }
    }
}

void ComboBox::removeSelectedAndRelease() {
    // With nothing selected, m_current is -1, removeItemAt returns null, and nothing happens.
    removeAtAndRelease(m_current);
}

// An out-of-range index falls back to row 0 rather than being ignored. Choosing the current row
// returns early, so listeners hear nothing.
void ComboBox::selectIndex(int index, bool notify) {
    if (m_items.empty())
        return;
    if (index < 0 || index >= itemCount())
        index = 0;
    if (index == m_current)
        return;
    // The peer is updated with its signals blocked, so Qt's change signals stay quiet; listeners
    // are told only through notify.
    if (auto* box = dynamic_cast<QComboBox*>(peer())) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
    m_previous = m_current;
    m_current = index;
    if (notify)
        m_selectionListeners.raise(this, 0);
    redraw();
}

void ComboBox::selectValue(std::int32_t value, bool notify) {
    for (int i = 0; i < itemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->value() == value) {
            selectIndex(i, notify);
            return;
        }
    }
}

// There is no check against the current row, so picking the same row again still tells listeners.
// The peer is not updated because it already shows the choice.
void ComboBox::userSelected(int index) {
    if (index < 0 || index >= itemCount())
        return;
    m_previous = m_current;
    m_current = index;
    m_selectionListeners.raise(this, 0);
    redraw();
}

// A null drawer makes peerPaint return false, so the peer falls back to the style's painting.
void ComboBox::setDrawer(drawer::IComboDrawer* drawer) {
    m_drawer = drawer;
    redraw();
}

void ComboBox::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->combo() : nullptr);
}

Font ComboBox::rowFont(const ComboBoxItem& item, bool bold) const {
    FontSetting setting = m_font.setting();
    // In font-preview mode each row is drawn in the face named by its text value. "Separator" and
    // empty values use the default face instead.
    if (m_fontPreview) {
        if (item.textValue() == u"Separator" || item.textValue().empty())
            setting.setFace(kDefaultFace);
        else
            setting.setFace(item.textValue());
    }
    if (bold)
        setting.setBold(true);
    return Font(setting);
}

int ComboBox::measureDropDownWidth() const {
    // Rows are measured with the box's font, made bold on request, and the scroll bar width comes
    // from the application style rather than the peer's.
    const auto width = [this](std::u16string_view text, bool bold) {
        FontSetting setting = m_font.setting();
        if (bold)
            setting.setBold(true);
        return QFontMetrics(setting.toQFont()).horizontalAdvance(toQString(text));
    };
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return combo::dropDownWidth(m_items, width, scrollBar);
}

void ComboBox::listOpened() {
    m_listOpen = true;
}

void ComboBox::listClosed(int topRow) {
    m_listOpen = false;
    // The remembered top row is used by firstRowOnOpen the next time the list opens.
    m_rememberedTop = topRow;
}

QString ComboBox::rowText(const ComboBoxItem& item) const {
    // The closed box draws its row with the platform's style, in the
    // window's direction.
    if (peer() && peer()->layoutDirection() == Qt::RightToLeft)
        return toQString(keepLeftToRightWordsWhole(item.text()));
    return toQString(item.text());
}

// The box takes focus only through Tab, and the open list shows at most 20 rows, the same number
// showPopup assumes when it cannot read a height.
QWidget* ComboBox::makePeer(QWidget* parentWidget) {
    auto* box = new ComboPeer(this, parentWidget);
    box->setFocusPolicy(Qt::TabFocus);
    box->setMaxVisibleItems(20);
    return box;
}

void ComboBox::afterCreate() {
    // A box created with rows but no choice selects its first row. Texts are read before the base
    // afterCreate and syncPeer, so the peer is filled with resolved texts.
    if (m_current < 0 && !m_items.empty())
        m_current = 0;
    // Rows added before the box knew its window get their texts now.
    readRowTexts();
    TextControl::afterCreate();
    syncPeer();
}

void ComboBox::rowsChanged() {
    // Without a peer nothing shows yet: creation fills the peer and
    // measures once, instead of once per row added.
    if (!peer())
        return;
    syncPeer();
    measure();
}

// Decided by the row's box style, which governs the closed box, not by its list style.
bool ComboBox::boldSelection() const {
    const ComboBoxItem* item = selectedItem();
    return item && (item->boxStyle() & ComboBold) != 0;
}

// The width is at least four "0" widths. Header and line rows are skipped because the closed box
// cannot show them. The content height is the font height (at least 14) plus 2, wrapped in the
// style's combo frame.
void ComboBox::measure() {
    rebuildFont();
    // As wide as the longest row the closed box can show, with the style's
    // frame and arrow around it, so that no choice is ever cut short.
    const QFont plain = m_font.qfont();
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetrics plainMetrics(plain);
    const QFontMetrics boldMetrics(bold);
    int widest = plainMetrics.horizontalAdvance(QLatin1Char('0')) * 4;
    for (const ComboBoxItem* item : m_items) {
        if (item->listStyle() & (ComboHeader | ComboLine | ComboShortLine))
            continue;
        const QFontMetrics& metrics = (item->boxStyle() & ComboBold) ? boldMetrics : plainMetrics;
        widest = std::max(widest, metrics.horizontalAdvance(toQString(item->text())));
    }
    QWidget* widget = peer();
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionComboBox option;
    if (widget)
        option.initFrom(widget);
    option.fontMetrics = plainMetrics;
    const QSize contents(widest, std::max(plainMetrics.height(), 14) + 2);
    QSize size = style->sizeFromContents(QStyle::CT_ComboBox, &option, contents, widget);
    if (widget)
        size = size.expandedTo(widget->minimumSizeHint().boundedTo(QSize(size.width(), 1000)));
    // Room for the list's own rows (inner height less 6) as before.
    size.setHeight(std::max(size.height(), 26));
    // Minimum and preferred sizes are set to the same value, and hintsChanged lets containers lay
    // out again.
    setMinimumSize(size.width(), size.height());
    setPreferredSize(size.width(), size.height());
    hintsChanged();
}

void ComboBox::onLanguageChanged() {
    // Without a window text source nothing is re-read, so the peer and size are left as they were.
    if (!readRowTexts())
        return;
    syncPeer();
    measure();
}

// A text id takes precedence over number text. Items with neither keep their current text. Returns
// false only when there is no window or text source.
bool ComboBox::readRowTexts() {
    if (!getWindow() || !getWindow()->textSource())
        return false;
    for (ComboBoxItem* item : m_items) {
        if (item->textId() >= 0)
            item->setText(getWindow()->textSource()->text(item->textId()));
        else if (!item->numberText().empty())
            item->setText(getWindow()->textSource()->numberText(item->numberText()));
    }
    return true;
}

// Rebuilds every peer row from scratch with signals blocked, so clearing and refilling reports no
// selection change.
void ComboBox::syncPeer() {
    auto* box = dynamic_cast<QComboBox*>(peer());
    if (!box)
        return;
    const QSignalBlocker blocker(box);
    box->clear();
    for (const ComboBoxItem* item : m_items)
        box->addItem(rowText(*item));
    // Header and line rows get no item flags, so they cannot be chosen or highlighted in the open
    // list.
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model())) {
        for (int i = 0; i < itemCount(); ++i) {
            const std::uint32_t style = m_items[static_cast<std::size_t>(i)]->listStyle();
            if (style & (ComboHeader | ComboLine | ComboShortLine))
                model->item(i)->setFlags(Qt::NoItemFlags);
        }
    }
    // Restores the box's own current row after the rebuild; -1 leaves the peer showing no row.
    box->setCurrentIndex(m_current);
}

// Returns false when there is no skin drawer, so paintEvent uses Qt's painting. A widget that is
// not a ComboPeer is drawn with pointer state 0.
bool ComboBox::peerPaint(QWidget& widget) {
    if (!m_drawer)
        return false;
    const auto* combo = dynamic_cast<ComboPeer*>(&widget);
    const ComboBoxItem* item = selectedItem();
    const bool bold = item && (item->boxStyle() & ComboBold) != 0;
    const Font font = item ? rowFont(*item, bold) : m_font;
    internal::paintThrough(widget, effectiveBackground(),
                           [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
                               m_drawer->paint(surface, rect, combo ? combo->pointer() : 0,
                                               item ? item->text() : u"", font, isEnabled());
                           });
    // The focus mark sits 2 pixels inside the widget's edges and is drawn only while it has focus.
    if (widget.hasFocus())
        paintFocusMark(widget, widget.rect().adjusted(2, 2, -2, -2));
    return true;
}

} // namespace win
} // namespace s::gui
