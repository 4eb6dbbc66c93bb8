// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Box.h"
#include "pelorin/gui/Drawers.h"
#include "pelorin/gui/Peer.h"

#include <QImage>

// Progress bars, sliders, status bars and images.
namespace s::gui::win {

class ProgressBar final : public Component {
public:
    ProgressBar();
    ~ProgressBar() override;
    S_GUI_POOLED_CLASS(ProgressBar, u"s_gui_win_ProgressBar")
    void reset() override;
    void setRange(int low, int high);
    void setPosition(int position);
    int low() const { return m_low; }
    int high() const { return m_high; }
    int position() const { return m_position; }

protected:
    int defaultAccessibleRole() const override { return 0x30; } // QAccessible::ProgressBar
    QWidget* makePeer(QWidget* parentWidget) override;

private:
    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
};

class Slider final : public Component, public IPeerHandler {
public:
    Slider();
    ~Slider() override;
    S_GUI_POOLED_CLASS(Slider, u"s_gui_win_Slider")
    void reset() override;
    void setRange(int low, int high);
    // Clamped into the range and, in range mode, below end - 1.
    void setPosition(int position);
    int getPosition() const { return m_position; }
    // Turns on range mode; the end is at least position + 1.
    void setEnd(int end);
    int end() const { return m_end; }
    void setTickFrequency(int frequency);
    void showTicks(bool on);
    // Told onEvent(slider, 0) when the user moves the position.
    void addPositionListener(events::IEventListener* l) { m_listeners.add(l); }
    void setDrawer(drawer::ISliderDrawer* drawer);
    void applySkin(drawer::ISkin* skin) override;
    bool peerPaint(QWidget& widget) override;

    // What the platform does when the user moves the thumb.
    void userMoved(int position);

protected:
    QWidget* makePeer(QWidget* parentWidget) override;

private:
    int clamped(int position) const;

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    int m_end = -1; // -1: not in range mode
    int m_tickFrequency = 1;
    bool m_ticks = false;
    events::ListenerList m_listeners;
    drawer::ISliderDrawer* m_drawer = nullptr;
};

// One content component laid out as a pile, and an optional size grip in
// the bottom-right corner that resizes the window.
class StatusBar final : public Box, public IPeerHandler {
public:
    StatusBar();
    S_GUI_POOLED_CLASS(StatusBar, u"s_gui_win_StatusBar")
    void reset() override;
    void setContent(IComponent* content);
    IComponent* content() const { return m_content; }
    void setSizeGrip(bool on);
    bool hasSizeGrip() const { return m_grip; }
    void setDrawer(drawer::IStatusBarDrawer* drawer);
    void applySkin(drawer::ISkin* skin) override;
    void freeze() override;
    void unfreeze() override;

    bool peerPaint(QWidget& widget) override;
    bool peerMousePress(QMouseEvent& event) override;
    bool peerMouseMove(QMouseEvent& event) override;
    bool peerMouseRelease(QMouseEvent& event) override;

protected:
    QWidget* makePeer(QWidget* parentWidget) override;

private:
    IComponent* m_content = nullptr;
    bool m_grip = false;
    drawer::BasicStatusBar m_ownDrawer;
    drawer::IStatusBarDrawer* m_drawer = nullptr;
    bool m_dragging = false;
    QPoint m_dragStart;
    QSize m_dragWindowSize;
};

class Image final : public Component, public IPeerHandler {
public:
    S_GUI_POOLED_CLASS(Image, u"s_gui_win_Image")
    void reset() override;
    // Minimum and preferred size become the picture's.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    bool peerPaint(QWidget& widget) override;

protected:
    QWidget* makePeer(QWidget* parentWidget) override;

private:
    QImage m_picture;
};

} // namespace s::gui::win
