// Copies between contexts: BitBlt, StretchBlt, TransparentBlt and AlphaBlend.
#include "platform/vcl/graphics/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The source pixels of a rectangle in the source context's logical coordinates; parts outside
// the image are black.
QImage SourcePart(HDC src, int sx, int sy, int sw, int sh) {
    const QImage* img = src ? src->SourceImage() : nullptr;
    // A null image is the failure answer; callers test isNull() and return FALSE.
    if (!img || sw == 0 || sh == 0)
        return {};
    // Logical coordinates become image pixels by adding the context's offset alone; no scaling is
    // applied to the source.
    const QPoint o = src->Offset();
    QRect r(sx + o.x(), sy + o.y(), std::abs(sw), std::abs(sh));
    // A negative extent runs left or up from the start point. With sx = 10, sw = -4 and no offset,
    // the rectangle covers columns 6 to 9.
    if (sw < 0)
        r.moveLeft(sx + o.x() + sw);
    if (sh < 0)
        r.moveTop(sy + o.y() + sh);
    // copy() makes a separate image, so a blit whose source and destination are the same context
    // can overlap without reading pixels it has already written.
    QImage part = img->copy(r);
    // Callers walk the pixels as 32-bit words and reinterpret the format in place, so any other
    // layout is converted first. The three accepted formats keep their fourth byte as it is.
    if (part.format() != QImage::Format_RGB32 && part.format() != QImage::Format_ARGB32 &&
        part.format() != QImage::Format_ARGB32_Premultiplied)
        part = part.convertToFormat(QImage::Format_RGB32);
    // A negative extent also flips the pixels, so the part comes back with positive size and the
    // mirroring already done.
    if (sw < 0 || sh < 0)
        part = part.mirrored(sw < 0, sh < 0);
    return part;
}

// Makes every fourth byte 255, so the copy draws opaque whatever the bytes said.
void ForceOpaque(QImage& img) {
    // Reinterpreting relabels the bytes without converting them. A conversion from a premultiplied
    // format would change the colours.
    img.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] |= 0xFF000000u;
    }
}

// Maps a raster operation that needs a source to a painter mode. For an unknown code ok becomes
// false, and the returned mode must then be ignored.
QPainter::CompositionMode BlitMode(DWORD rop, bool& ok) {
    ok = true;
    switch (rop) {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE:
        return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    case NOTSRCERASE:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        ok = false;
        return QPainter::CompositionMode_Source;
    }
}

// A same-size copy onto an image copies the four bytes of each pixel unchanged, as GDI does;
// only the clip limits it.
bool RawCopy(HDC dst, const QRect& dstRect, const QImage& part) {
    // Writing bytes directly is only possible on an image the context targets itself. False sends
    // the caller on to the painter.
    if (dst->IsBound() || !dst->TargetImage())
        return false;
    // MutableImage also ends the context's own painter, so no painter is active on the image while
    // its bytes are written.
    QImage* img = dst->MutableImage();
    if (!img || img->isNull())
        return false;
    // The effective clip is in coordinates before the viewport and window offset, so the
    // destination is shifted by Offset() before the two are intersected. Cutting to the image's
    // rectangle keeps the copy within its rows.
    QRegion area(dstRect.translated(dst->Offset()));
    area = area.intersected(img->rect());
    QRegion clip;
    if (dst->EffectiveClip(clip))
        area = area.intersected(clip);
    // Maps an image pixel back to its place in part. If the destination starts at column -2, the
    // first visible column 0 reads column 2 of part. The caller must pass a part of exactly
    // dstRect's size.
    const QPoint origin = dstRect.topLeft() + dst->Offset();
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int py = y - origin.y();
            const int px = r.left() - origin.x();
            // Counts four bytes per pixel on both sides, so the target must be a 32-bit image.
            std::memcpy(img->scanLine(y) + static_cast<size_t>(r.left()) * 4,
                        part.constScanLine(py) + static_cast<size_t>(px) * 4,
                        static_cast<size_t>(r.width()) * 4);
        }
    }
    // True even when the clip left nothing to copy, as the request has been dealt with in full.
    return true;
}

BOOL StretchImpl(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                 DWORD rop) {
    if (!dst || !src)
        return FALSE;
    // These operations use no source pixels, so PatBlt does them with the destination rectangle
    // alone.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY ||
        rop == PATINVERT)
        return PatBlt(dst, x, y, w, h, rop);
    bool known = false;
    const QPainter::CompositionMode mode = BlitMode(rop, known);
    if (!known)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    // Turns a negative destination extent into a positive one: x = 10 and w = -4 become x = 6 and
    // w = 4, with the part flipped. BitBlt passes the same w for both sides, so there the flip in
    // SourcePart and this one cancel out.
    if (w < 0 || h < 0) {
        part = part.mirrored(w < 0, h < 0);
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
    }
    // Tried before ForceOpaque, which would overwrite the fourth byte that RawCopy is meant to
    // carry over.
    if (rop == SRCCOPY && w == part.width() && h == part.height() &&
        RawCopy(dst, QRect(x, y, w, h), part))
        return TRUE;
    ForceOpaque(part);
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    // Must follow Prepare, which sets the mode from the ROP2 value and turns smoothing off.
    // Nothing is put back afterwards, since the next Prepare sets both again.
    p->setCompositionMode(mode);
    p->setRenderHint(QPainter::SmoothPixmapTransform, dst->st.stretchMode == HALFTONE);
    p->drawImage(QRect(x, y, w, h), part);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    // Handled before StretchImpl, which refuses a null source; these operations are allowed to
    // come without one.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY ||
        rop == PATINVERT)
        return PatBlt(dst, x, y, w, h, rop);
    return StretchImpl(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop) {
    return StretchImpl(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT keyColor) {
    if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    // Relabelled so that the fourth byte counts as alpha from here on; the loop below gives it a
    // value for each pixel.
    part.reinterpretAsFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the key is rebuilt:
    // 0x0000FF, pure red, becomes 0xFF0000. The top byte is masked off on both sides of the
    // comparison.
    const QRgb key =
        qRgb(GetRValue(keyColor), GetGValue(keyColor), GetBValue(keyColor)) & 0x00FFFFFFu;
    for (int yy = 0; yy < part.height(); ++yy) {
        auto* line = reinterpret_cast<uint32_t*>(part.scanLine(yy));
        for (int xx = 0; xx < part.width(); ++xx)
            line[xx] = (line[xx] & 0x00FFFFFFu) == key ? 0u : (line[xx] | 0xFF000000u);
    }
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    // Key pixels are now fully transparent and leave the destination as it was. Prepare turned
    // smoothing off, so scaling doesn't mix key pixels into their neighbours.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRect(x, y, w, h), part);
    return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    QImage part = SourcePart(src, sx, sy, sw, sh);
    if (part.isNull())
        return FALSE;
    if (blend.AlphaFormat & AC_SRC_ALPHA) {
        part.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        // Colour bytes above alpha are not valid premultiplied values; clamp them.
        for (int yy = 0; yy < part.height(); ++yy) {
            auto* line = reinterpret_cast<uint32_t*>(part.scanLine(yy));
            for (int xx = 0; xx < part.width(); ++xx) {
                const uint32_t c = line[xx];
                const uint32_t a = c >> 24;
                // For c = 0x80FF4010 alpha is 0x80, so red drops from 0xFF to 0x80 while green and
                // blue stay, giving 0x80804010.
                const uint32_t r = std::min((c >> 16) & 0xFF, a);
                const uint32_t g = std::min((c >> 8) & 0xFF, a);
                const uint32_t b = std::min(c & 0xFF, a);
                line[xx] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    } else {
        // Without per-pixel alpha the source counts as opaque, and SourceConstantAlpha alone sets
        // the blend.
        ForceOpaque(part);
    }
    QPainter* p = dst->Prepare();
    if (!p)
        return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A constant alpha of 255 gives full opacity and 0 draws nothing visible. It multiplies any
    // per-pixel alpha.
    p->setOpacity(blend.SourceConstantAlpha / 255.0);
    p->setRenderHint(QPainter::SmoothPixmapTransform, w != sw || h != sh);
    p->drawImage(QRect(x, y, w, h), part);
    p->setOpacity(1.0);
    return TRUE;
}
