// Animated buttons: buttons from three lists, growth and shrink by the timer, down and hot.
#include "components/buttons/KivAnimateButtons.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

namespace {

// The three lists differ in size, count and colour, so a width, a count or a pixel tells which
// list it came from. The form owns the lists and the control, and deleting it frees them all.
class AnimateButtons : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 200, 400);
        small_ = List(32, 5, qRgb(200, 0, 0));
        down_ = List(40, 4, qRgb(0, 200, 0));
        select_ = List(48, 6, qRgb(0, 0, 200));
        buttons_ = new TKivAnimateButtons(form_);
        buttons_->SetParent(form_);
        buttons_->SetBounds(0, 0, 100, 300);
        buttons_->SetSmallImage(small_);
        buttons_->SetDownImage(down_);
        buttons_->SetSelectImage(select_);
        buttons_->OnClick = [this](TKivAnimateButtons*, int i) { clicks_.push_back(i); };
    }
    void TearDown() override { delete form_; }
    // All pictures in a list are the same, so a pixel identifies the list but not the button.
    TCustomImageList* List(int size, int count, QRgb colour) {
        auto* list = new TCustomImageList(form_);
        list->SetWidth(size);
        list->SetHeight(size);
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(colour);
        for (int i = 0; i < count; ++i)
            list->AddImage(img);
        return list;
    }
    // The middle of button i's slot (pitch 32 + 20).
    static int Y(int i) { return i * 52 + 26; }
    // The x of 50 is the middle of the 100 pixel wide control. MAKELONG puts x in the low word and
    // y in the high word, as mouse messages carry them.
    void Move(int y) { buttons_->Perform(WM_MOUSEMOVE, 0, static_cast<LPARAM>(MAKELONG(50, y))); }
    void Click(int y) {
        buttons_->Perform(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(MAKELONG(50, y)));
        buttons_->Perform(WM_LBUTTONUP, 0, static_cast<LPARAM>(MAKELONG(50, y)));
    }
    // Runs the timer's handler n times without waiting. The timer must already exist, so a Move
    // has to come first.
    void Tick(int n) {
        for (int i = 0; i < n; ++i)
            buttons_->AnimationTimer()->OnTimer(buttons_->AnimationTimer());
    }

    TForm* form_ = nullptr;
    TCustomImageList *small_ = nullptr, *down_ = nullptr, *select_ = nullptr;
    TKivAnimateButtons* buttons_ = nullptr;
    std::vector<int> clicks_;
};

TEST_F(AnimateButtons, TheShortestListGivesTheCountAndSlotsStackDown) {
    // The lists hold 5, 4 and 6 pictures, and a button needs one from each, so there are 4.
    EXPECT_EQ(buttons_->ButtonsCount(), 4);
    const TRect r = buttons_->GetButton(1)->Rect;
    // The 32 pixel picture is centred in the width, (100 - 32) / 2 = 34. Slot 1 starts at 52 and
    // leaves 10 pixels above it, which gives a top of 62.
    EXPECT_EQ(r, TRect(34, 62, 66, 94));
    // The control lets go of a list that is deleted while in use, and without all three lists it
    // has no buttons.
    delete down_;
    EXPECT_EQ(buttons_->DownImage(), nullptr);
    EXPECT_EQ(buttons_->ButtonsCount(), 0);
}

TEST_F(AnimateButtons, AHotButtonGrowsOverTwentyTicksAndAReversalShrinksFromWhereItIs) {
    buttons_->SetAnimationType(abStretch);
    Move(Y(1));
    ASSERT_NE(buttons_->AnimationTimer(), nullptr);
    EXPECT_EQ(buttons_->AnimationTimer()->Interval(), 25u);
    EXPECT_EQ(buttons_->GetButton(1)->State, asGrowing);
    Tick(10);
    // With 20 steps a tick adds 0.05, so ten ticks reach one half.
    EXPECT_NEAR(buttons_->GetButton(1)->Progress, 0.5, 1e-9);
    EXPECT_NEAR(buttons_->GetButton(1)->Width, 40, 1e-9); // halfway from 32 to 48

    Move(Y(2));
    EXPECT_EQ(buttons_->GetButton(1)->State, asShrinking);
    EXPECT_EQ(buttons_->GetButton(2)->State, asGrowing);
    // Button 1 shrinks from 0.5, not from full size, so ten ticks are enough to bring it back.
    // Button 2 grows in the same ticks.
    Tick(10);
    EXPECT_NEAR(buttons_->GetButton(1)->Progress, 0, 1e-9);
    Tick(1); // sums of 0.05 leave a residue: one more tick reaches rest
    EXPECT_EQ(buttons_->GetButton(1)->State, asRest);
    EXPECT_EQ(buttons_->GetButton(1)->Progress, 0);
    // Button 2 has now had 10 + 1 + 9 = 20 ticks, a whole growth.
    Tick(9);
    EXPECT_EQ(buttons_->GetButton(2)->State, asFull);
    EXPECT_EQ(buttons_->GetButton(2)->Rect.Width(), 48);
    Tick(1); // nothing animates: the timer stops itself
    EXPECT_FALSE(buttons_->AnimationTimer()->Enabled());

    // Leaving mid-growth shows the small picture at once.
    Move(Y(3));
    Tick(5);
    // Moving to another button shrinks the old one step by step, but leaving the control puts it
    // at rest without any tick.
    buttons_->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(buttons_->GetButton(3)->State, asRest);
    EXPECT_EQ(buttons_->HotIndex(), -1);
}

TEST_F(AnimateButtons, ClicksMoveTheDownMarkLikeARadioGroup) {
    Click(Y(0));
    EXPECT_EQ(buttons_->DownIndex(), 0);
    Click(Y(0)); // the down button again: no click
    buttons_->GetButton(2)->Enabled = false;
    Click(Y(2)); // a disabled button reports the click but does not go down
    Click(Y(3));
    // The second click on button 0 is missing, and the disabled button 2 is present.
    EXPECT_EQ(clicks_, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(buttons_->DownIndex(), 3);
    EXPECT_FALSE(buttons_->GetButton(0)->Down);
    // A button that is down takes its size from the down list, 40 pixels.
    EXPECT_EQ(buttons_->GetButton(3)->Rect.Width(), 40);
}

TEST_F(AnimateButtons, AListChangeRepaintsOnlyTheBackgroundFirst) {
    form_->Show();
    QImage first = Grab(buttons_->Peer()); // takes the pending rebuild
    QImage shot = Grab(buttons_->Peer());
    EXPECT_EQ(At(shot, 50, Y(0)), qRgb(200, 0, 0) & 0xFFFFFF);
    small_->AddImage(QImage(32, 32, QImage::Format_ARGB32));
    EXPECT_TRUE(buttons_->ImagesChanged());
    // The first painting after a list change leaves the buttons out and clears the flag, so the
    // place that was red is not red here.
    QImage after = buttons_->RenderImage();
    EXPECT_NE(after.pixel(50, Y(0)) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF);
    EXPECT_FALSE(buttons_->ImagesChanged());
    (void)first;
}

TEST_F(AnimateButtons, ANonPositiveStepIsRefused) {
    buttons_->SetAnimationStep(0);
    // Zero is ignored and the old value stays. Step is the reciprocal, so 10 gives 0.1.
    EXPECT_EQ(buttons_->AnimationStep(), 20);
    buttons_->SetAnimationStep(10);
    EXPECT_DOUBLE_EQ(buttons_->Step(), 0.1);
}

TEST_F(AnimateButtons, TheTimerIntervalIsAtLeastOneMillisecond) {
    struct Case {
        int time, step;
        unsigned interval;
    };
    // The interval is the whole quotient of time and step, raised to 1 when it is smaller: 19 / 20
    // gives 0 and -40 / 20 gives -2, and both become 1.
    for (const Case c :
         {Case{500, 20, 25}, Case{40, 20, 2}, Case{19, 20, 1}, Case{0, 5, 1}, Case{-40, 20, 1}}) {
        buttons_->AnimationTime = c.time;
        buttons_->SetAnimationStep(c.step);
        EXPECT_EQ(buttons_->AnimationInterval(), c.interval) << c.time << "/" << c.step;
    }
    // The interval is taken again when the pointer arrives, after AnimationTime changed.
    buttons_->AnimationTime = 500;
    Move(Y(0));
    ASSERT_NE(buttons_->AnimationTimer(), nullptr);
    EXPECT_EQ(buttons_->AnimationTimer()->Interval(), 25u);
    buttons_->AnimationTime = 10; // 10 / 20 would be a timer that never fires
    Move(Y(1));
    EXPECT_EQ(buttons_->AnimationTimer()->Interval(), 1u);
    // And the real timer runs the growth to its end.
    form_->Show();
    // Here the event loop drives the timer, so this also shows that an interval of 1 really fires.
    EXPECT_TRUE(PumpUntil([&] { return buttons_->GetButton(1)->State == asFull; }));
}

} // namespace
