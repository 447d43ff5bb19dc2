// Draws the program's icon: a word on the dark reading ground, its pivot letter red, between
// the two marks that fix the eye on the pivot column. One list of rounded rectangles gives
// the SVG, every PNG size and the macOS icon, so they cannot drift apart.
// Usage: draw_icon OUTPUT_DIR
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

/// The drawing's own square, in units.
constexpr double CANVAS = 256;

struct Shape
{
    QRectF rect;
    double radius;
    QColor colour;
};

const QColor GROUND(0x1a, 0x1a, 0x1a);
const QColor TEXT(0xe8, 0xe8, 0xe8);
const QColor PIVOT(0xff, 0x33, 0x33);
const QColor MARK(0x7e, 0xcb, 0xff);

// Back to front. The word's letters are two light bars on one baseline with the red pivot
// letter between them, taller and wider, the way the bold letter stands out when reading.
std::vector<Shape> shapes()
{
    return {
        {QRectF(8, 8, 240, 240), 48, GROUND},
        {QRectF(123, 44, 10, 48), 5, MARK},   // mark above the pivot column
        {QRectF(123, 176, 10, 36), 5, MARK},  // mark below it
        {QRectF(28, 124, 78, 32), 7, TEXT},   // the letters before the pivot
        {QRectF(112, 108, 32, 48), 8, PIVOT}, // the pivot letter
        {QRectF(150, 124, 78, 32), 7, TEXT},  // the letters after it
    };
}

QByteArray svg()
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                     "viewBox=\"0 0 256 256\">\n";
    for (const Shape &s : shapes())
        out += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" "
                              "fill=\"%6\"/>\n")
                   .arg(s.rect.x())
                   .arg(s.rect.y())
                   .arg(s.rect.width())
                   .arg(s.rect.height())
                   .arg(s.radius)
                   .arg(s.colour.name())
                   .toUtf8();
    out += "</svg>\n";
    return out;
}

QImage picture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.scale(size / CANVAS, size / CANVAS);
    for (const Shape &s : shapes()) {
        p.setBrush(s.colour);
        p.drawRoundedRect(s.rect, s.radius, s.radius);
    }
    p.end();
    return image;
}

QByteArray png(int size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(size).save(&buffer, "PNG");
    return bytes;
}

/// An Apple icon file: "icns", its length, then typed PNG entries, all lengths big-endian.
QByteArray icns()
{
    // Type codes of the PNG entries: the size in points, and its double for Retina screens.
    const std::vector<std::pair<const char *, int>> entries = {
        {"ic11", 32},  {"ic12", 64},  {"ic07", 128}, {"ic13", 256},
        {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024},
    };
    QByteArray body;
    for (const auto &[type, size] : entries) {
        const QByteArray data = png(size);
        body += QByteArray(type, 4);
        body += QByteArray(4, '\0');
        qToBigEndian<quint32>(quint32(data.size() + 8), body.data() + body.size() - 4);
        body += data;
    }
    QByteArray out("icns", 4);
    out += QByteArray(4, '\0');
    qToBigEndian<quint32>(quint32(body.size() + 8), out.data() + 4);
    return out + body;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = write(dir.filePath(QStringLiteral("zelvo-reader.svg")), svg());
    // The sizes of the hicolor icon theme that desktops look up most.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        ok = write(dir.filePath(QStringLiteral("zelvo-reader-%1.png").arg(size)), png(size)) && ok;
    ok = write(dir.filePath(QStringLiteral("zelvo-reader.icns")), icns()) && ok;
    return ok ? 0 : 1;
}
