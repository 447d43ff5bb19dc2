#pragma once
// Where the word display puts its ink, in pixels: the whole word and its red pivot character,
// beside the same characters drawn by Qt alone.

#include "ui/word_display.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cstdlib>

namespace zelvo::test {

inline const QColor DISPLAY_GROUND(0x1a, 0x1a, 0x1a);
inline const QColor PIVOT_RED(0xff, 0x33, 0x33);

inline bool is_pivot_red(QRgb c)
{
    return qRed(c) > 110 && 2 * qGreen(c) < qRed(c) && 2 * qBlue(c) < qRed(c);
}

/// A pixel that stands out from the display's ground.
inline bool is_ink(QRgb c)
{
    const QRgb g = DISPLAY_GROUND.rgb();
    return std::abs(qRed(c) - qRed(g)) + std::abs(qGreen(c) - qGreen(g)) +
               std::abs(qBlue(c) - qBlue(g)) >
           90;
}

struct Ink
{
    QImage image;
    int left = -1, right = -1;         ///< the outermost columns with ink; -1 without any
    int red_left = -1, red_right = -1; ///< the same for the red ink
    qsizetype pixels = 0, red_pixels = 0;

    double red_middle() const { return (red_left + red_right + 1) / 2.0; }
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               is_ink(image.pixel(x, y));
    }
};

inline Ink ink_of(const QImage &picture)
{
    Ink ink;
    ink.image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ink.image.height(); ++y) {
        for (int x = 0; x < ink.image.width(); ++x) {
            const QRgb c = ink.image.pixel(x, y);
            if (!is_ink(c))
                continue;
            ++ink.pixels;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            if (is_pivot_red(c)) {
                ++ink.red_pixels;
                ink.red_left = ink.red_left < 0 ? x : std::min(ink.red_left, x);
                ink.red_right = std::max(ink.red_right, x);
            }
        }
    }
    return ink;
}

/// The display as it is on screen.
inline Ink display_ink(WordDisplay &display)
{
    return ink_of(display.grab().toImage());
}

/// Text drawn by Qt alone in the display's font at a scale, in a picture of the display's size:
/// its advance centred at x, or starting at x when not centred; bold, or with the characters
/// from bold_from on for bold_length in bold.
inline Ink drawn_alone(const WordDisplay &display, const QString &text, double scale, double x,
                       bool centred, const QColor &colour, bool bold = false, int bold_from = 0,
                       int bold_length = 0)
{
    QImage image(display.size(), QImage::Format_RGB32);
    image.fill(DISPLAY_GROUND);
    QFont font = display.font();
    font.setBold(bold);
    QTextLayout layout(text, font);
    // Qt's own reading direction for the text, its line from the left edge.
    layout.setTextOption(QTextOption(Qt::AlignLeft | Qt::AlignAbsolute));
    if (bold_length > 0) {
        QTextCharFormat bold_format;
        bold_format.setFontWeight(QFont::Bold);
        layout.setFormats({{bold_from, bold_length, bold_format}});
    }
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    {
        QPainter painter(&image);
        painter.translate(x, display.height() / 2.0);
        painter.scale(scale, scale);
        painter.setPen(colour);
        const double width = layout.lineAt(0).naturalTextWidth();
        layout.draw(&painter, QPointF(centred ? -width / 2 : 0, -line.ascent()));
    }
    return ink_of(image);
}

/// How alike the shapes of two pictures' ink are, once aligned at their left and top edges:
/// the smaller of the shares of either's ink pixels that have ink of the other within a pixel
/// (so that drawing half a pixel apart does not count). 1 for the same shapes.
inline double ink_match(const Ink &a, const Ink &b)
{
    auto top = [](const Ink &ink) {
        for (int y = 0; y < ink.image.height(); ++y)
            for (int x = 0; x < ink.image.width(); ++x)
                if (ink.at(x, y))
                    return y;
        return 0;
    };
    auto near = [](const Ink &ink, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink.at(x + dx, y + dy))
                    return true;
        return false;
    };
    auto share = [&](const Ink &from, const Ink &to, int dx, int dy) {
        qsizetype matched = 0, all = 0;
        for (int y = 0; y < from.image.height(); ++y) {
            for (int x = 0; x < from.image.width(); ++x) {
                if (!from.at(x, y))
                    continue;
                ++all;
                matched += near(to, x + dx, y + dy);
            }
        }
        return all == 0 ? 1.0 : double(matched) / double(all);
    };
    const int dx = b.left - a.left, dy = top(b) - top(a);
    return std::min(share(a, b, dx, dy), share(b, a, -dx, -dy));
}

} // namespace zelvo::test
