// The painted icons: every glyph at 16 px (a 32 by 32 pixmap at device pixel
// ratio 2) probed where its shape is and where it is not, with points worked
// out from each glyph's geometry; the pen width; values outside the set.

#include "theme.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtTest>

using qv::ui::SymbolIcon;
using qv::ui::Theme;

namespace {

// A point as fractions of the icon's size.
struct Probe {
    // A default-built Probe stays at -1, which marks it as not given; isSet() looks at x alone.
    double x = -1;
    double y = -1;
    bool isSet() const { return x >= 0; }
};

// Draws the value the way a widget would get it, through QIcon::pixmap at device pixel ratio 2, so
// the image is twice the size on each side. Format_ARGB32 is not premultiplied, so its channels
// compare directly with the colour asked for.
QImage paint(int value, const QColor &colour, int size)
{
    const QIcon icon = Theme::symbolIcon(SymbolIcon(value), colour, size);
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 2.0);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Fractions must lie in [0, 1). The product is truncated, not rounded: in a 32 by 32 image
// Probe{0.12, 0.55} gives 3.84 and 17.6, thus pixel (3, 17).
QColor pixelAt(const QImage &image, Probe probe)
{
    return image.pixelColor(int(probe.x * image.width()), int(probe.y * image.height()));
}

QString describe(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

} // namespace

// QtTest stores column values as metatypes, which addColumn<Probe> and QFETCH depend on. The macro
// has to stand outside the namespace.
Q_DECLARE_METATYPE(Probe)

class SymbolIconsTest : public QObject {
    Q_OBJECT

private slots:
    void glyphs_data();
    void glyphs();
    void iconHoldsOnePixmapAtTwiceTheSize();
    void valuesOutsideTheSetPaintNothing_data();
    void valuesOutsideTheSetPaintNothing();
    void penWidth_data();
    void penWidth();
    void translucentColourKeepsItsAlphaInStrokesOnly();
};

// Rows pass the raw integer instead of an enumerator, so they also tie each number to the shape it
// must paint. A glyph with two separate parts to probe gets two rows with the same value.
void SymbolIconsTest::glyphs_data()
{
    QTest::addColumn<int>("value");
    // A point on a stroke or a solid part: the colour itself, opaque.
    QTest::addColumn<Probe>("on");
    // A point inside a tinted fill, away from strokes, and the tint's alpha.
    QTest::addColumn<Probe>("tinted");
    QTest::addColumn<double>("tint");
    // A point outside every part of the glyph (often inside an unfilled outline).
    QTest::addColumn<Probe>("off");

    // Makes glyphs() skip the tint check; the 0.0 that follows it in a row is then just a filler.
    const Probe none;
    // At 16 px the tinted probe falls on pixel (16, 18). The expected alpha is 0.14 * 255 = 35.7,
    // rounded to 36, so 34 to 38 pass.
    QTest::newRow("Folder") << 0 << Probe{0.12, 0.55} << Probe{0.50, 0.57} << 0.14 << Probe{0.70, 0.15};
    QTest::newRow("FolderFilled") << 1 << Probe{0.70, 0.62} << Probe{0.35, 0.57} << 0.26 << Probe{0.70, 0.15};
    QTest::newRow("Drive") << 2 << Probe{0.40, 0.56} << Probe{0.50, 0.40} << 0.15 << Probe{0.50, 0.12};
    QTest::newRow("CheckCircle") << 3 << Probe{0.45, 0.65} << Probe{0.50, 0.30} << 0.16 << Probe{0.05, 0.05};
    QTest::newRow("ArrowUpRightCircle") << 4 << Probe{0.64, 0.47} << Probe{0.30, 0.50} << 0.16 << Probe{0.05, 0.05};
    QTest::newRow("ArrowDownLeftCircle") << 5 << Probe{0.47, 0.64} << Probe{0.70, 0.50} << 0.16 << Probe{0.05, 0.05};
    QTest::newRow("ArrowsCircle, top arc") << 6 << Probe{0.50, 0.16} << none << 0.0 << Probe{0.50, 0.50};
    QTest::newRow("ArrowsCircle, bottom arc") << 6 << Probe{0.50, 0.84} << none << 0.0 << Probe{0.50, 0.50};
    QTest::newRow("Swap") << 7 << Probe{0.50, 0.36} << none << 0.0 << Probe{0.50, 0.51};
    QTest::newRow("Play") << 8 << Probe{0.45, 0.50} << none << 0.0 << Probe{0.15, 0.50};
    QTest::newRow("Stop") << 9 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.12, 0.50};
    QTest::newRow("Open") << 10 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.28, 0.66};
    QTest::newRow("Save") << 11 << Probe{0.50, 0.45} << none << 0.0 << Probe{0.30, 0.30};
    QTest::newRow("Document") << 12 << Probe{0.50, 0.36} << none << 0.0 << Probe{0.50, 0.44};
    QTest::newRow("Settings") << 13 << Probe{0.50, 0.16} << none << 0.0 << Probe{0.50, 0.50};
    QTest::newRow("Search") << 14 << Probe{0.72, 0.72} << none << 0.0 << Probe{0.44, 0.44};
    QTest::newRow("Copy") << 15 << Probe{0.18, 0.50} << none << 0.0 << Probe{0.50, 0.50};
    QTest::newRow("Reveal") << 16 << Probe{0.66, 0.34} << none << 0.0 << Probe{0.30, 0.70};
    QTest::newRow("Trash") << 17 << Probe{0.50, 0.28} << none << 0.0 << Probe{0.50, 0.55};
    QTest::newRow("ArrowRight") << 18 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.35, 0.30};
    QTest::newRow("ArrowLeft") << 19 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.65, 0.30};
    QTest::newRow("SplitView") << 20 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.32, 0.50};
    QTest::newRow("Scale") << 21 << Probe{0.50, 0.60} << none << 0.0 << Probe{0.24, 0.54};
    QTest::newRow("Hierarchy") << 22 << Probe{0.50, 0.30} << none << 0.0 << Probe{0.50, 0.52};
    QTest::newRow("Outline") << 23 << Probe{0.60, 0.52} << none << 0.0 << Probe{0.25, 0.52};
    QTest::newRow("List") << 24 << Probe{0.50, 0.50} << none << 0.0 << Probe{0.50, 0.39};
    QTest::newRow("Chip") << 25 << Probe{0.40, 0.20} << none << 0.0 << Probe{0.50, 0.50};
    // This row covers the tint for both Warning rows; the dot row below leaves it out.
    QTest::newRow("Warning, stroke") << 26 << Probe{0.50, 0.50} << Probe{0.35, 0.70} << 0.16 << Probe{0.15, 0.30};
    QTest::newRow("Warning, dot") << 26 << Probe{0.50, 0.71} << none << 0.0 << Probe{0.85, 0.30};
}

void SymbolIconsTest::glyphs()
{
    QFETCH(int, value);
    QFETCH(Probe, on);
    QFETCH(Probe, tinted);
    QFETCH(double, tint);
    QFETCH(Probe, off);
    // Three clearly different channel values make a swapped or lost channel show up.
    const QColor colour(200, 60, 120);
    const QImage image = paint(value, colour, 16);
    QCOMPARE(image.size(), QSize(32, 32));

    const QColor stroke = pixelAt(image, on);
    // The small margins leave room for antialiasing and rounding, so an "on" point has to lie well
    // inside a stroke rather than on its edge.
    QVERIFY2(stroke.alpha() >= 250 && qAbs(stroke.red() - 200) <= 2 && qAbs(stroke.green() - 60) <= 2 &&
                 qAbs(stroke.blue() - 120) <= 2,
             qPrintable(QStringLiteral("on the shape: %1").arg(describe(stroke))));

    if (tinted.isSet()) {
        const QColor fill = pixelAt(image, tinted);
        const int alpha = qRound(tint * 255);
        // Low alphas lose some colour precision in the premultiplied pixmap.
        QVERIFY2(qAbs(fill.alpha() - alpha) <= 2 && qAbs(fill.red() - 200) <= 8 && qAbs(fill.green() - 60) <= 8 &&
                     qAbs(fill.blue() - 120) <= 8,
                 qPrintable(QStringLiteral("in the tint: %1, alpha %2 expected").arg(describe(fill)).arg(alpha)));
    }

    // No tolerance here: one antialiased edge pixel under the probe would fail, so "off" points
    // need some distance from the strokes.
    const QColor outside = pixelAt(image, off);
    QVERIFY2(outside.alpha() == 0, qPrintable(QStringLiteral("outside the shape: %1").arg(describe(outside))));
    // Two opposite corners must stay empty for every glyph. The fixed 31 relies on the 32 by 32
    // size compared above.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(31, 31).alpha(), 0);
}

void SymbolIconsTest::iconHoldsOnePixmapAtTwiceTheSize()
{
    const QIcon icon = Theme::symbolIcon(SymbolIcon::Folder, Qt::black, 16);
    // availableSizes() reports the stored pixmap in device pixels, so a 16 px icon lists 32 by 32
    // and nothing else.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    const QPixmap pixmap = icon.pixmap(QSize(16, 16), 2.0);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    // The device pixel ratio divides the size back: 32 / 2.0 = 16 in layout units.
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(16, 16));
}

// 27 is the first number after the last glyph row (26), -1 lies just below the first, and 1000 is
// far away.
void SymbolIconsTest::valuesOutsideTheSetPaintNothing_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("27") << 27;
    QTest::newRow("-1") << -1;
    QTest::newRow("1000") << 1000;
}

void SymbolIconsTest::valuesOutsideTheSetPaintNothing()
{
    QFETCH(int, value);
    const QIcon icon = Theme::symbolIcon(SymbolIcon(value), Qt::black, 16);
    // An unknown value still yields an icon with a pixmap of the usual size. It is blank, not
    // null, so layouts that reserve room for it keep their shape.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    const QImage image = paint(value, Qt::black, 16);
    QCOMPARE(image.size(), QSize(32, 32));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y).alpha() == 0, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }
}

// 0.095 * 14 = 1.33 is below the bound, while 0.095 * 16 = 1.52 is above it. The two meet at about
// 14.7, so 14 is the largest whole size that still gets 1.4.
void SymbolIconsTest::penWidth_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("width");
    // max(0.095 s, 1.4) logical pixels.
    QTest::newRow("10: the lower bound") << 10 << 1.4;
    QTest::newRow("14: 1.4, not 1.33") << 14 << 1.4;
    QTest::newRow("16") << 16 << 1.52;
    QTest::newRow("44") << 44 << 4.18;
}

void SymbolIconsTest::penWidth()
{
    QFETCH(int, size);
    QFETCH(double, width);
    // The middle line of List runs across at half height: the coverage summed
    // down one column through it is the stroke's width in device pixels.
    const QImage image = paint(int(SymbolIcon::List), Qt::black, size);
    // The column runs through the middle of the icon, where the stroke is crossed at a right
    // angle.
    const int column = image.width() / 2;
    double covered = 0;
    // The window must hold the whole middle line and none of its neighbours. At size 16 it covers
    // rows 12 to 18 of 32. Summing alpha lets partly covered edge rows add their fraction, so a
    // width such as 3.04 can be measured without being a whole number.
    for (int y = int(0.39 * image.height()); y < int(0.61 * image.height()); ++y)
        covered += image.pixelColor(column, y).alphaF();
    // Twice the width, because the pixmap has two device pixels per logical one. The margin is
    // tight enough to tell the bound from the plain product: at size 14 that is 2.8 against 2.66.
    QVERIFY2(qAbs(covered - 2 * width) < 0.06,
             qPrintable(QStringLiteral("%1 device pixels, %2 expected").arg(covered).arg(2 * width)));
}

void SymbolIconsTest::translucentColourKeepsItsAlphaInStrokesOnly()
{
    // Half transparent, so that an alpha kept, multiplied or replaced gives three different
    // results below.
    const QColor translucent(0, 0, 255, 128);
    const QColor stroke = pixelAt(paint(int(SymbolIcon::List), translucent, 16), Probe{0.50, 0.50});
    QVERIFY2(qAbs(stroke.alpha() - 128) <= 2, qPrintable(describe(stroke)));
    const QColor solid = pixelAt(paint(int(SymbolIcon::Stop), translucent, 16), Probe{0.50, 0.50});
    QVERIFY2(qAbs(solid.alpha() - 128) <= 2, qPrintable(describe(solid)));
    // The tint replaces the colour's alpha by its own fraction.
    const QColor fill = pixelAt(paint(int(SymbolIcon::Folder), translucent, 16), Probe{0.50, 0.57});
    // 36 is expected. Multiplying the two alphas would give about 18 instead, and keeping the
    // colour's own would give 128.
    QVERIFY2(qAbs(fill.alpha() - qRound(0.14 * 255)) <= 2, qPrintable(describe(fill)));
}

// QPixmap needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(SymbolIconsTest)
#include "tst_symbolicons.moc"
