// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCloseEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWidget>

// The QWidget peers of toolkit components. A peer forwards painting and
// pointer input to its component first; whatever the component does not
// handle takes the Qt widget's own path.
namespace s::gui::win {

class IPeerHandler {
public:
    virtual ~IPeerHandler() = default;
    // True when the component painted the whole widget itself.
    virtual bool peerPaint(QWidget& widget) = 0;
    // True when the component handled the event (the widget's own handling
    // is skipped).
    virtual bool peerMousePress(QMouseEvent&) { return false; }
    virtual bool peerMouseRelease(QMouseEvent&) { return false; }
    virtual bool peerMouseMove(QMouseEvent&) { return false; }
    virtual void peerEnter() {}
    virtual void peerLeave() {}
    // A key pressed while the widget has the focus; true when handled.
    virtual bool peerKeyPress(QKeyEvent&) { return false; }
    // The platform moved or resized the widget (top-level windows).
    virtual void peerMoved() {}
    virtual void peerResized() {}
    // The user asks to close a top-level window; false keeps it open.
    virtual bool peerClose() { return true; }
};

// A peer whose component goes before it. A component that lets go of its
// peer may be inside that very peer's event delivery (a click that
// switches the view removes the clicked control), so the widget is only
// hidden and deleted later by the event loop; until then it must not call
// back into the component.
class IPeerLink {
public:
    virtual ~IPeerLink() = default;
    virtual void forgetComponent() = 0;
};

template <class Base> class Peer final : public Base, public IPeerLink {
public:
    template <class... Args>
    explicit Peer(IPeerHandler* handler, Args&&... args)
        : Base(std::forward<Args>(args)...), m_handler(handler) {
        this->setMouseTracking(true);
    }
    // No call reaches the handler from the destructor: a component deletes
    // its peer while it is itself being destroyed.
    void forgetComponent() override { m_handler = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_handler || !m_handler->peerPaint(*this))
            Base::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_handler || !m_handler->peerMousePress(*event))
            Base::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_handler || !m_handler->peerMouseRelease(*event))
            Base::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_handler || !m_handler->peerMouseMove(*event))
            Base::mouseMoveEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        if (m_handler)
            m_handler->peerEnter();
        Base::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (m_handler)
            m_handler->peerLeave();
        Base::leaveEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (!m_handler || !m_handler->peerKeyPress(*event))
            Base::keyPressEvent(event);
    }
    // The focus mark is drawn with the rest: it comes and goes with a
    // repaint.
    void focusInEvent(QFocusEvent* event) override {
        Base::focusInEvent(event);
        this->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        this->update();
    }

    void moveEvent(QMoveEvent* event) override {
        Base::moveEvent(event);
        if (m_handler)
            m_handler->peerMoved();
    }
    void resizeEvent(QResizeEvent* event) override {
        Base::resizeEvent(event);
        if (m_handler)
            m_handler->peerResized();
    }
    void closeEvent(QCloseEvent* event) override {
        if (m_handler && !m_handler->peerClose()) {
            event->ignore();
            return;
        }
        Base::closeEvent(event);
    }

private:
    IPeerHandler* m_handler;
};

} // namespace s::gui::win
