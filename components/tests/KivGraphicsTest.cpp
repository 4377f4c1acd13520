/*
 * Checks colour arithmetic and the conversion of bitmaps to and from raw bytes, JPEG, PNG and safe
 * arrays. The round trips use a 2 x 2 bitmap with four different colours, so swapped rows or
 * channels would show. Whatever the helpers return belongs to the caller: buffers and bitmaps go
 * into unique_ptr, and arrays are released with SafeArrayDestroy.
 */
#include "components/KivGraphics.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KIVUTILS;

namespace {
// 2 x 2: top row red, green; bottom row blue, white.
std::unique_ptr<TBitmap> Sample() {
    auto b = std::make_unique<TBitmap>(2, 2);
    // Four bytes a pixel in the order blue, green, red and a fourth byte of 255, so 0, 0, 255, 255
    // is red.
    const uint8_t top[8] = {0, 0, 255, 255, 0, 255, 0, 255};
    const uint8_t bottom[8] = {255, 0, 0, 255, 255, 255, 255, 255};
    std::memcpy(b->ScanLine(0), top, 8);
    std::memcpy(b->ScanLine(1), bottom, 8);
    return b;
}
} // namespace

TEST(KivGraphics, ColourArithmetic) {
    EXPECT_EQ(ColorChannelsChange(clBlack, -20), clBlack);
    // Each channel is clamped on its own: 250 + 10 stops at 255, while 10 and 100 become 20 and
    // 110.
    EXPECT_EQ(ColorChannelsChange(static_cast<TColor>(RGB(250, 10, 100)), 10),
              static_cast<TColor>(RGB(255, 20, 110)));
    // Three amounts apply to red, green and blue in turn: 100 - 200 stops at 0, 100 stays, and 100
    // + 200 stops at 255.
    EXPECT_EQ(ColorChannelsChange(static_cast<TColor>(RGB(100, 100, 100)), -200, 0, 200),
              static_cast<TColor>(RGB(0, 100, 255)));
    // Even a change of zero turns a system colour into its RGB value.
    EXPECT_EQ(ColorChannelsChange(clBtnFace, 0), ColorToRGB(clBtnFace));
    // The channels are averaged and halves are dropped: (10 + 21) / 2 gives 15 and (30 + 61) / 2
    // gives 45.
    EXPECT_EQ(ColorChannelsCombine(static_cast<TColor>(RGB(10, 20, 30)),
                                   static_cast<TColor>(RGB(21, 40, 61))),
              static_cast<TColor>(RGB(15, 30, 45)));
}

TEST(KivGraphics, RawBuffersAreBottomUp) {
    EnsureGuiApp();
    auto bitmap = Sample();
    std::unique_ptr<unsigned char[]> raw(BitmapToByteArray(bitmap.get()));
    ASSERT_TRUE(raw);
    // The bottom row (blue, white) comes first.
    EXPECT_EQ(raw[0], 255);
    EXPECT_EQ(raw[2], 0);
    // A row takes 2 x 4 = 8 bytes, so index 8 starts the second row of the buffer and + 2 reaches
    // its red byte.
    EXPECT_EQ(raw[8 + 2], 255); // red, top row
    std::unique_ptr<TBitmap> back(ByteArrayToBitmap(raw.get(), 2, 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(back->ScanLine(0), bitmap->ScanLine(0), 8), 0);
    EXPECT_EQ(std::memcmp(back->ScanLine(1), bitmap->ScanLine(1), 8), 0);
    EXPECT_EQ(BitmapToByteArray(nullptr), nullptr);
    TBitmap empty;
    EXPECT_EQ(BitmapToByteArray(&empty), nullptr);
    EXPECT_EQ(ByteArrayToBitmap(raw.get(), 0, 2), nullptr);
    // The buffer holds only 16 bytes, so a size this large has to be refused before any pixel is
    // read.
    EXPECT_EQ(ByteArrayToBitmap(raw.get(), 70000, 70000), nullptr);
}

TEST(KivGraphics, PixelBytesStayInsideALong) {
    EXPECT_EQ(PixelBytes(3, 2), 24);
    // The largest size that fits a signed 32-bit value: 0x1FFFFFFF x 4 = 0x7FFFFFFC. One pixel
    // more would need 0x80000000, and the limit holds even where long is wider.
    EXPECT_EQ(PixelBytes(1, 0x1FFFFFFF), 0x7FFFFFFC);
    EXPECT_EQ(PixelBytes(1, 0x20000000), -1);
    EXPECT_EQ(PixelBytes(0x20000000, 1), -1);
    EXPECT_EQ(PixelBytes(0, 5), -1);
    EXPECT_EQ(PixelBytes(5, -1), -1);
}

TEST(KivGraphics, JpegAndPng) {
    EnsureGuiApp();
    TBitmap one(1, 1);
    long size = 0;
    std::unique_ptr<unsigned char[]> jpeg(BitmapToJpeg(&one, size));
    ASSERT_TRUE(jpeg);
    ASSERT_GT(size, 4);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    std::unique_ptr<TBitmap> decoded(JpegToBitmap(jpeg.get(), size));
    EXPECT_EQ(decoded->Width(), 1);
    EXPECT_EQ(decoded->Height(), 1);
    const unsigned char junk[] = {1, 2, 3};
    // Undecodable data raises an exception, whereas the raw and safe array conversions answer bad
    // input with null.
    EXPECT_THROW(JpegToBitmap(junk, 3), EInvalidGraphic);

    auto bitmap = Sample();
    std::unique_ptr<unsigned char[]> png(BitmapToPNG(bitmap.get(), size));
    ASSERT_TRUE(png);
    std::unique_ptr<TBitmap> again(PNGToBitmap(png.get(), size));
    ASSERT_EQ(again->Width(), 2);
    // PNG is lossless, so exact colours can be expected here; for the JPEG only the size is
    // compared.
    EXPECT_EQ(again->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(again->Canvas()->Pixels(0, 1), clBlue);
}

TEST(KivGraphics, ImageSafeArrays) {
    EnsureGuiApp();
    auto bitmap = Sample();
    SAFEARRAY* array = BitmapToSafeArray(bitmap.get());
    ASSERT_NE(array, nullptr);
    long w = 0, h = 0;
    ASSERT_TRUE(GetImageSize(array, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    std::unique_ptr<TBitmap> back(SafeArrayToBitmap(array));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(back->Canvas()->Pixels(0, 1), clBlue);
    SafeArrayDestroy(array);

    // A one-pixel-wide dimension leaves the caller's value alone.
    SAFEARRAY* thin = CreateImageSafeArray(1, 3);
    // The 9s show which values get written: the height becomes 3, the width of 1 is not reported.
    // A caller that needs the width must preset it.
    w = 9, h = 9;
    ASSERT_TRUE(GetImageSize(thin, w, h));
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 3);
    std::unique_ptr<TBitmap> column(SafeArrayToBitmap(thin));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->Width(), 1);
    SafeArrayDestroy(thin);

    EXPECT_FALSE(GetImageSize(nullptr, w, h));
    EXPECT_EQ(SafeArrayToBitmap(nullptr), nullptr);
    EXPECT_EQ(CreateImageSafeArray(0, 5), nullptr);
    // 100000 x 100000 x 4 bytes is 40,000,000,000, far beyond a signed 32-bit size.
    EXPECT_EQ(CreateImageSafeArray(100000, 100000), nullptr);
    // Not an image array: two dimensions only, or three bytes per pixel.
    SAFEARRAYBOUND two[2] = {{4, 0}, {8, 0}};
    SAFEARRAY* flat = SafeArrayCreate(VT_UI1, 2, two);
    EXPECT_FALSE(GetImageSize(flat, w, h));
    EXPECT_EQ(SafeArrayToBitmap(flat), nullptr);
    SafeArrayDestroy(flat);
    // The first bound is the bytes per pixel, and it must be 4.
    SAFEARRAYBOUND rgb[3] = {{3, 0}, {8, 0}, {8, 0}};
    SAFEARRAY* three = SafeArrayCreate(VT_UI1, 3, rgb);
    EXPECT_EQ(SafeArrayToBitmap(three), nullptr);
    SafeArrayDestroy(three);
}
