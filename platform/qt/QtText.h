#pragma once

#include <QString>
#include <string>
#include <string_view>

// The one crossing between our strings and Qt's: UTF-16 inside the
// converter's class library, UTF-8 at the POSIX boundary.
namespace platform::qt {

QString toQString(std::u16string_view text);
std::u16string fromQString(const QString& text);

QString fromUtf8(std::string_view text);
std::string toUtf8(const QString& text);

} // namespace platform::qt
