// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

// The modal message box of the window programs. Each program brings its own
// look: the title of untitled messages, the texts of the standard buttons
// (its own translations, or Qt's catalog) and a font.
namespace platform::qt {

// An empty text keeps Qt's own, which follows the installed Qt catalog.
struct ButtonTexts {
    QString ok;
    QString cancel;
    QString yes;
    QString no;
};

struct MessageBoxLook {
    // The title of requests that carry none; empty: the application's
    // display name.
    QString defaultTitle;
    ButtonTexts buttons;
    // None: the application's font.
    std::optional<QFont> font;
};

// Shows the box on the calling thread, which must be the window thread.
// Windows line breaks ("\r\n", "\r") in the text become line breaks. Without
// an application object nothing is shown and the answer is Cancel; a box
// closed without a button answers Cancel too.
class QtMessageBox final : public IMessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr, MessageBoxLook look = {});

    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer show(const MessageRequest& request) override;

    // The same box with a set of buttons a request cannot name (Yes and
    // Cancel, say). An empty title is the look's default title.
    MessageAnswer ask(MessageIcon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons);

private:
    QWidget* m_parent;
    MessageBoxLook m_look;
};

} // namespace platform::qt
