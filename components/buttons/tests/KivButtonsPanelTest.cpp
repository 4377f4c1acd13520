// The buttons panel: the grid, clicks, group style and swapping buttons by dragging, through
// the class library's mouse messages and its drag machinery.
#include "components/buttons/KivButtonsPanel.h"
#include "platform/vcl/DragDrop.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

namespace {

class ButtonsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 600, 400);
        a_ = MakePanel(0);
        b_ = MakePanel(300);
        for (int i = 0; i < 6; ++i) {
            auto* action = new TAction(form_);
            action->OnExecute = [this, i](TObject*) { executed_.push_back(i); };
            actions_.push_back(action);
        }
        // Drop targets by screen place, as the window system would find them.
        previous_ = vcl::drag::SetTargetFinder([this](const TPoint& p) -> TControl* {
            for (TKivButtonsPanel* panel : {a_, b_})
                for (int i = 0; i < panel->ButtonCount(); ++i) {
                    TKivDragButton* btn = panel->ButtonOf(i);
                    const TPoint tl = btn->ClientToScreen(TPoint(0, 0));
                    if (TRect(tl.x, tl.y, tl.x + btn->Width(), tl.y + btn->Height()).Contains(p))
                        return btn;
                }
            return nullptr;
        });
    }
    void TearDown() override {
        vcl::drag::Finish(false);
        vcl::drag::SetTargetFinder(previous_);
        delete form_;
    }
    TKivButtonsPanel* MakePanel(int left) {
        auto* p = new TKivButtonsPanel(form_);
        p->SetParent(form_);
        p->SetBounds(left, 0, 200, 300);
        return p;
    }
    TKivButtonItem* Add(TKivButtonsPanel* p, int action, int image) {
        auto* item = static_cast<TKivButtonItem*>(p->Items()->Add());
        item->SetAction(actions_[action]);
        item->SetImageIndex(image);
        return item;
    }
    static void Mouse(TControl* c, UINT msg, int x, int y) {
        c->Perform(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, static_cast<LPARAM>(MAKELONG(x, y)));
    }

    TForm* form_ = nullptr;
    TKivButtonsPanel *a_ = nullptr, *b_ = nullptr;
    std::vector<TAction*> actions_;
    std::vector<int> executed_;
    vcl::drag::TargetFinder previous_;
};

TEST_F(ButtonsPanel, ButtonsFillRowsAndNarrowClientsLeaveThemWhereTheyAre) {
    for (int i = 0; i < 4; ++i)
        Add(a_, i, i);
    EXPECT_EQ(a_->CalcButtonsCountInRow(), 3); // (200 - 8 + 2) div 58
    EXPECT_EQ(a_->ButtonOf(1)->BoundsRect(), TRect(62, 4, 118, 58));
    EXPECT_EQ(a_->ButtonOf(3)->Left(), 4);
    EXPECT_EQ(a_->ButtonOf(3)->Top(), 60);
    EXPECT_EQ(a_->ButtonOf(3)->Action(), actions_[3]);

    a_->SetButtonWidth(5); // too small: ignored
    EXPECT_EQ(a_->ButtonWidth(), 56);
    a_->SetWidth(40); // no room for one button: nobody moves
    EXPECT_EQ(a_->ButtonOf(3)->Top(), 60);

    // Reordering the collection moves buttons but keeps the table's order.
    a_->SetWidth(200);
    TKivDragButton* third = a_->ButtonOf(3);
    a_->Items()->Items(3)->SetIndex(0);
    EXPECT_EQ(third->Left(), 4);
    EXPECT_EQ(third->Top(), 4);
    EXPECT_EQ(a_->IndexOf(third), 3);

    a_->Items()->Delete(0);
    EXPECT_EQ(a_->ButtonCount(), 3);
    EXPECT_EQ(a_->IndexOf(third), -1);
}

TEST_F(ButtonsPanel, AClickCountsOnlyWhenReleasedOnThePressedButton) {
    Add(a_, 0, 0);
    Add(a_, 1, 1);
    std::vector<int> clicks;
    a_->OnButtonClick = [&](TObject*, int i) { clicks.push_back(i); };
    TKivDragButton* first = a_->ButtonOf(0);
    Mouse(first, WM_LBUTTONDOWN, 10, 10);
    Mouse(first, WM_LBUTTONUP, 10, 10);
    Mouse(first, WM_LBUTTONDOWN, 10, 10);
    Mouse(first, WM_LBUTTONUP, 70, 10); // over the second button
    Mouse(first, WM_LBUTTONDOWN, 10, 10);
    Mouse(first, WM_LBUTTONUP, -20, 10); // outside the panel
    EXPECT_EQ(clicks, std::vector<int>{0});
}

TEST_F(ButtonsPanel, GroupStyleSelectsTheFirstAndRunsItsAction) {
    Add(a_, 0, 0);
    Add(a_, 1, 1);
    EXPECT_EQ(a_->ItemIndex(), -1);
    a_->SetGroupStyle(true);
    EXPECT_EQ(a_->ItemIndex(), 0);
    EXPECT_TRUE(actions_[0]->Checked());
    EXPECT_EQ(executed_, std::vector<int>{0});
    a_->SetItemIndex(1);
    EXPECT_EQ(a_->ItemIndex(), 1);
    a_->SetItemIndex(9); // out of range: everything let go
    EXPECT_EQ(a_->ItemIndex(), -1);
    EXPECT_FALSE(actions_[1]->Checked());
    a_->SetGroupStyle(false);
    EXPECT_EQ(a_->ItemIndex(), -1);
}

TEST_F(ButtonsPanel, DraggingPastFivePixelsSwapsActionsAndPicturesAcrossPanels) {
    a_->DragButtons = b_->DragButtons = true;
    Add(a_, 0, 10);
    Add(a_, 1, 11);
    Add(b_, 2, 12);
    // The source's item is found by its button, also after the collection was reordered.
    a_->Items()->Items(1)->SetIndex(0);
    TKivDragButton* source = a_->ButtonOf(1); // action 1
    Mouse(source, WM_LBUTTONDOWN, 10, 10);
    Mouse(source, WM_MOUSEMOVE, 15, 10); // exactly 5: not yet
    EXPECT_EQ(vcl::drag::Current(), nullptr);
    Mouse(source, WM_MOUSEMOVE, 16, 10);
    ASSERT_NE(vcl::drag::Current(), nullptr);
    EXPECT_NE(dynamic_cast<TKivDragObject*>(vcl::drag::Current()), nullptr);

    // Its own place refuses the drop.
    EXPECT_FALSE(vcl::drag::MoveTo(source->ClientToScreen(TPoint(20, 20))));
    TKivDragButton* target = b_->ButtonOf(0);
    EXPECT_TRUE(vcl::drag::MoveTo(target->ClientToScreen(TPoint(20, 20))));
    vcl::drag::Finish(true);

    EXPECT_EQ(source->Action(), actions_[2]);
    EXPECT_EQ(source->ImageIndex, 12);
    EXPECT_EQ(target->Action(), actions_[1]);
    EXPECT_EQ(target->ImageIndex, 11);
    EXPECT_EQ(a_->ButtonOf(0)->Action(), actions_[0]); // the other button keeps its own

    // A panel that does not allow dragging refuses drops.
    b_->DragButtons = false;
    Mouse(a_->ButtonOf(0), WM_LBUTTONDOWN, 10, 10);
    Mouse(a_->ButtonOf(0), WM_MOUSEMOVE, 30, 10);
    ASSERT_NE(vcl::drag::Current(), nullptr);
    EXPECT_FALSE(vcl::drag::MoveTo(target->ClientToScreen(TPoint(20, 20))));
}

TEST_F(ButtonsPanel, EachButtonShowsItsPictureAndTheChosenOneLooksDown) {
    auto* images = new TspPngImageList(form_);
    images->SetWidth(24);
    images->SetHeight(24);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    for (QRgb c : colours) {
        QImage img(24, 24, QImage::Format_ARGB32);
        img.fill(c);
        images->AddImage(img);
    }
    a_->SetImageList(images);
    for (int i = 0; i < 3; ++i)
        Add(a_, i, i);
    form_->Show();
    // The picture sits in the middle of its 56 x 54 button; buttons start at 4 and 62.
    auto glyph = [](int i) { return TPoint(4 + (i % 3) * 58 + 28, 4 + 27); };
    QImage shot = Render(a_);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(shot, glyph(i).x, glyph(i).y), colours[i] & 0xFFFFFF) << i;
    for (QRgb c : colours)
        EXPECT_NE(At(shot, 61, 31), c & 0xFFFFFF); // the margin between two buttons

    // A changed item repaints its button with the other picture.
    a_->Items()->Item(0)->SetImageIndex(2);
    shot = Render(a_);
    EXPECT_EQ(At(shot, glyph(0).x, glyph(0).y), colours[2] & 0xFFFFFF);

    // Group style: the chosen button's face is drawn down, the others up. Button 0 is left out:
    // it can show the hover face when the offscreen pointer lands on it.
    a_->SetGroupStyle(true);
    auto face = [&](const QImage& img, int i) { return At(img, 4 + i * 58 + 2, 4 + 2); };
    shot = Render(a_);
    const QRgb up = face(shot, 1);
    EXPECT_EQ(face(shot, 2), up);
    a_->SetItemIndex(1);
    shot = Render(a_);
    const QRgb down = face(shot, 1);
    EXPECT_NE(down, up);
    EXPECT_EQ(face(shot, 2), up);
    a_->SetItemIndex(2);
    shot = Render(a_);
    EXPECT_EQ(face(shot, 1), up);
    EXPECT_EQ(face(shot, 2), down);
}

} // namespace
