// What the skinned scroll bar promises the code that follows it: OnChange after every change
// of Position (by the program too, also when a new range or page clamps it), never for an
// unchanged one; and the arrow-button events that replace the SmallChange step.
#include <gtest/gtest.h>

#include <vector>

#include "platform/skin/SkinBars.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

struct Step {
    const char* what;
    int min, max, page, position; // the call: SetParams(position, min, max) then SetPageSize
    int expected;
    bool event;
};

TEST(ScrollBarContract, OnChangeFollowsEveryPositionChangeAndNoOther) {
    TspSkinScrollBar bar(nullptr);
    bar.SetBounds(0, 0, 16, 200);
    bar.SetKind(sbVertical);
    int events = 0;
    bar.OnChange = [&](TObject*) { ++events; };
    const Step steps[] = {
        {"range set, position kept", 0, 1000, 300, 0, 0, false},
        {"moved by the program", 0, 1000, 300, 400, 400, true},
        {"same values again", 0, 1000, 300, 400, 400, false},
        {"past the end: clamped to max - page + 1", 0, 1000, 300, 900, 701, true},
        {"a smaller max pulls it in", 0, 800, 300, 701, 501, true},
        {"a larger page pulls it in", 0, 800, 500, 501, 301, true},
        {"a larger max leaves it", 0, 2000, 500, 301, 301, false},
        {"below the minimum", 50, 2000, 500, 10, 50, true},
        {"max below min becomes min", 50, 10, 0, 50, 50, false},
    };
    for (const Step& s : steps) {
        const int before = events;
        bar.SetParams(s.position, s.min, s.max);
        bar.SetPageSize(s.page);
        bar.SetPosition(s.position); // the caller's wish once more, under the new page
        EXPECT_EQ(bar.Position(), s.expected) << s.what;
        EXPECT_EQ(events > before, s.event) << s.what;
    }
}

TEST(ScrollBarContract, AChangeMadeInsideOnChangeReportsItselfToo) {
    TspSkinScrollBar bar(nullptr);
    bar.SetParams(0, 0, 100);
    std::vector<int> seen;
    bar.OnChange = [&](TObject*) {
        seen.push_back(bar.Position());
        if (bar.Position() == 30)
            bar.SetPosition(40); // snapping, as aligned scrolling does
    };
    bar.SetPosition(30);
    EXPECT_EQ(seen, (std::vector<int>{30, 40}));
    EXPECT_EQ(bar.Position(), 40);
}

TEST(ScrollBarContract, ArrowEventsReplaceTheSmallStep) {
    TspSkinScrollBar bar(nullptr);
    bar.SetKind(sbVertical);
    bar.SetBounds(0, 0, 16, 200);
    bar.SetParams(50, 0, 1000);
    bar.SetPageSize(100);
    bar.SmallChange = 7;
    auto press = [&](const TRect& r) {
        const LPARAM at = ((r.top + 2) << 16) | (r.left + 2);
        bar.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar.Perform(WM_LBUTTONUP, 0, at);
    };
    press(bar.UpButtonBounds());
    EXPECT_EQ(bar.Position(), 43); // no handlers: the small step
    std::vector<const char*> calls;
    bar.OnDownButtonClick = [&](TObject*) {
        calls.push_back("down");
        bar.SetPosition(0);
    };
    bar.OnUpButtonClick = [&](TObject*) {
        calls.push_back("up");
        bar.SetPosition(120);
    };
    press(bar.UpButtonBounds()); // the arrow that lowers the position
    EXPECT_EQ(bar.Position(), 0);
    press(bar.DownButtonBounds()); // the arrow that raises it
    EXPECT_EQ(bar.Position(), 120);
    EXPECT_EQ(calls, (std::vector<const char*>{"down", "up"}));
}

} // namespace
