// Painting of the copy animation; see CopyAnimation.h.
#include "CopyAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace klvj {
namespace {

// With 35 frames, one flight takes 35 × 60 = 2100 ms.
constexpr int kFrameMs = 60;
const QColor kFolderBack(0xE0, 0xB0, 0x40);
const QColor kFolderFront(0xF8, 0xD0, 0x60);
const QColor kOutline(0x70, 0x50, 0x10);

void PaintFolder(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kOutline, 1));
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 6);
    back.lineTo(r.left() + r.width() * 0.35, r.top() + 6);
    back.lineTo(r.left() + r.width() * 0.42, r.top());
    back.lineTo(r.right(), r.top());
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setBrush(kFolderBack);
    p.drawPath(back);
    p.setBrush(kFolderFront);
    p.drawRect(QRectF(r.left(), r.top() + 12, r.width(), r.height() - 12));
}

void PaintSheet(QPainter& p, const QPointF& centre, double angle)
{
    // save and restore keep the sheet's translation and rotation from affecting later painting.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-9, -12, 18, 24));
    p.setPen(QPen(QColor(0x40, 0x60, 0xC0), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(-5, -6 + line * 4), QPointF(5, -6 + line * 4));
    p.restore();
}

} // namespace

CopyAnimation::CopyAnimation(QWidget* parent) : QWidget(parent)
{
    // The timer is only configured here; nothing moves until SetActive(true).
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &CopyAnimation::Advance);
}

void CopyAnimation::SetActive(bool active)
{
    if (active) {
        // Starting always begins a new flight at the first folder; stopping parks on the last
        // frame, which paints no sheet.
        frame_ = 0;
        timer_.start();
    } else {
        timer_.stop();
        frame_ = kFrameCount - 1;
    }
    update();
}

void CopyAnimation::Advance()
{
    // Wraps 34 back to 0, so the flight repeats; frame 34 shows the two folders alone for one
    // tick.
    frame_ = (frame_ + 1) % kFrameCount;
    update();
}

void CopyAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    // Both folders are 48 × 34 and sit 8 pixels in from the sides, their bottoms at h − 6.
    const QRectF from(8, h - 40, 48, 34);
    const QRectF to(width() - 56, h - 40, 48, 34);
    PaintFolder(p, from);
    PaintFolder(p, to);

    // The sheet rises out of the first folder, arcs over and drops into the second.
    const double t = static_cast<double>(frame_) / (kFrameCount - 1);
    const double x = from.center().x() + (to.center().x() - from.center().x()) * t;
    // The arc's top keeps the whole sheet (12 pixels above its centre) inside the widget.
    const double y = from.top() + 4 - std::sin(t * 3.14159265358979) * (from.top() - 10);
    // The sheet tilts from −20 to +20 degrees along the way.
    if (frame_ != kFrameCount - 1)
        PaintSheet(p, QPointF(x, y), -20 + 40 * t);
}

} // namespace klvj
