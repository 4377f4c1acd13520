/*
 * Checks the GDI+ classes by drawing small shapes, images and text on bitmaps in memory and
 * reading back pixels, sizes and status codes. A typical test opens a Graphics on a Bitmap, clears
 * it to white, draws, and samples points on either side of an expected edge. At reads a pixel,
 * Same compares it, and Inked counts marks where glyph shapes can't be known in advance. Several
 * tests go through a TBitmap canvas handle instead, to show that both drawing interfaces reach the
 * same pixels. Each test builds its own objects, so their order does not matter.
 */
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/graphics/Graphics.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

Color At(Bitmap& b, int x, int y) {
    Color c;
    // A failed read is recorded and the test goes on, so one bad coordinate shows up as a failure
    // here as well as in the caller's comparison.
    EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
    return c;
}

// Compares alpha too, and applies the tolerance to each channel by itself: with 6, (255, 249, 6,
// 0) still passes as red. The BYTE values are promoted to int, so the differences can go negative
// before std::abs.
bool Same(const Color& c, ARGB expected, int tolerance = 0) {
    const Color e(expected);
    return std::abs(c.GetA() - e.GetA()) <= tolerance &&
           std::abs(c.GetR() - e.GetR()) <= tolerance &&
           std::abs(c.GetG() - e.GetG()) <= tolerance && std::abs(c.GetB() - e.GetB()) <= tolerance;
}

// Non-white pixels of a bitmap inside a rectangle.
int Inked(Bitmap& b, int l, int t, int r, int bt) {
    // The right and bottom limits are excluded, so adjoining rectangles count no pixel twice. With
    // no tolerance given, even a faint grey edge pixel counts as ink.
    int n = 0;
    for (int y = t; y < bt; ++y)
        for (int x = l; x < r; ++x)
            if (!Same(At(b, x, y), Color::White))
                ++n;
    return n;
}

TEST(Gdiplus, StartupIsANoOp) {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    // The output structure is optional: null is passed and Ok expected.
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    GdiplusShutdown(token);
}

TEST(Gdiplus, FillsAndOutlinesOnABitmap) {
    Bitmap b(40, 30);
    EXPECT_TRUE(Same(At(b, 0, 0), 0x00000000)); // new ARGB bitmaps are transparent
    Graphics g(&b);
    g.Clear(Color(255, 255, 255));
    SolidBrush red(Color(255, 0, 0));
    // Ten pixels from 5 are the columns and rows 5 to 14, hence the checks at 14 (last one filled)
    // and 15 (first one left white).
    EXPECT_EQ(g.FillRectangle(&red, 5, 5, 10, 10), Ok);
    Pen blue(Color(0, 0, 255), 1);
    // The outline starts exactly at (20, 5) with a pen one pixel wide, and its inside, sampled at
    // (25, 10), stays white.
    EXPECT_EQ(g.DrawRectangle(&blue, 20, 5, 10, 10), Ok);
    EXPECT_TRUE(Same(At(b, 5, 5), Color::Red));
    EXPECT_TRUE(Same(At(b, 14, 14), Color::Red));
    EXPECT_TRUE(Same(At(b, 15, 15), Color::White));
    EXPECT_TRUE(Same(At(b, 20, 5), Color::Blue));
    EXPECT_TRUE(Same(At(b, 25, 10), Color::White));
    // A missing brush comes back as a status; nothing is thrown.
    EXPECT_EQ(g.FillRectangle(nullptr, 0, 0, 1, 1), InvalidParameter);
}

TEST(Gdiplus, GraphicsOnACanvasHandleKeepsTheCanvasClip) {
    TBitmap bmp(30, 30);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 30, 30));
    // The clip is set through the GDI handle before the Graphics exists, so the Graphics has to
    // take it over from the canvas.
    IntersectClipRect(bmp.Canvas()->Handle(), 0, 0, 15, 30);
    {
        // The inner scope destroys the Graphics before the canvas is read and used again.
        Graphics g(bmp.Canvas()->Handle());
        SolidBrush green(Color(0, 255, 0));
        g.FillRectangle(&green, 0, 0, 30, 30);
    }
    // The clip ends at 15, exclusive: column 14 takes the green and column 15 keeps the white,
    // although the fill was 30 wide.
    EXPECT_EQ(bmp.Canvas()->Pixels(14, 10), clLime);
    EXPECT_EQ(bmp.Canvas()->Pixels(15, 10), clWhite);
    // The canvas draws on afterwards as before.
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clRed);
}

TEST(Gdiplus, GraphicsOnAnUnboundCanvasDoesNothing) {
    TCanvas canvas;
    // A constructor can't return a status, so the missing drawing surface shows in the result of
    // the first drawing call.
    Graphics g(canvas.Handle());
    SolidBrush b(Color(0, 0, 0));
    EXPECT_EQ(g.FillRectangle(&b, 0, 0, 5, 5), WrongState);
}

TEST(Gdiplus, LinearGradientEndsInItsTwoColours) {
    Bitmap b(100, 10);
    Graphics g(&b);
    LinearGradientBrush brush(RectF(0, 0, 100, 10), Color(255, 0, 0), Color(0, 0, 255),
                              LinearGradientModeHorizontal);
    g.FillRectangle(&brush, 0, 0, 100, 10);
    // The tolerance leaves room for sampling inside the pixel: its centre lies at 0.5 of 100,
    // where red is already down to about 254.
    EXPECT_TRUE(Same(At(b, 0, 5), Color::Red, 6));
    EXPECT_TRUE(Same(At(b, 99, 5), Color::Blue, 6));
    // Pixel 50 has its centre at 50.5 percent, so red is near 126 and blue near 129; both lie
    // within 10 of 127.
    const Color mid = At(b, 50, 5);
    EXPECT_NEAR(mid.GetR(), 127, 10);
    EXPECT_NEAR(mid.GetB(), 127, 10);

    LinearGradientBrush vertical(Gdiplus::Rect(0, 0, 100, 10), Color(0, 0, 0), Color(255, 255, 255),
                                 LinearGradientModeVertical);
    g.FillRectangle(&vertical, 0, 0, 100, 10);
    // Checks just the direction of the gradient, darker at the top than at the bottom, without
    // fixing exact shades.
    EXPECT_LT(At(b, 50, 0).GetR(), At(b, 50, 9).GetR());
}

TEST(Gdiplus, ColorMatrixScalesAlpha) {
    Bitmap src(4, 4);
    {
        // The scope ends the painting on src before it is used as an image.
        Graphics g(&src);
        g.Clear(Color(255, 255, 0, 0));
    }
    Bitmap dst(4, 4);
    Graphics g(&dst);
    g.Clear(Color(255, 255, 255, 255));
    // An identity matrix except for 0.5 at the alpha position. Opaque red becomes half
    // transparent, and over white that gives red 255 and green and blue 255 * 0.5, about 128.
    ColorMatrix m = {
        {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
    ImageAttributes attributes;
    attributes.SetColorMatrix(&m);
    EXPECT_EQ(g.DrawImage(&src, Gdiplus::Rect(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &attributes), Ok);
    const Color c = At(dst, 2, 2);
    EXPECT_EQ(c.GetR(), 255);
    EXPECT_NEAR(c.GetG(), 128, 2);
    EXPECT_NEAR(c.GetB(), 128, 2);

    // The colour key drops the pixels in its range.
    ImageAttributes key;
    // Lower and upper bound are the same colour, so exactly pure red is keyed out.
    key.SetColorKey(Color(255, 0, 0), Color(255, 0, 0));
    // Wipes the result of the first half; otherwise the final check for white would meet the old
    // pink pixels.
    g.Clear(Color(255, 255, 255, 255));
    g.DrawImage(&src, Gdiplus::Rect(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &key);
    EXPECT_TRUE(Same(At(dst, 1, 1), Color::White));
}

TEST(Gdiplus, ClipLimitsDrawingAndCombines) {
    Bitmap b(40, 40);
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
    // The square 10..29 loses the hole 15..19 in the next call. The samples sit on the outer
    // corners (10 and 29), just beyond them (9 and 30) and inside the hole (16).
    g.SetClip(Gdiplus::Rect(10, 10, 20, 20));
    g.ExcludeClip(Gdiplus::Rect(15, 15, 5, 5));
    SolidBrush black(Color(0, 0, 0));
    g.FillRectangle(&black, 0, 0, 40, 40);
    EXPECT_TRUE(Same(At(b, 10, 10), Color::Black));
    EXPECT_TRUE(Same(At(b, 29, 29), Color::Black));
    EXPECT_TRUE(Same(At(b, 9, 10), Color::White));
    EXPECT_TRUE(Same(At(b, 30, 29), Color::White));
    EXPECT_TRUE(Same(At(b, 16, 16), Color::White));
    RectF bounds;
    g.GetClipBounds(&bounds);
    // The bounds enclose the whole clip, so the hole does not reduce them: they still start at 10
    // and are 20 wide.
    EXPECT_FLOAT_EQ(bounds.X, 10);
    EXPECT_FLOAT_EQ(bounds.Width, 20);
    EXPECT_FALSE(g.IsVisible(5.0f, 5.0f));
    EXPECT_TRUE(g.IsVisible(11.0f, 11.0f));
    g.ResetClip();
    // This corner lay outside the clip before, so a black pixel shows that ResetClip lifted it.
    g.FillRectangle(&black, 0, 0, 2, 2);
    EXPECT_TRUE(Same(At(b, 0, 0), Color::Black));
}

TEST(Gdiplus, TransformsMoveAndScaleAndClipStaysWhereItWasSet) {
    Bitmap b(60, 60);
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
    g.SetClip(Gdiplus::Rect(0, 0, 40, 60)); // set before the transform: device coordinates
    g.TranslateTransform(20, 20);
    // The scale is prepended by default and acts first: local 0 maps to 0 * 2 + 20 = 20 and local
    // 10 to 40. In the other order the square would start at 40.
    g.ScaleTransform(2, 2);
    SolidBrush red(Color(255, 0, 0));
    g.FillRectangle(&red, 0, 0, 10, 10); // device 20..40
    EXPECT_TRUE(Same(At(b, 21, 21), Color::Red));
    EXPECT_TRUE(Same(At(b, 38, 38), Color::Red));
    EXPECT_TRUE(Same(At(b, 19, 19), Color::White));
    // Save takes the translated and scaled state. The fill after ResetTransform lands at the
    // device origin, and Restore must bring the offset of 20 back.
    const GraphicsState s = g.Save();
    g.ResetTransform();
    g.FillRectangle(&red, 0, 0, 2, 2);
    EXPECT_TRUE(Same(At(b, 1, 1), Color::Red));
    g.Restore(s);
    Matrix m;
    g.GetTransform(&m);
    EXPECT_FLOAT_EQ(m.OffsetX(), 20);
}

TEST(Gdiplus, PathsFillTheirFiguresAndConnectSegments) {
    Bitmap b(60, 40);
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
    GraphicsPath path;
    path.AddLine(5, 5, 25, 5);
    path.AddLine(25, 25, 5, 25); // joined to the previous segment by a line
    // Draws the missing left side from (5, 25) to (5, 5), which makes the two lines a closed
    // square.
    path.CloseFigure();
    EXPECT_TRUE(path.IsVisible(15, 15));
    SolidBrush blue(Color(0, 0, 255));
    g.FillPath(&blue, &path);
    EXPECT_TRUE(Same(At(b, 15, 15), Color::Blue));
    EXPECT_TRUE(Same(At(b, 30, 15), Color::White));

    GraphicsPath round;
    // The rectangle spans 30..55 by 5..30, so the sample (42, 17) is close to its middle and (30,
    // 5) is the corner that the rounding removes.
    round.AddRoundRect(RectF(30, 5, 25, 25), 8, 8);
    g.FillPath(&blue, &round);
    EXPECT_TRUE(Same(At(b, 42, 17), Color::Blue));
    EXPECT_TRUE(Same(At(b, 30, 5), Color::White)); // corner cut away

    GraphicsPath arc;
    // The box gives centre (10, 10) and radius 10. Angles start at east and y grows downwards, so
    // a sweep of 90 degrees ends at (10, 20).
    arc.AddArc(0.0f, 0.0f, 20.0f, 20.0f, 0.0f, 90.0f);
    PointF last;
    arc.GetLastPoint(&last);
    EXPECT_NEAR(last.X, 10, 0.5); // clockwise from east ends at south
    EXPECT_NEAR(last.Y, 20, 0.5);
    RectF bounds;
    round.GetBounds(&bounds);
    // The arcs touch the sides of the rectangle without passing them, so rounding leaves the width
    // at 25.
    EXPECT_FLOAT_EQ(bounds.Width, 25);
}

TEST(Gdiplus, RegionsCombine) {
    Region r(RectF(0, 0, 10, 10));
    // Union keeps the gap between the two parts: 25 is inside and 15 is not, so the region is more
    // than a bounding box.
    r.Union(RectF(20, 0, 10, 10));
    EXPECT_TRUE(r.IsVisible(25.0f, 5.0f));
    EXPECT_FALSE(r.IsVisible(15.0f, 5.0f));
    r.Exclude(RectF(0, 0, 5, 10));
    EXPECT_FALSE(r.IsVisible(2.0f, 5.0f));
    // This rectangle touches neither part, so nothing remains.
    r.Intersect(RectF(100, 100, 5, 5));
    EXPECT_TRUE(r.IsEmpty());
    // A Region made without arguments covers the whole plane. Once a piece is cut out it no longer
    // counts as infinite, yet distant points stay inside.
    Region all;
    EXPECT_TRUE(all.IsInfinite());
    all.Exclude(RectF(0, 0, 10, 10));
    EXPECT_FALSE(all.IsInfinite());
    EXPECT_TRUE(all.IsVisible(50.0f, 50.0f));
    EXPECT_FALSE(all.IsVisible(5.0f, 5.0f));
}

TEST(Gdiplus, SmoothingDecidesEdgeBlending) {
    // Counts the pixels that are neither black nor white. The red channel is enough, since
    // blending black over white gives equal channels. Each mode gets a fresh bitmap, so one run
    // can't affect the next.
    auto greys = [](SmoothingMode mode) {
        Bitmap b(30, 30);
        Graphics g(&b);
        g.Clear(Color(255, 255, 255, 255));
        g.SetSmoothingMode(mode);
        SolidBrush black(Color(0, 0, 0));
        g.FillEllipse(&black, 2, 2, 25, 25);
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const Color c = At(b, x, y);
                if (c.GetR() != 0 && c.GetR() != 255)
                    ++n;
            }
        return n;
    };
    // Without smoothing a pixel is either fully painted or untouched, so the count must be exactly
    // zero; with it, it suffices that some edge pixels are blended.
    EXPECT_EQ(greys(SmoothingModeNone), 0);
    EXPECT_GT(greys(SmoothingModeAntiAlias), 0);
}

TEST(Gdiplus, StringsDrawInsideTheLayoutAndMeasure) {
    Bitmap b(200, 60);
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
    Font font(u"Tahoma", 10);
    // The font's constructor can't return an error, so its status is asked for separately.
    EXPECT_EQ(font.GetLastStatus(), Ok);
    SolidBrush black(Color(0, 0, 0));
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    const WCHAR* text = u"A caption much wider than its small box";
    // The layout covers x 50..110. The ink counts below look inside it and at the full-height
    // strips left and right of it, so any overflow to the sides would show.
    EXPECT_EQ(g.DrawString(text, -1, &font, RectF(50, 10, 60, 30), &format, &black), Ok);
    EXPECT_GT(Inked(b, 50, 10, 110, 40), 0);
    EXPECT_EQ(Inked(b, 0, 0, 50, 60), 0);
    EXPECT_EQ(Inked(b, 110, 0, 200, 60), 0);

    RectF one, two;
    g.MeasureString(u"Hello", -1, &font, PointF(0, 0), &one);
    g.MeasureString(u"Hello Hello", -1, &font, PointF(0, 0), &two);
    EXPECT_GT(one.Width, 0);
    // Compares widths with each other instead of with fixed numbers, because the real values
    // depend on the fonts installed.
    EXPECT_GT(two.Width, one.Width);
    EXPECT_GT(one.Height, 0);

    // Wrapping makes more lines; trimming with an ellipsis fits fewer code points.
    RectF wrapped;
    INT fitted = 0, lines = 0;
    // The width of 60 forces line breaks, while the height of 1000 leaves room for the lines, so
    // the count is not cut short.
    g.MeasureString(text, -1, &font, RectF(0, 0, 60, 1000), &format, &wrapped, &fitted, &lines);
    EXPECT_GT(lines, 1);
    EXPECT_GT(wrapped.Height, one.Height);
    StringFormat trim(StringFormatFlagsNoWrap);
    trim.SetTrimming(StringTrimmingEllipsisCharacter);
    RectF cut;
    g.MeasureString(text, -1, &font, RectF(0, 0, 60, 20), &trim, &cut);
    // Half a unit of slack above the layout width of 60 allows for rounding.
    EXPECT_LE(cut.Width, 60.5f);
}

TEST(Gdiplus, CharacterRangesFollowTheText) {
    Bitmap b(10, 10);
    Graphics g(&b);
    Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
    StringFormat format;
    // In "abc def" these are characters 0 to 2 and 4 to 6; the space at index 3 belongs to
    // neither.
    const CharacterRange ranges[2] = {CharacterRange(0, 3), CharacterRange(4, 3)};
    // ASSERT stops the test here, because the regions checked below mean nothing if the ranges
    // were not accepted.
    ASSERT_EQ(format.SetMeasurableCharacterRanges(2, ranges), Ok);
    Region regions[2];
    ASSERT_EQ(
        g.MeasureCharacterRanges(u"abc def", -1, &font, RectF(0, 0, 300, 50), &format, 2, regions),
        Ok);
    RectF a, c;
    regions[0].GetBounds(&a);
    regions[1].GetBounds(&c);
    EXPECT_GT(a.Width, 0);
    // The space separates the two words, so the second region begins at or after the right edge of
    // the first.
    EXPECT_GE(c.X, a.GetRight());
}

TEST(Gdiplus, LockBitsReadsAndWritesStraightAlpha) {
    Bitmap b(3, 2);
    b.SetPixel(1, 1, Color(128, 255, 0, 0));
    BitmapData data;
    Gdiplus::Rect r(0, 0, 3, 2);
    // Both flags are needed: the test reads the existing pixel and also writes one that UnlockBits
    // must bring into the bitmap.
    ASSERT_EQ(b.LockBits(&r, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data),
              Ok);
    EXPECT_EQ(data.Width, 3u);
    // Three pixels of four bytes each make 12 bytes, with no padding.
    EXPECT_EQ(data.Stride, 12);
    auto* row1 = static_cast<uint8_t*>(data.Scan0) + data.Stride;
    // Pixel 1 starts at byte 4 and its bytes run blue, green, red, alpha, so +2 is red and +3 is
    // alpha. Premultiplied data would show about 128 for red here.
    EXPECT_EQ(row1[4 + 2], 255); // red, not premultiplied
    EXPECT_NEAR(row1[4 + 3], 128, 1);
    // A second lock is refused while the first is held, and data must come through unchanged, as
    // its Scan0 is used right after.
    EXPECT_EQ(b.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
    auto* row0 = static_cast<uint8_t*>(data.Scan0);
    row0[0] = 255; // opaque blue at (0, 0)
    row0[3] = 255;
    ASSERT_EQ(b.UnlockBits(&data), Ok);
    EXPECT_TRUE(Same(At(b, 0, 0), Color::Blue));
    // From x = 2 a width of 5 reaches 7, beyond the bitmap's 3; the rectangle is rejected as a
    // whole and not cut down to fit.
    Gdiplus::Rect outside(2, 1, 5, 5);
    EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data),
              InvalidParameter);
}

TEST(Gdiplus, BitmapsFromBytesGdiBitmapsAndPictures) {
    // The picture is encoded into a byte array in memory, so the test needs no file on disk.
    QImage img(5, 4, QImage::Format_ARGB32);
    img.fill(QColor(0, 255, 0, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, "png").write(img);
    Bitmap fromBytes(png.constData(), static_cast<size_t>(png.size()));
    EXPECT_EQ(fromBytes.GetLastStatus(), Ok);
    EXPECT_EQ(fromBytes.GetWidth(), 5u);
    EXPECT_TRUE(Same(At(fromBytes, 4, 3), Color::Lime));
    const char junk[] = "not a picture";
    // A failed decode leaves a usable object that reports its status and a width of 0.
    Bitmap bad(junk, sizeof junk);
    EXPECT_EQ(bad.GetLastStatus(), UnknownImageFormat);
    EXPECT_EQ(bad.GetWidth(), 0u);

    // GDI bitmaps come in opaque, whatever their fourth bytes say.
    TBitmap tb(2, 2);
    // The bytes of a pixel run blue, green, red and a fourth one, so index 2 is the red of pixel
    // 0.
    tb.ScanLine(0)[2] = 255; // red, fourth byte 0
    // FromHBITMAP hands over a new object, which the unique_ptr deletes.
    std::unique_ptr<Bitmap> fromHbm(Bitmap::FromHBITMAP(tb.Handle(), nullptr));
    EXPECT_TRUE(Same(At(*fromHbm, 0, 0), Color::Red));
    Bitmap fromGraphic(&tb);
    EXPECT_TRUE(Same(At(fromGraphic, 0, 0), Color::Red));

    // Back to GDI over a background.
    Bitmap half(2, 2);
    half.SetPixel(0, 0, Color(0, 0, 0, 0));
    HBITMAP h = nullptr;
    // The GDI bitmap is made against the given background: the pixel with alpha 0 contributes
    // nothing, so plain white is expected.
    ASSERT_EQ(half.GetHBITMAP(Color(255, 255, 255), &h), Ok);
    TBitmap back;
    // The TBitmap takes the handle over and releases it, so the test does not delete it.
    back.SetHandle(h);
    EXPECT_EQ(back.Canvas()->Pixels(0, 0), clWhite);
}

TEST(Gdiplus, DrawImageStretchesAndTakesParts) {
    Bitmap src(2, 1);
    src.SetPixel(0, 0, Color(255, 255, 0, 0));
    src.SetPixel(1, 0, Color(255, 0, 0, 255));
    Bitmap dst(20, 10);
    Graphics g(&dst);
    // Picks the closest source pixel without mixing, so the two stretched halves stay pure:
    // columns 0 to 9 red and 10 to 19 blue.
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    g.DrawImage(&src, 0, 0, 20, 10);
    EXPECT_TRUE(Same(At(dst, 2, 5), Color::Red));
    EXPECT_TRUE(Same(At(dst, 17, 5), Color::Blue));
    g.DrawImage(&src, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, UnitPixel); // the blue pixel at 0,0
    EXPECT_TRUE(Same(At(dst, 0, 0), Color::Blue));
}

TEST(Gdiplus, TextOnACanvasHandleStaysInsideTheClip) {
    TBitmap bmp(200, 40);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 200, 40));
    // This Graphics is still open while the canvas is read below, so its drawing has to arrive
    // there without waiting for its destruction.
    Graphics g(bmp.Canvas()->Handle());
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.SetClip(Gdiplus::Rect(0, 0, 40, 40));
    Font font(u"Verdana", 14, FontStyleBold, UnitPixel);
    SolidBrush black(Color(0, 0, 0));
    g.DrawString(u"Clipped text running long", -1, &font, PointF(2, 2), &black);
    // The text starts at x = 2 and runs well past 40, so ink is expected left of the clip edge and
    // none from column 40 on.
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (bmp.Canvas()->Pixels(x, y) != clWhite)
                (x < 40 ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

} // namespace

namespace {

TEST(Gdiplus, FlatCallsMatchTheClasses) {
    // Allocated with new because GdipDisposeImage at the end of the test takes the object and
    // disposes of it; img must not be used after that call.
    auto* img = new Bitmap(7, 3);
    UINT w = 0, h = 0;
    EXPECT_EQ(GdipGetImageWidth(img, &w), Ok);
    EXPECT_EQ(GdipGetImageHeight(img, &h), Ok);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 3u);
    Bitmap target(10, 10);
    Graphics g(&target);
    EXPECT_EQ(GdipDrawImageRect(&g, img, 0, 0, 10, 10), Ok);
    EXPECT_EQ(GdipGetImageWidth(nullptr, &w), InvalidParameter);
    EXPECT_EQ(GdipDisposeImage(img), Ok);
}

TEST(Gdiplus, GdiCallsOnAnImageGraphicsAndFontsFromAContext) {
    Bitmap b(20, 20);
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
    // GDI draws on the image between GetHDC and ReleaseHDC. The handle is given back before the
    // pixels are read.
    HDC dc = g.GetHDC();
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r = TRect(0, 0, 5, 5);
    FillRect(dc, &r, red);
    g.ReleaseHDC(dc);
    DeleteObject(red);
    EXPECT_TRUE(Same(At(b, 4, 4), Color::Red));
    EXPECT_TRUE(Same(At(b, 5, 5), Color::White));

    TBitmap tb(4, 4);
    // A negative height is the character height in pixels, so -18 must come out as size 18 in
    // UnitPixel.
    tb.Canvas()->Font()->SetHeight(-18);
    tb.Canvas()->Font()->SetStyle(TFontStyles{fsBold});
    Font f(tb.Canvas()->Handle());
    EXPECT_FLOAT_EQ(f.GetSize(), 18);
    EXPECT_EQ(f.GetUnit(), UnitPixel);
    // Masks the bold bit, so other style bits would not disturb the check.
    EXPECT_EQ(f.GetStyle() & FontStyleBold, FontStyleBold);
}

TEST(Gdiplus, SeveralGraphicsOnOneImageAndAGraphicsOutlivingIt) {
    // Created with new so that the test can delete it while both Graphics objects are still alive.
    auto* b = new Bitmap(10, 10);
    Graphics first(b);
    Graphics second(b);
    SolidBrush red(Color(255, 0, 0));
    SolidBrush blue(Color(0, 0, 255));
    EXPECT_EQ(first.FillRectangle(&red, 0, 0, 5, 10), Ok);
    EXPECT_EQ(second.FillRectangle(&blue, 5, 0, 5, 10), Ok);
    // Returns to the first Graphics after the second has drawn, to show that they can take turns
    // on one image.
    EXPECT_EQ(first.FillRectangle(&red, 0, 0, 1, 1), Ok);
    EXPECT_TRUE(Same(At(*b, 2, 2), Color::Red));
    EXPECT_TRUE(Same(At(*b, 7, 2), Color::Blue));
    // This direct write must survive the next fill by an open Graphics; one that painted from a
    // copy of its own would bring back the old pixel.
    b->SetPixel(9, 9, Color(255, 0, 255, 0)); // a writer while painters were open
    EXPECT_EQ(second.FillRectangle(&blue, 9, 0, 1, 1), Ok);
    EXPECT_TRUE(Same(At(*b, 9, 9), Color::Lime));
    EXPECT_TRUE(Same(At(*b, 9, 0), Color::Blue));
    delete b;
    // Both Graphics objects outlive the image. Drawing must now report WrongState and not touch
    // the freed bitmap, and their destructors still run after this line.
    EXPECT_EQ(first.FillRectangle(&red, 0, 0, 1, 1), WrongState);
}

} // namespace
