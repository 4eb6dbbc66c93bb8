#include "vocafy/gui/Services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

namespace vocafy {

std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), from)) {
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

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
