// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtText.h"

#include "platform/Text.h"

#include <QByteArray>
#include <QUrl>

namespace platform::qt {

QString toQString(std::u16string_view text) {
    const std::u16string shown = platform::toDisplayText(text);
    return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
}

std::u16string pathFromFileUrl(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile())
        return {};
    // The path as sent, with every byte still percent-encoded.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    // Percent-decoding by hand gives back the raw bytes: "%FF" becomes byte 0xFF, where Qt's
    // decoded path would hold U+FFFD.
    return platform::toUtf16(QByteArray::fromPercentEncoding(encoded).toStdString());
}

QByteArray fileUrlOf(std::u16string_view path) {
    const std::string bytes = platform::toUtf8(path);
    return "file://" + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
}

std::u16string fromQString(const QString& text) {
    return text.toStdU16String();
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Passing the size explicitly keeps any embedded NUL bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace platform::qt
