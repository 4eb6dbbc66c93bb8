// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Headless.h"

#include "platform/Text.h"

namespace strimmo {

namespace {

// A form view that shows nothing: every setter is a no-op, and only the window position is stored,
// so moveWindow followed by windowPosition gives back the same pair.
class TerminalView final : public IFormView {
public:
    void setCounterText(Counter, const std::string&) override {}
    void setStartCaption(const std::string&) override {}
    void setDirectoryText(const std::string&) override {}
    void showOptions(const Options&) override {}
    void setFormLayout(FormLayout) override {}
    void clearList() override {}
    void addRow(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void setBusyCursor(bool) override {}
    void processMessages() override {}
    void focusDirectory() override {}
    void focusStart() override {}
    void activateWindow() override {}
    void moveWindow(std::int32_t left, std::int32_t top) override { m_position = {left, top}; }
    std::pair<std::int32_t, std::int32_t> windowPosition() const override { return m_position; }
    // Every yes-or-cancel question is answered as declined, since no one is at the terminal to
    // answer it.
    bool askYesCancel(const std::string&) override { return false; }
    void closeWindow() override {}
    void quitProgram() override {}

private:
    // The form's place at design time, kept when settings are stored.
    std::pair<std::int32_t, std::int32_t> m_position{221, 128};
};

void printUsage(std::FILE* stream) {
    std::fputs(withUnixLineBreaks(usageText()).c_str(), stream);
}

} // namespace

// Only CR is rewritten; a lone LF is copied as is. For example "a\r\r\nb\rc" becomes "a\nb\nc":
// the CR CR LF run after a collapses into one break, and the lone CR before c is another.
std::string withUnixLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        // CR LF, CR CR LF and a lone CR are each one line break.
        while (i + 1 < text.size() && text[i + 1] == '\r')
            ++i;
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out.push_back('\n');
    }
    return out;
}

platform::MessageAnswer TerminalMessages::show(const platform::MessageRequest& request) {
    // Errors go to err and everything else to out, except the untitled message without an icon,
    // which is sent to err below.
    std::FILE* stream = request.icon == platform::MessageIcon::Error ? m_err : m_out;
    if (request.icon == platform::MessageIcon::None && request.title.empty())
        stream = m_err; // the plain message is the missing-folder complaint
    std::string text = withUnixLineBreaks(platform::toDisplayUtf8(request.text));
    // A newline is added when missing, so that two messages in a row never share a line.
    if (text.empty() || text.back() != '\n')
        text += '\n';
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
    // Only an Ok-only box is answered Ok; any other set of buttons is answered Cancel.
    return request.buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok
                                                           : platform::MessageAnswer::Cancel;
}

int runHeadless(const CommandLine& commandLine, ISettingsStore& settings, const Environment& environment,
                std::FILE* out, std::FILE* err) {
    // Help alone prints the usage to out and succeeds; if there are unknown switches as well, the
    // branch below wins and the usage goes to err with ExitUsage.
    if (commandLine.helpRequested && commandLine.unknown.empty()) {
        printUsage(out);
        return ExitSuccess;
    }
    if (!commandLine.unknown.empty()) {
        for (const std::string& argument : commandLine.unknown)
            std::fprintf(err, "strimmo: unknown switch or missing folder: %s\n", argument.c_str());
        printUsage(err);
        return ExitUsage;
    }
    if (!commandLine.run) {
        std::fputs("strimmo: nothing to do without /r: no window opens with /q or without a display\n", err);
        printUsage(err);
        return ExitUsage;
    }

    TerminalView view;
    TerminalMessages messages(out, err);
    RunLogic logic(view, messages, settings, environment);
    // The calls follow a window's life: create, then close query, then close. The exit status is
    // read only after all three have run.
    logic.FormCreate(commandLine);
    // A run without /q ends like a window that is closed after it.
    logic.FormCloseQuery();
    logic.FormClose();
    return logic.exitStatus();
}

} // namespace strimmo
