// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::qt {

std::optional<QString> chosenPath(QFileDialog& dialog) {
    // A dialog can be accepted with an empty selection, and constFirst needs a non-empty list, so
    // both cases answer nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& title, const QString& filterText,
                                        const QString& pattern) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile limits the dialog to a single file that already exists, so the accepted path
    // names a real file.
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt reads the patterns from the filter's last parentheses; hiding them
    // leaves exactly the entry's own text on screen.
    dialog.setNameFilter(filterText + QStringLiteral(" (") + pattern + QStringLiteral(")"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    return chosenPath(dialog);
}

bool openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool openPathOrUrl(const QString& pathOrUrl) {
    // Only a leading '/' counts as a local path and becomes a file URL through fromLocalFile; any
    // other text, relative paths included, is parsed as a URL.
    return openUrl(pathOrUrl.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl));
}

std::unique_ptr<QTranslator> installQtCatalog(const QString& locale, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // With a folder, QTranslator::load also tries shorter names, dropping the part after the last
    // '_': for "pt_PT" it tries "qtbase_pt_PT" and then "qtbase_pt". An empty folder means Qt's
    // translations path.
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder))
        return nullptr;
    // The application holds only a raw pointer. Destroying the returned QTranslator uninstalls it,
    // so the caller must keep it alive.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace platform::qt
