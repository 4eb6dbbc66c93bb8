// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessageBox.h"

#include "platform/qt/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <utility>

namespace platform::qt {

namespace {

// None, and any value the switch does not name, fall through to NoIcon.
QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok, and any value not named, take the single Ok button after the switch.
QMessageBox::StandardButtons buttonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        break;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// "\r\n" must be replaced before a lone '\r', or one Windows break would become two: "a\r\nb\rc"
// gives "a\nb\nc".
QString withUnixLineBreaks(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
}

} // namespace

// A null parent gives a box with no owning window, and setParent can change it later.
QtMessageBox::QtMessageBox(QWidget* parent, MessageBoxLook look)
    : m_parent(parent), m_look(std::move(look)) {}

MessageAnswer QtMessageBox::show(const MessageRequest& request) {
    return ask(request.icon, toQString(request.title), toQString(request.text), buttonsOf(request.buttons));
}

MessageAnswer QtMessageBox::ask(MessageIcon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons) {
    // Without an application object no widget can be built, so the answer is Cancel before
    // anything is created.
    if (!QApplication::instance())
        return MessageAnswer::Cancel;
    // The title falls back in order: the request's own title, then the look's default title, then
    // the application's display name.
    const QString shownTitle = !title.isEmpty()                 ? title
                               : !m_look.defaultTitle.isEmpty() ? m_look.defaultTitle
                                                                : QApplication::applicationDisplayName();
    QMessageBox box(iconOf(icon), shownTitle, withUnixLineBreaks(text), buttons, m_parent);
    if (m_look.font)
        box.setFont(*m_look.font);
    // These point into m_look instead of copying the strings, and the look outlives the box.
    const std::pair<QMessageBox::StandardButton, const QString*> texts[] = {
        {QMessageBox::Ok, &m_look.buttons.ok},
        {QMessageBox::Cancel, &m_look.buttons.cancel},
        {QMessageBox::Yes, &m_look.buttons.yes},
        {QMessageBox::No, &m_look.buttons.no}};
    for (const auto& [which, wanted] : texts) {
        // button() gives null for a button that is not in the set, such as Yes in an OkCancel box.
        // An empty wanted text keeps Qt's translated label.
        if (QAbstractButton* button = box.button(which); button && !wanted->isEmpty())
            button->setText(*wanted);
    }
    // exec returns the standard button that closed the box. Cancel and every other result fall to
    // the default case and answer Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Cancel;
    }
}

} // namespace platform::qt
