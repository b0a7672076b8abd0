#include "app/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace app {

QPixmap artwork(const QString& resource, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

void ImageList::add(const QPixmap& picture)
{
    // A picture smaller than the list is padded with black, as an unmasked copy would be.
    QImage tile(size_, QImage::Format_RGB32);
    tile.fill(Qt::black);
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QPoint(0, 0), picture, QRect(QPoint(0, 0), size_));
    painter.end();
    images_.push_back(QPixmap::fromImage(tile));
}

QPixmap ImageList::image(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return images_[static_cast<std::size_t>(index)];
}

} // namespace app
