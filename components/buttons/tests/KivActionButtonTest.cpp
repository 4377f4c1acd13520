// The action button strip: names and overlaps from the skin, scrolling, click and hold.
#include "components/buttons/KivActionButton.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/tests/SkinTestUtil.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <fstream>

namespace {

// Each test gets a 200 by 30 strip on a 400 by 100 form. The form owns the strip, while skin_ is
// created without an owner and stays null in tests that never load one, where the pieces lie side
// by side with no overlap.
class ActionButton : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 400, 100);
        strip_ = new TKivActionButton(form_);
        strip_->SetParent(form_);
        strip_->SetBounds(0, 0, 200, 30);
    }
    void TearDown() override {
        // The form goes first, and the strip with it, so the skin outlives the control that was
        // given a pointer to it. Deleting a null skin_ does nothing.
        delete form_;
        delete skin_;
    }
    // Middle pieces overlap by 4, the last by 6; a record of another kind gives nothing.
    void LoadSkin() {
        // The overlap is the x of lefttoppoint. There is no ActionLine_first section, because the
        // first piece has no left neighbour to overlap.
        const auto dir = skintest::MakeSkinFolder(
            "actionline",
            "[SKINCONTROLS]\ncount=3\n0=ActionLine_mid:button\n1=ActionLine_last:button\n"
            "2=wrongkind:panel\n"
            "[ActionLine_mid]\npictureindex=0\nlefttoppoint=4,0\n"
            "[ActionLine_last]\npictureindex=0\nlefttoppoint=6,0\n"
            "[wrongkind]\npictureindex=0\nlefttoppoint=9,0\n");
        skin_ = new TspSkinData(nullptr);
        skin_->LoadFromFolder(dir.string());
        strip_->SetSkinData(skin_);
    }
    // Positions come in index order and include the scroll offset, so a scrolled row starts below
    // zero.
    std::vector<int> Lefts() const {
        std::vector<int> v;
        for (int i = 0; i < strip_->Count(); ++i)
            v.push_back(strip_->Button(i)->Left());
        return v;
    }
    // The widths are set after the buttons are added, so UpdateItems has to run last to lay the
    // row out with them. A second call appends to the pieces already there.
    void Add(int n, int width = 50) {
        for (int i = 0; i < n; ++i)
            strip_->AddButton()->SetWidth(width);
        strip_->UpdateItems();
    }

    TForm* form_ = nullptr;
    TKivActionButton* strip_ = nullptr;
    TspSkinData* skin_ = nullptr;
};

TEST_F(ActionButton, PiecesTakeTheirNamesAndOverlapTheirLeftNeighbour) {
    LoadSkin();
    Add(1);
    // A lone piece is named as the first, not as the last.
    EXPECT_EQ(strip_->Button(0)->SkinDataName(), "ActionLine_first");
    EXPECT_EQ(Lefts(), std::vector<int>{0});

    Add(1);
    EXPECT_EQ(strip_->Button(1)->SkinDataName(), "ActionLine_last");
    // The last piece starts at 50 - 6 = 44.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 44}));
    Add(1);
    // Names follow the position, so the piece that was last becomes a middle one when another is
    // added behind it.
    EXPECT_EQ(strip_->Button(1)->SkinDataName(), "ActionLine_mid");
    EXPECT_EQ(strip_->Button(2)->SkinDataName(), "ActionLine_last");
    // The middle starts at 50 - 4 = 46 and the last at 46 + 50 - 6 = 90. The row then ends at 140,
    // which fits into 200, so no scroll buttons show.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 46, 90}));
    EXPECT_EQ(strip_->ItemsWidth(), 140);
    EXPECT_FALSE(strip_->LeftScrollButton()->Visible());

    // An entry of another record class gives no overlap.
    strip_->SetMiddleSkinDataName("wrongkind");
    strip_->UpdateItems();
    // Without its overlap the middle starts at 50, and the last, still overlapping by 6, at 50 +
    // 50 - 6 = 94.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 50, 94}));
}

TEST_F(ActionButton, AWideRowScrollsBetweenItsScrollButtons) {
    Add(6); // 300 px, no skin: no overlaps
    ASSERT_TRUE(strip_->LeftScrollButton()->Visible());
    // The right scroll button takes the last 15 of the strip's 200 pixels.
    EXPECT_EQ(strip_->RightScrollButton()->Left(), 185);
    strip_->Increment = 10;
    strip_->LeftScrollButton()->Click();
    // A click to the left at the start of the row stops at 0.
    EXPECT_EQ(strip_->ScrollValue(), 0);
    strip_->RightScrollButton()->Click();
    EXPECT_EQ(strip_->ScrollValue(), 10);
    EXPECT_EQ(strip_->Button(0)->Left(), -10);
    // The largest value puts the row's end on the right scroll button's left edge.
    strip_->SetScrollValue(1000);
    EXPECT_EQ(strip_->ScrollValue(), 300 - 185);
    // Piece 5 starts at 5 * 50 - 115 = 135 and so ends at 185.
    EXPECT_EQ(strip_->Button(5)->Left() + 50, 185);

    // Deleting keeps the value; a row that fits starts at 0 again and stores 0.
    strip_->DeleteItems(0);
    EXPECT_EQ(strip_->ScrollValue(), 115);
    strip_->DeleteItems(0);
    strip_->DeleteItems(0);
    // Three pieces take 150 of 200 pixels, so the row fits again.
    EXPECT_FALSE(strip_->LeftScrollButton()->Visible());
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 50, 100}));
    strip_->SetScrollValue(40);
    EXPECT_EQ(strip_->ScrollValue(), 0);
}

TEST_F(ActionButton, InsertAndDeleteKeepTheRowInOrder) {
    Add(3);
    // With three pieces, index 2 is Count - 1, so the new one lands behind the last at index 3 and
    // not in front of it.
    TspSkinButton* appended = strip_->InsertButton(2); // Count - 1 appends
    EXPECT_EQ(strip_->IndexOf(appended), 3);
    TspSkinButton* first = strip_->InsertButton(0);
    EXPECT_EQ(strip_->IndexOf(first), 0);
    EXPECT_EQ(strip_->Count(), 5);
    // Inserting at a negative index throws, while the deletes below ignore an index out of range
    // and leave the count at 5.
    EXPECT_THROW(strip_->InsertButton(-1), EListError);
    strip_->DeleteItems(7);
    strip_->DeleteItems(-1);
    EXPECT_EQ(strip_->Count(), 5);
    EXPECT_EQ(strip_->Button(9), nullptr);
    EXPECT_EQ(strip_->IndexOf(nullptr), -1);
}

TEST_F(ActionButton, SpeedAndDelayAreClampedAndAHoldRepeatsAfterTheDelay) {
    strip_->SetAutoScrollSpeed(0);
    EXPECT_EQ(strip_->AutoScrollSpeed(), 1);
    // The intervals checked here fit 201 - 20 * speed: 181 for speed 1 and 141 for speed 3. Speed
    // 11 would come out negative by that rule but ends at 1.
    EXPECT_EQ(strip_->RepeatTimer()->Interval(), 181u);
    strip_->SetAutoScrollSpeed(11);
    EXPECT_EQ(strip_->RepeatTimer()->Interval(), 1u);
    strip_->SetAutoScrollSpeed(3);
    EXPECT_EQ(strip_->RepeatTimer()->Interval(), 141u);
    strip_->SetAutoScrollDelay(20);
    // The delay is kept within 50 to 700: 20 is raised and 900 is lowered.
    EXPECT_EQ(strip_->AutoScrollDelay(), 50);
    strip_->SetAutoScrollDelay(900);
    EXPECT_EQ(strip_->AutoScrollDelay(), 700);
    strip_->SetAutoScrollDelay(200);

    // Six pieces make 300 pixels, so there is something to scroll when the button is held.
    Add(6);
    TspSkinButton* right = strip_->RightScrollButton();
    // The timer handler is called directly, so the test does not wait for real time.
    auto tick = [](TTimer* t) { t->OnTimer(t); };
    // Hold 100 ms, release, hold again: the repeat starts after another 100 ms.
    right->OnMouseDown(right, mbLeft, {}, 1, 1);
    for (int i = 0; i < 10; ++i)
        tick(strip_->DelayTimer());
    right->OnMouseUp(right, mbLeft, {}, 1, 1);
    EXPECT_FALSE(strip_->DelayTimer()->Enabled());
    right->OnMouseDown(right, mbLeft, {}, 1, 1);
    // Ten ticks stand for 100 ms, and the time counted in the first hold survives the release.
    // Nine more ticks make 190 of the 200 ms, and the tenth starts the repeat.
    for (int i = 0; i < 9; ++i)
        tick(strip_->DelayTimer());
    EXPECT_FALSE(strip_->RepeatTimer()->Enabled());
    tick(strip_->DelayTimer());
    EXPECT_TRUE(strip_->RepeatTimer()->Enabled());
    tick(strip_->RepeatTimer());
    tick(strip_->RepeatTimer());
    // Each repeat tick moved the row by one pixel. The presses and the delay ticks moved nothing.
    EXPECT_EQ(strip_->ScrollValue(), 2);
    right->OnMouseUp(right, mbLeft, {}, 1, 1);
    EXPECT_FALSE(strip_->RepeatTimer()->Enabled());
}

// One picture in three bands, one per piece: first red, middle green, last blue.
TEST_F(ActionButton, PiecesPaintInOrderWithTheLeftNeighbourOnTopAndScrollButtonsOverThem) {
    QTemporaryDir dir;
    QImage pic(150, 30, QImage::Format_RGB32);
    QPainter p(&pic);
    p.fillRect(0, 0, 50, 30, QColor(200, 0, 0));
    p.fillRect(50, 0, 50, 30, QColor(0, 200, 0));
    p.fillRect(100, 0, 50, 30, QColor(0, 0, 200));
    // Painting has to end before the picture is saved.
    p.end();
    pic.save(dir.filePath("pic.png"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadFromFolder reads it.
    std::ofstream(dir.filePath("skin.ini").toStdString())
        << "[PICTURES]\ncount=1\n0=pic.png\n"
           "[SKINCONTROLS]\ncount=3\n0=ActionLine_first:button\n1=ActionLine_mid:button\n"
           "2=ActionLine_last:button\n"
           "[ActionLine_first]\npictureindex=0\nskinrect=0,0,50,30\n"
           "[ActionLine_mid]\npictureindex=0\nskinrect=50,0,100,30\nlefttoppoint=4,0\n"
           "righttoppoint=46,0\nleftbottompoint=4,30\nrightbottompoint=46,30\n"
           "[ActionLine_last]\npictureindex=0\nskinrect=100,0,150,30\nlefttoppoint=6,0\n"
           "righttoppoint=44,0\nleftbottompoint=6,30\nrightbottompoint=44,30\n";
    skin_ = new TspSkinData(nullptr);
    skin_->LoadFromFolder(dir.path().toStdString());
    strip_->SetSkinData(skin_);
    form_->Show();
    Add(3);
    ASSERT_EQ(Lefts(), (std::vector<int>{0, 46, 90}));
    // qRgb sets the alpha byte to 0xFF. The mask drops it, leaving the 24 colour bits that At is
    // compared with.
    const QRgb red = qRgb(200, 0, 0) & 0xFFFFFF, green = qRgb(0, 200, 0) & 0xFFFFFF,
               blue = qRgb(0, 0, 200) & 0xFFFFFF;
    QImage shot = Render(strip_);
    EXPECT_EQ(At(shot, 20, 15), red);
    EXPECT_EQ(At(shot, 48, 15), red); // the first covers the middle's overlap
    EXPECT_EQ(At(shot, 52, 15), green);
    // The middle spans 46 to 96 and the last starts at 90, so 93 lies in both and 97 only in the
    // last.
    EXPECT_EQ(At(shot, 93, 15), green); // the middle covers the last's
    EXPECT_EQ(At(shot, 97, 15), blue);
    EXPECT_EQ(At(shot, 139, 15), blue);
    for (QRgb c : {red, green, blue})
        EXPECT_NE(At(shot, 160, 15), c); // the panel beyond the row

    // Six pieces: the row scrolls and the scroll buttons lie over its ends.
    Add(3);
    // Six pieces start at 0, 46, 92, 138, 184 and 228 and end at 278, which is wider than the
    // strip.
    ASSERT_TRUE(strip_->LeftScrollButton()->Visible());
    strip_->SetScrollValue(20);
    shot = Render(strip_);
    for (QRgb c : {red, green, blue}) {
        EXPECT_NE(At(shot, 7, 15), c);
        EXPECT_NE(At(shot, 192, 15), c);
    }
    // The row moved left by 20 under the left scroll button.
    EXPECT_EQ(strip_->Button(0)->Left(), -20);
    EXPECT_EQ(At(shot, 20, 15), red);
    // The first piece now ends at 30 and the second starts at 26, so 28 lies in their overlap and
    // 32 is past it.
    EXPECT_EQ(At(shot, 28, 15), red);
    EXPECT_EQ(At(shot, 32, 15), green);
}

} // namespace
