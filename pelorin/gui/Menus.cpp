// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Menus.h"

#include "pelorin/gui/Mnemonics.h"
#include "pelorin/gui/Skin.h"
#include "pelorin/gui/internal/QtText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace s::gui::win {

using internal::toQString;

PopupMenu::PopupMenu() : m_menu(std::make_unique<QMenu>()) {}

PopupMenu::~PopupMenu() = default;

// reset replaces the top QMenu instead of clearing it, and it also drops the listeners, the title
// and the English title, none of which build() touches; the old menu and its sub-menus go with
// their unique_ptrs.
void PopupMenu::reset() {
    m_menu = std::make_unique<QMenu>();
    m_actions.clear();
    m_captionIds.clear();
    m_subMenus.clear();
    m_listeners.clear();
    m_plain.clear();
    m_english.clear();
    m_title.clear();
    m_englishTitle.clear();
}

// The top menu's actions and every map are cleared before the specs are added in order, and
// mnemonics are marked once at the end; listeners and title are kept.
void PopupMenu::build(const std::vector<MenuItemSpec>& items, ITextSource* texts) {
    m_menu->clear();
    m_actions.clear();
    m_captionIds.clear();
    m_subMenus.clear();
    m_plain.clear();
    m_english.clear();
    for (const MenuItemSpec& item : items)
        add(m_menu.get(), item, texts);
    applyMnemonics();
}

void PopupMenu::setTitle(std::u16string_view title, std::u16string_view english) {
    m_title = std::u16string(title);
    m_englishTitle = std::u16string(english);
    m_menu->setTitle(toQString(title));
}

// Only actions of the top menu with a plain caption take part: separators and sub-menu entries
// have no m_plain entry, and items inside sub-menus are not among m_menu->actions(), so they keep
// the text they were created with.
void PopupMenu::applyMnemonics() {
    std::vector<QAction*> actions;
    std::vector<std::u16string> captions;
    std::vector<std::u16string> english;
    for (QAction* action : m_menu->actions()) {
        const auto plain = m_plain.find(action);
        if (plain == m_plain.end())
            continue;
        actions.push_back(action);
        captions.push_back(plain->second);
        const auto hint = m_english.find(action);
        english.push_back(hint == m_english.end() ? std::u16string() : hint->second);
    }
    // withMnemonics answers one marked caption per input in order, so marked[i] belongs to
    // actions[i]; an action without an English entry is given an empty hint.
    const std::vector<std::u16string> marked = withMnemonics(captions, english);
    for (std::size_t i = 0; i < actions.size(); ++i)
        actions[i]->setText(toQString(marked[i]));
}

// An unknown key and a sub-menu entry, which has no plain caption, both answer an empty string.
std::u16string PopupMenu::itemCaption(int key) const {
    const auto it = m_actions.find(key);
    if (it == m_actions.end())
        return {};
    const auto plain = m_plain.find(it->second);
    return plain == m_plain.end() ? std::u16string() : plain->second;
}

void PopupMenu::add(QMenu* menu, const MenuItemSpec& spec, ITextSource* texts) {
    if (spec.separator) {
        menu->addSeparator();
        return;
    }
    // The caption comes from the text source only when there is both an id and a source; otherwise
    // the literal is used.
    const std::u16string caption = spec.captionId >= 0 && texts ? texts->text(spec.captionId) : spec.caption;
    if (!spec.children.empty()) {
        auto sub = std::make_unique<QMenu>(toQString(caption));
        for (const MenuItemSpec& child : spec.children)
            add(sub.get(), child, texts);
        // A sub-menu is registered only under a nonzero key, while a leaf item is registered under
        // any key; a later spec with the same key replaces the earlier one in m_actions.
        QAction* action = menu->addMenu(sub.get());
        if (spec.key != 0)
            m_actions[spec.key] = action;
        m_subMenus.push_back(std::move(sub));
    } else {
        QAction* action = menu->addAction(toQString(caption));
        action->setCheckable(spec.checkable);
        const int key = spec.key;
        // The action lives in a QMenu that this object owns, and the lambda captures this, so
        // triggering the item calls choose on this menu.
        QObject::connect(action, &QAction::triggered, [this, key] { choose(key); });
        m_actions[key] = action;
        m_plain[action] = caption;
        // The English hint comes from the source for an id, otherwise from the literal's english
        // when it is non-empty; with neither, a caption without letters of its own gets no
        // mnemonic.
        if (spec.captionId >= 0 && texts)
            m_english[action] = texts->englishText(spec.captionId);
        else if (!spec.english.empty())
            m_english[action] = spec.english;
    }
    // Recorded for any spec with an id, sub-menus included, so that reReadCaptions can fetch its
    // text again.
    if (spec.captionId >= 0)
        m_captionIds[spec.key] = spec.captionId;
}

bool PopupMenu::enableItem(int key, bool on) {
    const auto it = m_actions.find(key);
    if (it == m_actions.end())
        return false;
    it->second->setEnabled(on);
    return true;
}

bool PopupMenu::checkItem(int key, bool on) {
    const auto it = m_actions.find(key);
    if (it == m_actions.end())
        return false;
    // The action is made checkable first, so a check mark also shows on an item that was built
    // without checkable.
    it->second->setCheckable(true);
    it->second->setChecked(on);
    return true;
}

// Keys in first..last that have no item are skipped, so a range may have gaps; a key outside the
// range unchecks every item in it.
void PopupMenu::checkRadio(int first, int last, int key) {
    for (int k = first; k <= last; ++k) {
        if (m_actions.contains(k))
            checkItem(k, k == key);
    }
}

// Only the stored plain caption changes. applyMnemonics then sets every top-level item's text
// anew, because a new caption can change which letters are free for the others.
bool PopupMenu::setItemCaption(int key, std::u16string_view caption) {
    const auto it = m_actions.find(key);
    if (it == m_actions.end())
        return false;
    m_plain[it->second] = std::u16string(caption);
    applyMnemonics();
    return true;
}

// Each id-based caption is read again from texts, for example after a change of language; the
// English hints already in m_english stay as they were.
void PopupMenu::reReadCaptions(ITextSource& texts) {
    for (const auto& [key, id] : m_captionIds) {
        const auto it = m_actions.find(key);
        if (it != m_actions.end())
            m_plain[it->second] = texts.text(id);
    }
    applyMnemonics();
}

bool PopupMenu::isChecked(int key) const {
    const auto it = m_actions.find(key);
    return it != m_actions.end() && it->second->isChecked();
}

bool PopupMenu::isEnabled(int key) const {
    const auto it = m_actions.find(key);
    return it != m_actions.end() && it->second->isEnabled();
}

// The call blocks until the menu closes. The chosen action is found by a linear search of
// m_actions, and the answer is 0 when nothing was chosen or the action is not in the map.
int PopupMenu::exec(int screenX, int screenY) {
    QAction* chosen = m_menu->exec(QPoint(screenX, screenY));
    for (const auto& [key, action] : m_actions) {
        if (action == chosen)
            return key;
    }
    return 0;
}

// Each listener is told this menu and the key.
void PopupMenu::choose(int key) {
    m_listeners.raise(this, key);
}

MenuEx::MenuEx() = default;

MenuEx::~MenuEx() {
    destroyPeer();
}

void MenuEx::reset() {
    Component::reset();
    // The menus are not owned, so clearing only forgets them.
    m_menus.clear();
    m_skinName.clear();
}

// When the peer already exists, the menu joins the bar at once; otherwise afterCreate adds all of
// m_menus. The titles get their mnemonics only in measure.
void MenuEx::addMenu(PopupMenu* menu) {
    m_menus.push_back(menu);
    if (auto* bar = dynamic_cast<QMenuBar*>(peer()))
        bar->addMenu(menu->qmenu());
}

// The skin name is stored even without a peer. Without a skin or its menu settings, the bar goes
// back to a default palette and stops filling its background.
void MenuEx::applySkin(drawer::ISkin* skin) {
    setSkinName(skin ? std::u16string_view(skin->getName()) : std::u16string_view());
    auto* bar = dynamic_cast<QMenuBar*>(peer());
    if (!bar)
        return;
    if (!skin || !skin->menu()) {
        bar->setPalette(QPalette());
        bar->setAutoFillBackground(false);
        return;
    }
    drawer::BasicMenu* menu = skin->menu();
    // The first setting's text colour is used for the titles, the menu colour for the highlight,
    // and the second setting's text colour for highlighted text.
    const Rgb text = menu->firstSetting().textColour();
    const Rgb line = menu->colour();
    const Rgb highlightText = menu->secondSetting().textColour();
    QPalette palette = bar->palette();
    // The background is set only for a ThinWindowDrawer window; otherwise the window and button
    // colours stay as they were and auto-fill is left unchanged.
    if (auto* window = dynamic_cast<drawer::ThinWindowDrawer*>(skin->window())) {
        const Rgb back = window->background();
        palette.setColor(QPalette::Window, QColor(back.r, back.g, back.b));
        palette.setColor(QPalette::Button, QColor(back.r, back.g, back.b));
        bar->setAutoFillBackground(true);
    }
    palette.setColor(QPalette::WindowText, QColor(text.r, text.g, text.b));
    palette.setColor(QPalette::ButtonText, QColor(text.r, text.g, text.b));
    palette.setColor(QPalette::Highlight, QColor(line.r, line.g, line.b));
    palette.setColor(QPalette::HighlightedText, QColor(highlightText.r, highlightText.g, highlightText.b));
    bar->setPalette(palette);
}

namespace {

// The bar's bottom line, as the style draws it under the free part of the
// bar, runs on under the titles too: at some scale factors the titles' own
// drawing ends a device pixel off and breaks it at each title.
class MenuBarPeer final : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

protected:
    // The base paints everything first. The clip then limits the second drawing of the empty area
    // to the bottom strip, so the titles above stay as the base drew them.
    void paintEvent(QPaintEvent* event) override {
        QMenuBar::paintEvent(event);
        QPainter painter(this);
        const int strip = 3;
        painter.setClipRect(0, height() - strip, width(), strip);
        QStyleOptionMenuItem option;
        option.initFrom(this);
        option.menuItemType = QStyleOptionMenuItem::EmptyArea;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.rect = rect();
        style()->drawControl(QStyle::CE_MenuBarEmptyArea, &option, &painter, this);
    }
};

} // namespace

QWidget* MenuEx::makePeer(QWidget* parentWidget) {
    auto* bar = new MenuBarPeer(parentWidget);
    // A non-native bar stays a widget inside the window, so MenuBarPeer's painting and the skin's
    // palette apply to it.
    bar->setNativeMenuBar(false);
    return bar;
}

void MenuEx::afterCreate() {
    // The static_cast relies on makePeer having made a MenuBarPeer.
    auto* bar = static_cast<QMenuBar*>(peer());
    for (PopupMenu* menu : m_menus)
        bar->addMenu(menu->qmenu());
    measure();
}

void MenuEx::measure() {
    auto* bar = dynamic_cast<QMenuBar*>(peer());
    if (!bar)
        return;
    // The titles take their mnemonics together: Alt and a letter open one
    // menu, in every language.
    std::vector<std::u16string> titles;
    std::vector<std::u16string> english;
    for (const PopupMenu* menu : m_menus) {
        titles.push_back(menu->title());
        english.push_back(menu->englishTitle());
    }
    // The titles are marked as one group, so no two share a letter: "File" and "Format" become
    // "&File" and "F&ormat".
    const std::vector<std::u16string> marked = withMnemonics(titles, english);
    for (std::size_t i = 0; i < m_menus.size(); ++i)
        m_menus[i]->qmenu()->setTitle(toQString(marked[i]));
    const QSize hint = bar->sizeHint();
    // The minimum width is 0, so the bar may be narrowed below its titles; the heights and the
    // preferred width come from Qt's size hint.
    setMinimumSize(0, hint.height());
    setPreferredSize(hint.width(), hint.height());
}

void MenuEx::activateFirst() {
    auto* bar = dynamic_cast<QMenuBar*>(peer());
    // Without a peer, or with no menus on the bar, nothing happens.
    if (!bar || bar->actions().isEmpty())
        return;
    bar->setFocus(Qt::MenuBarFocusReason);
    bar->setActiveAction(bar->actions().first());
}

} // namespace s::gui::win
