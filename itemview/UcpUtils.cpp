/*
 * Builds skin names from state bits, paints skin pictures in nine parts and does the rectangle
 * arithmetic around them. There are two painting paths: UcpCreateSkinImage blends each part
 * straight from one device context to another, while UcpDrawSkinRect has CreateSkinImage build a
 * whole picture and copies it over the target. In both, the short overload derives the missing
 * points and calls the long one, which checks its input and draws nothing when the check fails.
 * The functions keep no state between calls.
 */
#include "itemview/UcpUtils.h"

#include <cmath>

#include "platform/skin/SkinImage.h"
#include "platform/vcl/graphics/Canvas.h"

#include "components/KivStrings.h"

namespace {

const char* const kStateWords[] = {"Selected", "Focused", "Activated", "Disabled", "Pressed"};

// Bit i selects word i, so the table's order must match the flag constants. Bits 0 and 2 (value 5)
// give "Selected.Activated."; no bits give an empty string. The trailing dot lets a name be
// appended directly.
std::string StatePrefix(unsigned bits) {
    std::string s;
    for (unsigned i = 0; i < 5; ++i)
        if (bits & (1u << i)) {
            s += kStateWords[i];
            s += '.';
        }
    return s;
}

// Inner points fit their rectangle of size w x h.
bool InnerPointsFit(const TPoint& tl, const TPoint& br, int w, int h) {
    return br.x != tl.x && br.y != tl.y && br.x >= 0 && br.y >= 0 && br.x <= w && br.y <= h &&
           tl.x >= 0 && tl.y >= 0 && tl.x <= br.x && tl.y <= br.y;
}

struct Blitter {
    HDC src, dst;
    BLENDFUNCTION blend;
    void operator()(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
        // Empty pieces are normal here: a border of width 0, or the last tile when the tiles fit
        // exactly.
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
            return;
        AlphaBlend(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, blend);
    }
};

} // namespace

std::string UcpStateToNamePrefix(UcpStateFlags State) {
    return StatePrefix(State);
}

std::string ItemStateToNamePrefix(UcpItemStateFlags State) {
    return StatePrefix(State);
}

std::string UcpJoinSkinName(std::initializer_list<std::string> Words) {
    std::string s;
    for (const std::string& w : Words) {
        if (w.empty())
            continue;
        // A word may bring its own dot, as the state prefixes do: "Views", "Focused.", "Item"
        // become "Views.Focused.Item", with no doubled dot.
        if (!s.empty() && s.back() != '.')
            s += '.';
        s += w;
    }
    return s;
}

void UcpCreateSkinImage(HDC Src, const TRect& SrcRect, const TPoint& SrcTL, const TPoint& SrcBR,
                        HDC Dst, const TRect& DstRect, BLENDFUNCTION Blend) {
    // Moves the inner corner by the growth in size, which keeps the right and bottom borders at
    // their source width. With a source 30 wide, SrcBR.x 20 and a destination 100 wide, the corner
    // lands at 90 and the border stays 10. A destination no larger than the two borders together
    // fails the point check in the long overload, and nothing is drawn.
    const TPoint dstBR(SrcBR.x + (DstRect.Width() - SrcRect.Width()),
                       SrcBR.y + (DstRect.Height() - SrcRect.Height()));
    UcpCreateSkinImage(Src, SrcRect, SrcTL, SrcBR, Dst, DstRect, SrcTL, dstBR, true, true, true,
                       true, true, true, spstFull, Blend);
}

void UcpCreateSkinImage(HDC Src, const TRect& SrcRect, const TPoint& SrcTL, const TPoint& SrcBR,
                        HDC Dst, const TRect& DstRect, const TPoint& DstTL, const TPoint& DstBR,
                        bool DrawMiddle, bool StretchLeft, bool StretchTop, bool StretchRight,
                        bool StretchBottom, bool StretchMiddle, TspStretchType StretchType,
                        BLENDFUNCTION Blend) {
    if (!Src || !Dst)
        return;
    const int SW = SrcRect.Width(), SH = SrcRect.Height();
    const int DW = DstRect.Width(), DH = DstRect.Height();
    // Also guarantees an inner area of at least one pixel each way in source and destination,
    // which the divisions by sw and sh below rely on.
    if (!InnerPointsFit(SrcTL, SrcBR, SW, SH) || !InnerPointsFit(DstTL, DstBR, DW, DH))
        return;
    const Blitter blit{Src, Dst, Blend};
    const int sl = SrcRect.left, st = SrcRect.top, dl = DstRect.left, dt = DstRect.top;
    const int sw = SrcBR.x - SrcTL.x, sh = SrcBR.y - SrcTL.y;
    const int dw = DstBR.x - DstTL.x, dh = DstBR.y - DstTL.y;
    // Counts of whole tiles. The loops run to nx and ny inclusive so that one more, clipped tile
    // covers the remainder: 25 pixels from a 10-pixel source give nx 2 and tiles of 10, 10 and 5.
    const int nx = dw / sw, ny = dh / sh;

    // A vertical edge of source x/width and destination x/width, stretched or tiled.
    auto vEdge = [&](bool stretch, int sx, int swidth, int dx, int dwidth) {
        if (stretch) {
            blit(dl + dx, dt + DstTL.y, dwidth, dh, sl + sx, st + SrcTL.y, swidth, sh);
            return;
        }
        // Tiling applies along the edge only; across it the piece is still scaled from swidth to
        // dwidth. The last tile takes a shorter source piece, so the pattern is cut off and not
        // squeezed.
        for (int i = 0; i <= ny; ++i) {
            const int y = DstTL.y + i * sh;
            const int h = std::min(sh, DstBR.y - y);
            blit(dl + dx, dt + y, dwidth, h, sl + sx, st + SrcTL.y, swidth, h);
        }
    };
    auto hEdge = [&](bool stretch, int sy, int sheight, int dy, int dheight) {
        if (stretch) {
            blit(dl + DstTL.x, dt + dy, dw, dheight, sl + SrcTL.x, st + sy, sw, sheight);
            return;
        }
        for (int i = 0; i <= nx; ++i) {
            const int x = DstTL.x + i * sw;
            const int w = std::min(sw, DstBR.x - x);
            blit(dl + x, dt + dy, w, dheight, sl + SrcTL.x, st + sy, w, sheight);
        }
    };
    vEdge(StretchLeft, 0, SrcTL.x, 0, DstTL.x);
    hEdge(StretchTop, 0, SrcTL.y, 0, DstTL.y);
    vEdge(StretchRight, SrcBR.x, SW - SrcBR.x, DstBR.x, DW - DstBR.x);
    hEdge(StretchBottom, SrcBR.y, SH - SrcBR.y, DstBR.y, DH - DstBR.y);

    // The corners have no tiling option: each is scaled to its destination size, which is a plain
    // 1:1 copy when the borders are equally wide.
    blit(dl, dt, DstTL.x, DstTL.y, sl, st, SrcTL.x, SrcTL.y);
    blit(dl + DstBR.x, dt, DW - DstBR.x, DstTL.y, sl + SrcBR.x, st, SW - SrcBR.x, SrcTL.y);
    blit(dl, dt + DstBR.y, DstTL.x, DH - DstBR.y, sl, st + SrcBR.y, SrcTL.x, SH - SrcBR.y);
    blit(dl + DstBR.x, dt + DstBR.y, DW - DstBR.x, DH - DstBR.y, sl + SrcBR.x, st + SrcBR.y,
         SW - SrcBR.x, SH - SrcBR.y);

    if (!DrawMiddle)
        return;
    const int mx = dl + DstTL.x, my = dt + DstTL.y, sx = sl + SrcTL.x, sy = st + SrcTL.y;
    // Tiles in both directions; StretchType counts only when StretchMiddle is set.
    if (!StretchMiddle) {
        for (int j = 0; j <= ny; ++j) {
            const int h = std::min(sh, dh - j * sh);
            for (int i = 0; i <= nx; ++i) {
                const int w = std::min(sw, dw - i * sw);
                blit(mx + i * sw, my + j * sh, w, h, sx, sy, w, h);
            }
        }
        return;
    }
    switch (StretchType) {
    // Tiles across and stretches each tile to the full height; spstVert does the reverse.
    case spstHorz:
        for (int i = 0; i <= nx; ++i) {
            const int w = std::min(sw, dw - i * sw);
            blit(mx + i * sw, my, w, dh, sx, sy, w, sh);
        }
        break;
    case spstVert:
        for (int j = 0; j <= ny; ++j) {
            const int h = std::min(sh, dh - j * sh);
            blit(mx, my + j * sh, dw, h, sx, sy, sw, h);
        }
        break;
    default:
        blit(mx, my, dw, dh, sx, sy, sw, sh);
        break;
    }
}

void UcpDrawSkinRect(const QImage& Skin, TBitmap* Target, const TRect& DstRect,
                     const TRect& SkinRect, const TPoint& TL, const TPoint& BR) {
    UcpDrawSkinRect(Skin, Target, DstRect, SkinRect, TRect(TL.x, TL.y, BR.x, BR.y), TL,
                    TPoint(BR.x, TL.y), TPoint(TL.x, BR.y), BR, true);
}

void UcpDrawSkinRect(const QImage& Skin, TBitmap* Target, const TRect& DstRect,
                     const TRect& SkinRect, const TRect& ClientRect, const TPoint& LT,
                     const TPoint& RT, const TPoint& LB, const TPoint& RB, bool DrawMiddle) {
    if (!Target || Skin.isNull())
        return;
    auto tooSmall = [](const TRect& r) { return r.Width() < 1 || r.Height() < 1; };
    if (tooSmall(DstRect) || tooSmall(ClientRect) || tooSmall(SkinRect))
        return;
    if (!UcpCheckSkinRectParam(SkinRect, ClientRect, LT, RT, LB, RB))
        return;
    // Only the right and bottom coordinates move by the growth, so the borders keep their size:
    // for a skin 30 wide drawn 100 wide, dx is 70 and an RT.x of 20 becomes 90.
    const int dx = DstRect.Width() - SkinRect.Width();
    const int dy = DstRect.Height() - SkinRect.Height();
    const TRect newCl(ClientRect.left, ClientRect.top, ClientRect.right + dx,
                      ClientRect.bottom + dy);
    QImage built;
    if (!CreateSkinImage(LT, RT, LB, RB, ClientRect, LT, TPoint(RT.x + dx, RT.y),
                         TPoint(LB.x, LB.y + dy), TPoint(RB.x + dx, RB.y + dy), newCl, built, Skin,
                         SkinRect, DstRect.Width(), DstRect.Height(), DrawMiddle, true, true, true,
                         true, true, spstFull))
        return;
    // The RGB32 format and SRCCOPY make this an opaque copy: the target's pixels are replaced, not
    // blended.
    TBitmap tmp;
    tmp.SetImage(built.convertToFormat(QImage::Format_RGB32));
    BitBlt(Target->Canvas()->Handle(), DstRect.left, DstRect.top, DstRect.Width(), DstRect.Height(),
           tmp.Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool UcpCheckSkinRectParam(const TRect& Rect, const TRect& ClientRect, const TPoint& P1,
                           const TPoint& P2, const TPoint& P3, const TPoint& P4) {
    // Only the size of Rect is used, so the client rectangle and the points must be relative to
    // its top-left corner. Their order among themselves is not checked.
    const int w = Rect.Width(), h = Rect.Height();
    auto inX = [w](int x) { return x >= 0 && x <= w; };
    auto inY = [h](int y) { return y >= 0 && y <= h; };
    if (!inX(ClientRect.left) || !inX(ClientRect.right) || !inY(ClientRect.top) ||
        !inY(ClientRect.bottom))
        return false;
    for (const TPoint* p : {&P1, &P2, &P3, &P4})
        if (!inX(p->x) || !inY(p->y))
            return false;
    return true;
}

// Works in place on four-byte pixels with alpha in the last byte, which stays unchanged. The shift
// divides by 256, so 200 at alpha 128 becomes 100 and 255 at alpha 255 becomes 254; no colour ends
// above its alpha. A second call would darken the picture again.
void UcpScaleRgbByAlpha(TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0)
        return;
    for (int y = 0; y < Bitmap->Height(); ++y) {
        uint8_t* p = Bitmap->ScanLine(y);
        for (int x = 0; x < Bitmap->Width(); ++x, p += 4) {
            const unsigned a = p[3];
            p[0] = static_cast<uint8_t>(p[0] * a >> 8);
            p[1] = static_cast<uint8_t>(p[1] * a >> 8);
            p[2] = static_cast<uint8_t>(p[2] * a >> 8);
        }
    }
}

bool UcpPointInRect(const TRect& R, const TPoint& P) {
    return R.left <= P.x && P.x <= R.right && R.top <= P.y && P.y <= R.bottom;
}

bool UcpPointInRectStrict(const TRect& R, const TPoint& P) {
    return R.left <= P.x && P.x < R.right && R.top <= P.y && P.y < R.bottom;
}

bool UcpIsRectsIntersect(const TRect& A, const TRect& B) {
    const bool h = A.left < B.left ? A.right >= B.left : A.left < B.right;
    const bool v = A.top < B.top ? A.bottom >= B.top : A.top < B.bottom;
    return h && v;
}

// Shared edges count as inside, so a rectangle lies inside itself.
bool UcpIsRectInside(const TRect& A, const TRect& B) {
    return A.left >= B.left && A.left <= B.right && A.right >= B.left && A.right <= B.right &&
           A.top >= B.top && A.top <= B.bottom && A.bottom >= B.top && A.bottom <= B.bottom;
}

// Spans that do not meet come out inverted: 0..10 and 20..30 give left 20 and right 10, a width of
// -10. Callers must test the size before using it.
TRect UcpIntersectRects(const TRect& A, const TRect& B) {
    return TRect(std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right),
                 std::min(A.bottom, B.bottom));
}

TRect UcpStratchRect(const TRect& Rect, const TSize& Size, int Type) {
    const int rw = Rect.Width(), rh = Rect.Height();
    long w = 0, h = 0;
    if (Type == ucpstNone) {
        w = Size.cx;
        h = Size.cy;
    } else if ((Type == ucpstFit || Type == ucpstFill) && rw > 0 && rh > 0) {
        // An empty target has no ratio to fit by; it keeps the 0 x 0 size.
        const double rx = static_cast<double>(Size.cx) / rw;
        const double ry = static_cast<double>(Size.cy) / rh;
        // The ratios are picture size over target size. Fit follows the larger one, so the whole
        // picture shows; fill follows the smaller, so the target is covered. A 200 x 100 picture
        // in a 100 x 100 target has ratios 2 and 1: fit gives 100 x 50, fill gives 200 x 100.
        const bool byWidth = Type == ucpstFit ? rx > ry : !(rx >= ry);
        if (byWidth) {
            w = rw;
            // A picture side of 0 makes its ratio 0; the other side then becomes 0 instead of
            // being divided by it.
            h = rx != 0 ? static_cast<long>(std::trunc(Size.cy / rx)) : 0;
        } else {
            h = rh;
            w = ry != 0 ? static_cast<long>(std::trunc(Size.cx / ry)) : 0;
        }
    }
    // An oversized result gets a negative offset and sticks out on both sides: 200 wide in a
    // target of 100 starts 50 pixels left of it. A size of 0 x 0, also the result for an unknown
    // Type, lands at the middle.
    const long left = Rect.left + (rw - w) / 2;
    const long top = Rect.top + (rh - h) / 2;
    return TRect(left, top, left + w, top + h);
}

std::string UcpClipToWidth(const std::string& text, TCanvas* canvas, long width) {
    return KIVUTILS::ClipString(text, canvas, width);
}
