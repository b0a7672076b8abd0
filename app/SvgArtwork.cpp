#include "app/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace app {

QPixmap artwork(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QImage image(inPixels(size, devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

} // namespace app
