#pragma once
// Pixel counts in screenshots of the real program's windows.

#include <QImage>

namespace zelvo::test {

/// How many pixels of the image have the colour (its alpha is not compared).
inline qsizetype count_pixels(const QImage &image, QRgb colour)
{
    qsizetype count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xffffff) == (colour & 0xffffff);
    }
    return count;
}

} // namespace zelvo::test
