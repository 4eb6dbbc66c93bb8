// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace s::gui::win {

// The toolkit's headers name roles by number, without Qt's header.
static_assert(QAccessible::Window == 0x09 && QAccessible::PushButton == 0x2B &&
              QAccessible::CheckBox == 0x2C && QAccessible::RadioButton == 0x2D &&
              QAccessible::ComboBox == 0x2E && QAccessible::ProgressBar == 0x30 &&
              QAccessible::EditableText == 0x2A);

namespace {

// Dynamic property names kept on the peer widget: the role as an int, the spoken name, and the two
// ends of a caption link stored as QObject pointers.
constexpr const char* kRole = "s_gui_accessibleRole";
constexpr const char* kName = "s_gui_accessibleName";
constexpr const char* kCaptionOf = "s_gui_captionOf";
constexpr const char* kCaptionedBy = "s_gui_captionedBy";

// Gives the widget stored in the named property, or null when the property is unset, holds no
// object, or holds one that is not a widget.
QWidget* widgetProperty(const QWidget* widget, const char* name) {
    return qobject_cast<QWidget*>(widget->property(name).value<QObject*>());
}

// Answers Qt's accessibility queries for a described peer from its properties. It also serves as
// the value interface when the peer is a progress bar.
class PeerAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PeerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Read each time: a label that becomes clickable becomes a link.
    QAccessible::Role role() const override {
        return widget() ? static_cast<QAccessible::Role>(widget()->property(kRole).toInt())
                        : QAccessible::NoRole;
    }

    // A widget gone while a screen reader still holds the interface is
    // answered with nothing.
    bool isValid() const override { return widget() != nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // The name is chosen in order: the peer's own described name, then the described name
            // of the caption that names it, then Qt's default.
            const QString own = widget()->property(kName).toString();
            if (!own.isEmpty())
                return own;
            if (const QWidget* caption = widgetProperty(widget(), kCaptionedBy))
                return caption->property(kName).toString();
            return QAccessibleWidget::text(t);
        }
        case QAccessible::Value:
            if (const auto* combo = qobject_cast<const QComboBox*>(widget()))
                return combo->currentText();
            if (const auto* bar = qobject_cast<const QProgressBar*>(widget())) {
                // Percent of the range, truncated: minimum 0, maximum 200 and value 50 give 50 *
                // 100 / 200, read as 25%. An empty or inverted range gives an empty string.
                const int span = bar->maximum() - bar->minimum();
                return span > 0 ? QString::number((bar->value() - bar->minimum()) * 100 / span) + u'%'
                                : QString();
            }
            return {};
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        if (!isValid()) {
            QAccessible::State gone;
            gone.invisible = true;
            return gone;
        }
        QAccessible::State state = QAccessibleWidget::state();
        // Inside a hidden row a control is hidden too, though not itself.
        state.invisible = !widget()->isVisible();
        // Focusable only when Tab can reach the widget, so a click-only focus policy reports it as
        // not focusable.
        state.focusable = (widget()->focusPolicy() & Qt::TabFocus) != 0;
        state.focused = widget()->hasFocus();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            state.checkable = button->isCheckable();
            state.checked = button->isChecked();
        }
        if (qobject_cast<const QComboBox*>(widget())) {
            state.hasPopup = true;
            state.expandable = true;
        }
        return state;
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        if (!isValid())
            return {};
        auto relations = QAccessibleWidget::relations(match);
        // Adds one relation only when the caller asked for it and the property names a widget that
        // has an interface. The caption reports its control as Labelled, and the control reports
        // its caption as Label.
        const auto add = [&](const char* property, QAccessible::Relation relation) {
            if (!(match & relation))
                return;
            if (QWidget* other = widgetProperty(widget(), property)) {
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(other))
                    relations.append({iface, relation});
            }
        };
        add(kCaptionOf, QAccessible::Labelled);
        add(kCaptionedBy, QAccessible::Label);
        return relations;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only progress bars expose the value interface; every other peer falls through to Qt's
        // answer.
        if (type == QAccessible::ValueInterface && qobject_cast<QProgressBar*>(widget()))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        if (!isValid())
            return {};
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        // The menu action is prepended last, so a combo box lists it ahead of everything else.
        if (qobject_cast<const QComboBox*>(widget()))
            names.prepend(showMenuAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (!isValid())
            return;
        if (action == showMenuAction()) {
            if (auto* combo = qobject_cast<QComboBox*>(widget()))
                combo->showPopup();
            return;
        }
        // The press action only runs for the roles pressable() admits. A button is clicked, and
        // any other widget gets a Return key press.
        if (action == pressAction() && pressable()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                button->click();
                return;
            }
            // Drawn links and the drop box act on Return like a button.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(widget(), &press);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Value: the progress bar's.
    QVariant currentValue() const override { return bar() ? bar()->value() : QVariant(); }
    // The value is read-only to screen readers: requests to set it are ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar() ? bar()->maximum() : QVariant(); }
    QVariant minimumValue() const override { return bar() ? bar()->minimum() : QVariant(); }
    // The step is one unit of the bar's own range, not of the percentage given as text.
    QVariant minimumStepSize() const override { return 1; }

private:
    // Roles that carry the press action. It follows role(), so a label whose role property becomes
    // Link gains the action without a new interface.
    bool pressable() const {
        switch (role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::Link:
            return true;
        default:
            return false;
        }
    }
    const QProgressBar* bar() const { return qobject_cast<const QProgressBar*>(widget()); }
};

// Builds our interface only for widgets described through describeForScreenReaders; returning null
// leaves every other object to other factories. The role passed in is only a starting value, since
// role() rereads the property.
QAccessibleInterface* peerFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRole);
    if (!role.isValid())
        return nullptr;
    return new PeerAccessible(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void installAccessibility() {
    // The static flag keeps the factory from being installed twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(peerFactory);
}

void describeForScreenReaders(QWidget* peer, int role, const QString& name) {
    if (!peer)
        return;
    installAccessibility();
    // An unset property reads as 0, so the validity check still marks a first description whose
    // role is 0 as new.
    const bool newRole = peer->property(kRole).toInt() != role || !peer->property(kRole).isValid();
    const bool renamed = peer->property(kName).toString() != name;
    peer->setProperty(kRole, role);
    peer->setProperty(kName, name);
    // A platform control may have been asked for its interface while it was
    // made (Qt's own, cached): ours takes its place.
    if (newRole) {
        QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(peer);
        if (cached && !dynamic_cast<PeerAccessible*>(cached)) {
            // Dropping Qt's cached interface by its id and querying again makes the factory run,
            // now that the role property is set.
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
            QAccessible::queryAccessibleInterface(peer);
        }
    }
    // A new role already brought a fresh interface, so only a rename of a peer described before is
    // announced, and only while an assistive client is active.
    if (renamed && !newRole && QAccessible::isActive()) {
        QAccessibleEvent event(peer, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // A caption's new text renames the control it names.
    if (renamed && QAccessible::isActive()) {
        // The control's name falls back to this caption's name, so the control's listeners are
        // told as well.
        if (QWidget* control = widgetProperty(peer, kCaptionOf)) {
            QAccessibleEvent event(control, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void setCaptionOf(QWidget* caption, QWidget* control) {
    if (!caption || !control)
        return;
    // Both ends are stored so the caption and the control can each report the relation, and the
    // control can borrow the caption's name.
    caption->setProperty(kCaptionOf, QVariant::fromValue<QObject*>(control));
    control->setProperty(kCaptionedBy, QVariant::fromValue<QObject*>(caption));
}

} // namespace s::gui::win
