/*
 * Builds an image of a chosen size by cutting a piece of a picture and the target into nine parts
 * and copying part to part. The QImage overload of CreateSkinImage does the work: it checks both
 * geometries, then draws corners, edges and middle. The TBitmap overload wraps it, and
 * CreateRecordImage derives the new geometry from a record. Blit and Tile carry the parts over and
 * skip empty rectangles, so a geometry without, say, a left edge needs no special case.
 */
#include "platform/skin/SkinImage.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

#include "platform/skin/SkinRecords.h"

namespace {

// Copies src piece to dst rect, scaled when the sizes differ, pixels replaced.
void Blit(QPainter& p, const QRect& dst, const QImage& src, const QRect& from) {
    if (dst.width() <= 0 || dst.height() <= 0 || from.width() <= 0 || from.height() <= 0)
        return;
    p.drawImage(dst, src, from);
}

// Fills dst with src piece repeated from dst's top-left, the last tiles cut.
void Tile(QPainter& p, const QRect& dst, const QImage& src, const QRect& from, bool horz,
          bool vert) {
    // Besides skipping absent parts, this keeps both steps at 1 or more; a step of zero would make
    // the loops below endless.
    if (dst.width() <= 0 || dst.height() <= 0 || from.width() <= 0 || from.height() <= 0)
        return;
    // A tiled axis advances by the piece's size, while the other takes the whole target in one
    // step and so stretches. A piece 10 wide tiled into 25 gives columns of 10, 10 and 5.
    const int stepX = horz ? from.width() : dst.width();
    const int stepY = vert ? from.height() : dst.height();
    for (int y = dst.top(); y <= dst.bottom(); y += stepY) {
        const int h = std::min(stepY, dst.bottom() + 1 - y);
        for (int x = dst.left(); x <= dst.right(); x += stepX) {
            const int w = std::min(stepX, dst.right() + 1 - x);
            // A cut tile takes the start of the piece; an uncut one along a stretched axis
            // takes all of it.
            const int fw = horz ? w : from.width();
            const int fh = vert ? h : from.height();
            p.drawImage(QRect(x, y, w, h), src, QRect(from.left(), from.top(), fw, fh));
        }
    }
}

// Makes a QRect from edges whose right and bottom lie just outside: Q(2, 0, 5, 4) is 3 wide and 4
// high. QRect's two-point constructor counts the last pixel as inside and would come out one
// larger.
QRect Q(int l, int t, int r, int b) {
    return QRect(l, t, r - l, b - t);
}

// Checks that points and client rectangle lie within w x h and in order. Equal coordinates pass,
// since they merely give an empty part.
bool Fits(const TPoint& lt, const TPoint& rt, const TPoint& lb, const TPoint& rb, const TRect& cl,
          int w, int h) {
    auto in = [&](const TPoint& p) { return p.x >= 0 && p.y >= 0 && p.x <= w && p.y <= h; };
    return in(lt) && in(rt) && in(lb) && in(rb) && cl.left >= 0 && cl.top >= 0 &&
           cl.left <= cl.right && cl.top <= cl.bottom && cl.right <= w && cl.bottom <= h &&
           lt.x <= rt.x && lb.x <= rb.x && lt.y <= lb.y && rt.y <= rb.y;
}

} // namespace

// The geometry is checked after B is brought to size, so a false return can leave B resized and
// cleared with nothing drawn.
bool CreateSkinImage(const TPoint& LTPt, const TPoint& RTPt, const TPoint& LBPt, const TPoint& RBPt,
                     const TRect& ClRect, const TPoint& NewLTPt, const TPoint& NewRTPt,
                     const TPoint& NewLBPt, const TPoint& NewRBPt, const TRect& NewClRect,
                     QImage& B, const QImage& SB, const TRect& R, int W, int H, bool DrawClient,
                     bool LS, bool TS, bool RS, bool BS, bool AStretch,
                     TspStretchType AStretchType) {
    if (W <= 0 || H <= 0)
        return false;
    // A B that already has this size and format keeps its pixels, so a middle left out by
    // DrawClient shows what was there before. A new QImage has undefined content and must be
    // filled.
    if (B.width() != W || B.height() != H || B.format() != QImage::Format_ARGB32) {
        B = QImage(W, H, QImage::Format_ARGB32);
        B.fill(Qt::transparent);
    }
    const int sw = R.Width(), sh = R.Height();
    if (SB.isNull() || sw <= 0 || sh <= 0 || R.left < 0 || R.top < 0 || R.right > SB.width() ||
        R.bottom > SB.height())
        return false;
    if (!Fits(LTPt, RTPt, LBPt, RBPt, ClRect, sw, sh) ||
        !Fits(NewLTPt, NewRTPt, NewLBPt, NewRBPt, NewClRect, W, H))
        return false;
    // Work on the piece alone so rectangles stay relative to it.
    const QImage src = SB.copy(R.left, R.top, sw, sh).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&B);
    // Source mode writes the piece's alpha into B; the default mode would blend half transparent
    // pixels with what B held.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // Corners.
    Blit(p, Q(0, 0, NewLTPt.x, NewLTPt.y), src, Q(0, 0, LTPt.x, LTPt.y));
    Blit(p, Q(NewRTPt.x, 0, W, NewRTPt.y), src, Q(RTPt.x, 0, sw, RTPt.y));
    Blit(p, Q(0, NewLBPt.y, NewLBPt.x, H), src, Q(0, LBPt.y, LBPt.x, sh));
    Blit(p, Q(NewRBPt.x, NewRBPt.y, W, H), src, Q(RBPt.x, RBPt.y, sw, sh));

    // The flag horizontal gives the direction the edge runs in, and so the one axis it is tiled
    // along.
    auto edge = [&](const QRect& d, const QRect& s, bool stretch, bool horizontal) {
        if (stretch)
            Blit(p, d, src, s);
        else
            Tile(p, d, src, s, horizontal, !horizontal);
    };
    // Edges: top and bottom run between the corners horizontally, left and right vertically.
    edge(Q(NewLTPt.x, 0, NewRTPt.x, NewClRect.top), Q(LTPt.x, 0, RTPt.x, ClRect.top), TS, true);
    edge(Q(NewLBPt.x, NewClRect.bottom, NewRBPt.x, H), Q(LBPt.x, ClRect.bottom, RBPt.x, sh), BS,
         true);
    edge(Q(0, NewLTPt.y, NewClRect.left, NewLBPt.y), Q(0, LTPt.y, ClRect.left, LBPt.y), LS, false);
    edge(Q(NewClRect.right, NewRTPt.y, W, NewRBPt.y), Q(ClRect.right, RTPt.y, sw, RBPt.y), RS,
         false);

    if (!DrawClient)
        return true;
    const QRect dm = Q(NewClRect.left, NewClRect.top, NewClRect.right, NewClRect.bottom);
    const QRect sm = Q(ClRect.left, ClRect.top, ClRect.right, ClRect.bottom);
    // An empty middle is no failure: the frame alone is the whole result.
    if (dm.isEmpty() || sm.isEmpty())
        return true;
    if (!AStretch) {
        Tile(p, dm, src, sm, true, true);
        return true;
    }
    switch (AStretchType) {
    case spstFull:
        Blit(p, dm, src, sm);
        break;
    case spstHorz:
        // Columns of the source width, each stretched to the full middle height.
        for (int x = dm.left(); x <= dm.right(); x += sm.width()) {
            // The last column is cut on both sides alike. With a source 10 wide and 25 to fill,
            // the third copies 5 pixels to 5, so nothing is squeezed.
            const int w = std::min(sm.width(), dm.right() + 1 - x);
            Blit(p, QRect(x, dm.top(), w, dm.height()), src,
                 QRect(sm.left(), sm.top(), w, sm.height()));
        }
        break;
    case spstVert:
        for (int y = dm.top(); y <= dm.bottom(); y += sm.height()) {
            const int h = std::min(sm.height(), dm.bottom() + 1 - y);
            Blit(p, QRect(dm.left(), y, dm.width(), h), src,
                 QRect(sm.left(), sm.top(), sm.width(), h));
        }
        break;
    }
    return true;
}

// The builder's result is dropped and B takes the working image either way. B's old content
// survives where nothing is drawn, provided B already measured W x H.
void CreateSkinImage(const TPoint& LTPt, const TPoint& RTPt, const TPoint& LBPt, const TPoint& RBPt,
                     const TRect& ClRect, const TPoint& NewLTPt, const TPoint& NewRTPt,
                     const TPoint& NewLBPt, const TPoint& NewRBPt, const TRect& NewClRect,
                     TBitmap* B, TBitmap* SB, const TRect& R, int W, int H, bool DrawClient,
                     bool LS, bool TS, bool RS, bool BS, bool AStretch,
                     TspStretchType AStretchType) {
    if (!B || !SB)
        return;
    QImage out = B->Image().convertToFormat(QImage::Format_ARGB32);
    CreateSkinImage(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPt, NewRTPt, NewLBPt, NewRBPt, NewClRect,
                    out, SB->Image(), R, W, H, DrawClient, LS, TS, RS, BS, AStretch, AStretchType);
    B->SetImage(out);
}

// For a piece 30 x 20 with ClRect.right 25, grown to 100 x 50, dx is 70 and dy 30. The client
// right becomes 95, so the right edge stays 5 thick. Negative growth works until the client
// rectangle would turn inside out.
QImage CreateRecordImage(const TspDataSkinCustomControl* Rec, const QImage& Picture,
                         const TRect& Piece, int W, int H) {
    QImage out;
    if (!Rec || Picture.isNull() || Piece.IsEmpty() || W <= 0 || H <= 0)
        return out;
    const int dx = W - Piece.Width(), dy = H - Piece.Height();
    const TRect newCl(Rec->ClRect.left, Rec->ClRect.top, Rec->ClRect.right + dx,
                      Rec->ClRect.bottom + dy);
    if (newCl.right < newCl.left || newCl.bottom < newCl.top)
        return out; // smaller than the piece's fixed parts
    // On failure out may already be a blank W x H image, so a null one is returned instead and
    // callers can test isNull.
    if (!CreateSkinImage(Rec->LTPoint, Rec->RTPoint, Rec->LBPoint, Rec->RBPoint, Rec->ClRect,
                         Rec->LTPoint, TPoint(Rec->RTPoint.x + dx, Rec->RTPoint.y),
                         TPoint(Rec->LBPoint.x, Rec->LBPoint.y + dy),
                         TPoint(Rec->RBPoint.x + dx, Rec->RBPoint.y + dy), newCl, out, Picture,
                         Piece, W, H, true, Rec->LeftStretch, Rec->TopStretch, Rec->RightStretch,
                         Rec->BottomStretch, Rec->StretchEffect, Rec->StretchType))
        return QImage();
    return out;
}

// Sizes below 1 are raised to 1, because a QImage without size is null and cannot be saved.
std::string SolidColorPng(int W, int H, QRgb Color) {
    QImage img(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32);
    img.fill(Color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}
