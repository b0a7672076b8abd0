#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <vector>

namespace app {

// One of the program's pictures (":/fixed-drive.svg", ...) drawn at size, in
// pixels of the screens' highest device pixel ratio, so that it stays sharp on
// a scaled screen. The pixmap carries that ratio: its size in the interface
// is size.
QPixmap artwork(const QString& resource, QSize size);
// Drawn from the SVG where Qt can (app/SvgArtwork.cpp), or the picture drawn
// at build time for the nearest ratio (app/DrawnArtwork.cpp): CMake picks.
QPixmap artwork(const QString& resource, QSize size, qreal devicePixelRatio);

// size at devicePixelRatio in device pixels, rounded as Qt rounds.
QSize inPixels(QSize size, qreal devicePixelRatio);

// Images of one size. A picture is added as one image cut from its top-left
// corner, without a mask: it is drawn as an opaque tile. An image keeps the
// device pixel ratio of its picture.
class ImageList {
public:
    explicit ImageList(QSize size) : size_(size) {}
    void add(const QPixmap& picture);
    int count() const noexcept { return static_cast<int>(images_.size()); }
    // A null pixmap when there is no such image.
    QPixmap image(int index) const;

private:
    QSize size_;
    std::vector<QPixmap> images_;
};

} // namespace app
