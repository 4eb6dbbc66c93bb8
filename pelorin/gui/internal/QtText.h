#pragma once

#include "pelorin/gui/Drawers.h"

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace s::gui::internal {

inline QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string fromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// Paints the whole widget through a drawer: into an image surface filled
// with the background, then copied to the widget in one piece.
template <class Paint> void paintThrough(QWidget& widget, Rgb background, Paint&& paint);

} // namespace s::gui::internal

#include <QPainter>
#include <QWidget>

namespace s::gui::internal {

template <class Paint> void paintThrough(QWidget& widget, Rgb background, Paint&& paint) {
    drawer::ImageSurface surface(widget.width(), widget.height(), background, widget.devicePixelRatioF());
    paint(surface, drawer::Rect{0, 0, widget.width(), widget.height()});
    QPainter painter(&widget);
    painter.drawImage(0, 0, surface.image());
}

} // namespace s::gui::internal
