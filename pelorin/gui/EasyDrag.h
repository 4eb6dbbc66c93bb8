// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

// Moves a top-level window by a left press on its free areas (labels,
// margins). The move starts only once the pointer travels with the button
// still held: a press whose release arrives in the same batch (a quick
// click, a touchpad tap) never starts one, so a window cannot stay glued to
// a pointer whose button is already up. Install it on the top-level widget;
// presses that no control takes travel up to it.
namespace s::gui::win {

class EasyDrag final : public QObject {
public:
    // Starts the platform's own move at the pointer; false when the
    // platform has none, and the drag then moves the window itself.
    using StartMove = std::function<bool(QWidget& window)>;

    explicit EasyDrag(QWidget& window, std::function<bool()> enabled, StartMove startMove = {});

    bool eventFilter(QObject* watched, QEvent* event) override;

    // A press waits for the pointer to travel.
    bool pending() const { return m_state == State::Pressed; }
    // The window follows the pointer by this filter's own moves.
    bool movingByHand() const { return m_state == State::MovingByHand; }

private:
    enum class State { Idle, Pressed, MovingByHand };

    QWidget& m_window;
    std::function<bool()> m_enabled;
    StartMove m_startMove;
    State m_state = State::Idle;
    QPoint m_pressAt;       // global
    QPoint m_windowAtPress; // the window's position then
};

} // namespace s::gui::win
