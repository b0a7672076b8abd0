#include "app/Artwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace app {

QSize inPixels(QSize size, qreal devicePixelRatio)
{
    return (QSizeF(size) * devicePixelRatio).toSize();
}

QPixmap artwork(const QString& resource, QSize size)
{
    const auto* gui = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    return artwork(resource, size, gui ? gui->devicePixelRatio() : 1.0);
}

void ImageList::add(const QPixmap& picture)
{
    // Cut and padded in the picture's own pixels; a picture smaller than the
    // list is padded with black, as an unmasked copy would be.
    const qreal ratio = picture.devicePixelRatio();
    QImage source = picture.toImage();
    source.setDevicePixelRatio(1.0);
    QImage tile(inPixels(size_, ratio), QImage::Format_RGB32);
    tile.fill(Qt::black);
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), source, QRect(QPoint(0, 0), tile.size()));
    painter.end();
    tile.setDevicePixelRatio(ratio);
    images_.push_back(QPixmap::fromImage(tile));
}

QPixmap ImageList::image(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return images_[static_cast<std::size_t>(index)];
}

} // namespace app
