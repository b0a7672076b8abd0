#include "app/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace app {

namespace {

// The picture drawn at build time for the usual ratios (cmake/Artwork.cmake):
// ":/folder.svg" at 36x37, 200 %: ":/drawn/folder.svg/36x37@200.png". A null
// image for any other ratio.
QImage drawnAtBuildTime(const QString& resource, QSize size, qreal devicePixelRatio)
{
    const int percent = qRound(devicePixelRatio * 100);
    if (percent != 100 && percent != 200)
        return {};
    QImage image(QStringLiteral(":/drawn/%1/%2x%3@%4.png")
                     .arg(resource.mid(2))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(percent));
    if (image.size() != inPixels(size, devicePixelRatio))
        return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QPixmap artwork(const QString& resource, QSize size, qreal devicePixelRatio)
{
    // Read rather than drawn where it can be: drawing takes start-up a few
    // milliseconds.
    if (QImage drawn = drawnAtBuildTime(resource, size, devicePixelRatio); !drawn.isNull()) {
        drawn.setDevicePixelRatio(devicePixelRatio);
        return QPixmap::fromImage(drawn);
    }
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
