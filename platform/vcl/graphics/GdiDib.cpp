// Device-independent bits: reading, writing and drawing DIBs.
#include "platform/vcl/graphics/Gdi.h"

#include <cstdlib>
#include <cstring>

namespace {

// Bytes per DIB row, rounded up to a multiple of four. Five pixels at 24 bits take 15 bytes and
// give (120 + 31) / 32 * 4 = 16.
int DibStride(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

} // namespace

QImage ImageFromDIB(const void* bits, const BITMAPINFO* info) {
    if (!bits || !info)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    // Only 24 and 32 bits per pixel are read; other depths give a null image, which callers treat
    // as failure.
    if (width <= 0 || height <= 0 || (h.biBitCount != 32 && h.biBitCount != 24))
        return {};
    // A positive height means the bottom row is stored first, a negative one the top row. The
    // image is always built top row first, so with three bottom-up rows y = 0 reads stored row 2.
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(width, h.biBitCount);
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const int row = bottomUp ? height - 1 - y : y;
        const auto* src = static_cast<const uint8_t*>(bits) + static_cast<size_t>(row) * stride;
        auto* out = img.scanLine(y);
        if (h.biBitCount == 32) {
            // A 32-bit row has the image's own byte order, so it is copied whole, fourth byte
            // included.
            std::memcpy(out, src, static_cast<size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x) {
                // Both sides store blue, green, red, so the order stays; only the fourth byte has
                // to be added.
                out[x * 4] = src[x * 3];
                out[x * 4 + 1] = src[x * 3 + 1];
                out[x * 4 + 2] = src[x * 3 + 2];
                out[x * 4 + 3] = 0xFF;
            }
        }
    }
    return img;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    if (!bitmap || !info)
        return 0;
    const QImage& img = bitmap->image;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer the call only describes the bitmap. A depth of 24 is kept and any other
    // becomes 32. A 10 x 4 bitmap at 24 bits has rows of 32 bytes and a biSizeImage of 128.
    if (!bits) {
        h.biWidth = img.width();
        h.biHeight = img.height();
        h.biPlanes = 1;
        if (h.biBitCount != 24)
            h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(img.width(), h.biBitCount) * img.height());
        return img.height();
    }
    // The width must match exactly, since rows are copied without scaling or cropping. Of biHeight
    // only the sign is used.
    if (h.biWidth != img.width() || (h.biBitCount != 32 && h.biBitCount != 24) || img.isNull())
        return 0;
    const int height = img.height();
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(img.width(), h.biBitCount);
    int done = 0;
    for (UINT i = start; i < start + lines && static_cast<int>(i) < height; ++i) {
        const int row = bottomUp ? height - 1 - static_cast<int>(i) : static_cast<int>(i);
        const auto* src = img.constScanLine(row);
        auto* out = static_cast<uint8_t*>(bits) + static_cast<size_t>(i - start) * stride;
        if (h.biBitCount == 32) {
            std::memcpy(out, src, static_cast<size_t>(img.width()) * 4);
        } else {
            for (int x = 0; x < img.width(); ++x) {
                out[x * 3] = src[x * 4];
                out[x * 3 + 1] = src[x * 4 + 1];
                out[x * 3 + 2] = src[x * 4 + 2];
            }
        }
        ++done;
    }
    return done;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT) {
    if (!bitmap || !info || !bits)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    QImage& img = bitmap->image;
    if (img.isNull() || h.biWidth != img.width() || (h.biBitCount != 32 && h.biBitCount != 24))
        return 0;
    // Ends any painter on the bitmap before its bytes are overwritten.
    bitmap->ReleasePainter();
    const int height = img.height();
    const int dibHeight = std::abs(h.biHeight);
    const bool bottomUp = h.biHeight > 0;
    const int stride = DibStride(img.width(), h.biBitCount);
    int done = 0;
    for (UINT i = start; i < start + lines && static_cast<int>(i) < dibHeight; ++i) {
        // Scan line i of the DIB counts from its bottom when bottom-up.
        const int row = bottomUp ? dibHeight - 1 - static_cast<int>(i) : static_cast<int>(i);
        if (row < 0 || row >= height)
            continue;
        const auto* src =
            static_cast<const uint8_t*>(bits) + static_cast<size_t>(i - start) * stride;
        auto* out = img.scanLine(row);
        if (h.biBitCount == 32) {
            std::memcpy(out, src, static_cast<size_t>(img.width()) * 4);
        } else {
            for (int x = 0; x < img.width(); ++x) {
                out[x * 4] = src[x * 3];
                out[x * 4 + 1] = src[x * 3 + 1];
                out[x * 4 + 2] = src[x * 3 + 2];
                out[x * 4 + 3] = 0xFF;
            }
        }
        ++done;
    }
    return done;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT, UINT,
                      const void* bits, const BITMAPINFO* info, UINT) {
    // Source and destination sizes are equal, so nothing is scaled and StretchImpl can take its
    // raw copy path.
    return StretchDIBits(dc, x, y, static_cast<int>(w), static_cast<int>(h), sx, sy,
                         static_cast<int>(w), static_cast<int>(h), bits, info, DIB_RGB_COLORS,
                         SRCCOPY) > 0
               ? static_cast<int>(h)
               : 0;
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    if (!dc)
        return 0;
    QImage img = ImageFromDIB(bits, info);
    if (img.isNull())
        return 0;
    // A temporary context lends the image to StretchBlt as a source. It is declared after img and
    // so destroyed before it.
    GdiDC src;
    src.SetTargetImage(&img);
    // Source y of a DIB counts from its bottom when bottom-up.
    const int srcY = info->bmiHeader.biHeight > 0 ? img.height() - sy - sh : sy;
    const BOOL ok = StretchBlt(dc, x, y, w, h, &src, sx, srcY, sw, sh, rop);
    src.SetTargetImage(nullptr);
    // Success is reported as the number of source lines, not destination lines.
    return ok ? sh : 0;
}
