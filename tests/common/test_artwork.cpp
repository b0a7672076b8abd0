// The artwork at the pixel ratios screens have: drawn from the SVGs at run
// time on Linux, picked from the pictures drawn at build time on Windows.
#include "app/Artwork.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Pixels not fully transparent.
int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(Artwork, EveryPictureAtEveryRatioHasTheScreensPixels)
{
    struct Picture {
        const char* resource;
        QSize size;
    };
    // As the windows show them.
    const Picture pictures[] = {
        {":/fixed-drive.svg", {97, 97}},  {":/network-drive.svg", {97, 97}}, {":/folder.svg", {36, 37}},
        {":/create-glyph.svg", {48, 48}}, {":/exit-glyph.svg", {48, 48}},    {":/about-logo.svg", {128, 54}},
    };
    // Windows' display scaling from 100 % to 300 %, and ratios between them.
    const qreal ratios[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0, 1.1, 4.0};
    for (const Picture& picture : pictures) {
        const QImage plain = app::artwork(QString::fromLatin1(picture.resource), picture.size, 1.0).toImage();
        const int paintedAtOne = paintedPixels(plain);
        EXPECT_GT(paintedAtOne, plain.width() * plain.height() / 10) << picture.resource;
        for (const qreal ratio : ratios) {
            const QPixmap pixmap = app::artwork(QString::fromLatin1(picture.resource), picture.size, ratio);
            SCOPED_TRACE(std::string(picture.resource) + " at " + std::to_string(ratio));
            EXPECT_EQ(pixmap.size(), (QSizeF(picture.size) * ratio).toSize());
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            // The same picture, only finer: about as much of it is painted.
            const double share = double(paintedPixels(pixmap.toImage())) / (ratio * ratio * paintedAtOne);
            EXPECT_NEAR(share, 1.0, 0.15);
        }
    }
}
