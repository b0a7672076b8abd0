// The window on a screen scaled by 2 (QT_SCALE_FACTOR=2, set before the
// application starts, ScreenMain.cpp): the artwork is drawn in the screen's
// own pixels.
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "tests/support/AppFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testsupport;
using platform::DriveKind;

namespace {

constexpr qreal Scale = 2.0;

// A drive-list tile straight from the SVG, drawn at svgSize pixels and cut
// to tileSize from its top-left corner over black: what a 97 x 97 picture in
// a 96 x 96 image list looks like.
QImage tileFromSvg(QSize svgSize, QSize tileSize)
{
    QImage picture(svgSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/fixed-drive.svg"));
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    QImage tile(tileSize, QImage::Format_RGB32);
    tile.fill(Qt::black);
    painter.begin(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return tile;
}

// Mean difference per channel between tile and the same-sized part of image at at.
double meanDifference(const QImage& image, QPoint at, const QImage& tile)
{
    long long sum = 0;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb a = image.pixel(at.x() + x, at.y() + y);
            const QRgb b = tile.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return double(sum) / (3.0 * tile.width() * tile.height());
}

// Pixels of tile that differ visibly (by more than 40 in a channel) from
// the same-sized part of image at its top-left.
int visiblyDifferent(const QImage& image, const QImage& tile)
{
    int count = 0;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = tile.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40
                || std::abs(qBlue(a) - qBlue(b)) > 40)
                ++count;
        }
    }
    return count;
}

// How sharp a picture is: the mean squared step between neighbouring pixels.
// Blurring spreads a step over several pixels, which lowers it.
double edgeEnergy(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y + 1 < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int v = qGray(image.pixel(x, y));
            const int right = v - qGray(image.pixel(x + 1, y));
            const int down = v - qGray(image.pixel(x, y + 1));
            sum += right * right + down * down;
        }
    }
    return sum / ((image.width() - 1) * (image.height() - 1));
}

} // namespace

TEST(ScaledScreen, PicturesCarryTheScreensRatio)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    ASSERT_EQ(qApp->devicePixelRatio(), Scale);
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\nas\\projects");
    std::filesystem::create_directory(f.drives[0].mountPoint / "SONG");
    f.start();
    f.clickDrive(0);

    const auto ratioOf = [](const QIcon& icon, QSize size) { return icon.pixmap(size, Scale).devicePixelRatio(); };
    EXPECT_EQ(ratioOf(f.child<QToolButton>("createButton")->icon(), QSize(48, 48)), Scale);
    EXPECT_EQ(ratioOf(f.child<QToolButton>("exitButton")->icon(), QSize(48, 48)), Scale);
    auto* drives = f.child<QListWidget>("driveList");
    ASSERT_EQ(drives->count(), 2);
    for (int row = 0; row < drives->count(); ++row)
        EXPECT_EQ(ratioOf(drives->item(row)->icon(), QSize(96, 96)), Scale) << row;

    auto* tree = f.child<QTreeView>("folderTree");
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(ratioOf(tree->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>(), QSize(36, 37)), Scale);

    AboutBox about;
    const QPixmap logo = about.findChild<QLabel*>(QStringLiteral("logo"))->pixmap();
    EXPECT_EQ(logo.devicePixelRatio(), Scale);
    EXPECT_EQ(logo.deviceIndependentSize(), QSizeF(128, 54));
}

TEST(ScaledScreen, DriveIconsAreAsSharpAsTheirSvgNotABlownUpSmallPicture)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.start();
    const QImage shot = f.window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), f.window().size() * Scale);

    // The same tile drawn for the screen's pixels, and drawn for 1x and then
    // scaled up smoothly, as Qt shows a 1x picture on this screen.
    const QImage sharp = tileFromSvg(QSize(194, 194), QSize(192, 192));
    const QImage blurred =
        tileFromSvg(QSize(97, 97), QSize(96, 96)).scaled(192, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Where the list drew the icon: the place in its item that looks most like
    // the sharp tile.
    auto* drives = f.child<QListWidget>("driveList");
    const QRect item = drives->visualItemRect(drives->item(0));
    const QPoint origin = drives->viewport()->mapTo(&f.window(), item.topLeft()) * Scale;
    QPoint best;
    double bestDifference = 1e9;
    for (int y = origin.y(); y <= origin.y() + item.height() * Scale - 192; ++y) {
        for (int x = origin.x(); x <= origin.x() + item.width() * Scale - 192; ++x) {
            const double d = meanDifference(shot, QPoint(x, y), sharp);
            if (d < bestDifference) {
                bestDifference = d;
                best = QPoint(x, y);
            }
        }
    }
    const QImage drawn = shot.copy(QRect(best, QSize(192, 192)));
    EXPECT_LT(bestDifference, 0.5) << "the icon on screen is not the tile drawn for the screen's pixels";
    // The blurred picture is told apart from it at many pixels (about 1,400
    // of the 36,864), and has much less edge energy (about 0.36 of it).
    EXPECT_GT(visiblyDifferent(drawn, blurred), 36864 / 100);
    EXPECT_GT(edgeEnergy(drawn), 1.5 * edgeEnergy(blurred));
}
