#include "vocafy/gui/Services.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace vocafy {

std::optional<QString> QtFileChooser::chooseFileToOpen(QWidget* parent, const QString& title,
                                                       const QString& filterText, const QString& pattern) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt reads the patterns from the filter's last parentheses; hiding them
    // leaves exactly the entry's own text on screen.
    dialog.setNameFilter(filterText + QStringLiteral(" (") + pattern + QStringLiteral(")"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace vocafy
