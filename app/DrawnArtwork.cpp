#include "app/Artwork.h"

#include <QImage>
#include <QtGlobal>

#include <array>

namespace app {

namespace {

// The ratios each picture was drawn for at build time (cmake/Artwork.cmake),
// in percent: Windows' display scaling from 100 % to 300 %.
constexpr std::array<int, 8> drawnRatios = {100, 125, 150, 175, 200, 225, 250, 300};

// ":/folder.svg" at 36x37, 125 %: ":/drawn/folder.svg/36x37@125.png".
QString drawnName(const QString& resource, QSize size, int percent)
{
    return QStringLiteral(":/drawn/%1/%2x%3@%4.png")
        .arg(resource.mid(2))
        .arg(size.width())
        .arg(size.height())
        .arg(percent);
}

} // namespace

QPixmap artwork(const QString& resource, QSize size, qreal devicePixelRatio)
{
    // The ratio drawn for, else the nearest above it (scaled down: sharper
    // than scaling up), else the largest.
    const int wanted = qRound(devicePixelRatio * 100);
    int percent = drawnRatios.back();
    for (const int drawn : drawnRatios) {
        if (drawn >= wanted) {
            percent = drawn;
            break;
        }
    }
    QImage image(drawnName(resource, size, percent));
    const QSize pixels = inPixels(size, devicePixelRatio);
    if (image.isNull()) {
        // A picture or size nobody drew: an empty picture of the right size.
        qWarning("no artwork drawn for %s at %dx%d", qPrintable(resource), size.width(), size.height());
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.size() != pixels) {
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

} // namespace app
