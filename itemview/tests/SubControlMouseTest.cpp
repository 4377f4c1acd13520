#include <gtest/gtest.h>

#include "itemview/tests/ItemViewTestEnv.h"
#include "itemview/tests/SubControlHost.h"

using namespace itemviewtest;

namespace {

using Log = std::vector<std::string>;

// One item at (0,0,100,100) with layout 0: control A at 10..30 (captures on the left
// button), control B at 50..70 (captures on nothing); a second item at (0,100,100,200).
class SubControlMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.Areas = {{0, TRect(0, 0, 100, 100)}, {0, TRect(0, 100, 100, 200)}};
        auto* layout = new UcpScLayout;
        layouts.Add(layout);
        a = Place(new LoggingControl(&host.Log, "A"), 10, 10, 20, 20);
        a->CaptureOnLeftButton = true;
        b = Place(new LoggingControl(&host.Log, "B"), 50, 50, 20, 20);
        layout->Add(a);
        layout->Add(b);
    }
    Log Take() {
        Log l;
        l.swap(host.Log);
        return l;
    }
    TestHost host;
    UcpScLayouts layouts{&host};
    LoggingControl* a = nullptr;
    LoggingControl* b = nullptr;
    TShiftState none; // no keys held
};

} // namespace

TEST_F(SubControlMouseTest, PressAndReleaseOnACapturingControl) {
    layouts.MouseDown(mbLeft, none, 15, 15);
    EXPECT_TRUE(layouts.Captured());
    EXPECT_TRUE(layouts.LeftDown());
    EXPECT_EQ(layouts.LeftDownPoint(), TPoint(15, 15));
    EXPECT_EQ(layouts.CapturePoint(), TPoint(15, 15));
    EXPECT_EQ(layouts.ActiveLayout(), -1);
    EXPECT_EQ(layouts.ActiveRect(), TRect(0, 0, 0, 0));
    layouts.MouseUp(mbLeft, none, 16, 16);
    // The capture is in force before the control sees its press.
    EXPECT_EQ(Take(), (Log{"SetCapture", "A.down", "A.up", "ReleaseCapture"}));
    EXPECT_FALSE(layouts.Captured());
    EXPECT_FALSE(layouts.LeftDown());
    EXPECT_EQ(layouts.CapturePoint(), TPoint(-1, -1));
}

TEST_F(SubControlMouseTest, WithoutCaptureTheDownFlagLastsOneCall) {
    layouts.MouseDown(mbLeft, none, 55, 55);
    EXPECT_FALSE(layouts.Captured());
    EXPECT_FALSE(layouts.LeftDown());
    EXPECT_EQ(layouts.LeftDownPoint(), TPoint(0, 0));
    layouts.MouseUp(mbLeft, none, 55, 55);
    // A middle press never captures, even on a capturing control.
    layouts.MouseDown(mbMiddle, none, 15, 15);
    EXPECT_FALSE(layouts.Captured());
    // Outside every control and outside every area nothing is called.
    layouts.MouseDown(mbLeft, none, 90, 90);
    layouts.MouseDown(mbLeft, none, 150, 250);
    EXPECT_EQ(Take(), (Log{"B.down", "B.up", "A.down"}));
}

TEST_F(SubControlMouseTest, TheCapturedControlGetsEveryMoveAndOthersNothing) {
    layouts.MouseMove(none, 15, 15);
    layouts.MouseDown(mbLeft, none, 15, 15);
    Take();
    layouts.MouseMove(none, 55, 55); // over B, outside A
    layouts.MouseMove(none, 90, 90);
    EXPECT_EQ(Take(), (Log{"A.leave", "A.move", "A.move"}));
    // While A holds the capture, B shows neither hovered nor pressed, and nor does A.
    layouts.MouseMove(none, 56, 56);
    EXPECT_FALSE(layouts.IsActive(TRect(50, 50, 70, 70)));
    EXPECT_FALSE(layouts.IsActive(TRect(10, 10, 30, 30)));
    EXPECT_TRUE(layouts.IsLeftDown(TRect(10, 10, 30, 30)));
    layouts.MouseMove(none, 20, 20); // back over A
    EXPECT_TRUE(layouts.IsActive(TRect(10, 10, 30, 30)));
    Take();
    // A right release leaves the left capture in force.
    layouts.MouseUp(mbRight, none, 20, 20);
    EXPECT_TRUE(layouts.Captured());
    layouts.MouseUp(mbLeft, none, 20, 20);
    EXPECT_FALSE(layouts.Captured());
    EXPECT_EQ(Take(), (Log{"A.up", "A.up", "ReleaseCapture"}));
}

TEST_F(SubControlMouseTest, HoverGivesEnterAndLeaveAsThePointerCrossesControls) {
    layouts.MouseMove(none, 5, 5);
    layouts.MouseMove(none, 15, 15);
    layouts.MouseMove(none, 16, 16);
    EXPECT_TRUE(layouts.IsActive(TRect(10, 10, 30, 30)));
    layouts.MouseMove(none, 55, 55);
    // The same spot of another item is another rectangle: leave and enter again.
    layouts.MouseMove(none, 55, 155);
    layouts.MouseLeave();
    EXPECT_EQ(layouts.MousePoint(), TPoint(-1, -1));
    EXPECT_EQ(Take(), (Log{"A.enter", "A.move", "A.move", "A.leave", "B.enter", "B.move", "B.leave",
                           "B.enter", "B.move", "B.leave"}));
}

TEST_F(SubControlMouseTest, LeaveKeepsTheCaptureButClearsTheDownFlags) {
    layouts.MouseMove(none, 15, 15);
    layouts.MouseDown(mbLeft, none, 15, 15);
    layouts.MouseLeave();
    EXPECT_TRUE(layouts.Captured());
    EXPECT_FALSE(layouts.LeftDown());
    Take();
    layouts.MouseUp(mbLeft, none, 200, 200);
    EXPECT_EQ(Take(), (Log{"A.up", "ReleaseCapture"}));
}

TEST_F(SubControlMouseTest, DoubleClickGoesToTheControlOrBecomesAPress) {
    layouts.MouseDblClick(mbLeft, none, 55, 55); // B handles double clicks
    a->HandleDblClick = false;
    layouts.MouseDblClick(mbLeft, none, 15, 15); // a second press, which captures
    EXPECT_TRUE(layouts.Captured());
    EXPECT_EQ(Take(), (Log{"B.dbl", "SetCapture", "A.down"}));
}

TEST_F(SubControlMouseTest, CursorComesFromTheControlUnderThePoint) {
    a->SetCursor(-21);
    bool handled = true;
    EXPECT_EQ(layouts.GetCursorAt(15, 15, handled), -21);
    EXPECT_TRUE(handled);
    EXPECT_EQ(layouts.GetCursorAt(55, 55, handled), 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(layouts.GetCursorAt(90, 90, handled), 0);
    EXPECT_FALSE(handled);
}

TEST(SubControlMouseEmpty, LayoutsWithoutALayoutOrHostIgnoreTheMouse) {
    TestHost host;
    UcpScLayouts empty(&host);
    empty.MouseDown(mbLeft, {}, 1, 1);
    EXPECT_FALSE(empty.LeftDown());
    empty.MouseMove({}, 1, 1);
    EXPECT_EQ(empty.MousePoint(), TPoint(-1, -1));
    empty.MouseUp(mbLeft, {}, 1, 1);
    empty.MouseDblClick(mbLeft, {}, 1, 1);
    empty.MouseLeave();
    bool handled = true;
    EXPECT_EQ(empty.GetCursorAt(1, 1, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(host.Log.empty());

    UcpScLayouts hostless(nullptr);
    auto* layout = new UcpScLayout;
    layout->Add(new UcpSubControl);
    hostless.Add(layout);
    hostless.MouseDown(mbLeft, {}, 5, 5);
    hostless.MouseMove({}, 5, 5);
    hostless.MouseUp(mbLeft, {}, 5, 5);
    hostless.MouseDblClick(mbLeft, {}, 5, 5);
    hostless.MouseLeave();
    EXPECT_FALSE(hostless.Captured());
    EXPECT_EQ(hostless.GetCursorAt(5, 5, handled), 0);
    EXPECT_FALSE(handled);
    layout->GetSubControl(0)->Invalidate(); // no host: nothing to call
}
