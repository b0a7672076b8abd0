// Draws one of the program's SVG pictures to a bitmap at build time, for
// the icon theme's fixed sizes and for a Qt without its SVG module:
//   mokran_render_svg <in.svg> <size> <out.png>
//   mokran_render_svg <in.svg> <width>x<height> <ratio> <out.png>
//       the picture as the program shows it at width x height on a screen
//       of that device pixel ratio, in that many pixels (rounded as Qt does)
//   mokran_render_svg <in.svg> <out.ico> <size>...
//       a Windows icon holding the picture at each size, as PNG images
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

QImage draw(QSvgRenderer& renderer, QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// Little-endian fields of the ICO header and directory.
void put16(QByteArray& out, int value)
{
    const quint16 le = qToLittleEndian(static_cast<quint16>(value));
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void put32(QByteArray& out, qint64 value)
{
    const quint32 le = qToLittleEndian(static_cast<quint32>(value));
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

bool writeIcon(QSvgRenderer& renderer, const QString& path, const std::vector<int>& sizes)
{
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(renderer, QSize(size, size)).save(&buffer, "PNG"))
            return false;
        images.push_back(png);
    }
    QByteArray out;
    put16(out, 0); // reserved
    put16(out, 1); // an icon
    put16(out, static_cast<int>(sizes.size()));
    qint64 offset = 6 + 16 * static_cast<qint64>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        out.append(static_cast<char>(size >= 256 ? 0 : size)); // 0 stands for 256
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);  // colour planes
        put16(out, 32); // bits per pixel
        put32(out, images[i].size());
        put32(out, offset);
        offset += images[i].size();
    }
    for (const QByteArray& image : images)
        out.append(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s <in.svg> <size> <out.png>\n"
                 "       %s <in.svg> <width>x<height> <ratio> <out.png>\n"
                 "       %s <in.svg> <out.ico> <size>...\n",
                 program, program, program);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return usage(argv[0]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    bool ok = true;
    if (args[2].endsWith(QStringLiteral(".ico"))) {
        std::vector<int> sizes;
        for (qsizetype i = 3; i < args.size() && ok; ++i) {
            sizes.push_back(args[i].toInt(&ok));
            ok = ok && sizes.back() > 0 && sizes.back() <= 256;
        }
        if (!ok)
            return usage(argv[0]);
        return writeIcon(renderer, args[2], sizes) ? 0 : 1;
    }
    QSize pixels;
    QString out;
    if (args.size() == 4) {
        const int size = args[2].toInt(&ok);
        pixels = QSize(size, size);
        out = args[3];
    } else if (args.size() == 5) {
        const QStringList parts = args[2].split(u'x');
        bool wide = false;
        bool high = false;
        const double ratio = args[3].toDouble(&ok);
        if (parts.size() == 2)
            pixels = (QSizeF(parts[0].toInt(&wide), parts[1].toInt(&high)) * ratio).toSize();
        ok = ok && wide && high && ratio > 0;
        out = args[4];
    } else {
        return usage(argv[0]);
    }
    if (!ok || pixels.isEmpty())
        return usage(argv[0]);
    return draw(renderer, pixels).save(out, "PNG") ? 0 : 1;
}
