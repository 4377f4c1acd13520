// The trim bar's look, sampled on the offscreen platform: the built-in drawing, the custom
// draw hook and a skin of solid pieces.
#include "components/trimbar/tests/TrimTestKit.h"

#include <QTemporaryDir>
#include <fstream>

#include "platform/skin/SkinData.h"

namespace {

// 424 x 40 on 0..400 without a skin: x = value + 12, selection bar rows 15..25.
struct TrimPaintTest : ::testing::Test {
    // The body runs after host and t below are initialised, so t can be used here although it is
    // declared later.
    TrimPaintTest() { t->SetMaxValue(400); }
    TrimOnForm host{424, 40};
    // Must stay after host, since members are initialised in the order of declaration.
    TKivMultyTrim* t = host.trim;
};

TEST_F(TrimPaintTest, DefaultLookOfSelectionsFadesThumbAndMarkers) {
    // Fade-in end equals start and fade-out start equals end, so this selection has no fade parts
    // even once fades are on.
    t->Selections()->Insert(0)->SetBounds(20, 60, 60, 20);
    t->SetUseFade(true);
    // Fade-in 100..130, body 130..170, fade-out 170..200; the samples below fall in the middle of
    // each part.
    t->Selections()->Insert(1)->SetBounds(100, 200, 170, 130);
    t->Markers()->Insert(0)->SetValue(250);
    t->SetValue(350);
    const QImage img = t->RenderImage();
    EXPECT_TRUE(Near(img.pixel(12 + 40, 20), Rgb(clGreen)));  // no fade parts: all body
    EXPECT_TRUE(Near(img.pixel(12 + 115, 20), Rgb(clRed)));   // fade-in part
    EXPECT_TRUE(Near(img.pixel(12 + 150, 20), Rgb(clGreen))); // body
    EXPECT_TRUE(Near(img.pixel(12 + 185, 20), Rgb(clRed)));   // fade-out part
    EXPECT_TRUE(Near(img.pixel(12 + 300, 5), Rgb(clBtnFace)));
    // The 20-pixel thumb is centred on x = 362, so its frame's left side is at 352.
    EXPECT_TRUE(Near(img.pixel(12 + 350 - 10, 10), Rgb(clBtnShadow))); // thumb frame
    EXPECT_TRUE(Near(img.pixel(12 + 350, 10), Rgb(clBtnFace)));
    EXPECT_TRUE(Near(img.pixel(12 + 250, 20), Rgb(clBtnFace))); // marker over the groove

    // The same pixels reach the window through the class library's paint.
    const QImage shot = t->Peer()->grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(12 + 150, 20), Rgb(clGreen)));
}

TEST_F(TrimPaintTest, CustomDrawOfTheScaleKeepsTheSelections) {
    t->Selections()->Insert(0)->SetBounds(100, 200, 200, 100);
    t->SetValue(300);
    std::vector<int> kinds;
    // def works both ways: left alone, the built-in drawing of that part still takes place, as for
    // the selection here; set to false, it is suppressed.
    t->OnCustomDraw = [&](TObject*, MTTypeDraw type, int, bool up, TCanvas* c, TRect rc,
                          bool& def) {
        kinds.push_back(type);
        EXPECT_TRUE(up);
        if (type == mtdScale) {
            c->Brush()->SetColor(clYellow);
            c->FillRect(rc);
            def = false;
        }
        // Suppressed with nothing drawn instead, so the yellow of the scale shows where the thumb
        // would be.
        if (type == mtdThumb)
            def = false;
    };
    const QImage img = t->RenderImage();
    EXPECT_TRUE(Near(img.pixel(50, 5), Rgb(clYellow)));
    // With fades off the whole selection is red; green is the body colour used when fades are on.
    EXPECT_TRUE(Near(img.pixel(12 + 150, 20), Rgb(clRed)));
    EXPECT_TRUE(Near(img.pixel(12 + 300, 10), Rgb(clYellow))); // no thumb
    // The scale has to come first, or its fill would cover the selection; the thumb lies on top of
    // both.
    EXPECT_EQ(kinds, (std::vector<int>{mtdScale, mtdSelection, mtdThumb}));
}

TEST(TrimPaintZoom, DefaultZoomBandAndLowerScale) {
    TrimOnForm host(414, 60);
    TKivMultyTrim* t = host.trim;
    t->SetMaxValue(400);
    t->SetShowZoom(true);
    t->SetViewRange(100, 200);
    t->Selections()->Insert(0)->SetBounds(120, 180, 180, 120);
    int changed = 0;
    // Attached after the first SetShowZoom, so just the two switches below are counted; the second
    // leaves the zoom on for the rendering.
    t->OnChangeLinesCount = [&](TObject*) { ++changed; };
    t->SetShowZoom(false);
    t->SetShowZoom(true);
    EXPECT_EQ(changed, 2);
    const QImage img = t->RenderImage();
    EXPECT_TRUE(Near(img.pixel(150, 23), Rgb(clBtnFace)));     // band
    // The view 100..200 fills the 400-pixel lower track, four pixels a unit, so value 150 lies 200
    // pixels from the track's left end at 7.
    EXPECT_TRUE(Near(img.pixel(7 + 200, 50), Rgb(clRed)));     // selection on the lower scale
    // The upper scale still shows 0..400 at one pixel a unit, which puts value 150 at 7 + 150.
    EXPECT_TRUE(Near(img.pixel(7 + 150, 10), Rgb(clRed)));     // and on the upper one
    EXPECT_TRUE(Near(img.pixel(207, 35), Rgb(clBtnFace), 40)); // trapezoid
}

// A skin of solid pieces: every piece one colour, so pixels tell which was drawn.
struct SkinnedTrimTest : TrimPaintTest {
    QTemporaryDir dir;
    TspSkinData skin{nullptr};

    // Writes the picture and the ini file to the temporary folder, loads them and attaches the
    // skin. Lines in `extra` land in the [KivMultyTrim] section because that section is the last
    // one written.
    void Load(const std::string& extra = "") {
        QImage picture(100, 60, QImage::Format_RGB32);
        // Magenta has equal red and blue, so it is 16711935 in either byte order, the number given
        // as TransparentColor below.
        picture.fill(qRgb(255, 0, 255)); // the transparent colour
        auto fill = [&](int x, int y, int w, int h, QRgb c) {
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i)
                    picture.setPixel(i, j, c);
        };
        fill(0, 0, 40, 40, qRgb(128, 128, 128)); // background
        fill(40, 0, 10, 20, qRgb(0, 0, 255));    // thumb
        fill(40, 20, 10, 10, qRgb(0, 0, 120));   // small thumb
        fill(50, 0, 20, 10, qRgb(200, 0, 0));    // selection picture
        fill(70, 0, 20, 10, qRgb(0, 200, 0));    // fade picture
        fill(90, 0, 6, 6, qRgb(255, 255, 0));    // marker
        // PNG is lossless, so the colours that the key and the pixel checks depend on survive
        // exactly.
        ASSERT_TRUE(picture.save(dir.filePath("trim.png")));
        // The stream is a temporary: it is closed at the end of this statement, so the whole file
        // is on disk before LoadFromFolder reads it.
        std::ofstream(dir.filePath("skin.ini").toStdString())
            << "[PICTURES]\ncount=1\n0=trim.png\n"
            << "[SKINCONTROLS]\ncount=1\n0=KivMultyTrim:multytrim\n"
            << "[KivMultyTrim]\npictureindex=0\nskinrect=0,0,40,40\nclientrect=2,2,38,38\n"
            << "lefttoppoint=2,2\nrighttoppoint=38,2\nleftbottompoint=2,38\n"
            << "rightbottompoint=38,38\ntrackarea=5,15,35,25\nbuttonrect=40,0,50,20\n"
            << "activebuttonrect=40,0,50,20\nSmallButtonRect=40,20,50,30\n"
            << "SelectionRect=50,0,70,10\nClSelRect=2,2,18,8\nLTSelPoint=2,2\nRTSelPoint=18,2\n"
            << "LBSelPoint=2,8\nRBSelPoint=18,8\nFadeRect=70,0,90,10\nClFadeRect=2,2,18,8\n"
            << "LTFadePoint=2,2\nRTFadePoint=18,2\nLBFadePoint=2,8\nRBFadePoint=18,8\n"
            << "MarkerRect=90,0,96,6\nYForMarker=20\nTransparentColor=16711935\n"
            << extra;
        skin.LoadFromFolder(dir.path().toStdString());
        ASSERT_GE(skin.GetControlIndex("KivMultyTrim"), 0);
        t->SetSkinData(&skin);
    }
};

TEST_F(SkinnedTrimTest, SkinnedPiecesAndGeometry) {
    Load();
    // Track from the skin: left 5, right 424 - (40 - 30) / 2.
    EXPECT_EQ(t->Track(), TRect(5, 15, 419, 25));
    // The width of buttonrect, 40..50. Its height of 20 is centred in the 40-pixel control, which
    // gives the top of 10 below.
    EXPECT_EQ(t->GetThumbWidth(), 10);
    EXPECT_EQ(t->ThumbTop(), 10);
    t->Selections()->Insert(0)->SetBounds(100, 200, 200, 100);
    t->Markers()->Insert(0)->SetValue(300);
    t->SetValue(350);
    const QImage img = t->RenderImage();
    EXPECT_TRUE(Near(img.pixel(1, 1), qRgb(128, 128, 128)));
    EXPECT_TRUE(Near(img.pixel(t->ValueToX(150), 20), qRgb(0, 200, 0))); // body: fade picture
    EXPECT_TRUE(Near(img.pixel(t->ValueToX(350), 20), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(img.pixel(t->ValueToX(300), 20), qRgb(255, 255, 0)));
    // The transparent colour lets the background through.
    EXPECT_TRUE(Near(img.pixel(t->ValueToX(350), 5), qRgb(128, 128, 128)));
}

TEST_F(SkinnedTrimTest, MarginsComeFromTheSkinOrTheirDefaults) {
    // Only the inner margin is given, so the outer one has to fall back to its default.
    Load("InternalSelectionMouseInterval=3\n");
    t->Selections()->Insert(0)->SetBounds(100, 200, 200, 100);
    const int x = t->ValueToX(100);
    // HitTest takes y by reference and may overwrite it with the index of the item hit, so it is
    // set again before each call.
    int y = 20;
    EXPECT_EQ(t->HitTest(x + 3, y), kivmt::htStart);
    y = 20;
    EXPECT_EQ(t->HitTest(x + 4, y), kivmt::htNone);
    y = 20;
    EXPECT_EQ(t->HitTest(x - 1, y), kivmt::htStart); // the outer margin's default of 1
    y = 20;
    EXPECT_EQ(t->HitTest(x - 2, y), kivmt::htNone);
}

TEST_F(SkinnedTrimTest, ASkinWithoutTheEntryOrOfAnotherClassDrawsTheDefaultLook) {
    // The entry has the right name but the class timeline instead of multytrim, so no skin record
    // may be taken from it.
    std::ofstream(dir.filePath("skin.ini").toStdString())
        << "[SKINCONTROLS]\ncount=1\n0=KivMultyTrim:timeline\n[KivMultyTrim]\n";
    skin.LoadFromFolder(dir.path().toStdString());
    t->SetSkinData(&skin);
    EXPECT_EQ(t->SkinRecord(), nullptr);
    t->Selections()->Insert(0)->SetBounds(100, 200, 200, 100);
    const QImage img = t->RenderImage();
    EXPECT_TRUE(Near(img.pixel(12 + 150, 20), Rgb(clRed)));
    // An empty control has no pixels to compare; the test only requires that rendering it returns.
    t->SetBounds(0, 0, 0, 0);
    (void)t->RenderImage();
}

} // namespace
