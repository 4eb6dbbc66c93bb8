#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <string_view>

class QWidget;

// The toolkit's message boxes: information, warning and error boxes and
// the two questions, all titled with the application's caption. They speak
// to an IMessageBox, so that tests answer them without a display.
namespace s::gui::win {

class MessageBoxW final {
public:
    MessageBoxW(platform::IMessageBox& backend, std::u16string_view caption)
        : m_backend(backend), m_caption(caption) {}
    void information(std::u16string_view text);
    void warning(std::u16string_view text);
    void error(std::u16string_view text);
    // True for Yes.
    bool question(std::u16string_view text);
    // False for Cancel; otherwise true, with yes telling Yes from No.
    bool questionWithCancel(std::u16string_view text, bool& yes);

private:
    platform::MessageAnswer ask(std::u16string_view text, platform::MessageIcon icon,
                                platform::MessageButtons buttons);

    platform::IMessageBox& m_backend;
    std::u16string m_caption;
};

// Modal QMessageBox on the calling (window) thread.
class QtMessageBox final : public platform::IMessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : m_parent(parent) {}
    platform::MessageAnswer show(const platform::MessageRequest& request) override;

private:
    QWidget* m_parent;
};

} // namespace s::gui::win
