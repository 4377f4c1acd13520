// The view's hint timers and auto-scroll, ticked by hand on the shared animation clock:
// each call of the clock's handler is one tick of the finest animation playing.
#include "itemview/tests/ViewTestSupport.h"

#include "itemview/UcpAnimation.h"

using namespace viewtest;

namespace {

class ViewTimers : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        pause = Application->HintPause();
        hidePause = Application->HintHidePause();
    }
    void TearDown() override {
        Application->SetHintPause(pause);
        Application->SetHintHidePause(hidePause);
        ViewFixture::TearDown();
    }
    void Tick() { container->AnimationManager()->Timer()->OnTimer(nullptr); }
    // Ticks until the condition holds; the number of ticks it took, -1 after 200.
    template <class F> int TicksUntil(F done) {
        for (int n = 0; n <= 200; ++n) {
            if (done())
                return n;
            Tick();
        }
        return -1;
    }
    void Move(int x, int y, WPARAM keys = 0) { container->Perform(WM_MOUSEMOVE, keys, Pos(x, y)); }
    UcpAnimation* Anim(UcpView::UcpViewAnimation which) { return view->Animation(which); }

    int pause = 0, hidePause = 0;
};

TEST_F(ViewTimers, AHintShowsAfterTheMouseRestsAndHidesAfterItsTime) {
    Layout(216, 300, 50, 100, 0, 0, 8);
    static_cast<UcpStandardListItem*>(collection->GetItem(1))->SetHint("  second  ");
    Application->SetHintPause(400);     // five ticks of 80 ms
    Application->SetHintHidePause(800); // ten ticks
    ASSERT_EQ(view->GetItemAt(75, 40), collection->GetItem(1));
    Move(75, 40);
    EXPECT_EQ(Anim(UcpView::vaStartHint)->State(), ucpasPlaying);
    EXPECT_EQ(Anim(UcpView::vaStartHint)->IntervalMultiplier(), 8);
    EXPECT_EQ(Anim(UcpView::vaShowHint)->IntervalMultiplier(), 8);

    // A move before the pause starts the wait again.
    Tick();
    Tick();
    Tick();
    Move(76, 41);
    EXPECT_EQ(Anim(UcpView::vaStartHint)->TickCount(), 0);
    EXPECT_EQ(TicksUntil([&] { return view->HintShown(); }), 5);
    EXPECT_EQ(view->HintText(), "second"); // trimmed
    EXPECT_EQ(Anim(UcpView::vaStartHint)->State(), ucpasStopped);
    EXPECT_EQ(Anim(UcpView::vaShowHint)->State(), ucpasPlaying);

    // The hint goes after its time; nothing comes back while the mouse stays.
    EXPECT_EQ(TicksUntil([&] { return !view->HintShown(); }), 10);
    EXPECT_EQ(view->HintText(), "");
    EXPECT_EQ(Anim(UcpView::vaShowHint)->State(), ucpasStopped);
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_FALSE(view->HintShown());

    // An item without a hint shows none, and a move hides one at once.
    Move(25, 40); // item 0
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_FALSE(view->HintShown());
    EXPECT_EQ(Anim(UcpView::vaStartHint)->State(), ucpasStopped);
    Move(75, 40);
    EXPECT_EQ(TicksUntil([&] { return view->HintShown(); }), 5);
    Move(75, 45);
    EXPECT_FALSE(view->HintShown());
    EXPECT_EQ(Anim(UcpView::vaShowHint)->State(), ucpasStopped);
}

TEST_F(ViewTimers, DraggingAnAreaPastAnEdgeScrollsEachTick) {
    // Three items of 100 + 10 per line, 20 lines of 50: 1000 pixels, a 300-pixel page.
    Layout(400, 300, 100, 50, 10, 0, 60);
    ASSERT_EQ(VBar()->Max(), 1000);
    ASSERT_EQ(VBar()->PageSize(), 300);
    view->GetSelectedItems()->SetMultiSelect(true);
    Press(105, 2); // in a spacing
    Move(105, 60, MK_LBUTTON);
    ASSERT_TRUE(view->AreaSelectionRunning());
    EXPECT_EQ(view->AutoScrollSpeedY(), 0);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasStopped);

    // Below the bottom, within the five-pixel band and beyond: the speed grows with the
    // distance past the band (700 pixels to scroll, a 300 of 1000 page).
    const struct { int y, speed; } cases[] = {{294, 0}, {296, 10}, {355, 32}, {395, 70}};
    for (const auto& c : cases) {
        Move(105, c.y, MK_LBUTTON);
        EXPECT_EQ(view->AutoScrollSpeedY(), c.speed) << c.y;
    }
    Move(105, 355, MK_LBUTTON);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasPlaying);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->IntervalMultiplier(), 4);
    std::vector<int> positions;
    for (int i = 0; i < 3; ++i) {
        Tick();
        positions.push_back(VBar()->Position());
    }
    EXPECT_EQ(positions, (std::vector<int>{32, 64, 96}));
    EXPECT_EQ(view->ScrollOffsetY(), 96);

    // Above the top it runs back, and stops at the start of the content.
    Move(105, -10, MK_LBUTTON);
    EXPECT_LT(view->AutoScrollSpeedY(), 0);
    EXPECT_GT(TicksUntil([&] { return VBar()->Position() == 0; }), 0);
    Move(105, -10, MK_LBUTTON);
    EXPECT_EQ(view->AutoScrollSpeedY(), 0);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasStopped);

    // Back inside, nothing moves; the release ends it all.
    Move(105, 355, MK_LBUTTON);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasPlaying);
    Move(105, 150, MK_LBUTTON);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasStopped);
    Move(105, 355, MK_LBUTTON);
    Release(105, 355);
    EXPECT_FALSE(view->AreaSelectionRunning());
    EXPECT_EQ(view->AutoScrollSpeedY(), 0);
    EXPECT_EQ(Anim(UcpView::vaAutoScroll)->State(), ucpasStopped);
    const int at = VBar()->Position();
    Tick();
    EXPECT_EQ(VBar()->Position(), at);
}

} // namespace
