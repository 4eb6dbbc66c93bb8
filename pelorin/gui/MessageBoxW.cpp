#include "pelorin/gui/MessageBoxW.h"

#include "pelorin/gui/internal/QtText.h"

#include <QApplication>
#include <QMessageBox>

namespace s::gui::win {

platform::MessageAnswer MessageBoxW::ask(std::u16string_view text, platform::MessageIcon icon,
                                         platform::MessageButtons buttons) {
    platform::MessageRequest request;
    request.title = m_caption;
    request.text = std::u16string(text);
    request.icon = icon;
    request.buttons = buttons;
    return m_backend.show(request);
}

void MessageBoxW::information(std::u16string_view text) {
    ask(text, platform::MessageIcon::Information, platform::MessageButtons::Ok);
}

void MessageBoxW::warning(std::u16string_view text) {
    ask(text, platform::MessageIcon::Warning, platform::MessageButtons::Ok);
}

void MessageBoxW::error(std::u16string_view text) {
    ask(text, platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

bool MessageBoxW::question(std::u16string_view text) {
    return ask(text, platform::MessageIcon::Question, platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}

bool MessageBoxW::questionWithCancel(std::u16string_view text, bool& yes) {
    const platform::MessageAnswer answer =
        ask(text, platform::MessageIcon::Question, platform::MessageButtons::YesNoCancel);
    if (answer == platform::MessageAnswer::Cancel || answer == platform::MessageAnswer::Ok)
        return false;
    yes = answer == platform::MessageAnswer::Yes;
    return true;
}

platform::MessageAnswer QtMessageBox::show(const platform::MessageRequest& request) {
    if (!QApplication::instance())
        return platform::MessageAnswer::Cancel;
    QMessageBox box(m_parent);
    box.setWindowTitle(request.title.empty() ? QApplication::applicationDisplayName()
                                             : internal::toQString(request.title));
    box.setText(internal::toQString(request.text));
    switch (request.icon) {
    case platform::MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case platform::MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case platform::MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case platform::MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case platform::MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (request.buttons) {
    case platform::MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case platform::MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case platform::MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case platform::MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return platform::MessageAnswer::Yes;
    case QMessageBox::No:
        return platform::MessageAnswer::No;
    case QMessageBox::Ok:
        return platform::MessageAnswer::Ok;
    default:
        return platform::MessageAnswer::Cancel;
    }
}

} // namespace s::gui::win
