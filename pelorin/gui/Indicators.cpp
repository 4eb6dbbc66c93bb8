// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Indicators.h"

#include "pelorin/gui/Controls.h"
#include "pelorin/gui/Skin.h"
#include "pelorin/gui/internal/QtText.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace s::gui::win {

namespace {

// The colour handed to paintThrough along with each drawer callback.
Rgb backgroundOf(const IComponent* c) {
    return backgroundBehind(c);
}

} // namespace

ProgressBar::ProgressBar() {
    setMinimumSize(50, 16);
    setPreferredSize(200, 18);
}

ProgressBar::~ProgressBar() {
    destroyPeer();
}

// Puts a pooled bar back into its constructor state: base reset first, then the fields and the
// same size hints the constructor sets.
void ProgressBar::reset() {
    Component::reset();
    m_low = 0;
    m_high = 100;
    m_position = 0;
    setMinimumSize(50, 16);
    setPreferredSize(200, 18);
}

// An inverted range collapses to low, so setRange(10, 5) gives 10..10. The stored position is not
// touched here.
void ProgressBar::setRange(int low, int high) {
    m_low = low;
    m_high = std::max(low, high);
    // The peer may not exist yet. makePeer copies the stored range and value when it is made.
    if (auto* bar = dynamic_cast<QProgressBar*>(peer()))
        bar->setRange(m_low, m_high);
}

void ProgressBar::setPosition(int position) {
    m_position = std::clamp(position, m_low, m_high);
    if (auto* bar = dynamic_cast<QProgressBar*>(peer()))
        bar->setValue(m_position);
}

QWidget* ProgressBar::makePeer(QWidget* parentWidget) {
    auto* bar = new QProgressBar(parentWidget);
    bar->setTextVisible(false);
    bar->setRange(m_low, m_high);
    bar->setValue(m_position);
    return bar;
}

Slider::Slider() {
    setMinimumSize(50, 20);
    setPreferredSize(50, 20);
}

Slider::~Slider() {
    destroyPeer();
}

void Slider::reset() {
    Component::reset();
    m_low = 0;
    m_high = 100;
    m_position = 0;
    m_end = -1;
    m_tickFrequency = 1;
    m_ticks = false;
    m_listeners.clear();
    m_drawer = nullptr;
    setMinimumSize(50, 20);
    setPreferredSize(50, 20);
}

// The range is applied first, then the end in range mode. With range 0..100 and end 40, a request
// of 70 becomes 39.
int Slider::clamped(int position) const {
    position = std::clamp(position, m_low, m_high);
    if (m_end >= 0)
        position = std::min(position, m_end - 1);
    return position;
}

void Slider::setRange(int low, int high) {
    m_low = low;
    m_high = std::max(low, high);
    m_position = clamped(m_position);
    // Blocking stops valueChanged from reaching userMoved, so changes made by the program never
    // notify position listeners.
    if (auto* slider = dynamic_cast<QSlider*>(peer())) {
        const QSignalBlocker blocker(slider);
        slider->setRange(m_low, m_high);
        slider->setValue(m_position);
    }
}

void Slider::setPosition(int position) {
    m_position = clamped(position);
    if (auto* slider = dynamic_cast<QSlider*>(peer())) {
        const QSignalBlocker blocker(slider);
        slider->setValue(m_position);
    }
    redraw();
}

void Slider::setEnd(int end) {
    // Any end of 0 or more turns on range mode. The end stays above the current position, so with
    // position 50, setEnd(20) stores 51.
    m_end = std::max(end, m_position + 1);
    redraw();
}

void Slider::setTickFrequency(int frequency) {
    m_tickFrequency = frequency;
    if (auto* slider = dynamic_cast<QSlider*>(peer()))
        slider->setTickInterval(frequency);
}

void Slider::showTicks(bool on) {
    m_ticks = on;
    if (auto* slider = dynamic_cast<QSlider*>(peer()))
        slider->setTickPosition(on ? QSlider::TicksBelow : QSlider::NoTicks);
}

// The widget may report a value past the end. It is pushed back with signals blocked so that this
// method is not re-entered; then the clamped value is stored, listeners are told and the slider is
// redrawn.
void Slider::userMoved(int position) {
    const int value = clamped(position);
    if (value != position) {
        if (auto* slider = dynamic_cast<QSlider*>(peer())) {
            const QSignalBlocker blocker(slider);
            slider->setValue(value);
        }
    }
    m_position = value;
    m_listeners.raise(this, 0);
    redraw();
}

void Slider::setDrawer(drawer::ISliderDrawer* drawer) {
    m_drawer = drawer;
    redraw();
}

void Slider::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->slider() : nullptr);
}

QWidget* Slider::makePeer(QWidget* parentWidget) {
    auto* slider = new Peer<QSlider>(this, Qt::Horizontal, parentWidget);
    slider->setRange(m_low, m_high);
    slider->setValue(m_position);
    slider->setPageStep(1);
    slider->setSingleStep(10);
    slider->setTickInterval(m_tickFrequency);
    slider->setTickPosition(m_ticks ? QSlider::TicksBelow : QSlider::NoTicks);
    // Every value change the widget emits goes through userMoved. The setters block signals so
    // their own changes stay out of this path.
    QObject::connect(slider, &QSlider::valueChanged, [this](int value) { userMoved(value); });
    return slider;
}

// With no drawer this paints nothing and answers false. Otherwise the drawer gets the range, the
// position and the enabled state.
bool Slider::peerPaint(QWidget& widget) {
    if (!m_drawer)
        return false;
    internal::paintThrough(widget, backgroundOf(this),
                           [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
                               m_drawer->paint(surface, rect, m_low, m_high, m_position, isEnabled());
                           });
    return true;
}

// m_drawer is never null: it falls back to the bar's own drawer, and setDrawer(nullptr) restores
// that drawer.
StatusBar::StatusBar() {
    m_drawer = &m_ownDrawer;
    setModePile();
}

void StatusBar::reset() {
    Box::reset();
    m_content = nullptr;
    m_grip = false;
    m_ownDrawer.setGrip(false);
    m_drawer = &m_ownDrawer;
    m_dragging = false;
    setModePile();
}

// Holds at most one child: the old content is removed before the new one is added, and null only
// clears it.
void StatusBar::setContent(IComponent* content) {
    if (m_content)
        removeChild(m_content);
    m_content = content;
    if (content)
        addChild(content);
}

void StatusBar::setSizeGrip(bool on) {
    m_grip = on;
    m_ownDrawer.setGrip(on);
    // The 14-pixel margin matches the grip's hit area in peerMousePress, so content does not sit
    // under the grip.
    setRightMargin(on ? 14 : 0);
}

void StatusBar::setDrawer(drawer::IStatusBarDrawer* drawer) {
    m_drawer = drawer ? drawer : &m_ownDrawer;
    redraw();
}

void StatusBar::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->statusbar() : nullptr);
}

// The content is frozen and unfrozen along with the box.
void StatusBar::freeze() {
    Box::freeze();
    if (m_content)
        m_content->freeze();
}

void StatusBar::unfreeze() {
    Box::unfreeze();
    if (m_content)
        m_content->unfreeze();
}

QWidget* StatusBar::makePeer(QWidget* parentWidget) {
    return new Peer<QWidget>(this, parentWidget);
}

bool StatusBar::peerPaint(QWidget& widget) {
    internal::paintThrough(
        widget, backgroundOf(this),
        [&](drawer::ImageSurface& surface, const drawer::Rect& rect) { m_drawer->paint(surface, rect); });
    return true;
}

// A drag starts only with the left button in the bottom-right 14 x 14 corner while the grip is on.
// It records the global start point and the window size.
bool StatusBar::peerMousePress(QMouseEvent& event) {
    const QPoint p = event.position().toPoint();
    if (!m_grip || event.button() != Qt::LeftButton || p.x() < getWidth() - 14 || p.y() < getHeight() - 14)
        return false;
    m_dragging = true;
    m_dragStart = event.globalPosition().toPoint();
    m_dragWindowSize = peer()->window()->size();
    return true;
}

bool StatusBar::peerMouseMove(QMouseEvent& event) {
    if (!m_dragging)
        return false;
    const QPoint delta = event.globalPosition().toPoint() - m_dragStart;
    // The size is always measured from the one taken at the press. Dragging 30 right and 10 up
    // from 400 x 300 asks for 430 x 290.
    peer()->window()->resize(m_dragWindowSize + QSize(delta.x(), delta.y()));
    return true;
}

// Answers true only for the release that ends a grip drag.
bool StatusBar::peerMouseRelease(QMouseEvent&) {
    const bool was = m_dragging;
    m_dragging = false;
    return was;
}

void Image::reset() {
    Component::reset();
    m_picture = QImage();
}

void Image::setPicture(const QImage& picture) {
    m_picture = picture;
    // A picture made for a high-density screen has more pixels than it
    // takes room: the layout works in the room.
    const QSizeF room = picture.deviceIndependentSize();
    // deviceIndependentSize divides the pixel size by the image's device pixel ratio: 200 x 100
    // pixels at ratio 2 takes 100 x 50. ceil keeps fractional rooms from being cut short.
    const int w = static_cast<int>(std::ceil(room.width()));
    const int h = static_cast<int>(std::ceil(room.height()));
    setMinimumSize(w, h);
    setPreferredSize(w, h);
    hintsChanged();
    redraw();
}

QWidget* Image::makePeer(QWidget* parentWidget) {
    return new Peer<QWidget>(this, parentWidget);
}

bool Image::peerPaint(QWidget& widget) {
    QPainter painter(&widget);
    if (!m_picture.isNull()) {
        const QSizeF room = m_picture.deviceIndependentSize();
        // The image is centred by its room, not its pixel count. When the widget is smaller, the
        // offsets go negative and it overflows equally on both sides.
        painter.drawImage(QPointF((widget.width() - room.width()) / 2, (widget.height() - room.height()) / 2),
                          m_picture);
    }
    return true;
}

} // namespace s::gui::win
