// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QTranslator;
class QWidget;

// What the window asks of the desktop, behind interfaces so that tests can
// answer without showing anything.
namespace vocafy {

class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Shows a modal dialog for opening one existing file, offering one filter
    // entry shown as `filterText` and matching `pattern`. Returns the chosen
    // path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& title,
                                                    const QString& filterText, const QString& pattern) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Hands the URL to the desktop's default handler; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Qt's own texts (the labels of its file dialog, its standard buttons) in
// Simplified Chinese like the window's, for as long as the returned catalog
// lives. Null, and Qt's English texts, when the folder (default: Qt's
// translations folder) has no Chinese catalog.
std::unique_ptr<QTranslator> installChineseQtTexts(const QString& folder = {});

class QtFileChooser final : public FileChooser {
public:
    std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& title, const QString& filterText,
                                            const QString& pattern) override;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace vocafy
