/*
 * Checks the header of a line group, first in its plain look and then together with a line and a
 * clip drawn from a skin. The plain tests build a group on a 400 by 20 rectangle and read back its
 * hit codes, its callbacks and the pixels of its picture. The skinned tests write a small picture
 * and an ini file into a temporary folder, load them and attach the result to the container, and
 * only then create and draw the clip. Because each piece of that picture has one flat colour, a
 * single pixel shows which rectangle of the skin was used.
 */
#include <QDir>
#include <QTemporaryDir>

#include <fstream>

#include "components/timeline/KivLineGroup.h"
#include "components/timeline/tests/LineTestKit.h"

namespace {

struct GroupTest : TimelineFixture {
    TKivLineGroup3 group;
    GroupTest() {
        group.param = &param;
        // The coordinates in the group tests depend on this 400 by 20 header.
        group.SetDrawRect(TRect(0, 0, 400, 20), false);
    }
};

TEST_F(GroupTest, ButtonLaidOutBeforeThePaintAndHitTests) {
    EXPECT_EQ(group.HitTest(TPoint(8, 8), nullptr), 4); // no lines: no button
    group.SetLineCount(2);
    // Right and bottom are exclusive: x 13 still answers 5, while 14 already answers 4.
    EXPECT_EQ(group.ButtonRect(), TRect(5, 6, 14, 15)); // known before any paint
    struct {
        int x, y, code;
    } cases[] = {{5, 6, 5}, {13, 14, 5}, {14, 8, 4}, {24, 8, 4}, {25, 8, 6}, {300, 8, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(group.HitTest(TPoint(c.x, c.y), nullptr), c.code) << c.x;

    // A press left of the button strip flips the group at once.
    EXPECT_EQ(group.MouseDown(mbLeft, {}, 19, 8), 5);
    EXPECT_FALSE(group.Expanded);
    // One pixel further right the press also answers 5, but it leaves Expanded alone and holds
    // mode 7 until the release.
    EXPECT_EQ(group.MouseDown(mbLeft, {}, 20, 8), 5);
    EXPECT_FALSE(group.Expanded);
    EXPECT_EQ(group.MouseMode, 7);
    EXPECT_EQ(group.MouseUp(mbLeft, {}, 20, 8), 5);
    EXPECT_EQ(group.MouseMode, 0);

    // Expansion goes through the container when it listens.
    std::vector<std::pair<int, bool>> asked;
    group.GlobalIndex = 3;
    group.OnCollapseExpand = [&](int i, bool e) { asked.push_back({i, e}); };
    group.ExpandCollapse(false); // already closed
    group.ExpandCollapse(true);
    EXPECT_EQ(asked, (std::vector<std::pair<int, bool>>{{3, true}}));
}

TEST_F(GroupTest, LinesVisibilityRuleAndEnabling) {
    TKivLine3 a, b;
    TKivItemList items{&group, &a, &b};
    param.ItemList = &items;
    // Lines are found by their place after the group: with the group at 0, GetLine(1) is item 2,
    // which is b. Index 2 is past the line count and gives null.
    group.GlobalIndex = 0;
    group.SetLineCount(2);
    EXPECT_EQ(group.GetLine(1), &b);
    EXPECT_EQ(group.GetLine(2), nullptr);
    group.SetEnabled(false);
    EXPECT_FALSE(a.Enabled);
    EXPECT_FALSE(b.Enabled);

    int visibilityCalls = 0;
    param.SetVisibleItem = [&](TKivDrawItem3*) { ++visibilityCalls; };
    group.SetHideLineIfHideGroup(true); // unchanged
    EXPECT_EQ(visibilityCalls, 0);
    group.SetHideLineIfHideGroup(false);
    EXPECT_EQ(visibilityCalls, 2);
    EXPECT_TRUE(group.Visible);
    EXPECT_EQ(group.WidthHead(), 20);
}

TEST_F(GroupTest, CaptionOfAGroupWithoutLinesStartsAtTen) {
    group.SetCaption("MMMM");
    group.SetTLTextAlign(alsLeftCenter);
    Surface out(400, 20);
    group.Draw(&out.bitmap, out.graphics.get());
    // The text is measured with the group's own font, so the limits below follow whatever font the
    // platform supplies.
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(group.GetFont());
    const int width = probe.Canvas()->TextWidth("MMMM");
    ASSERT_GT(width, 8);
    // True if some pixel in columns x0 to x1 - 1 differs clearly from the button face. Rows 0 and
    // 19 are skipped, so a border there does not count as text.
    auto inked = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 1; y < 19; ++y)
                if (!Near(out.At(x, y), Rgb(clBtnFace), 40))
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(1, 10));
    EXPECT_TRUE(inked(10, 10 + width));
    EXPECT_FALSE(inked(12 + width, 390));
}

TEST_F(GroupTest, HeaderGlyphsUnskinned) {
    group.SetLineCount(1);
    group.Expanded = false;
    Surface closed(400, 20);
    group.Draw(&closed.bitmap, closed.graphics.get());
    // Plus: both bars in the shadow colour; the button centre is at (9, 10).
    EXPECT_TRUE(Near(closed.At(9, 10), Rgb(clBtnShadow)));
    // Two pixels above the centre only the vertical bar can be hit, so this point tells a plus
    // from a minus.
    EXPECT_TRUE(Near(closed.At(9, 8), Rgb(clBtnShadow)));
    EXPECT_TRUE(Near(closed.At(200, 3), Rgb(clBtnFace)));

    group.Expanded = true;
    group.RedrawMe();
    group.SelectHeader(true);
    Surface open(400, 20);
    group.Draw(&open.bitmap, open.graphics.get());
    EXPECT_TRUE(Near(open.At(9, 10), Rgb(clBtnShadow)));                       // minus bar
    EXPECT_TRUE(Near(open.At(9, 8), Rgb(ColorChannelsChange(clBtnFace, 90)))); // no vertical
}

// A skin with solid pieces: every piece is one colour, so pixels tell which was drawn.
struct SkinnedTest : LineFixture {
    QTemporaryDir dir;
    TspSkinData skin{nullptr};

    // Writes and loads the skin. The keys passed in go straight into the KivSelection section, so
    // each must end with a newline; an empty string leaves that entry without a skinrect. The
    // function returns void because the ASSERT macros require it.
    void Load(const std::string& selectionKeys) {
        QImage picture(100, 60, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 0));
        // Takes a width and height, whereas the ini rectangles hold right and bottom: the piece
        // filled at 20,0 with size 20,20 is ActivedRect=20,0,40,20.
        auto fill = [&](int x, int y, int w, int h, QRgb c) {
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i)
                    picture.setPixel(i, j, c);
        };
        fill(0, 0, 20, 20, qRgb(0, 0, 255));     // selection body
        fill(20, 0, 20, 20, qRgb(255, 0, 0));    // selection, selected
        fill(40, 0, 10, 10, qRgb(255, 255, 0));  // group: open button
        fill(50, 0, 10, 10, qRgb(0, 255, 255));  // group: closed button
        fill(0, 20, 20, 20, qRgb(0, 160, 0));    // line body and group bar
        fill(20, 20, 20, 20, qRgb(200, 0, 200)); // line header
        fill(40, 20, 20, 20, qRgb(90, 90, 90));  // line left of the cursor range
        ASSERT_TRUE(picture.save(dir.filePath("pieces.png")));
        // These points count from the corner of the piece, not of the picture, so the entries
        // starting at y 0 and at y 20 can share them.
        const std::string nine =
            "lefttoppoint=2,2\nrighttoppoint=18,2\nleftbottompoint=2,18\nrightbottompoint=18,18\n"
            "clientrect=2,2,18,18\n";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the folder is loaded.
        std::ofstream(dir.filePath("skin.ini").toStdString())
            << "[PICTURES]\ncount=1\n0=pieces.png\n"
            << "[SKINCONTROLS]\ncount=3\n0=KivSelection:selection\n1=KivLine:line\n"
            << "2=KivGroupLine:groupline\n"
            << "[KivSelection]\npictureindex=0\n"
            << selectionKeys << nine << "ActivedRect=20,0,40,20\nFadeColor=255\n"
            << "[KivLine]\npictureindex=0\nskinrect=0,20,20,40\n"
            << nine << "HeaderRect=20,20,40,40\nHeaderClientRect=2,2,18,18\nLTHPoint=2,2\n"
            << "RTHPoint=18,2\nLBHPoint=2,18\nRBHPoint=18,18\nLeftLineRect=40,20,60,40\n"
            << "LLLTPoint=2,2\nLLRBPoint=18,18\nTopSelectionOffset=4\nBottomSelectionOffset=4\n"
            << "[KivGroupLine]\npictureindex=0\nskinrect=0,20,20,40\n"
            << nine << "OpenHeaderRect=40,0,50,10\nHeaderRect=50,0,60,10\n";
        skin.LoadFromFolder(dir.path().toStdString());
        ASSERT_GE(skin.GetControlIndex("KivSelection"), 0);
        owner.skin = &skin;
    }
};

TEST_F(SkinnedTest, SelectionLineAndGroupDrawTheirPieces) {
    Load("skinrect=0,0,20,20\n");
    TKivSelection3* s = Clip(100, 200); // container x 281..481
    s->SetFadeIn(10);
    // The fixture's line exists before the skin is attached, so it has to read its entry now.
    line.GetSkinData();
    line.SetHeightParagraph();
    EXPECT_EQ(line.SelectionTopOffset, 4);
    // Time 50 is at x 181 (81 header pixels plus 2 per unit), so the probe at x 120 falls in the
    // left part.
    ruler.minCursor = 50; // the part before time 50 is drawn from LeftLineRect
    Surface out(1000, 60);
    line.Draw(&out.bitmap, out.graphics.get());
    EXPECT_TRUE(Near(out.At(40, 30), qRgb(200, 0, 200)));   // header
    EXPECT_TRUE(Near(out.At(120, 30), qRgb(90, 90, 90)));   // left of the cursor range
    EXPECT_TRUE(Near(out.At(700, 30), qRgb(0, 160, 0)));    // body
    EXPECT_TRUE(Near(out.At(X(150), 30), qRgb(0, 0, 255))); // clip
    // The fade of 10 units ends at time 110. FadeColor=255 is red because a TColor keeps red in
    // its lowest byte.
    EXPECT_TRUE(Near(out.At(X(110), 30), qRgb(255, 0, 0))); // fade line in FadeColor

    s->SetSelected(true);
    Surface sel(1000, 60);
    line.Changed = true;
    line.Draw(&sel.bitmap, sel.graphics.get());
    // Time 150 is well clear of the red fade line, so red here can only come from ActivedRect.
    EXPECT_TRUE(Near(sel.At(X(150), 30), qRgb(255, 0, 0)));

    TKivLineGroup3 group;
    group.param = &param;
    group.GetSkinData();
    group.SetLineCount(1);
    group.SetDrawRect(TRect(0, 0, 400, 20), false);
    EXPECT_EQ(group.ButtonRect(), TRect(5, 6, 15, 16)); // the skin button's size
    Surface g(400, 20);
    group.Draw(&g.bitmap, g.graphics.get());
    // Nothing has closed this group, so the open button is expected; the closed one would be cyan.
    EXPECT_TRUE(Near(g.At(10, 10), qRgb(255, 255, 0)));
    EXPECT_TRUE(Near(g.At(200, 10), qRgb(0, 160, 0)));
}

TEST_F(SkinnedTest, EntryWithoutSkinRectDrawsOnlyTheEnvelopes) {
    Load(""); // no skinrect for the selection
    TKivSelection3* s = Clip(100, 200);
    s->SetCaption("Clip");
    // Equal end values give a flat line, so its height is the same at every x of the clip.
    s->AddEnvelope(etPolyline, 0.5, 0.5);
    Surface out(1000, 60, clWhite);
    s->Draw(&out.bitmap, out.graphics.get());
    // The bitmap starts black: no background was drawn over it, but the envelope was.
    EXPECT_TRUE(Near(out.At(X(150), 10), qRgb(0, 0, 0), 20));
    EXPECT_TRUE(Near(out.At(X(150), 2 + 27), Rgb(clGreen), 60)); // half of 55 pixels
}

TEST_F(SkinnedTest, DamagedOrMissingEntriesFallBackToThePlainLook) {
    // A skin whose control list names an entry with an unreadable rectangle keeps nothing.
    std::ofstream(dir.filePath("skin.ini").toStdString())
        << "[SKINCONTROLS]\ncount=1\n0=KivSelection:selection\n[KivSelection]\nskinrect=oops\n";
    // Loading may throw or return; the test accepts both, since only the look afterwards matters.
    try {
        skin.LoadFromFolder(dir.path().toStdString());
    } catch (...) {
    }
    // The skin object is attached even after the failed load, so the clip must cope with a skin
    // that holds no entry for it.
    owner.skin = &skin;
    TKivSelection3* s = Clip(100, 200);
    Surface out(1000, 60);
    s->Draw(&out.bitmap, out.graphics.get());
    EXPECT_TRUE(Near(out.At(X(150), 30), Rgb(clBtnFace)));
}

} // namespace
