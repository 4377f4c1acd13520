// The preview's overlay: caption lines and their layout, the captured, shaded picture with the
// lines in the middle, painting what it holds, and its mouse and erase handling.
#include "app/thumbnails/PreviewScreenshot.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"

#include <memory>

#include "platform/vcl/ExtCtrls.h"

using thumbtest::Grab;

namespace {

// A red panel and a hidden overlay share one form as parent, so their bounds use the same
// coordinates. Both controls belong to the form and go with it; the raw pointers only refer to
// them.
class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 420, 320);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 20, 400, 300);
        // A caption would be drawn on the panel and could be mistaken for the overlay's own lines
        // in the captured picture.
        panel->SetCaption("");
        panel->SetColor(0x0000FF); // red
        shot = new CPreviewScreenshot(form.get());
        shot->SetVisible(false);
        shot->SetParent(form.get());
        shot->Font()->SetSize(14);
        // White stands out from the red panel by its green part, which the pixel checks below rely
        // on.
        shot->Font()->SetColor(clWhite);
    }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    CPreviewScreenshot* shot = nullptr;
};

TEST_F(Screenshot, BoldLinesAreMarkedAndLaidOutBelowEachOther) {
    shot->SetText("<b>Document is printing</b>\nPlease wait...");
    ASSERT_EQ(shot->LineCount(), 2);
    EXPECT_EQ(shot->Line(0).text, "Document is printing");
    EXPECT_EQ(shot->Line(0).bold, 1);
    EXPECT_EQ(shot->Line(1).text, "Please wait...");
    EXPECT_EQ(shot->Line(1).bold, 0);
    const TRect& a = shot->Line(0).rect;
    const TRect& b = shot->Line(1).rect;
    EXPECT_EQ(a.top, 0);
    EXPECT_GT(a.bottom, 0);
    EXPECT_EQ(b.top, b.Height()); // line i starts at i times its own height
    EXPECT_EQ(a.right, b.right);  // every line as wide as the widest
    EXPECT_EQ(shot->TextBlock().right, a.right);
    EXPECT_EQ(shot->TextBlock().bottom, a.Height() + b.Height());
}

TEST_F(Screenshot, TagsOnlyCountWhenBothArePresent) {
    // The third row shows that text outside the pair of tags is dropped, and the fourth that an
    // empty bold line still counts as a line.
    const struct {
        const char* line;
        const char* text;
        BYTE bold;
    } cases[] = {
        {"<b>only open", "<b>only open", 0},
        {"only close</b>", "only close</b>", 0},
        {"before <b>inside</b> after", "inside", 1},
        {"<b></b>", "", 1},
    };
    for (const auto& c : cases) {
        shot->SetText(c.line);
        ASSERT_EQ(shot->LineCount(), 1) << c.line;
        EXPECT_EQ(shot->Line(0).text, c.text);
        EXPECT_EQ(shot->Line(0).bold, c.bold) << c.line;
    }
    // A carriage return with line feed is one break, and either alone is one too. The break at the
    // end adds no empty fourth line.
    shot->SetText("one\r\ntwo\rthree\n");
    EXPECT_EQ(shot->LineCount(), 3);
    shot->SetText("");
    EXPECT_EQ(shot->LineCount(), 0);
    EXPECT_EQ(shot->TextBlock().Width(), 0);
}

TEST_F(Screenshot, TheSameTextIsNotLaidOutAgain) {
    shot->SetText("Opening");
    shot->SetText("Opening");
    // Still 1 after two calls, since the second brought the same text.
    EXPECT_EQ(shot->LayoutCount(), 1);
    shot->SetText("Converting");
    EXPECT_EQ(shot->LayoutCount(), 2);
}

TEST_F(Screenshot, SourceGivesBoundsAndAPictureOfItsSize) {
    shot->SetSource(panel);
    EXPECT_EQ(shot->BoundsRect(), panel->BoundsRect());
    // Setting the source is enough to make the bitmap; Capture has not been called yet.
    ASSERT_NE(shot->BackBitmap(), nullptr);
    EXPECT_EQ(shot->BackBitmap()->Width(), 400);
    EXPECT_EQ(shot->BackBitmap()->Height(), 300);
    shot->SetSource(nullptr);
    EXPECT_EQ(shot->BackBitmap(), nullptr);
    shot->Capture(); // nothing to take: no crash, nothing made
    EXPECT_EQ(shot->BackBitmap(), nullptr);
}

TEST_F(Screenshot, CaptureShadesThePanelAndWritesTheLinesInTheMiddle) {
    form->Show();
    // Lets the newly shown form handle its pending messages before the panel is captured.
    Application->ProcessMessages();
    shot->SetSource(panel);
    // Half-transparent black shade.
    QImage shade(8, 8, QImage::Format_ARGB32);
    shade.fill(qRgba(0, 0, 0, 128));
    TPngImage png;
    png.SetImage(shade);
    shot->SetShade(&png);
    ASSERT_NE(shot->Shade(), nullptr);
    // The same letters in both lines, so that any difference in white pixels comes from the weight
    // of the font.
    shot->SetText("<b>WWWWWWWW</b>\nWWWWWWWW");
    shot->Capture();

    const QImage back = shot->BackBitmap()->ToImage();
    // The panel's red, darkened by about half.
    const QRgb corner = back.pixel(30, 30);
    // Black at alpha 128 leaves 255 x (255 - 128) / 255 = 127 of the red; the margin absorbs
    // rounding and drawing differences.
    EXPECT_NEAR(qRed(corner), 128, 24);
    EXPECT_LT(qGreen(corner), 24);
    EXPECT_LT(qBlue(corner), 24);

    // White text only inside the centred block.
    const TRect& block = shot->TextBlock();
    // Half of the space left over on each axis. A block of 100 x 40, for example, would start at
    // (150, 130).
    const int x0 = (400 - block.Width()) / 2, y0 = (300 - block.Height()) / 2;
    // Counts the near-white pixels in a rectangle, with right and bottom excluded. Green is tested
    // along with red because the panel is red itself. The limits are clamped to 400 x 300, so no
    // pixel outside the picture is read.
    auto whiteIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(300, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(400, right); ++x)
                if (qRed(back.pixel(x, y)) > 200 && qGreen(back.pixel(x, y)) > 200)
                    ++n;
        return n;
    };
    const int lineH = shot->Line(0).rect.Height();
    EXPECT_GT(whiteIn(x0, y0, x0 + block.Width(), y0 + lineH), 0);
    EXPECT_GT(whiteIn(x0, y0 + lineH, x0 + block.Width(), y0 + block.Height()), 0);
    // One row next to the block is left out here and below it, as a margin for the edges of the
    // letters.
    EXPECT_EQ(whiteIn(0, 0, 400, y0 - 1), 0);
    EXPECT_EQ(whiteIn(0, y0 + block.Height() + 1, 400, 300), 0);
    // The bold line is heavier than the plain one of the same letters.
    EXPECT_GT(whiteIn(x0, y0, x0 + block.Width(), y0 + lineH),
              whiteIn(x0, y0 + lineH, x0 + block.Width(), y0 + block.Height()));

    // Painting copies what it holds.
    shot->SetVisible(true);
    // The overlay covers the same area as the panel, so it has to lie above it to be seen.
    shot->BringToFront();
    const QImage painted = Grab(shot);
    // The mask removes the alpha byte, which may differ between the two images without any visible
    // difference.
    EXPECT_EQ(painted.pixel(30, 30) & 0xFFFFFF, corner & 0xFFFFFF);
    // The second sample lies in the middle of the bold line, so the text area is compared as well
    // as the shaded ground.
    EXPECT_EQ(painted.pixel(200, y0 + lineH / 2) & 0xFFFFFF,
              back.pixel(200, y0 + lineH / 2) & 0xFFFFFF);
}

TEST_F(Screenshot, WithoutShadeThePanelShowsAsItIs) {
    form->Show();
    shot->SetSource(panel);
    shot->Capture();
    // The centre of the 400 x 300 picture. With neither shade nor text set, the panel's plain red
    // is expected there.
    const QRgb p = shot->BackBitmap()->ToImage().pixel(200, 150);
    EXPECT_GT(qRed(p), 230);
    EXPECT_LT(qGreen(p), 24);
}

TEST_F(Screenshot, MouseDownFiresItsEventAndEraseIsSkipped) {
    int downs = 0;
    shot->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    shot->SetSource(panel);
    shot->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    shot->Perform(WM_LBUTTONUP, 0, 0);
    // The release is sent too, and must not count as a second press.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(shot->Perform(WM_ERASEBKGND, 0, 0), 0);
}

} // namespace
