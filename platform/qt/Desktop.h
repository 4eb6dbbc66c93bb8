// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QFileDialog;
class QTranslator;
class QWidget;

// What the window programs ask of the desktop: file and folder dialogs, the
// shell's "open" of pages and files, Qt's own texts in a language.
namespace platform::qt {

// Runs a file or folder dialog modally. The first path chosen, or nothing
// when it was cancelled or nothing was chosen.
std::optional<QString> chosenPath(QFileDialog& dialog);

// A modal dialog for opening one existing file, offering one filter entry
// shown as `filterText` and matching `pattern` ("*.aud"). The chosen path, or
// nothing when cancelled.
std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& title, const QString& filterText,
                                        const QString& pattern);

// Hands the URL to the desktop's default handler; false when none took it.
bool openUrl(const QUrl& url);

// The same for a text that is either an absolute local path ("/...") or a
// URL ("https://...", "file:///...").
bool openPathOrUrl(const QString& pathOrUrl);

// Installs Qt's catalog of the locale ("zh_CN", "pt_BR") from the folder
// (default: Qt's translations folder) into the application, for as long as
// the returned catalog lives. Null, and Qt's English texts, when the folder
// has no catalog for the locale; a shorter name ("qtbase_pt" for "pt_PT")
// is tried, never another language.
std::unique_ptr<QTranslator> installQtCatalog(const QString& locale, const QString& folder = {});

} // namespace platform::qt
