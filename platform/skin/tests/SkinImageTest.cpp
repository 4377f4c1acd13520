/*
 * Checks CreateSkinImage, which builds a larger picture from a bordered piece, and
 * CreateRecordImage, which takes the same geometry from a skin record. SourcePicture paints a
 * piece whose regions have different colours, Build enlarges it from 30 to 55 pixels with the
 * chosen options, and ExpectPixels samples the result. A colour at a sampled point therefore tells
 * which part of the source landed there. The sample positions follow from the sizes in Build, so
 * the two have to change together.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/skin/SkinImage.h"
#include "platform/skin/SkinRecords.h"

namespace {

// The colours differ from one another, so a wrong pixel also shows which region it was taken from.
const QRgb kCorner = qRgb(10, 10, 10), kMark = qRgb(250, 0, 250);
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0),
           kYellow = qRgb(255, 255, 0), kEdgeA = qRgb(200, 100, 0), kEdgeB = qRgb(0, 100, 200);

// 30 x 30: borders of 10, the middle in four 5 x 5 quadrants, every edge in two halves along
// its length, a marker pixel in the outer corner of each corner piece. Placed at (5, 5) of a
// larger picture so the piece rectangle matters.
QImage SourcePicture() {
    QImage img(40, 40, QImage::Format_ARGB32);
    // No test expects this background colour, so reading outside the piece makes a sample fail.
    img.fill(qRgb(1, 2, 3));
    QPainter p(&img);
    // Takes coordinates within the piece and adds its offset of 5 in the picture.
    auto fill = [&](int x, int y, int w, int h, QRgb c) {
        p.fillRect(5 + x, 5 + y, w, h, QColor(c));
    };
    // Has to come first, because the later fills paint over it. The right and bottom edges get no
    // fill of their own and keep the corner colour.
    fill(0, 0, 30, 30, kCorner);
    fill(10, 10, 5, 5, kRed);
    fill(15, 10, 5, 5, kBlue);
    fill(10, 15, 5, 5, kGreen);
    fill(15, 15, 5, 5, kYellow);
    fill(10, 0, 5, 10, kEdgeA); // top edge
    fill(15, 0, 5, 10, kEdgeB);
    fill(0, 10, 10, 5, kEdgeA); // left edge
    fill(0, 15, 10, 5, kEdgeB);
    // The painter has to finish before the pixels are set directly on the same image.
    p.end();
    // Single pixels show scaling at once: a stretched corner would smear or move them. 29 is the
    // last row and column of the 30-pixel piece.
    img.setPixel(5 + 0, 5 + 0, kMark);
    img.setPixel(5 + 29, 5 + 0, kMark);
    img.setPixel(5 + 0, 5 + 29, kMark);
    img.setPixel(5 + 29, 5 + 29, kMark);
    return img;
}

QImage Build(bool drawClient, bool stretchEdges, bool stretchMiddle, TspStretchType type) {
    // The picture grows by 25 each way. Left and top points stay, right and bottom points move
    // from 20 to 45, and the middle grows from 10 to 35 pixels.
    const int W = 55, H = 55, dx = W - 30, dy = H - 30;
    QImage out;
    // The first four points and rectangle describe the source, relative to the piece; the second
    // set describes the target. The single stretchEdges value is passed for all four sides.
    const bool ok = CreateSkinImage(
        TPoint(10, 10), TPoint(20, 10), TPoint(10, 20), TPoint(20, 20), TRect(10, 10, 20, 20),
        TPoint(10, 10), TPoint(20 + dx, 10), TPoint(10, 20 + dy), TPoint(20 + dx, 20 + dy),
        TRect(10, 10, 20 + dx, 20 + dy), out, SourcePicture(), TRect(5, 5, 35, 35), W, H,
        drawClient, stretchEdges, stretchEdges, stretchEdges, stretchEdges, stretchMiddle, type);
    EXPECT_TRUE(ok);
    return out;
}

struct Sample {
    int x, y;
    QRgb expect;
};

// Several calls share a test, so the label and the coordinates in the message are needed to find
// the sample that failed.
void ExpectPixels(const QImage& img, std::initializer_list<Sample> samples, const char* what) {
    for (const Sample& s : samples)
        EXPECT_EQ(img.pixel(s.x, s.y), s.expect) << what << " at " << s.x << "," << s.y;
}

TEST(SkinImageTest, CornersStayUnscaled) {
    const QImage img = Build(true, true, true, spstFull);
    ASSERT_EQ(img.size(), QSize(55, 55));
    // 54 is the last pixel of 55. Points 9 and 45 are the pixels of the corners that lie next to
    // the middle, so a corner drawn too small would show there.
    ExpectPixels(img,
                 {{0, 0, kMark},
                  {54, 0, kMark},
                  {0, 54, kMark},
                  {54, 54, kMark},
                  {1, 1, kCorner},
                  {9, 9, kCorner},
                  {45, 9, kCorner},
                  {9, 45, kCorner}},
                 "corners");
}

TEST(SkinImageTest, MiddleFollowsTheStretchType) {
    // The 10-pixel source middle fills a 35-pixel middle (10..45).
    ExpectPixels(Build(true, true, true, spstFull),
                 {{12, 12, kRed},
                  {43, 12, kBlue},
                  {12, 43, kGreen},
                  {43, 43, kYellow},
                  {26, 26, kRed},
                  {29, 29, kYellow}},
                 "full");
    // With stretchMiddle off the type has no effect and the middle repeats every 10 pixels. At
    // (27, 37) the offsets are 17 and 27, both 7 within a tile, which is the yellow quadrant. The
    // last tile is cut to 5 pixels, so red shows at (44, 44).
    ExpectPixels(Build(true, true, false, spstFull),
                 {{12, 12, kRed},
                  {17, 12, kBlue},
                  {12, 17, kGreen},
                  {22, 22, kRed},
                  {42, 42, kRed},
                  {44, 44, kRed},
                  {27, 37, kYellow}},
                 "tiled");
    // The horizontal type repeats across and stretches down. x 17 is already blue and x 42 red
    // again, while y 43 is offset 33 of 35 and still falls in the lower half.
    ExpectPixels(Build(true, true, true, spstHorz),
                 {{12, 12, kRed},
                  {17, 12, kBlue},
                  {12, 43, kGreen},
                  {22, 43, kGreen},
                  {42, 12, kRed},
                  {27, 43, kYellow}},
                 "horizontal");
    // The reverse: stretched across, repeated down. At (43, 22) x is in the right half and y is
    // offset 12, or 2 within its tile, so the upper right colour blue shows.
    ExpectPixels(Build(true, true, true, spstVert),
                 {{12, 12, kRed},
                  {43, 12, kBlue},
                  {12, 17, kGreen},
                  {43, 22, kBlue},
                  {12, 42, kRed},
                  {43, 37, kYellow}},
                 "vertical");
}

TEST(SkinImageTest, EdgesStretchOrTile) {
    // Top edge (y 0..9) between x 10 and 45; left edge (x 0..9) between y 10 and 45.
    ExpectPixels(Build(true, true, true, spstFull),
                 {{12, 5, kEdgeA},
                  {26, 5, kEdgeA},
                  {29, 5, kEdgeB},
                  {43, 5, kEdgeB},
                  {5, 26, kEdgeA},
                  {5, 43, kEdgeB}},
                 "stretched edges");
    // Repeating edges change colour every 5 pixels, where stretched ones change once, near 27.5.
    // The middle is still stretched here, so the edge and middle options are independent.
    ExpectPixels(Build(true, false, true, spstFull),
                 {{12, 5, kEdgeA},
                  {17, 5, kEdgeB},
                  {22, 5, kEdgeA},
                  {42, 5, kEdgeA},
                  {5, 17, kEdgeB},
                  {5, 22, kEdgeA}},
                 "tiled edges");
}

TEST(SkinImageTest, MiddleLeftOutAndBadGeometryDrawNothing) {
    const QImage img = Build(false, true, true, spstFull);
    // Leaving out the middle keeps it fully transparent, while the corner checked next is still
    // drawn.
    EXPECT_EQ(qAlpha(img.pixel(27, 27)), 0); // untouched
    EXPECT_EQ(img.pixel(5, 5), kCorner);

    // In the first call a source point has x 40 in a piece 30 wide. In the second the piece
    // reaches 50 in a picture of 40. Both are refused with false.
    QImage out;
    // A corner point outside the piece: nothing is drawn.
    EXPECT_FALSE(CreateSkinImage(TPoint(10, 10), TPoint(40, 10), TPoint(10, 20), TPoint(20, 20),
                                 TRect(10, 10, 20, 20), TPoint(10, 10), TPoint(45, 10),
                                 TPoint(10, 45), TPoint(45, 45), TRect(10, 10, 45, 45), out,
                                 SourcePicture(), TRect(5, 5, 35, 35), 55, 55, true, true, true,
                                 true, true, true, spstFull));
    // A piece outside the picture.
    EXPECT_FALSE(CreateSkinImage(TPoint(10, 10), TPoint(20, 10), TPoint(10, 20), TPoint(20, 20),
                                 TRect(10, 10, 20, 20), TPoint(10, 10), TPoint(45, 10),
                                 TPoint(10, 45), TPoint(45, 45), TRect(10, 10, 45, 45), out,
                                 SourcePicture(), TRect(20, 20, 50, 50), 55, 55, true, true, true,
                                 true, true, true, spstFull));
}

TEST(SkinImageTest, RecordImageGrowsByTheRecordsGeometry) {
    TspDataSkinCustomControl rec("button");
    rec.SkinRect = TRect(5, 5, 35, 35);
    rec.LTPoint = TPoint(10, 10);
    rec.RTPoint = TPoint(20, 10);
    rec.LBPoint = TPoint(10, 20);
    rec.RBPoint = TPoint(20, 20);
    rec.ClRect = TRect(10, 10, 20, 20);
    rec.LeftStretch = rec.TopStretch = rec.RightStretch = rec.BottomStretch = true;
    rec.StretchEffect = true;
    // Growing from 30 x 30 to 80 x 40 moves the right side by 50 and the bottom by 10, so the
    // middle covers x 10 to 70 and y 10 to 30. The samples lie just inside two opposite corners of
    // it.
    const QImage img = CreateRecordImage(&rec, SourcePicture(), rec.SkinRect, 80, 40);
    ASSERT_EQ(img.size(), QSize(80, 40));
    EXPECT_EQ(img.pixel(79, 39), kMark);
    EXPECT_EQ(img.pixel(12, 12), kRed);
    EXPECT_EQ(img.pixel(68, 28), kYellow);
    // Smaller than the fixed corners: no image.
    EXPECT_TRUE(CreateRecordImage(&rec, SourcePicture(), rec.SkinRect, 15, 15).isNull());
}

} // namespace
