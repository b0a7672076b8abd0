/*
 * Paints the widget as one filled rounded rectangle, its corner radius a quarter of the height.
 */
#include "app/RoundedShape.h"

#include <QPainter>

namespace app {

RoundedShape::RoundedShape(QWidget* parent) : QWidget(parent) {}

void RoundedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor face = palette().color(QPalette::Button);
    painter.setPen(face);
    painter.setBrush(face);
    const qreal radius = height() / 4.0;
    // The half-pixel inset keeps the outline within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace app
