/*
 * Checks how the expander animates a panel between its minimum and maximum height, which callbacks
 * it fires, and how it stops when the program closes or the expander is freed midway. The sleep
 * hook, called between animation steps, is the tests' way in: it records heights or changes state
 * while an animation runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/settings/ControlExpander.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

namespace {

// The panel is declared before the expander, so it outlives the expander attached to it. Heights
// range from 20 to 100.
class Expander : public ::testing::Test {
protected:
    void SetUp() override {
        ExpanderRunFlag = true;
        CControlExpander::SleepHook = [this](int) { heights.push_back(panel.Height()); };
        panel.SetBounds(0, 0, 100, 100);
        panel.Constraints()->SetMinHeight(20);
        panel.Constraints()->SetMaxHeight(100);
        ex.OnBeforeExpand = [this](TCustomPanel*) { calls.push_back("before-expand"); };
        ex.OnAfterExpand = [this](TCustomPanel*, bool f) {
            calls.push_back(f ? "after-expand" : "after-expand-false");
        };
        ex.OnBeforeCollapse = [this](TCustomPanel*) { calls.push_back("before-collapse"); };
        ex.OnAfterCollapse = [this](TCustomPanel*, bool) { calls.push_back("after-collapse"); };
    }
    void TearDown() override {
        // The hook captures this fixture and is shared by all expanders, so it must be cleared
        // before the fixture dies. The run flag is global as well, and a test may have left it
        // false.
        CControlExpander::SleepHook = nullptr;
        ExpanderRunFlag = true;
    }
    TPanel panel{nullptr};
    CControlExpander ex;
    std::vector<int> heights;
    std::vector<std::string> calls;
};

// The division is whole: a height of 95 gives step 9, not 9.5. An unattached expander starts with
// step 10.
TEST_F(Expander, AttachTakesATenthOfTheHeight) {
    CControlExpander fresh;
    EXPECT_EQ(fresh.Step(), 10);
    EXPECT_TRUE(fresh.Expanded());
    panel.SetHeight(95);
    fresh.Attach(&panel, false);
    EXPECT_EQ(fresh.Step(), 9);
    EXPECT_FALSE(fresh.Expanded());
}

TEST_F(Expander, AnimatesInStepsAndEndsOnTheConstraint) {
    ex.Attach(&panel, true);
    ex.SetStep(30);
    ex.Collapse();
    // From 100 in steps of 30 the third step would reach 10 and is held at the minimum, 20. On the
    // way back, 110 is held at 100.
    EXPECT_EQ(heights, (std::vector<int>{70, 40, 20}));
    EXPECT_FALSE(ex.Expanded());
    heights.clear();
    ex.Expand();
    EXPECT_EQ(heights, (std::vector<int>{50, 80, 100}));
    EXPECT_EQ(calls, (std::vector<std::string>{"before-collapse", "after-collapse", "before-expand",
                                               "after-expand"}));
}

TEST_F(Expander, NegativeStepJumpsAndFullPanelStillCallsBack) {
    ex.Attach(&panel, true);
    ex.Expand(); // already at its maximum
    EXPECT_TRUE(heights.empty());
    EXPECT_EQ(calls.back(), "after-expand");
    ex.SetStep(-1);
    ex.Collapse();
    EXPECT_EQ(panel.Height(), 20);
    EXPECT_TRUE(heights.empty());
    // Step 0 moves nothing, yet the expander still counts as expanded afterwards.
    ex.SetStep(0);
    ex.Expand();
    EXPECT_EQ(panel.Height(), 20);
    EXPECT_TRUE(ex.Expanded());
}

TEST_F(Expander, ClosingStopsEveryAnimation) {
    ex.Attach(&panel, true);
    ex.SetStep(10);
    // The window starts closing while the animation runs.
    CControlExpander::SleepHook = [](int) { ExpanderRunFlag = false; };
    ex.Collapse();
    // The flag drops during the first sleep, so a single step of 10 was taken. The state already
    // reads collapsed, but the after-collapse callback is not fired.
    EXPECT_EQ(panel.Height(), 90);
    EXPECT_FALSE(ex.Expanded());
    EXPECT_EQ(calls, (std::vector<std::string>{"before-collapse"}));
    calls.clear();
    ex.Expand();
    EXPECT_EQ(panel.Height(), 90);
    EXPECT_TRUE(calls.empty());
    ex.Stop();
    EXPECT_FALSE(ex.Active());
}

// The window closes while a panel animates: a message pumped between two steps frees the
// expander (as the main window's close does), which must then touch nothing of itself.
TEST_F(Expander, FreedByAMessagePumpedMidAnimation) {
    // The second pass leaves the run flag true, so there the animation can stop only by noticing
    // that the expander itself is gone.
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "closing" : "freed by another handler");
        ExpanderRunFlag = true;
        CControlExpander::SleepHook = [](int) {};
        panel.SetHeight(100);
        auto owned = std::make_unique<CControlExpander>();
        owned->Attach(&panel, true);
        owned->SetStep(10);
        int afterCalls = 0;
        owned->OnAfterCollapse = [&](TCustomPanel*, bool) { ++afterCalls; };
        const HWND wnd = AllocateHWnd([&](TMessage& m) {
            if (m.Msg != WM_USER + 1)
                return;
            if (closing)
                ExpanderRunFlag = false;
            owned.reset();
        });
        // Posting only queues the message; it is handled once Collapse pumps messages, not here.
        PostMessage(wnd, WM_USER + 1, 0, 0);
        // The handler empties `owned` during the call, so Collapse goes through a plain pointer,
        // which dangles afterwards and must not be used again.
        CControlExpander* ex = owned.get();
        ex->Collapse();
        EXPECT_EQ(owned, nullptr);
        EXPECT_EQ(panel.Height(), 90); // one step, then it stopped
        EXPECT_EQ(afterCalls, 0);
        DeallocateHWnd(wnd);
    }
}

} // namespace
