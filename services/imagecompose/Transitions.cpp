/*
 * Holds the fixed catalogue of transitions and draws single frames of them with QPainter.
 * RenderTransition first brings the two pictures to one format and size and limits the position
 * and tile counts, then chooses by id. Fades mix by opacity, wipes and tiles build a clip for
 * Reveal, and slides and zooms paint a moved or scaled picture over a copy. A new transition needs
 * both a table row and a case in the switch, because an id without a case just shows the first
 * picture.
 */
#include "services/imagecompose/Transitions.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace imagecompose {

namespace {

// These values are positions in the list of Categories(), so both must keep the same order.
enum Category { kFades, kWipes, kSlides, kZoom, kTiles };

// Painting b at opacity t over opaque a gives about a * (1 - t) + b * t per channel; red and blue
// at 0.5 give about 128 each.
QImage Blend(const QImage& a, const QImage& b, double t) {
    QImage out = a.copy();
    QPainter p(&out);
    p.setOpacity(t);
    p.drawImage(0, 0, b);
    return out;
}

QImage Solid(const QImage& like, QColor c) {
    QImage img(like.size(), QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// `to` shown inside `clip`, `from` elsewhere.
QImage Reveal(const QImage& from, const QImage& to, const QPainterPath& clip) {
    QImage out = from.copy();
    QPainter p(&out);
    p.setClipPath(clip);
    p.drawImage(0, 0, to);
    return out;
}

// An empty rectangle, as at t = 0, clips everything away and leaves from as it was.
QImage Reveal(const QImage& from, const QImage& to, const QRect& r) {
    QPainterPath path;
    path.addRect(r);
    return Reveal(from, to, path);
}

} // namespace

const std::vector<std::string>& Categories() {
    static const std::vector<std::string> names{"Fades", "Wipes", "Slides", "Zoom", "Tiles"};
    return names;
}

const std::vector<Transition>& Transitions() {
    // The ids are what RenderTransition switches on, while the order of rows within a category
    // sets the effect index callers use; moving a row changes what an index means.
    static const std::vector<Transition> table{
        {1, kFades, "Cross fade"},
        {2, kFades, "Fade through black"},
        {3, kFades, "Fade through white"},
        {4, kWipes, "Wipe right"},
        {5, kWipes, "Wipe left"},
        {6, kWipes, "Wipe down"},
        {7, kWipes, "Wipe up"},
        {8, kWipes, "Circle wipe"},
        {9, kSlides, "Slide in from left"},
        {10, kSlides, "Slide in from right"},
        {11, kSlides, "Slide in from top"},
        {12, kSlides, "Slide in from bottom"},
        {13, kSlides, "Push left"},
        {14, kZoom, "Zoom in"},
        {15, kZoom, "Zoom out"},
        {16, kTiles, "Blinds"},
        {17, kTiles, "Checkerboard"},
    };
    return table;
}

// The pointers stay valid because the table is static and constant. A category without rows gives
// an empty list.
std::vector<const Transition*> TransitionsOf(int category) {
    std::vector<const Transition*> out;
    for (const auto& t : Transitions())
        if (category == -1 || t.category == category)
            out.push_back(&t);
    return out;
}

const Transition* FindTransition(int id) {
    for (const auto& t : Transitions())
        if (t.id == id)
            return &t;
    return nullptr;
}

QImage RenderTransition(int id, const QImage& fromIn, const QImage& toIn, double t, int tilesWide,
                        int tilesHigh) {
    const QImage from = fromIn.convertToFormat(QImage::Format_ARGB32);
    // A null picture has no pixels to paint on, so it goes straight back.
    if (from.isNull())
        return from;
    QImage to = toIn.convertToFormat(QImage::Format_ARGB32);
    if (to.size() != from.size())
        to = to.scaled(from.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // std::clamp would let NaN through, so a position that isn't finite becomes 0 first; this
    // holds for positive infinity too.
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    tilesWide = std::max(tilesWide, 1);
    tilesHigh = std::max(tilesHigh, 1);
    const int w = from.width(), h = from.height();
    const auto span = [](int n, double f) { return static_cast<int>(std::lround(n * f)); };
    switch (id) {
    case 1:
        return Blend(from, to, t);
    case 2:
    case 3: {
        const QImage mid = Solid(from, id == 2 ? Qt::black : Qt::white);
        // Each half runs a full blend: t = 0.25 is halfway to the plain colour and t = 0.75
        // halfway out of it. Exactly 0.5 blends at opacity 0 and shows the colour alone.
        return t < 0.5 ? Blend(from, mid, t * 2) : Blend(mid, to, (t - 0.5) * 2);
    }
    case 4:
        return Reveal(from, to, QRect(0, 0, span(w, t), h));
    case 5:
        // The left edge moves by as much as the width grows, which pins the strip to the right
        // border.
        return Reveal(from, to, QRect(w - span(w, t), 0, span(w, t), h));
    case 6:
        return Reveal(from, to, QRect(0, 0, w, span(h, t)));
    case 7:
        return Reveal(from, to, QRect(0, h - span(h, t), w, span(h, t)));
    case 8: {
        QPainterPath path;
        // Half the diagonal reaches from the centre to a corner, so the circle covers the whole
        // picture at t = 1: 80 by 60 gives a radius of 50.
        const double r = std::hypot(w, h) / 2 * t;
        path.addEllipse(QPointF(w / 2.0, h / 2.0), r, r);
        return Reveal(from, to, path);
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        QImage out = from.copy();
        QPainter p(&out);
        // The offset starts one full picture away and ends at 0. For a width of 80 at t = 0.5,
        // entering from the left gives -40 and from the right 40.
        const int dx = id == 9 ? span(w, t) - w : id == 10 || id == 13 ? w - span(w, t) : 0;
        const int dy = id == 11 ? span(h, t) - h : id == 12 ? h - span(h, t) : 0;
        if (id == 13)
            p.drawImage(dx - w, 0, from); // the old picture is pushed out to the left
        p.drawImage(dx, dy, to);
        return out;
    }
    case 14: {
        // The new picture grows from the middle.
        QImage out = from.copy();
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const int zw = span(w, t), zh = span(h, t);
        if (zw > 0 && zh > 0)
            p.drawImage(QRect((w - zw) / 2, (h - zh) / 2, zw, zh), to);
        return out;
    }
    case 15: {
        // The old picture shrinks into the middle over the new one.
        QImage out = to.copy();
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The size follows 1 - t, so at t = 1 nothing of the old picture is drawn.
        const int zw = span(w, 1 - t), zh = span(h, 1 - t);
        if (zw > 0 && zh > 0)
            p.drawImage(QRect((w - zw) / 2, (h - zh) / 2, zw, zh), from);
        return out;
    }
    case 16: {
        QPainterPath path;
        // A fractional band lets the strips fill the height: 100 rows in 6 bands give 16.67 each,
        // where whole numbers would leave 4 rows uncovered.
        const double band = static_cast<double>(h) / tilesHigh;
        for (int i = 0; i < tilesHigh; ++i)
            path.addRect(QRectF(0, i * band, w, band * t));
        return Reveal(from, to, path);
    }
    case 17: {
        // Two passes: the even squares open in the first half, the odd ones in the second.
        QPainterPath path;
        const double tw = static_cast<double>(w) / tilesWide,
                     th = static_cast<double>(h) / tilesHigh;
        for (int y = 0; y < tilesHigh; ++y)
            for (int x = 0; x < tilesWide; ++x) {
                // At t = 0.25 an even square is half open and an odd one clamps from -0.5 to 0; at
                // t = 0.75 the even one is full and the odd one half open.
                const double f = std::clamp((x + y) % 2 == 0 ? t * 2 : t * 2 - 1, 0.0, 1.0);
                path.addRect(QRectF(x * tw, y * th, tw * f, th));
            }
        return Reveal(from, to, path);
    }
    default:
        return from;
    }
}

} // namespace imagecompose
