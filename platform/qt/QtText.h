// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QUrl;

// The one crossing between our strings and Qt's: UTF-16 inside the
// converter's class library, UTF-8 at the POSIX boundary.
namespace platform::qt {

// For widgets: bytes of a file name that are no UTF-8 show as U+FFFD.
QString toQString(std::u16string_view text);
std::u16string fromQString(const QString& text);

// A local file's path from its file URL, byte for byte (Qt's own decoding
// turns bytes that are no UTF-8 into U+FFFD, and the path would no longer
// name the file); empty for a URL of anything else.
std::u16string pathFromFileUrl(const QUrl& url);
// The file URL of a path, byte for byte: pathFromFileUrl gives it back.
QByteArray fileUrlOf(std::u16string_view path);

QString fromUtf8(std::string_view text);
std::string toUtf8(const QString& text);

} // namespace platform::qt
