// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Drawers.h"
#include "platform/qt/QtText.h"

class QWidget;

namespace s::gui::internal {

using platform::qt::fromQString;
using platform::qt::toQString;

// Paints the whole widget through a drawer: into an image surface filled
// with the background, then copied to the widget in one piece.
template <class Paint> void paintThrough(QWidget& widget, Rgb background, Paint&& paint);

} // namespace s::gui::internal

#include <QPainter>
#include <QWidget>

namespace s::gui::internal {

template <class Paint> void paintThrough(QWidget& widget, Rgb background, Paint&& paint) {
    drawer::ImageSurface surface(widget.width(), widget.height(), background, widget.devicePixelRatioF());
    surface.setRightToLeft(widget.layoutDirection() == Qt::RightToLeft);
    paint(surface, drawer::Rect{0, 0, widget.width(), widget.height()});
    QPainter painter(&widget);
    painter.drawImage(0, 0, surface.image());
}

} // namespace s::gui::internal
