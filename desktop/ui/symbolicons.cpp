// Theme::symbolIcon: every icon of the program, painted from a few vector
// strokes. Coordinates are fractions of the icon's size.

#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace qv::ui {

namespace {

// Turns fractions of the icon's size into painter coordinates and draws the strokes of one glyph.
// It keeps a reference to the painter, so it must not outlive it. Pen and brush live in the
// painter and carry over from one call to the next, so the order of calls within a glyph matters:
// a shape is filled with whatever brush was set last.
class GlyphPainter {
public:
    GlyphPainter(QPainter &painter, const QColor &color, qreal size)
        : m_painter(painter), m_color(color), m_size(size)
    {
    }

    // At size 20, at(0.50, 0.25) is the point (10, 5).
    QPointF at(qreal x, qreal y) const { return {x * m_size, y * m_size}; }
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const
    {
        return {x * m_size, y * m_size, w * m_size, h * m_size};
    }

    // A solid brush of the colour with its alpha replaced by `alpha`.
    QBrush tint(qreal alpha) const
    {
        // The alpha is changed on a copy, so m_color keeps its own for setSolid() and for later
        // tints.
        QColor color = m_color;
        color.setAlphaF(float(alpha));
        return QBrush(color);
    }
    void setTint(qreal alpha) { m_painter.setBrush(tint(alpha)); }
    void setSolid() { m_painter.setBrush(QBrush(m_color)); }
    void setNoFill() { m_painter.setBrush(Qt::NoBrush); }

    void roundedRect(qreal x, qreal y, qreal w, qreal h, qreal radius)
    {
        // AbsoluteSize makes Qt read the radii in the rectangle's units; they are scaled by the
        // size as well, so corners keep their proportion at every icon size.
        m_painter.drawRoundedRect(rect(x, y, w, h), radius * m_size, radius * m_size, Qt::AbsoluteSize);
    }
    void circle(qreal cx, qreal cy, qreal radius)
    {
        // drawEllipse takes the bounding box: a radius of 0.16 around (0.50, 0.50) becomes a box
        // from 0.34 to 0.66 in both directions.
        m_painter.drawEllipse(rect(cx - radius, cy - radius, 2 * radius, 2 * radius));
    }
    void circleIn(qreal x, qreal y, qreal w, qreal h) { m_painter.drawEllipse(rect(x, y, w, h)); }
    // A filled disc without outline; the brush and pen stay so for the glyph.
    void dot(qreal cx, qreal cy, qreal radius)
    {
        // With the pen gone, a later line() or arc() would leave no mark, so each glyph that has a
        // dot draws it last.
        setSolid();
        m_painter.setPen(Qt::NoPen);
        circle(cx, cy, radius);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2)
    {
        const QLineF segment(at(x1, y1), at(x2, y2));
        m_painter.drawLines(&segment, 1);
    }
    // `start` and `span` are in sixteenths of a degree, as QPainter takes them, counted
    // counter-clockwise from three o'clock: 480 is 30 degrees.
    void arc(qreal x, qreal y, qreal w, qreal h, int start, int span)
    {
        m_painter.drawArc(rect(x, y, w, h), start, span);
    }
    // A path through the points, closed when `closed`.
    QPainterPath polyline(std::initializer_list<QPointF> points, bool closed) const
    {
        QPainterPath path;
        bool first = true;
        // The first point only opens the path and each later one adds a segment, so an empty list
        // gives an empty path.
        for (const QPointF &point : points) {
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        if (closed)
            path.closeSubpath();
        return path;
    }
    // Runs down the left edge, along the bottom, up the right edge and back over the slanted tab.
    // Each rounded corner is a curve whose control point is the sharp corner itself, from (0.12,
    // 0.78) around (0.12, 0.84) to (0.18, 0.84) for example. Closing the path adds the last short
    // piece of the left edge, from 0.26 to 0.30.
    QPainterPath folderPath() const
    {
        QPainterPath path;
        path.moveTo(at(0.12, 0.30));
        path.lineTo(at(0.12, 0.78));
        path.quadTo(at(0.12, 0.84), at(0.18, 0.84));
        path.lineTo(at(0.82, 0.84));
        path.quadTo(at(0.88, 0.84), at(0.88, 0.78));
        path.lineTo(at(0.88, 0.36));
        path.quadTo(at(0.88, 0.30), at(0.82, 0.30));
        path.lineTo(at(0.48, 0.30));
        path.lineTo(at(0.40, 0.20));
        path.lineTo(at(0.18, 0.20));
        path.quadTo(at(0.12, 0.20), at(0.12, 0.26));
        path.closeSubpath();
        return path;
    }
    void folder(qreal tintAlpha)
    {
        // The tint goes down first and the outline over it. The brush is cleared in between
        // because drawPath fills as well as strokes, and would lay a second fill over the tint.
        const QPainterPath path = folderPath();
        m_painter.fillPath(path, tint(tintAlpha));
        setNoFill();
        m_painter.drawPath(path);
    }
    void draw(const QPainterPath &path) { m_painter.drawPath(path); }
    // Leaves the tint as the current brush. Lines drawn afterwards ignore it, but a path would be
    // filled with it.
    void tintedCircle()
    {
        setTint(0.16);
        circleIn(0.12, 0.12, 0.76, 0.76);
    }

    void paint(SymbolIcon icon);

private:
    QPainter &m_painter;
    QColor m_color;
    qreal m_size;
};

// Expects the outline pen to be set and the brush to be empty: glyphs such as Open, Search or Copy
// set no brush themselves and would come out filled otherwise. The switch has no default, so a
// value outside the enumeration paints nothing.
void GlyphPainter::paint(SymbolIcon icon)
{
    switch (icon) {
    case SymbolIcon::Folder:
        folder(0.14);
        break;
    case SymbolIcon::FolderFilled:
        folder(0.26);
        dot(0.70, 0.62, 0.12);
        break;
    case SymbolIcon::Drive:
        setTint(0.15);
        roundedRect(0.12, 0.26, 0.76, 0.48, 0.12);
        line(0.14, 0.56, 0.86, 0.56);
        dot(0.73, 0.65, 0.05);
        break;
    case SymbolIcon::CheckCircle:
        tintedCircle();
        // QPainter fills even an open path as though its ends were joined, so the tint left by
        // tintedCircle() would fill the inside of the tick.
        setNoFill();
        draw(polyline({at(0.32, 0.52), at(0.45, 0.65), at(0.69, 0.37)}, false));
        break;
    case SymbolIcon::ArrowUpRightCircle:
        tintedCircle();
        line(0.35, 0.65, 0.64, 0.36);
        line(0.42, 0.36, 0.64, 0.36);
        line(0.64, 0.36, 0.64, 0.58);
        break;
    case SymbolIcon::ArrowDownLeftCircle:
        tintedCircle();
        line(0.65, 0.35, 0.36, 0.64);
        line(0.36, 0.42, 0.36, 0.64);
        line(0.36, 0.64, 0.58, 0.64);
        break;
    case SymbolIcon::ArrowsCircle:
        setNoFill();
        // The upper arc starts at 480 / 16 = 30 degrees and sweeps 2240 / 16 = 140, ending at 170;
        // the lower one runs from 210 to 350. That leaves a gap of 40 degrees on each side for the
        // arrow heads.
        arc(0.16, 0.16, 0.68, 0.68, 480, 2240);
        arc(0.16, 0.16, 0.68, 0.68, 3360, 2240);
        // Two strokes form the head near the start of the upper arc. The next pair is the same
        // head mirrored through the centre: (0.74, 0.25) becomes (0.26, 0.75).
        line(0.74, 0.25, 0.80, 0.38);
        line(0.80, 0.38, 0.66, 0.39);
        line(0.26, 0.75, 0.20, 0.62);
        line(0.20, 0.62, 0.34, 0.61);
        break;
    case SymbolIcon::Swap:
        line(0.20, 0.36, 0.80, 0.36);
        line(0.65, 0.22, 0.80, 0.36);
        line(0.65, 0.50, 0.80, 0.36);
        line(0.80, 0.66, 0.20, 0.66);
        line(0.35, 0.52, 0.20, 0.66);
        line(0.35, 0.80, 0.20, 0.66);
        break;
    case SymbolIcon::Play:
        setSolid();
        // The pen also strokes the filled triangle, so its round joins soften the corners and the
        // shape grows by half a pen width on every side.
        draw(polyline({at(0.28, 0.20), at(0.80, 0.50), at(0.28, 0.80)}, true));
        break;
    case SymbolIcon::Stop:
        setSolid();
        roundedRect(0.24, 0.24, 0.52, 0.52, 0.10);
        break;
    case SymbolIcon::Open:
        roundedRect(0.14, 0.24, 0.72, 0.56, 0.10);
        line(0.50, 0.62, 0.50, 0.38);
        line(0.38, 0.48, 0.50, 0.36);
        line(0.62, 0.48, 0.50, 0.36);
        break;
    case SymbolIcon::Save:
        roundedRect(0.18, 0.18, 0.64, 0.64, 0.10);
        line(0.50, 0.32, 0.50, 0.62);
        line(0.38, 0.52, 0.50, 0.64);
        line(0.62, 0.52, 0.50, 0.64);
        break;
    case SymbolIcon::Document:
        roundedRect(0.22, 0.14, 0.56, 0.72, 0.08);
        line(0.34, 0.36, 0.66, 0.36);
        line(0.34, 0.52, 0.66, 0.52);
        line(0.34, 0.68, 0.54, 0.68);
        break;
    case SymbolIcon::Settings:
        circle(0.50, 0.50, 0.16);
        circle(0.50, 0.50, 0.34);
        break;
    case SymbolIcon::Search:
        circle(0.44, 0.44, 0.24);
        // The handle begins where the lens ends: on the diagonal the circle's edge lies at 0.44 +
        // 0.24 * 0.707, about 0.61.
        line(0.62, 0.62, 0.82, 0.82);
        break;
    case SymbolIcon::Copy:
        roundedRect(0.18, 0.28, 0.48, 0.56, 0.08);
        // With no brush set, the second sheet does not cover the first; both outlines stay visible
        // where they cross.
        roundedRect(0.34, 0.16, 0.48, 0.56, 0.08);
        break;
    case SymbolIcon::Reveal:
        roundedRect(0.16, 0.26, 0.58, 0.58, 0.08);
        line(0.48, 0.52, 0.84, 0.16);
        line(0.62, 0.16, 0.84, 0.16);
        line(0.84, 0.16, 0.84, 0.38);
        break;
    case SymbolIcon::Trash:
        line(0.18, 0.28, 0.82, 0.28);
        line(0.38, 0.20, 0.62, 0.20);
        roundedRect(0.26, 0.28, 0.48, 0.54, 0.06);
        line(0.42, 0.42, 0.42, 0.68);
        line(0.58, 0.42, 0.58, 0.68);
        break;
    case SymbolIcon::ArrowRight:
        line(0.20, 0.50, 0.80, 0.50);
        line(0.58, 0.28, 0.80, 0.50);
        line(0.58, 0.72, 0.80, 0.50);
        break;
    case SymbolIcon::ArrowLeft:
        line(0.80, 0.50, 0.20, 0.50);
        line(0.42, 0.28, 0.20, 0.50);
        line(0.42, 0.72, 0.20, 0.50);
        break;
    case SymbolIcon::SplitView:
        roundedRect(0.14, 0.20, 0.72, 0.60, 0.08);
        line(0.50, 0.20, 0.50, 0.80);
        break;
    case SymbolIcon::Scale:
        line(0.50, 0.18, 0.50, 0.80);
        line(0.22, 0.34, 0.78, 0.34);
        line(0.32, 0.80, 0.68, 0.80);
        circle(0.24, 0.54, 0.10);
        circle(0.76, 0.54, 0.10);
        break;
    case SymbolIcon::Hierarchy:
        circle(0.26, 0.30, 0.10);
        circle(0.74, 0.30, 0.10);
        circle(0.74, 0.72, 0.10);
        // The links stop at the circles' edges instead of their centres: 0.26 + 0.10 = 0.36 on the
        // left and 0.74 - 0.10 = 0.64 on the right.
        line(0.36, 0.30, 0.64, 0.30);
        line(0.26, 0.40, 0.26, 0.72);
        line(0.26, 0.72, 0.64, 0.72);
        break;
    case SymbolIcon::Outline:
        line(0.20, 0.28, 0.80, 0.28);
        line(0.34, 0.52, 0.80, 0.52);
        line(0.48, 0.76, 0.80, 0.76);
        break;
    case SymbolIcon::List:
        line(0.22, 0.28, 0.80, 0.28);
        line(0.22, 0.50, 0.80, 0.50);
        line(0.22, 0.72, 0.80, 0.72);
        break;
    case SymbolIcon::Chip:
        roundedRect(0.26, 0.26, 0.48, 0.48, 0.08);
        // The body spans 0.26 to 0.74, and the eight pins start at its edges and reach 0.12
        // outwards, to 0.14 or 0.86.
        line(0.40, 0.14, 0.40, 0.26);
        line(0.60, 0.14, 0.60, 0.26);
        line(0.40, 0.74, 0.40, 0.86);
        line(0.60, 0.74, 0.60, 0.86);
        line(0.14, 0.40, 0.26, 0.40);
        line(0.14, 0.60, 0.26, 0.60);
        line(0.74, 0.40, 0.86, 0.40);
        line(0.74, 0.60, 0.86, 0.60);
        break;
    case SymbolIcon::Warning:
        setTint(0.16);
        draw(polyline({at(0.50, 0.16), at(0.86, 0.82), at(0.14, 0.82)}, true));
        line(0.50, 0.40, 0.50, 0.60);
        // Comes after the bar above it, which still needs the pen.
        dot(0.50, 0.71, 0.045);
        break;
    }
}

} // namespace

// Paints a fresh pixmap on every call and keeps none, so a caller that wants another colour or
// size asks again. QPixmap needs a running GUI application.
QIcon Theme::symbolIcon(SymbolIcon icon, const QColor &color, int size)
{
    const qreal s = size;
    // A size of 16 gives 32 by 32 pixels. Zero or a negative size returns a null icon before any
    // painter is opened on an empty pixmap.
    const int pixels = int(2 * s);
    if (pixels <= 0)
        return QIcon();
    QPixmap pixmap(pixels, pixels);
    // With this ratio the painter works in logical units, 16 across for 32 pixels, which is why
    // GlyphPainter is given `s` and not `pixels`.
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to QIcon; a pixmap should
        // not be copied while it is still being painted on.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The stroke grows with the icon but never gets thinner than 1.4 units: size 20 gives 1.9,
        // while size 12 would give 1.14 and is raised to 1.4.
        painter.setPen(QPen(QBrush(color), std::max(0.095 * s, 1.4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        GlyphPainter(painter, color, s).paint(icon);
    }
    return QIcon(pixmap);
}

} // namespace qv::ui
