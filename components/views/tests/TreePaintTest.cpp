// Tree painting, sampled pixel by pixel: stripes, selection, header frames, expand glyphs,
// check boxes, lines and the skin's pieces.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>

#include "components/views/KivExtTreeView.h"
#include "platform/vcl/Forms.h"

namespace {

using Node = TKivExtTreeViewNode;

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}
QRgb Rgb(TColor c) {
    return spskin::ToQColor(c).rgb() & 0xFFFFFF;
}
const QRgb kWhite = 0xFFFFFF, kStripe = 0xE9E9E9, kBlack = 0, kGray = 0x808080;

TEST(TreePaint, StripesSelectionAndHeaderWithoutSkin) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 17 + 6 * 16);
    for (int i = 0; i < 3; ++i)
        v.Nodes()->Add(nullptr, "");
    v.SetSelected(v.Nodes()->GetItem(1));
    const QImage img = v.RenderImage();
    // Header: a grey frame around a face-coloured section.
    EXPECT_EQ(Px(img, 0, 8), kGray);
    EXPECT_EQ(Px(img, 100, 8), Rgb(clBtnFace));
    // Rows: even rows take the second stripe colour, the selection its own background, and
    // the stripes go on below the last node.
    EXPECT_EQ(Px(img, 150, 17 + 8), kStripe);
    EXPECT_EQ(Px(img, 150, 17 + 16 + 8), Rgb(clInactiveCaptionText));
    EXPECT_EQ(Px(img, 150, 17 + 32 + 8), kStripe);
    EXPECT_EQ(Px(img, 150, 17 + 48 + 8), kWhite);
    EXPECT_EQ(Px(img, 150, 17 + 64 + 8), kStripe);

    // A drop target is drawn as selected and hides the real selection.
    v.SetDropTarget(v.Nodes()->GetItem(2));
    const QImage drop = v.RenderImage();
    EXPECT_EQ(Px(drop, 150, 17 + 16 + 8), kWhite);
    EXPECT_EQ(Px(drop, 150, 17 + 32 + 8), Rgb(clInactiveCaptionText));
    // A node's own background colour.
    v.SetDropTarget(nullptr);
    v.Nodes()->GetItem(0)->SetBGColor(clRed);
    v.Nodes()->GetItem(0)->SetUseBGColor(true);
    EXPECT_EQ(Px(v.RenderImage(), 150, 17 + 8), Rgb(clRed));
}

TEST(TreePaint, ScrolledRowsKeepTheirStripe) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 150, 17 + 4 * 16);
    v.SetSectionWidth(0, 100);
    for (int i = 0; i < 10; ++i)
        v.Nodes()->Add(nullptr, "");
    ASSERT_TRUE(v.VScrollBar()->Visible());
    v.VScrollBar()->SetPosition(3 * 16);
    const QImage img = v.RenderImage();
    EXPECT_EQ(Px(img, 90, 17 + 8), kWhite);   // row 3
    EXPECT_EQ(Px(img, 90, 17 + 24), kStripe); // row 4
}

TEST(TreePaint, GlyphsChecksAndLines) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 17 + 4 * 16);
    v.SetShowCheckBoxes(true);
    Node* a = v.Nodes()->Add(nullptr, "");
    v.Nodes()->AddChild(a, "");
    Node* b = v.Nodes()->Add(nullptr, "");
    b->SetChecked(ckChecked);
    a->Expand(false);
    QImage img = v.RenderImage();
    // a: expanded box at x 3..11, y 3..11 of its row: frame and minus, no vertical stroke.
    const int r0 = 17;
    EXPECT_EQ(Px(img, 3, r0 + 5), kBlack);  // left side
    EXPECT_EQ(Px(img, 11, r0 + 5), kBlack); // right side
    EXPECT_EQ(Px(img, 6, r0 + 7), kBlack);  // minus stroke
    EXPECT_NE(Px(img, 7, r0 + 5), kBlack);  // no plus stroke
    // Check box of a at x 15, 11 x 11, unchecked: only the frame.
    EXPECT_EQ(Px(img, 15, r0 + 8), kBlack);
    EXPECT_NE(Px(img, 20, r0 + 8), kBlack);
    // b (third row) is checked: a tick inside its box.
    const int r2 = 17 + 32;
    bool tick = false;
    for (int x = 16; x < 25; ++x)
        for (int y = r2 + 3; y < r2 + 13; ++y)
            tick = tick || Px(img, x, y) == kBlack;
    EXPECT_TRUE(tick);
    // The tree line of a1 (level 1, x = 22 + 4) runs from its row top to the middle, with a
    // stub to the right; the root line at x 7 continues past a to b.
    const int r1 = 17 + 16;
    EXPECT_EQ(Px(img, 26, r1 + 2), kGray);
    EXPECT_EQ(Px(img, 29, r1 + 8), kGray);
    EXPECT_EQ(Px(img, 7, r1 + 8), kGray);

    // Collapsing shows the plus stroke; a narrow column 0 cuts the box and its right side.
    a->Collapse(false);
    v.SetSectionWidth(0, 10);
    img = v.RenderImage();
    EXPECT_EQ(Px(img, 7, r0 + 5), kBlack);
    EXPECT_NE(Px(img, 11, r0 + 5), kBlack);
}

TEST(TreePaint, HeaderImageIsCutToANarrowSection) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 100);
    TImageList images(nullptr);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.AddImage(red);
    v.SetHeaderImages(&images);
    EXPECT_EQ(v.HeaderHeight(), 18);
    v.SetSectionImageIndex(0, 0);
    v.SetSectionWidth(0, 10);
    v.AddSection("");
    v.SetSectionWidth(1, 100);
    v.SetSectionImageIndex(1, 0);
    const QImage img = v.RenderImage();
    // Section 0 (left aligned): image from x 3, cut at the section edge.
    EXPECT_EQ(Px(img, 5, 9), 0xFF0000u);
    EXPECT_NE(Px(img, 12, 9), 0xFF0000u);
    // Section 1 shows the image whole: 16 pixels from 10 + 3.
    EXPECT_EQ(Px(img, 13, 9), 0xFF0000u);
    EXPECT_EQ(Px(img, 28, 9), 0xFF0000u);
    EXPECT_NE(Px(img, 29, 9), 0xFF0000u);
}

TEST(TreePaint, EmbeddedControlIsClippedWhileScrolledPartlyOut) {
    TForm form(nullptr);
    auto* v = new TKivExtTreeView(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 200, 17 + 5 * 16);
    auto* panel = new TPanel(&form);
    panel->SetHeight(40);
    v->SetControl(panel);
    for (int i = 0; i < 12; ++i)
        v->Nodes()->Add(nullptr, "");
    v->SetSelected(v->Nodes()->GetItem(1)); // rows 16..57
    v->RenderImage();
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(panel->Top(), 17 + 16);
    EXPECT_TRUE(v->ControlRegionCleared());
    v->VScrollBar()->SetPosition(30); // the control's top 14 pixels are above the area
    v->RenderImage();
    EXPECT_FALSE(v->ControlRegionCleared());
    EXPECT_EQ(panel->Peer()->mask().boundingRect(), QRect(0, 14, panel->Width(), 26));
    v->VScrollBar()->SetPosition(0);
    v->RenderImage();
    EXPECT_TRUE(v->ControlRegionCleared());
    EXPECT_TRUE(panel->Peer()->mask().isEmpty());
    v->VScrollBar()->SetPosition(16 + 41 + 16); // the selected row is gone above
    v->RenderImage();
    EXPECT_FALSE(panel->Visible());
}

// A skin with the tree's entry: a header button piece, expand glyphs and check pieces.
class SkinnedTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage pic(120, 40, QImage::Format_ARGB32);
        pic.fill(Qt::magenta);
        QPainter p(&pic);
        p.fillRect(0, 0, 40, 20, QColor(0, 0, 200));     // header
        p.fillRect(40, 0, 40, 20, QColor(0, 200, 0));    // hot header
        p.fillRect(80, 0, 9, 9, QColor(200, 0, 0));      // expanded glyph
        p.fillRect(90, 0, 9, 9, QColor(0, 150, 150));    // collapsed glyph
        p.fillRect(80, 20, 13, 13, QColor(250, 200, 0)); // unchecked
        p.fillRect(94, 20, 13, 13, QColor(100, 0, 100)); // checked
        p.end();
        pic.save(dir.filePath("pic.png"));
        std::ofstream(dir.filePath("skin.ini").toStdString())
            << "[PICTURES]\ncount=1\n0=pic.png\n"
               "[SKINCONTROLS]\ncount=3\n0=KivExtTreeView:quorvtreeview\n"
               "1=resizebutton:button\n2=checkbox:checkradio\n"
               "[KivExtTreeView]\npictureindex=0\nItemColor=0x00102030\n"
               "ItemSecondColor=0x00405060\nItemActiveColor=0x00FF0000\n"
               "LevelDrawColor=0x000000FF\nExpand=80,0,89,9\nNotExpand=90,0,99,9\n"
               "[resizebutton]\npictureindex=0\nskinrect=0,0,40,20\nactiveskinrect=40,0,80,20\n"
               "lefttoppoint=2,2\nrighttoppoint=38,2\nleftbottompoint=2,18\n"
               "rightbottompoint=38,18\nclientrect=2,2,38,18\nfontheight=12\n"
               "[checkbox]\npictureindex=0\nuncheckimagerect=80,20,93,33\n"
               "checkimagerect=94,20,107,33\n";
        skin.LoadFromFolder(dir.path().toStdString());
    }
    QTemporaryDir dir;
    TspSkinData skin{nullptr};
};

TEST_F(SkinnedTree, TakesColoursGlyphsAndHeaderFromTheSkin) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 17 + 4 * 16);
    v.SetShowCheckBoxes(true);
    Node* a = v.Nodes()->Add(nullptr, "");
    v.Nodes()->AddChild(a, "");
    Node* b = v.Nodes()->AddChild(nullptr, "");
    b->SetChecked(ckChecked);
    v.SetSkinData(&skin);
    EXPECT_EQ(v.CheckSize(), (TSize{13, 13}));
    QImage img = v.RenderImage();
    EXPECT_EQ(Px(img, 100, 8), 0x0000C8u);                  // header piece, stretched
    EXPECT_EQ(Px(img, 150, 17 + 8), 0x605040u);             // row 0: ItemSecondColor
    EXPECT_EQ(Px(img, 150, 17 + 16 + 8), 0x302010u);        // row 1: ItemColor
    EXPECT_EQ(Px(img, 3 + 4, 17 + 3 + 4), 0x009696u);       // collapsed glyph
    EXPECT_EQ(Px(img, 15 + 6, 17 + 1 + 6), 0xFAC800u);      // unchecked piece
    EXPECT_EQ(Px(img, 15 + 6, 17 + 16 + 1 + 6), 0x640064u); // checked piece
    a->Expand(false);
    v.SetSelected(a);
    img = v.RenderImage();
    EXPECT_EQ(Px(img, 3 + 4, 17 + 3 + 4), 0xC80000u); // expanded glyph
    EXPECT_EQ(Px(img, 150, 17 + 8), 0x0000FFu);       // selection background
    // Magenta pixels of the pieces are transparent: the row shows through around the glyph.
    EXPECT_EQ(Px(img, 13, 17 + 8), 0x0000FFu);
    // Without the skin the built-in look comes back.
    v.SetSkinData(nullptr);
    EXPECT_EQ(v.CheckSize(), (TSize{11, 11}));
    EXPECT_EQ(Px(v.RenderImage(), 150, 17 + 32 + 8), kStripe);
}

} // namespace
