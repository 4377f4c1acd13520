/*
 * Draws skin pictures, frames, dashed lines and aligned text onto the class library's canvases and
 * bitmaps. A skin picture is checked, built as an image at the target size by the installed
 * builder or the built-in one, and then drawn onto the target through a temporary bitmap. Frames
 * and dashes go straight to the device context as filled strips in its current background colour,
 * so that colour has to be set before a strip is drawn. The installed builder is the one piece of
 * state shared between calls.
 */
#include "components/KivDrawUtils.h"

#include "components/KivGraphics.h"

#include <QPainter>

#include <cstdlib>

namespace {
// Empty until a builder is installed; DrawSkinRect takes emptiness to mean the built-in routine.
NinePartBuilder g_builder;

// Fills a rectangle by drawing a text of no characters with ETO_OPAQUE, which paints the
// background colour and needs no brush. Right and bottom are exclusive, and an empty or inverted
// rectangle draws nothing.
void FillStrip(HDC dc, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return;
    RECT r;
    r.left = left, r.top = top, r.right = right, r.bottom = bottom;
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}
} // namespace

void SetNinePartBuilder(NinePartBuilder builder) {
    g_builder = std::move(builder);
}

QImage BuildNinePartImage(const QImage& skin, const TRect& source, const TRect& client,
                          const TPoint& lt, const TPoint& rt, const TPoint& lb, const TPoint& rb,
                          int width, int height) {
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const int sw = source.Width(), sh = source.Height();
    // The growth over the source size. Whatever lies at the right or bottom is shifted by it: with
    // a source 30 wide, a target 100 wide and rt.x = 20, dw is 70 and the right corner lands at 90
    // to 100.
    const int dw = width - sw, dh = height - sh;
    // Cutting the source out first lets the pieces use coordinates relative to its corner, as the
    // points and client already are.
    const QImage part = skin.copy(source.left, source.top, sw, sh);
    QPainter p(&out);
    // Source mode replaces the pixels, alpha included, instead of blending them with the
    // transparent fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Pieces without area are skipped, so a skin may have no border on a side, and a target too
    // small to leave a middle loses just that piece.
    auto piece = [&](QRect to, QRect from) {
        if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
            p.drawImage(to, part, from);
    };
    // Turns left, top, right, bottom into the position and size that QRect takes, with right and
    // bottom exclusive.
    auto r = [](int l, int t, int rr, int b) { return QRect(l, t, rr - l, b - t); };
    // Corners, unscaled.
    piece(r(0, 0, lt.x, lt.y), r(0, 0, lt.x, lt.y));
    piece(r(rt.x + dw, 0, width, rt.y), r(rt.x, 0, sw, rt.y));
    piece(r(0, lb.y + dh, lb.x, height), r(0, lb.y, lb.x, sh));
    piece(r(rb.x + dw, rb.y + dh, width, height), r(rb.x, rb.y, sw, sh));
    // Edges, stretched along their length.
    piece(r(lt.x, 0, rt.x + dw, client.top), r(lt.x, 0, rt.x, client.top));
    piece(r(lb.x, client.bottom + dh, rb.x + dw, height), r(lb.x, client.bottom, rb.x, sh));
    piece(r(0, lt.y, client.left, lb.y + dh), r(0, lt.y, client.left, lb.y));
    piece(r(client.right + dw, rt.y, width, rb.y + dh), r(client.right, rt.y, sw, rb.y));
    // Client area.
    piece(r(client.left, client.top, client.right + dw, client.bottom + dh),
          r(client.left, client.top, client.right, client.bottom));
    return out;
}

// The client rectangle and the points are edges relative to the source, so the full width and
// height are still in range: for a source 30 wide, 30 passes and 31 fails.
bool CheckCorrectSkinRectParam(RECT source, RECT client, TPoint p1, TPoint p2, TPoint p3,
                               TPoint p4) {
    const LONG w = source.right - source.left, h = source.bottom - source.top;
    auto inX = [w](LONG x) { return x >= 0 && x <= w; };
    auto inY = [h](LONG y) { return y >= 0 && y <= h; };
    if (!inX(client.left) || !inX(client.right) || !inY(client.top) || !inY(client.bottom))
        return false;
    for (const TPoint& p : {p1, p2, p3, p4}) {
        if (!inX(p.x) || !inY(p.y))
            return false;
    }
    return true;
}

// Missing bitmaps, empty rectangles and points outside the source end the call without drawing and
// without a report to the caller.
void DrawSkinRect(TBitmap* skin, TBitmap* target, TRect dest, TRect source, TRect client,
                  TPoint leftTop, TPoint rightTop, TPoint leftBottom, TPoint rightBottom) {
    if (!skin || !target || dest.IsEmpty() || source.IsEmpty() || client.IsEmpty())
        return;
    if (!CheckCorrectSkinRectParam(source, client, leftTop, rightTop, leftBottom, rightBottom))
        return;
    const QImage image =
        g_builder ? g_builder(skin->Image(), source, client, leftTop, rightTop, leftBottom,
                              rightBottom, dest.Width(), dest.Height())
                  : BuildNinePartImage(skin->Image(), source, client, leftTop, rightTop, leftBottom,
                                       rightBottom, dest.Width(), dest.Height());
    TBitmap temp;
    temp.SetImage(image);
    target->Canvas()->Draw(dest.left, dest.top, &temp);
}

// Two points are enough when the borders line up: (5,6) and (25,20) give the corners (5,6),
// (25,6), (5,20) and (25,20), and the client area lies between them.
void DrawSkinRect(TBitmap* skin, TBitmap* target, TRect dest, TRect source, TPoint leftTop,
                  TPoint rightBottom) {
    DrawSkinRect(skin, target, dest, source,
                 TRect(leftTop.x, leftTop.y, rightBottom.x, rightBottom.y),
                 TPoint(leftTop.x, leftTop.y), TPoint(rightBottom.x, leftTop.y),
                 TPoint(leftTop.x, rightBottom.y), TPoint(rightBottom.x, rightBottom.y));
}

void DrawFrameRect(TCanvas* canvas, TColor color, bool flat, int left, int top, int right,
                   int bottom) {
    if (!canvas)
        return;
    HDC dc = canvas->Handle();
    const COLORREF old = GetBkColor(dc);
    // A flat frame uses the given colour on all four sides. Otherwise the colour is ignored, and
    // the highlight goes top and left, the shadow right and bottom, for a raised look.
    const COLORREF first = static_cast<COLORREF>(ColorToRGB(flat ? color : clBtnHighlight));
    const COLORREF second = static_cast<COLORREF>(ColorToRGB(flat ? color : clBtnShadow));
    SetBkColor(dc, first);
    FillStrip(dc, left, top, right, top + 1);
    // The strips meet without overlapping: the left one stops above the bottom row and the right
    // one starts below the top row. The top-right pixel so belongs to the first colour and the
    // bottom-left one to the second.
    FillStrip(dc, left, top, left + 1, bottom - 1);
    SetBkColor(dc, second);
    FillStrip(dc, right - 1, top + 1, right, bottom);
    FillStrip(dc, left, bottom - 1, right, bottom);
    SetBkColor(dc, old);
}

// Draws in the background colour the device context has at the time. A step of zero or less gives
// a solid line, which also keeps the loop below from never advancing.
void DrawDotVertLineRect(TCanvas* canvas, int x, int y1, int y2, long step) {
    if (!canvas)
        return;
    HDC dc = canvas->Handle();
    if (step <= 0) {
        FillStrip(dc, x, y1, x + 1, y2);
        return;
    }
    // Dash and gap are both one step long: from 0 to 10 with step 2, the dashes cover 0-2, 4-6 and
    // 8-10.
    for (long y = y1; y < y2; y += 2 * step)
        FillStrip(dc, x, static_cast<int>(y), x + 1, static_cast<int>(y + step));
}

// The same pattern along x, with strips two pixels high.
void DrawDotHorizontLineRect(TCanvas* canvas, int y, int x1, int x2, long step) {
    if (!canvas)
        return;
    HDC dc = canvas->Handle();
    if (step <= 0) {
        FillStrip(dc, x1, y, x2, y + 2);
        return;
    }
    for (long x = x1; x < x2; x += 2 * step)
        FillStrip(dc, static_cast<int>(x), y, static_cast<int>(x + step), y + 2);
}

LONG AlignedTextTop(const RECT& rect, int fontHeight, TKivAlignStyle align) {
    // A font height can be negative, which in Windows fonts means character height without
    // leading; only its size counts here.
    const int h = std::abs(fontHeight);
    switch (align) {
    case alsLeftCenter:
    case alsCenterCenter:
    case alsRightCenter:
        // For a rectangle from 0 to 40 and a height of -12 this is 20 - 6 - 2 = 12; the bottom
        // case gives 40 - 12 - 2 = 26.
        return rect.top + (rect.bottom - rect.top) / 2 - h / 2 - 2;
    case alsLeftBottom:
    case alsCenterBottom:
    case alsRightBottom:
        return rect.bottom - h - 2;
    default:
        return rect.top;
    }
}

void DrawAlignText(TCanvas* canvas, const std::string& text, RECT rect, TFont* font,
                   TKivAlignStyle align) {
    if (!canvas || !font)
        return;
    TRect r(rect);
    // Vertical placement is done by moving the top edge, since the format flags below choose only
    // the horizontal side.
    r.top = AlignedTextTop(rect, font->Height(), align);
    TTextFormat format = tfSingleLine;
    switch (align) {
    case alsCenterTop:
    case alsCenterCenter:
    case alsCenterBottom:
        format |= tfCenter;
        break;
    case alsRightTop:
    case alsRightCenter:
    case alsRightBottom:
        format |= tfRight;
        break;
    default:
        format |= tfLeft;
        break;
    }
    // A clear brush keeps the text from painting a box behind itself. The canvas keeps this brush
    // style and font after the call.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(font);
    canvas->TextRect(r, text, format);
}

TColor ColorChannelsChange(TColor color, long delta) {
    return KIVUTILS::ColorChannelsChange(color, delta);
}

bool CompareRect(const RECT* a, const RECT* b) {
    // Two null pointers count as equal; null against a rectangle does not.
    if (!a || !b)
        return a == b;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
