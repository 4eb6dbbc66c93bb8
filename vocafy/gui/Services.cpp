// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/gui/Services.h"

#include "platform/qt/Desktop.h"

#include <QTranslator>

namespace vocafy {

// The catalog is installed for the zh_CN locale and stays in effect only while the returned
// pointer keeps it alive.
std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder) {
    return platform::qt::installQtCatalog(QStringLiteral("zh_CN"), folder);
}

std::optional<QString> QtFileChooser::chooseFileToOpen(QWidget* parent, const QString& title,
                                                       const QString& filterText, const QString& pattern) {
    // Each override forwards its arguments unchanged to the platform::qt function of the same
    // name.
    return platform::qt::chooseFileToOpen(parent, title, filterText, pattern);
}

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    return platform::qt::openUrl(url);
}

} // namespace vocafy
