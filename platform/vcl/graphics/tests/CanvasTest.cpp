/*
 * Checks what a canvas paints and reports, then the system colour table and fonts. Many tests draw
 * on a Sheet, a white bitmap, and read it back pixel by pixel or by counting pixels that are no
 * longer white. Two others lend the canvas a QPainter, draw between BindPainter and Unbind, and
 * inspect the QImage afterwards. Canvas objects and calls on the canvas handle act on the same
 * drawing state, so a clip or text colour set on the handle affects later canvas calls.
 */
#include "platform/vcl/graphics/Graphics.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A white bitmap to draw on.
struct Sheet {
    explicit Sheet(int w = 40, int h = 30) : bmp(w, h) {
        c = bmp.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, w, h));
    }
    TColor At(int x, int y) { return c->Pixels(x, y); }
    // Pixels in the rectangle that are not white.
    int Inked(const TRect& r) {
        // Pixels outside the sheet read as -1 and so would count as inked; the rectangle has to
        // stay within the bitmap.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != clWhite)
                    ++n;
        return n;
    }
    TBitmap bmp;
    // Points at the canvas that bmp owns, so it is not deleted here and is valid as long as the
    // Sheet lives.
    TCanvas* c;
};

TEST(Canvas, FillRectCoversLeftTopAndExcludesRightBottom) {
    Sheet s;
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(TRect(5, 6, 15, 16));
    EXPECT_EQ(s.At(5, 6), clRed);
    EXPECT_EQ(s.At(14, 15), clRed);
    EXPECT_EQ(s.At(15, 15), clWhite);
    EXPECT_EQ(s.At(14, 16), clWhite);
    EXPECT_EQ(s.At(4, 6), clWhite);
}

TEST(Canvas, RectangleOutlinesWithPenAndFillsWithBrush) {
    Sheet s;
    s.c->Pen()->SetColor(clBlue);
    s.c->Brush()->SetColor(clLime);
    s.c->Rectangle(2, 2, 12, 10);
    EXPECT_EQ(s.At(2, 2), clBlue);
    EXPECT_EQ(s.At(11, 9), clBlue); // last pixel inside the bounds
    EXPECT_EQ(s.At(12, 9), clWhite);
    EXPECT_EQ(s.At(6, 5), clLime);

    // A clear brush leaves the inside alone; a clear pen leaves no outline.
    s.c->Brush()->SetStyle(bsClear);
    s.c->Rectangle(20, 2, 30, 10);
    EXPECT_EQ(s.At(20, 2), clBlue);
    EXPECT_EQ(s.At(25, 5), clWhite);
    s.c->Pen()->SetStyle(psClear);
    // Setting the colour also turns the clear brush solid again, which is why no style is set
    // before the fill.
    s.c->Brush()->SetColor(clRed);
    s.c->Rectangle(20, 15, 30, 25);
    EXPECT_EQ(s.At(20, 15), clRed);
    EXPECT_EQ(s.At(25, 20), clRed);
}

TEST(Canvas, LineToExcludesTheEndPointAndMovesThePen) {
    Sheet s;
    s.c->Pen()->SetColor(clBlack);
    s.c->MoveTo(2, 5);
    s.c->LineTo(10, 5);
    EXPECT_EQ(s.At(2, 5), clBlack);
    EXPECT_EQ(s.At(9, 5), clBlack);
    EXPECT_EQ(s.At(10, 5), clWhite);
    EXPECT_EQ(s.At(5, 4), clWhite);
    EXPECT_EQ(s.c->PenPos(), TPoint(10, 5));
}

TEST(Canvas, EllipsePolygonAndPieFillInsideOnly) {
    Sheet s(60, 40);
    s.c->Pen()->SetColor(clBlack);
    s.c->Brush()->SetColor(clRed);
    s.c->Ellipse(0, 0, 20, 20);
    EXPECT_EQ(s.At(10, 10), clRed);
    EXPECT_EQ(s.At(1, 1), clWhite);

    const TPoint tri[] = {{30, 2}, {50, 2}, {30, 22}};
    s.c->Brush()->SetColor(clBlue);
    // The slanted side runs where x + y = 52: (33, 5) gives 38 and lies inside, (48, 20) gives 68
    // and lies outside.
    s.c->Polygon(tri, 3);
    EXPECT_EQ(s.At(33, 5), clBlue);
    EXPECT_EQ(s.At(48, 20), clWhite);

    // Upper-right quarter: from the east point counter-clockwise to the north point.
    s.c->Brush()->SetColor(clLime);
    // The ellipse box is centred on (10, 30). The point (20, 30) sets the start ray and (10, 20)
    // the end ray, so (14, 26) is in the slice and (5, 35) is opposite it.
    s.c->Pie(0, 20, 20, 40, 20, 30, 10, 20);
    EXPECT_EQ(s.At(14, 26), clLime);
    EXPECT_EQ(s.At(5, 35), clWhite);
}

TEST(Canvas, TextIsDrawnInsideItsRectangleAndClipped) {
    Sheet s(200, 40);
    s.c->Font()->SetColor(clBlack);
    s.c->Brush()->SetStyle(bsClear);
    const std::string text = "Wide text that runs far beyond the box";
    s.c->TextRect(TRect(10, 10, 60, 30), 10, 10, text);
    EXPECT_GT(s.Inked(TRect(10, 10, 60, 30)), 0);
    EXPECT_EQ(s.Inked(TRect(60, 0, 200, 40)), 0);
    EXPECT_EQ(s.Inked(TRect(0, 0, 200, 10)), 0);
}

TEST(Canvas, SolidBrushGivesOpaqueTextBackgroundClearBrushNone) {
    Sheet s(120, 40);
    s.c->Font()->SetColor(clBlack);
    s.c->Brush()->SetColor(clYellow);
    s.c->TextOut(2, 2, "Hi");
    EXPECT_EQ(s.At(2, 2), clYellow); // the top-left of the cell is background
    const TSize ext = s.c->TextExtent("Hi");
    EXPECT_GT(ext.cx, 0);
    EXPECT_GT(ext.cy, 0);
    EXPECT_EQ(s.c->PenPos(), TPoint(2 + ext.cx, 2));

    s.c->Brush()->SetStyle(bsClear);
    s.c->TextOut(60, 2, "Hi");
    EXPECT_EQ(s.At(60, 2), clWhite);
    EXPECT_GT(s.Inked(TRect(60, 2, 60 + ext.cx, 2 + ext.cy)), 0);
}

TEST(Canvas, TextRectFormatsCalcRectEllipsisAndWordBreak) {
    Sheet s(200, 100);
    s.c->Brush()->SetStyle(bsClear);
    TRect calc(0, 0, 0, 0);
    // tfCalcRect measures without drawing and stores the size in the rectangle, so an empty one
    // will do.
    s.c->TextRect(calc, "Hello", tfCalcRect | tfSingleLine);
    EXPECT_EQ(calc.Width(), s.c->TextWidth("Hello"));
    EXPECT_EQ(calc.Height(), s.c->TextHeight("Hello"));

    // For word break the width is the input limit and the height the result; more than one line
    // must come out at 60 pixels.
    TRect wrap(0, 0, 60, 0);
    s.c->TextRect(wrap, "one two three four five six", tfCalcRect | tfWordBreak);
    EXPECT_GE(wrap.Height(), 2 * s.c->TextHeight("o"));
    EXPECT_LE(wrap.Width(), 60);
    TRect roomy(0, 0, 500, 0);
    s.c->TextRect(roomy, "one two", tfCalcRect | tfWordBreak);
    EXPECT_EQ(roomy.Width(), s.c->TextWidth("one two"));
    EXPECT_EQ(roomy.Height(), s.c->TextHeight("o"));

    TRect box(10, 40, 70, 60);
    s.c->TextRect(box, "A very long caption that never fits",
                  tfSingleLine | tfEndEllipsis | tfVerticalCenter | tfCenter);
    EXPECT_GT(s.Inked(TRect(10, 40, 70, 60)), 0);
    EXPECT_EQ(s.Inked(TRect(70, 30, 200, 70)), 0);
    EXPECT_EQ(s.Inked(TRect(0, 30, 10, 70)), 0);
}

TEST(Canvas, DrawTextHonoursAlignment) {
    Sheet s(200, 30);
    HDC dc = s.c->Handle();
    SetBkMode(dc, TRANSPARENT);
    RECT r = TRect(0, 0, 200, 30);
    DrawText(dc, "x", -1, &r, DT_RIGHT | DT_SINGLELINE);
    EXPECT_EQ(s.Inked(TRect(0, 0, 150, 30)), 0);
    EXPECT_GT(s.Inked(TRect(150, 0, 200, 30)), 0);
}

TEST(Canvas, ClipRectLimitsDrawingAndRestoreDCUndoesIt) {
    Sheet s;
    EXPECT_EQ(s.c->ClipRect(), TRect(0, 0, 40, 30));
    HDC dc = s.c->Handle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 10, 10, 20, 20);
    EXPECT_EQ(s.c->ClipRect(), TRect(10, 10, 20, 20));
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(TRect(0, 0, 40, 30));
    EXPECT_EQ(s.At(10, 10), clRed);
    EXPECT_EQ(s.At(19, 19), clRed);
    EXPECT_EQ(s.At(9, 10), clWhite);
    EXPECT_EQ(s.At(20, 19), clWhite);

    // Cuts columns and rows 12 and 13 out of the clip, so the red from the earlier fill stays
    // there.
    ExcludeClipRect(dc, 12, 12, 14, 14);
    s.c->Brush()->SetColor(clBlue);
    s.c->FillRect(TRect(0, 0, 40, 30));
    EXPECT_EQ(s.At(12, 12), clRed);
    EXPECT_EQ(s.At(15, 15), clBlue);

    // Without the restore, (0, 0) would still be outside the 10 to 20 clip and the lime fill would
    // leave no mark.
    RestoreDC(dc, saved);
    s.c->Brush()->SetColor(clLime);
    s.c->FillRect(TRect(0, 0, 5, 5));
    EXPECT_EQ(s.At(0, 0), clLime);
}

TEST(Canvas, ViewportOriginShiftsLogicalCoordinates) {
    Sheet s;
    HDC dc = s.c->Handle();
    SetViewportOrgEx(dc, 10, 5, nullptr);
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(TRect(0, 0, 2, 2));
    // With the origin shifted, (10, 5) is device pixel (20, 10), outside the square; resetting the
    // origin makes the same call read the red one.
    EXPECT_EQ(s.At(10, 5), clWhite); // Pixels reads logical coordinates too
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(s.At(10, 5), clRed);
    EXPECT_EQ(s.At(9, 5), clWhite);
}

TEST(Canvas, HandleCallsPersistUntilTheCanvasObjectChanges) {
    Sheet s(120, 30);
    s.c->Font()->SetColor(clBlack);
    HDC dc = s.c->Handle();
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    s.c->TextOut(2, 2, "MMMM");
    bool sawRed = false;
    // Looks for the exact colour because smoothed glyph edges blend with white; one such pixel
    // proves that TextOut kept the colour set on the handle.
    for (int y = 0; y < 30 && !sawRed; ++y)
        for (int x = 0; x < 60; ++x)
            if (s.At(x, y) == clRed)
                sawRed = true;
    EXPECT_TRUE(sawRed);
    // A font change brings the font colour back.
    s.c->Font()->SetColor(clBlue);
    EXPECT_EQ(GetTextColor(s.c->Handle()), static_cast<COLORREF>(clBlue));
}

TEST(Canvas, BindPainterDrawsOnTheLentPainterAndReportsTheUpdateArea) {
    QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    TCanvas canvas;
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(TRect(0, 0, 10, 10)); // nothing to paint on: no effect, no crash
    {
        QPainter p(&target);
        p.setPen(Qt::green);
        const QRegion update(QRect(5, 5, 20, 20));
        // The update region covers 5 to 24 and becomes the clip, which limits the larger fill
        // below.
        canvas.BindPainter(&p, &update);
        EXPECT_TRUE(canvas.IsBound());
        EXPECT_EQ(canvas.ClipRect(), TRect(5, 5, 25, 25));
        canvas.FillRect(TRect(0, 0, 50, 50));
        // Unbinding comes before the block ends, because the canvas draws through a borrowed
        // pointer to the painter.
        canvas.Unbind();
        EXPECT_EQ(p.pen().color(), QColor(Qt::green)); // the painter's state is back
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(25, 25), QColor(Qt::white));
}

TEST(Canvas, BoundToATranslatedClippedPainterDrawsInControlCoordinates) {
    // A graphic control at (20, 10), 15 x 10, painting into its parent's painter.
    QImage parent(60, 40, QImage::Format_ARGB32_Premultiplied);
    parent.fill(Qt::white);
    TCanvas canvas;
    {
        QPainter p(&parent);
        p.translate(20, 10);
        // The clip is set after the translation and so is in control coordinates; it covers (20,
        // 10) to (34, 19) of the parent.
        p.setClipRect(0, 0, 15, 10);
        canvas.BindPainter(&p);
        EXPECT_EQ(canvas.ClipRect(), TRect(0, 0, 15, 10));
        canvas.Brush()->SetColor(clBlue);
        canvas.FillRect(TRect(-5, -5, 100, 100));
        canvas.Unbind();
    }
    EXPECT_EQ(parent.pixelColor(20, 10), QColor(Qt::blue));
    EXPECT_EQ(parent.pixelColor(34, 19), QColor(Qt::blue));
    EXPECT_EQ(parent.pixelColor(19, 10), QColor(Qt::white));
    EXPECT_EQ(parent.pixelColor(35, 19), QColor(Qt::white));
}

TEST(Canvas, FocusRectTwiceLeavesNoTrace) {
    Sheet s;
    s.c->DrawFocusRect(TRect(5, 5, 25, 20));
    EXPECT_GT(s.Inked(TRect(5, 5, 25, 20)), 0);
    // The frame inverts what lies under it, so the same rectangle drawn again restores the pixels.
    // A different rectangle would leave traces.
    s.c->DrawFocusRect(TRect(5, 5, 25, 20));
    EXPECT_EQ(s.Inked(TRect(0, 0, 40, 30)), 0);
}

TEST(Canvas, PixelsSetAndGet) {
    Sheet s;
    s.c->SetPixels(3, 4, clFuchsia);
    EXPECT_EQ(s.At(3, 4), clFuchsia);
    EXPECT_EQ(s.At(-1, 0), -1);
    EXPECT_EQ(s.At(40, 0), -1);
}

TEST(Canvas, LockIsRecursiveAndCounts) {
    TCanvas c;
    c.Lock();
    // The thread already holds the lock, so a recursive TryLock succeeds and adds a level that
    // needs its own Unlock.
    EXPECT_TRUE(c.TryLock());
    EXPECT_EQ(c.LockCount(), 2);
    c.Unlock();
    c.Unlock();
    EXPECT_EQ(c.LockCount(), 0);
}

TEST(Colors, SystemColoursResolveThroughOneTable) {
    // System colours are negative TColor values that ColorToRGB looks up in the table; ordinary
    // colours such as clRed, and clNone, pass through unchanged.
    EXPECT_LT(clBtnFace, 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    const int index = COLOR_BTNFACE;
    const COLORREF value = RGB(1, 2, 3);
    SetSysColors(1, &index, &value);
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(RGB(1, 2, 3)));
    // The table is shared, so the changed entry has to be put back or later tests would see RGB(1,
    // 2, 3).
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetRValue(RGB(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGB(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGB(10, 20, 30)), 30);
    EXPECT_EQ(clRed, static_cast<TColor>(RGB(255, 0, 0)));
}

TEST(Fonts, SizeHeightStylesAndNameMapping) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TGraphicsObject*) { ++changes; };
    f.SetSize(10);
    // At 96 dots per inch 10 points are 13.33 pixels, stored as -13; 8 points give 10.67 and -11,
    // and -16 goes back to 12 points. The minus sign marks a character height without leading.
    EXPECT_EQ(f.Height(), -13);
    f.SetSize(8);
    EXPECT_EQ(f.Height(), -11);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    f.SetHeight(-16); // same value: no change
    EXPECT_EQ(changes, 3);
    f.SetStyle(TFontStyles{fsBold, fsUnderline});
    EXPECT_TRUE(f.Style().Contains(fsBold));
    EXPECT_FALSE(f.Style().Contains(fsItalic));
    const QFont q = f.ToQFont();
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());
    EXPECT_EQ(q.pixelSize(), 16);
    for (const char* name : {"Tahoma", "Arial", "Verdana", "MS Sans Serif", "Segoe UI"})
        EXPECT_EQ(MapFontName(name), QStringLiteral("DejaVu Sans")) << name;
    EXPECT_EQ(MapFontName("Times New Roman"), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(MapFontName("Courier New"), QStringLiteral("DejaVu Sans Mono"));

    // A handle round trip keeps the settings.
    TFont g;
    // g takes its settings from the handle alone, so what it reports must have been stored there.
    g.SetHandle(f.Handle());
    EXPECT_EQ(g.Height(), -16);
    EXPECT_TRUE(g.Style().Contains(fsBold));
}
} // namespace
