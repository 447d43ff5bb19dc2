// Draws the About dialog's picture: a ball-and-stick model of zelvorane, shaded by hand.
// Usage: draw_about_picture OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Builds a fixed table of atoms and bonds, projects it flat onto a small image and saves that as a
// PNG. Bonds refer to atoms by their position in the table, so the order in which atoms() appends
// them matters. All sticks are painted first, then the balls from back to front, so nearer balls
// cover farther ones. Depth affects only that order and the ball size, not the position. The exit
// code is 0 on success, 1 when saving fails and 2 for wrong usage.
struct Atom
{
    double x, y, z; // z toward the viewer, for the drawing order and the size
    QColor colour;
    double radius;
};

struct Bond
{
    // Indexes into the vector from atoms(); inserting an atom in the middle would shift every
    // later bond.
    int a, b;
    // The number of parallel sticks drawn, 1 or 2 in this table.
    int order;
};

const QColor CARBON(70, 70, 74);
const QColor HYDROGEN(236, 236, 236);
const QColor OXYGEN(214, 48, 40);
const QColor NITROGEN(48, 86, 214);

// A six-ring with a side chain; coordinates in model units around the origin.
std::vector<Atom> atoms()
{
    std::vector<Atom> out;
    for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees starting at 30, so atom 0 lies at about (1.21, 0.70) and atom 1
        // straight up at (0, 1.4).
        const double angle = M_PI / 3 * i + M_PI / 6;
        out.push_back({std::cos(angle) * 1.4, std::sin(angle) * 1.4, std::sin(angle * 2) * 0.3,
                       i == 3 ? NITROGEN : CARBON, 0.34});
    }
    out.push_back({2.6, 0.7, 0.2, CARBON, 0.34});   // 6: chain carbon
    out.push_back({3.7, 0.0, -0.1, OXYGEN, 0.32});  // 7: carbonyl oxygen
    out.push_back({2.7, 2.0, 0.4, OXYGEN, 0.32});   // 8: hydroxyl oxygen
    out.push_back({-2.5, -0.7, 0.1, CARBON, 0.34}); // 9: methyl carbon
    const double h = 0.22;
    out.push_back({0.0, 2.45, 0.5, HYDROGEN, h});   // 10
    out.push_back({-2.1, 1.25, -0.4, HYDROGEN, h}); // 11
    out.push_back({0.0, -2.45, -0.5, HYDROGEN, h}); // 12
    out.push_back({2.1, -1.25, 0.4, HYDROGEN, h});  // 13
    out.push_back({3.5, 2.4, 0.6, HYDROGEN, h});    // 14
    out.push_back({-3.4, -0.2, 0.6, HYDROGEN, h});  // 15
    out.push_back({-2.6, -1.8, -0.3, HYDROGEN, h}); // 16
    out.push_back({-2.8, -0.4, -1.0, HYDROGEN, h}); // 17
    return out;
}

std::vector<Bond> bonds()
{
    // The first six bonds close the ring, alternating double and single; the rest attach the side
    // atoms.
    return {{0, 1, 2},  {1, 2, 1},  {2, 3, 2},  {3, 4, 1},  {4, 5, 2},  {5, 0, 1},
            {0, 6, 1},  {6, 7, 2},  {6, 8, 1},  {3, 9, 1},  {1, 10, 1}, {2, 11, 1},
            {4, 12, 1}, {5, 13, 1}, {8, 14, 1}, {9, 15, 1}, {9, 16, 1}, {9, 17, 1}};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Must be set before QGuiApplication is constructed, which picks its platform then. Offscreen
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const int width = 420, height = 260;
    const double scale = 44;
    const QPointF centre(width / 2.0 - 10, height / 2.0);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 248));

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<Atom> all = atoms();
    // y is negated because image rows grow downward: atom 6 at (2.6, 0.7) lands at (314.4, 99.2).
    auto at = [&](const Atom &a) { return centre + QPointF(a.x * scale, -a.y * scale); };

    // Sticks first, so the balls sit on top of them.
    for (const Bond &b : bonds()) {
        const QPointF from = at(all[std::size_t(b.a)]), to = at(all[std::size_t(b.b)]);
        const QPointF along = to - from;
        const double length = std::hypot(along.x(), along.y());
        // The unit vector across the stick. Bonded atoms must differ in x or y, or the length
        // would be zero.
        const QPointF normal(-along.y() / length, along.x() / length);
        for (int k = 0; k < b.order; ++k) {
            // A double bond gets offsets of -3.5 and +3.5, which leaves a gap of 2 between sticks
            // 5 wide.
            const double offset = b.order == 1 ? 0 : (k - 0.5) * 7;
            p.setPen(QPen(QColor(120, 120, 126), 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(from + normal * offset, to + normal * offset);
        }
    }

    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes by rising z, so the farthest ball is painted first.
    std::sort(order.begin(), order.end(), [&](auto l, auto r) { return all[l].z < all[r].z; });
    for (std::size_t i : order) {
        const Atom &a = all[i];
        // Nearer balls grow slightly: z = 0.5 adds 6 percent, z = -1 takes off 12.
        const double r = a.radius * scale * (1 + a.z * 0.12);
        const QPointF c = at(a);
        // The highlight sits up and to the left. The lower right rim is about 1.5 r from it,
        // beyond the gradient's 1.3 r, and so takes the darkest colour.
        QRadialGradient shade(c + QPointF(-r * 0.35, -r * 0.35), r * 1.3);
        shade.setColorAt(0, a.colour.lighter(190));
        shade.setColorAt(0.45, a.colour);
        shade.setColorAt(1, a.colour.darker(220));
        p.setPen(QPen(a.colour.darker(260), 1));
        p.setBrush(shade);
        p.drawEllipse(c, r, r);
    }
    // Painting must be finished before the image is saved.
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
