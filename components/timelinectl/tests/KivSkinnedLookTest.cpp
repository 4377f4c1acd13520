// The ruler and the container drawn from a skin of solid pieces: every piece one colour, so a
// pixel tells which piece was drawn. A skin without the entries falls back to the plain look.
#include <QTemporaryDir>
#include <fstream>

#include "components/timelinectl/KivTimeLine.h"
#include "components/trimbar/tests/TrimTestKit.h"
#include "platform/skin/SkinData.h"

namespace {

// Each test starts with a form, timeline, ruler and one clip built before any skin exists, then
// calls Load, which paints a picture, writes a matching skin.ini into a temporary folder and hands
// the loaded skin to the ruler and timeline. The controls are then rendered to images and sampled
// at single pixels. Those places follow from the 800-pixel ruler over 0..9000, where 900 units are
// 80 pixels; in the container the 81-pixel line header comes on top. Load has to run before the
// rendering, since the constructor sets no skin.
struct SkinnedLook : ::testing::Test {
    SkinnedLook() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 900, 500);
        timeline = new TKivTimeLine3(form);
        timeline->SetParent(form);
        timeline->SetBounds(0, 0, 881, 300);
        ruler = new TKivScaleSlider3(form);
        ruler->SetBounds(0, 0, 100, 30);
        timeline->SetScale(ruler); // 800 pixels: 0..9000
        line = timeline->AddLine(nullptr);
        clip = line->AddSelection();
        clip->SetPos(900, 1800); // ruler x 80..160
    }
    // The form goes first: skin and dir are destroyed after this body, so no control is left
    // holding a dead skin.
    ~SkinnedLook() override { delete form; }

    void Load(bool withEntries) {
        QImage picture(100, 60, QImage::Format_RGB32);
        // Whatever no piece covers stays magenta, 0xFF00FF, which is the 16711935 given as
        // TransparentColor below.
        picture.fill(qRgb(255, 0, 255));
        auto fill = [&](int x, int y, int w, int h, QRgb c) {
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i)
                    picture.setPixel(i, j, c);
        };
        fill(0, 0, 40, 30, qRgb(40, 40, 120));   // ruler background
        fill(40, 0, 10, 30, qRgb(250, 200, 0));  // ruler thumb
        fill(50, 0, 6, 6, qRgb(0, 220, 220));    // ruler marker
        fill(0, 30, 20, 20, qRgb(0, 0, 255));    // clip
        fill(20, 30, 20, 20, qRgb(0, 160, 0));   // line body
        fill(40, 30, 20, 20, qRgb(200, 0, 200)); // line header
        ASSERT_TRUE(picture.save(dir.filePath("pieces.png")));
        // Points count from the piece's own corner, so one text serves both 20 by 20 pieces
        // wherever they lie in the picture.
        const std::string nine =
            "lefttoppoint=2,2\nrighttoppoint=18,2\nleftbottompoint=2,18\nrightbottompoint=18,18\n"
            "clientrect=2,2,18,18\n";
        std::ofstream ini(dir.filePath("skin.ini").toStdString());
        ini << "[PICTURES]\ncount=1\n0=pieces.png\n";
        if (!withEntries) {
            ini << "[SKINCONTROLS]\ncount=0\n";
        } else {
            // Rectangles here are left, top, right, bottom, while fill takes width and height:
            // fill(40, 0, 10, 30) becomes CursorRect=40,0,50,30. Change both together.
            ini << "[SKINCONTROLS]\ncount=3\n0=KivScaleSlider3:scaleslider3\n"
                << "1=KivSelection:selection\n2=KivLine:line\n"
                << "[KivScaleSlider3]\npictureindex=0\nskinrect=0,0,40,30\nclientrect=2,2,38,28\n"
                << "lefttoppoint=2,2\nrighttoppoint=38,2\nleftbottompoint=2,28\n"
                << "rightbottompoint=38,28\nCursorRect=40,0,50,30\nMarkerRect=50,0,56,6\n"
                << "YForMarker=20\nTransparentColor=16711935\n"
                << "[KivSelection]\npictureindex=0\nskinrect=0,30,20,50\n"
                << nine << "[KivLine]\npictureindex=0\nskinrect=20,30,40,50\n"
                << nine << "HeaderRect=40,30,60,50\nHeaderClientRect=2,2,18,18\nLTHPoint=2,2\n"
                << "RTHPoint=18,2\nLBHPoint=2,18\nRBHPoint=18,18\n";
        }
        // Closing flushes the text to disk before LoadFromFolder reads it.
        ini.close();
        skin.LoadFromFolder(dir.path().toStdString());
        ruler->SetSkinData(&skin);
        timeline->SetSkinData(&skin);
        // The line dates from the constructor, before there was a skin, so the items are asked
        // again now.
        for (int i = 0; i < timeline->Container()->ItemCount(); ++i)
            timeline->Container()->Item(i)->GetSkinData();
        line->GetSkinData();
    }

    QTemporaryDir dir;
    TspSkinData skin{nullptr};
    TForm* form;
    TKivTimeLine3* timeline;
    TKivScaleSlider3* ruler;
    TKivLine3* line;
    TKivSelection3* clip;
};

TEST_F(SkinnedLook, RulerAndLinesDrawTheirPieces) {
    Load(true);
    ruler->SetSelectPos(4500);         // x 400
    ruler->Markers()->AddMarker(6750); // x 600
    const QImage r = ruler->RenderImage();
    // x 200 is well clear of the thumb at 400 and the marker at 600.
    EXPECT_TRUE(Near(r.pixel(200, 15), qRgb(40, 40, 120)));
    EXPECT_TRUE(Near(r.pixel(400, 15), qRgb(250, 200, 0)));
    EXPECT_TRUE(Near(r.pixel(600, 20), qRgb(0, 220, 220)));
    form->Show();
    timeline->Container()->RedrawLines(true);
    const QImage c = timeline->Container()->Peer()->grab().toImage();
    // x 120 is the middle of the clip's 80..160, and 500 below lies past its end.
    EXPECT_TRUE(Near(c.pixel(81 + 120, 30), qRgb(0, 0, 255))); // clip
    EXPECT_TRUE(Near(c.pixel(81 + 500, 30), qRgb(0, 160, 0))); // body
    EXPECT_TRUE(Near(c.pixel(40, 30), qRgb(200, 0, 200)));     // header
}

TEST_F(SkinnedLook, WithoutTheEntriesThePlainLookStays) {
    Load(false);
    ruler->SetSelectPos(4500);
    const QImage r = ruler->RenderImage();
    EXPECT_TRUE(Near(r.pixel(200, 20), Rgb(clBtnFace)));
    // The skin's CursorRect is 10 wide, so 8 can't have come from it.
    EXPECT_EQ(ruler->GetThumbWidth(), 8);
    form->Show();
    timeline->Container()->RedrawLines(true);
    const QImage c = timeline->Container()->Peer()->grab().toImage();
    EXPECT_TRUE(Near(c.pixel(81 + 120, 30), Rgb(clBtnFace)));
}

} // namespace
