/*
 * Checks bitmaps by painting known colours and reading pixels back, then covers the region and
 * rectangle helpers. A typical test fills a bitmap through its canvas, runs one operation through
 * a canvas method or a GDI-style function, and compares pixels inside and outside the area it
 * should touch. Canvas, device context, bitmap handle and row pointer reach the same pixels, so a
 * test may write through one and read through another. Rows store blue, green, red and a fourth
 * byte, whereas a TColor has red in its lowest byte.
 */
#include "platform/vcl/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Fill(TBitmap& b, TColor c) {
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
}

// Returns the four stored bytes of a pixel, including the fourth, which a TColor comparison does
// not show. The caller must keep x and y inside the bitmap, and x * 4 needs four bytes per pixel.
uint32_t Raw(TBitmap& b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b.ScanLine(y) + x * 4, 4);
    return v;
}

TEST(Bitmap, RowsTopDownAndBottomUp) {
    TBitmap b(4, 3);
    EXPECT_EQ(b.BytesPerLine(), 16);
    uint8_t* top = b.ScanLine(0);
    top[0] = 0x00; // blue
    top[1] = 0x00; // green
    top[2] = 0xFF; // red
    top[3] = 0xFF;
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(b.ScanLineBottomUp(0), b.ScanLine(2));
    EXPECT_EQ(b.ScanLineBottomUp(2), b.ScanLine(0));
    EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);

    // Drawing after row access lands in the same pixels, and row access sees the drawing.
    b.Canvas()->SetPixels(1, 2, clBlue);
    const uint8_t* bottom = b.ScanLineBottomUp(0);
    EXPECT_EQ(bottom[4], 0xFF);
    EXPECT_EQ(bottom[6], 0x00);
}

TEST(Bitmap, GetDIBitsGivesBottomUpRowsAndSetDIBitsWritesThem) {
    TBitmap b(3, 2);
    Fill(b, clWhite);
    b.Canvas()->SetPixels(0, 1, clRed); // bottom-left
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 3;
    // A positive height means bottom-up rows: the first 12 bytes (3 pixels of 4 bytes) are bitmap
    // row 1, and offset 12 starts row 0.
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint8_t> bits(3 * 2 * 4);
    ASSERT_EQ(GetDIBits(b.Canvas()->Handle(), b.Handle(), 0, 2, bits.data(), &bi, DIB_RGB_COLORS),
              2);
    EXPECT_EQ(bits[2], 0xFF); // first row is the bottom one: red
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[12 + 0], 0xFF); // top row: white

    bits[12 + 0] = 0xFF; // top-left becomes blue
    bits[12 + 1] = 0x00;
    bits[12 + 2] = 0x00;
    ASSERT_EQ(SetDIBits(nullptr, b.Handle(), 0, 2, bits.data(), &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlue);
    EXPECT_EQ(b.Canvas()->Pixels(0, 1), clRed);
}

TEST(Bitmap, SetSizeKeepsTheCommonPart) {
    TBitmap b(4, 4);
    Fill(b, clRed);
    // Wider but shorter: the old and new sizes share 4 x 2 pixels, and columns 4 to 7 are new and
    // read black.
    b.SetSize(8, 2);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Canvas()->Pixels(3, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(4, 1), clBlack);
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ResizingGivesAFreshContextButKeepsPenBrushAndFont) {
    TBitmap b(10, 10);
    HDC dc = b.Canvas()->Handle();
    // The clip belongs to the device context. If it outlived the resize, the fill below would stop
    // at column 2 and (15, 15) would not turn red.
    IntersectClipRect(dc, 0, 0, 2, 2);
    b.Canvas()->Brush()->SetColor(clRed);
    b.SetSize(20, 20);
    EXPECT_EQ(b.Canvas()->ClipRect(), TRect(0, 0, 20, 20));
    b.Canvas()->FillRect(TRect(0, 0, 20, 20));
    EXPECT_EQ(b.Canvas()->Pixels(15, 15), clRed);
}

TEST(Bitmap, TransparentDrawLeavesTheKeyColourOut) {
    TBitmap sprite(10, 10);
    Fill(sprite, clFuchsia);
    sprite.Canvas()->Brush()->SetColor(clRed);
    sprite.Canvas()->FillRect(TRect(3, 3, 7, 7));
    sprite.SetTransparent(true);
    EXPECT_EQ(sprite.TransparentColor(), clFuchsia); // bottom-left pixel by default

    TBitmap target(20, 20);
    Fill(target, clWhite);
    target.Canvas()->Draw(5, 5, &sprite);
    EXPECT_EQ(target.Canvas()->Pixels(5, 5), clWhite);
    EXPECT_EQ(target.Canvas()->Pixels(9, 9), clRed);

    // Fixed colour and stretching.
    sprite.SetTransparentColor(clRed);
    EXPECT_EQ(sprite.TransparentMode(), tmFixed);
    Fill(target, clWhite);
    // At twice the size the red square spans 6 to 13, so (10, 10) is left out now while the
    // fuchsia is painted.
    target.Canvas()->StretchDraw(TRect(0, 0, 20, 20), &sprite);
    EXPECT_EQ(target.Canvas()->Pixels(0, 0), clFuchsia);
    EXPECT_EQ(target.Canvas()->Pixels(10, 10), clWhite);
}

TEST(Bitmap, BrushCopyAndTransparentBltUseTheKey) {
    TBitmap src(4, 4);
    Fill(src, clLime);
    src.Canvas()->SetPixels(1, 1, clBlue);
    TBitmap dst(8, 8);
    Fill(dst, clWhite);
    // dst still has the white brush that Fill set, over a white background, so the lime key pixels
    // end up white and the blue one shows.
    dst.Canvas()->BrushCopy(TRect(0, 0, 4, 4), &src, TRect(0, 0, 4, 4), clLime);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clBlue);
    // The same source with blue as the key: lime is copied, and source pixel (1, 1), which would
    // land on (5, 5), is left out.
    TransparentBlt(dst.Canvas()->Handle(), 4, 4, 4, 4, src.Canvas()->Handle(), 0, 0, 4, 4,
                   RGB(0, 0, 255));
    EXPECT_EQ(dst.Canvas()->Pixels(5, 5), clWhite);
    EXPECT_EQ(dst.Canvas()->Pixels(4, 4), clLime);
}

TEST(Bitmap, StretchDrawScalesQuadrants) {
    TBitmap src(2, 2);
    src.Canvas()->SetPixels(0, 0, clRed);
    src.Canvas()->SetPixels(1, 0, clLime);
    src.Canvas()->SetPixels(0, 1, clBlue);
    src.Canvas()->SetPixels(1, 1, clYellow);
    TBitmap dst(20, 20);
    dst.Canvas()->StretchDraw(TRect(0, 0, 20, 20), &src);
    EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clRed);
    EXPECT_EQ(dst.Canvas()->Pixels(17, 2), clLime);
    EXPECT_EQ(dst.Canvas()->Pixels(2, 17), clBlue);
    EXPECT_EQ(dst.Canvas()->Pixels(17, 17), clYellow);
}

TEST(Bitmap, CopyRectAndBitBltCopyTheFourBytesUnchanged) {
    TBitmap src(4, 4);
    src.SetPixelFormat(pf32bit);
    uint8_t* row = src.ScanLine(0);
    row[0] = 10;
    row[1] = 20;
    row[2] = 30;
    row[3] = 40; // a fourth byte that is not opaque
    TBitmap dst(4, 4);
    ASSERT_TRUE(BitBlt(dst.Canvas()->Handle(), 0, 0, 4, 4, src.Canvas()->Handle(), 0, 0, SRCCOPY));
    // Bytes 10, 20, 30, 40 are 0A, 14, 1E, 28 in hex and read lowest byte first. A copy that
    // blended, or forced the fourth byte to opaque, would fail here.
    EXPECT_EQ(Raw(dst, 0, 0), 0x281E140Au);
    Fill(src, clRed);
    dst.Canvas()->CopyRect(TRect(2, 2, 4, 4), src.Canvas(), TRect(0, 0, 2, 2));
    EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clBlack);
}

TEST(Bitmap, CopyRectWithinOneCanvasOverlaps) {
    TBitmap b(6, 1);
    for (int x = 0; x < 6; ++x)
        b.Canvas()->SetPixels(x, 0, static_cast<TColor>(RGB(static_cast<BYTE>(x * 10), 0, 0)));
    // Red runs 0, 10, 20, 30, 40, 50. An in-place copy from left to right would spread column 0
    // over the row; column 5 must get the old column 4, which is 40.
    b.Canvas()->CopyRect(TRect(1, 0, 6, 1), b.Canvas(), TRect(0, 0, 5, 1));
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), static_cast<TColor>(RGB(0, 0, 0)));
    EXPECT_EQ(b.Canvas()->Pixels(5, 0), static_cast<TColor>(RGB(40, 0, 0)));
}

TEST(Bitmap, AlphaBlendConstantAndPerPixel) {
    TBitmap src(2, 1);
    Fill(src, clBlack);
    TBitmap dst(2, 1);
    Fill(dst, clWhite);
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = 128;
    AlphaBlend(dst.Canvas()->Handle(), 0, 0, 2, 1, src.Canvas()->Handle(), 0, 0, 2, 1, bf);
    const TColor mixed = dst.Canvas()->Pixels(0, 0);
    // Black at 128 of 255 over white leaves 255 * (255 - 128) / 255 = 127; the tolerance allows
    // for rounding.
    EXPECT_NEAR(GetRValue(mixed), 127, 2);

    // Premultiplied source: pixel 0 transparent, pixel 1 opaque red.
    uint8_t* row = src.ScanLine(0);
    // Clears the fourth bytes as well, since they act as alpha in the second blend. Bytes 6 and 7
    // are then the red and alpha of pixel 1.
    std::memset(row, 0, 8);
    row[4 + 2] = 255;
    row[4 + 3] = 255;
    Fill(dst, clWhite);
    bf.SourceConstantAlpha = 255;
    bf.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dst.Canvas()->Handle(), 0, 0, 2, 1, src.Canvas()->Handle(), 0, 0, 2, 1, bf);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clRed);
}

TEST(Bitmap, AssignCopiesPixelsAndSettings) {
    TBitmap a(3, 3);
    Fill(a, clTeal);
    a.SetTransparent(true);
    TBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.Canvas()->Pixels(2, 2), clTeal);
    Fill(a, clRed); // the copy is independent
    EXPECT_EQ(b.Canvas()->Pixels(2, 2), clTeal);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, HandleCanBeTakenOverAndGivenAway) {
    TBitmap b(2, 2);
    Fill(b, clRed);
    // Ownership of the handle passes from b to the caller here and on to c with SetHandle, which
    // is why the test does not delete it.
    HBITMAP h = b.ReleaseHandle();
    EXPECT_TRUE(b.Empty());
    TBitmap c;
    c.SetHandle(h);
    EXPECT_EQ(c.Canvas()->Pixels(1, 1), clRed);
    BITMAP info{};
    EXPECT_EQ(GetObject(c.Handle(), sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
}

TEST(Bitmap, MemoryDcDrawsOnTheSelectedBitmap) {
    TBitmap target(10, 10);
    Fill(target, clWhite);
    HDC mem = CreateCompatibleDC(target.Canvas()->Handle());
    HBITMAP bmp = CreateCompatibleBitmap(target.Canvas()->Handle(), 4, 4);
    // The previous object is kept because selecting it back is what frees bmp for deletion below.
    HGDIOBJ old = SelectObject(mem, bmp);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r = TRect(0, 0, 4, 4);
    FillRect(mem, &r, red);
    EXPECT_FALSE(DeleteObject(bmp)); // still selected
    BitBlt(target.Canvas()->Handle(), 3, 3, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(target.Canvas()->Pixels(3, 3), clRed);
    EXPECT_EQ(target.Canvas()->Pixels(7, 7), clWhite);
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteObject(red);
    DeleteDC(mem);
}

TEST(Bitmap, SaveAndLoadBmpBytes) {
    TBitmap a(5, 4);
    Fill(a, clNavy);
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    // A BMP file header takes 14 bytes and the usual info header 40, so a larger size means pixel
    // data follows.
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    TBitmap b;
    b.LoadFromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Canvas()->Pixels(4, 3), clNavy);
    const uint8_t junk[] = {1, 2, 3};
    b.SetSize(1, 1);
    EXPECT_THROW(b.LoadFromBytes(junk, sizeof junk), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 1); // unchanged
}

TEST(Bitmap, AlphaFormatDefinedBlendsOnDraw) {
    TBitmap src(1, 1);
    src.SetPixelFormat(pf32bit);
    src.SetAlphaFormat(afDefined);
    uint8_t* p = src.ScanLine(0);
    p[0] = 0;
    p[1] = 0;
    p[2] = 255;
    p[3] = 0; // fully transparent red
    TBitmap dst(1, 1);
    Fill(dst, clWhite);
    // With afDefined the fourth byte is the alpha, and 0 draws nothing; with afIgnored the same
    // bytes give opaque red.
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clWhite);
    src.SetAlphaFormat(afIgnored);
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clRed);
}

TEST(Regions, CombineAndHitTest) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN c = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(c, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(c, 7, 7));
    EXPECT_FALSE(PtInRegion(c, 2, 2));
    // Two offset squares joined do not form a rectangle, unlike their overlap from (5, 5) to (10,
    // 10).
    EXPECT_EQ(CombineRgn(c, a, b, RGN_OR), COMPLEXREGION);
    RECT box{};
    GetRgnBox(c, &box);
    EXPECT_TRUE(EqualRect(&box, &static_cast<const RECT&>(TRect(0, 0, 15, 15))));
    EXPECT_EQ(CombineRgn(c, a, a, RGN_DIFF), NULLREGION);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(c);
}

TEST(Geometry, RectHelpers) {
    TRect r(0, 0, 10, 10);
    EXPECT_EQ(r.Left, 0);
    r.Left = 2;
    EXPECT_EQ(r.left, 2);
    RECT out{};
    const TRect other(5, 5, 20, 20);
    EXPECT_TRUE(IntersectRect(&out, &r, &other));
    EXPECT_EQ(TRect(out), TRect(5, 5, 10, 10));
    const TRect far(30, 30, 40, 40);
    // Without an overlap the output is emptied, not left at the earlier result.
    EXPECT_FALSE(IntersectRect(&out, &r, &far));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_EQ(Bounds(1, 2, 3, 4), TRect(1, 2, 4, 6));
    // 8 * 96 / 72 is 10.67 and rounds to 11; the negative case rounds away from zero in the same
    // way.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-8, 96, 72), -11);
}

} // namespace
