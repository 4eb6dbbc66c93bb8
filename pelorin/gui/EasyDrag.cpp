// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/EasyDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace s::gui::win {

namespace {

bool platformMove(QWidget& window) {
    QWindow* handle = window.windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace

EasyDrag::EasyDrag(QWidget& window, std::function<bool()> enabled, StartMove startMove)
    : m_window(window), m_enabled(std::move(enabled)),
      m_startMove(startMove ? std::move(startMove) : StartMove(platformMove)) {
    // Moves without a button must reach the filter too: they end a press
    // whose release went elsewhere.
    m_window.setMouseTracking(true);
}

bool EasyDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_enabled || !m_enabled())
            break;
        m_state = State::Pressed;
        m_pressAt = mouse->globalPosition().toPoint();
        m_windowAtPress = m_window.pos();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_state == State::Idle)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release went elsewhere (a grab, a tap whose release came
        // first): no button, no drag.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_state = State::Idle;
            break;
        }
        const QPoint travel = mouse->globalPosition().toPoint() - m_pressAt;
        if (m_state == State::Pressed) {
            if (travel.manhattanLength() < QApplication::startDragDistance())
                return true;
            if (m_startMove(m_window)) {
                // The window manager has the pointer until the release,
                // which it keeps: nothing of this drag is left here.
                m_state = State::Idle;
                return true;
            }
            m_state = State::MovingByHand;
        }
        m_window.move(m_windowAtPress + travel);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_state == State::Idle)
            break;
        m_state = State::Idle;
        return true;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        m_state = State::Idle;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace s::gui::win
