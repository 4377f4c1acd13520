/*
 * Shifts and mixes colours, and converts bitmaps to and from raw pixel buffers, JPEG or PNG bytes
 * and image safe arrays. The raw buffer is the hub of the pixel conversions: a safe array is
 * filled from one and read back as one, because its memory has the same layout. The compressed
 * formats go through a picture object that is assigned from the bitmap or to it. PixelBytes is the
 * common size check that the pixel conversions rely on before they allocate or copy.
 */
#include "components/KivGraphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace KIVUTILS {

namespace {
// Saturates rather than wraps: 250 + 10 stays 255, where a plain cast to a byte would give 4.
BYTE Clamp(long v) {
    return static_cast<BYTE>(std::clamp<long>(v, 0, 255));
}

unsigned char* CopyOut(const std::vector<uint8_t>& bytes, long& size) {
    // At least one byte is allocated, so an empty input still yields a pointer that can be
    // deleted.
    auto* out = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    std::memcpy(out, bytes.data(), bytes.size());
    size = static_cast<long>(bytes.size());
    return out;
}

// The picture's encoded bytes in a new[] buffer; null when it encodes to nothing.
unsigned char* Encoded(const TGraphic& picture, long& size) {
    const std::vector<uint8_t> bytes = picture.SaveToBytes();
    // The size is left untouched when nothing was encoded, so the caller must test the pointer
    // first.
    if (bytes.empty())
        return nullptr;
    return CopyOut(bytes, size);
}

// A new bitmap holding what `picture` decodes from the bytes (empty when they are not one).
TBitmap* Decoded(TGraphic& picture, const unsigned char* data, long size) {
    // A negative size is passed as zero; cast directly it would become a huge unsigned length.
    picture.LoadFromBytes(data, size > 0 ? static_cast<size_t>(size) : 0);
    // Held by a unique_ptr so that the bitmap is freed if the assignment raises.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(&picture);
    return bitmap.release();
}
} // namespace

int64_t PixelBytes(long width, long height) {
    // The width is bounded first so that width * 4 cannot overflow, and the height is compared by
    // division for the same reason. A width of 100000 allows at most 2147483647 / 400000 = 5368
    // rows.
    if (width <= 0 || height <= 0 || width > INT32_MAX / 4 || height > INT32_MAX / (width * 4))
        return -1;
    return static_cast<int64_t>(width) * 4 * height;
}

TColor ColorChannelsChange(TColor color, long delta) {
    return ColorChannelsChange(color, delta, delta, delta);
}

TColor ColorChannelsChange(TColor color, long dRed, long dGreen, long dBlue) {
    // System colours are resolved before the arithmetic, since their codes are not channel values.
    // Red is in the lowest byte, then green, then blue.
    const TColor rgb = ColorToRGB(color);
    const long r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return static_cast<TColor>(RGB(Clamp(r + dRed), Clamp(g + dGreen), Clamp(b + dBlue)));
}

// Averages each channel separately and rounds down: 255 and 0 give 127.
TColor ColorChannelsCombine(TColor a, TColor b) {
    const TColor x = ColorToRGB(a), y = ColorToRGB(b);
    auto mean = [&](int shift) {
        return static_cast<BYTE>((((x >> shift) & 0xFF) + ((y >> shift) & 0xFF)) / 2);
    };
    return static_cast<TColor>(RGB(mean(0), mean(8), mean(16)));
}

unsigned char* BitmapToByteArray(TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty())
        return nullptr;
    const long w = bitmap->Width(), h = bitmap->Height();
    if (PixelBytes(w, h) < 0)
        return nullptr;
    auto* out = new unsigned char[static_cast<size_t>(PixelBytes(w, h))];
    // Rows are packed without gaps, the bottom line first, so row r starts at r * w * 4.
    for (long row = 0; row < h; ++row)
        std::memcpy(out + row * w * 4, bitmap->ScanLineBottomUp(static_cast<int>(row)), w * 4);
    return out;
}

TBitmap* ByteArrayToBitmap(const unsigned char* pixels, long width, long height) {
    if (!pixels || PixelBytes(width, height) < 0)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(static_cast<int>(width), static_cast<int>(height));
    // The format is set before the rows are written, so that each scan line has four bytes per
    // pixel to receive the copy.
    bitmap->SetPixelFormat(pf32bit);
    for (long row = 0; row < height; ++row)
        std::memcpy(bitmap->ScanLineBottomUp(static_cast<int>(row)), pixels + row * width * 4,
                    width * 4);
    return bitmap.release();
}

unsigned char* BitmapToJpeg(TBitmap* bitmap, long& size) {
    if (!bitmap || bitmap->Empty())
        return nullptr;
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    jpeg.SetCompressionQuality(85);
    return Encoded(jpeg, size);
}

TBitmap* JpegToBitmap(const unsigned char* data, long size) {
    TJPEGImage jpeg;
    return Decoded(jpeg, data, size);
}

unsigned char* BitmapToPNG(TBitmap* bitmap, long& size) {
    if (!bitmap || bitmap->Empty())
        return nullptr;
    TPngImage png;
    png.Assign(bitmap);
    return Encoded(png, size);
}

TBitmap* PNGToBitmap(const unsigned char* data, long size) {
    TPngImage png;
    return Decoded(png, data, size);
}

SAFEARRAY* CreateImageSafeArray(long width, long height) {
    if (PixelBytes(width, height) < 0)
        return nullptr;
    // The first dimension varies fastest in a safe array's memory, so the order 4, width, height
    // gives whole pixels, then rows, exactly as in the raw buffer.
    SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    return SafeArrayCreate(VT_UI1, 3, bounds);
}

bool GetImageSize(SAFEARRAY* array, long& width, long& height) {
    if (!array)
        return false;
    LONG lw = 0, uw = 0, lh = 0, uh = 0;
    if (FAILED(SafeArrayGetLBound(array, 2, &lw)) || FAILED(SafeArrayGetUBound(array, 2, &uw)) ||
        FAILED(SafeArrayGetLBound(array, 3, &lh)) || FAILED(SafeArrayGetUBound(array, 3, &uh)))
        return false;
    // Computed in 64 bits because the difference of two extreme bounds would not fit a LONG.
    const long long w = static_cast<long long>(uw) - lw + 1;
    const long long h = static_cast<long long>(uh) - lh + 1;
    if (w > 1)
        width = static_cast<long>(w);
    if (h > 1)
        height = static_cast<long>(h);
    return true;
}

SAFEARRAY* BitmapToSafeArray(TBitmap* bitmap) {
    // The temporary buffer is freed on every way out; the array goes to the caller, who destroys
    // it.
    std::unique_ptr<unsigned char[]> pixels(BitmapToByteArray(bitmap));
    if (!pixels)
        return nullptr;
    SAFEARRAY* array = CreateImageSafeArray(bitmap->Width(), bitmap->Height());
    void* data = nullptr;
    if (!array || FAILED(SafeArrayAccessData(array, &data))) {
        if (array)
            SafeArrayDestroy(array);
        return nullptr;
    }
    std::memcpy(data, pixels.get(),
                static_cast<size_t>(PixelBytes(bitmap->Width(), bitmap->Height())));
    SafeArrayUnaccessData(array);
    return array;
}

TBitmap* SafeArrayToBitmap(SAFEARRAY* array) {
    // GetImageSize leaves a dimension that counts one element or fewer alone, so both start at 1
    // for images one pixel wide or high.
    long width = 1, height = 1;
    if (!GetImageSize(array, width, height))
        return nullptr;
    // Never read past the array: one byte per element, four per pixel, all of the size.
    LONG l1 = 0, u1 = 0;
    if (SafeArrayGetDim(array) != 3 || SafeArrayGetElemsize(array) != 1 ||
        FAILED(SafeArrayGetLBound(array, 1, &l1)) || FAILED(SafeArrayGetUBound(array, 1, &u1)) ||
        u1 - l1 + 1 != 4 || PixelBytes(width, height) < 0)
        return nullptr;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return nullptr;
    TBitmap* bitmap = ByteArrayToBitmap(static_cast<const unsigned char*>(data), width, height);
    // The lock is released whether or not a bitmap was made; a locked array could not be
    // destroyed.
    SafeArrayUnaccessData(array);
    return bitmap;
}

} // namespace KIVUTILS
