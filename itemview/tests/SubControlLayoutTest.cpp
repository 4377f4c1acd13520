/*
 * Checks the geometry, hit tests, list ownership and upward links of sub-controls. A control works
 * out its rectangle from an outer rectangle, its anchors, offsets and size; a hit test picks a
 * layout by index and then goes through that layout's controls. Layouts own their controls and are
 * in turn owned by the layouts object, which is the link to the host. Invalidation, cursor changes
 * and events reach the host only when that whole chain is joined.
 */
#include <gtest/gtest.h>

#include "itemview/tests/ItemViewTestEnv.h"
#include "itemview/tests/SubControlHost.h"

using namespace itemviewtest;

namespace {

// One placement: the inputs set on a fresh control and the rectangle it must return for the outer
// one.
struct RectCase {
    const char* what;
    TRect outer;
    TAnchors anchors;
    // The four offsets, then the size. Zero or more is pixels; a negative value is a percentage of
    // the outer width or height, so a right offset of -25 in a width of 200 is 50 pixels.
    int left, top, right, bottom, width, height;
    TRect expected;
};

} // namespace

TEST(SubControlRect, PlacesByAnchorsOffsetsAndPercentages) {
    const TAnchors none;
    const TAnchors lt{akLeft, akTop};
    const TAnchors rb{akRight, akBottom};
    const TAnchors all{akLeft, akTop, akRight, akBottom};
    // With no anchors the control is centred: 50% of 101 gives 50, and (101 - 50) / 2 gives left
    // 25. With both opposite sides anchored the offsets decide and the size is not used. Results
    // are clamped to the outer rectangle: a right offset of 90 in 100 with width 20 would span -10
    // to 10 and becomes 0 to 10. An outer rectangle that is empty or inverted gives all zeros.
    const RectCase cases[] = {
        {"zero-width outer", TRect(10, 10, 10, 50), lt, 0, 0, 0, 0, 20, 20, TRect(0, 0, 0, 0)},
        {"zero-height outer", TRect(10, 10, 50, 10), none, 0, 0, 0, 0, 5, 5, TRect(0, 0, 0, 0)},
        {"inverted outer", TRect(50, 10, 10, 50), none, 0, 0, 0, 0, 5, 5, TRect(0, 0, 0, 0)},
        {"centred by default", TRect(0, 0, 100, 40), none, 0, 0, 0, 0, 20, 20,
         TRect(40, 10, 60, 30)},
        {"50% of 101 truncates to 50", TRect(0, 0, 101, 40), none, 0, 0, 0, 0, -50, 20,
         TRect(25, 10, 75, 30)},
        {"exact percentage of 100", TRect(0, 0, 100, 200), none, 0, 0, 0, 0, -50, -10,
         TRect(25, 90, 75, 110)},
        {"left and top", TRect(10, 20, 110, 70), lt, 5, 6, 0, 0, 30, 10, TRect(15, 26, 45, 36)},
        {"right and bottom", TRect(10, 20, 110, 70), rb, 0, 0, 5, 6, 30, 10,
         TRect(75, 54, 105, 64)},
        {"stretched, offsets 5", TRect(0, 0, 100, 50), all, 5, 5, 5, 5, 20, 20,
         TRect(5, 5, 95, 45)},
        {"percent offsets", TRect(0, 0, 200, 100), all, -10, -10, -25, -20, 0, 0,
         TRect(20, 10, 150, 80)},
        {"oversized offsets end at the right edge", TRect(0, 0, 100, 50), all, 150, 0, 150, 0, 0, 0,
         TRect(100, 0, 100, 50)},
        {"left offset beyond the width", TRect(0, 0, 100, 50), lt, 200, 0, 0, 0, 20, 20,
         TRect(100, 0, 100, 20)},
        {"larger than the outer is clamped", TRect(0, 0, 100, 50), none, 0, 0, 0, 0, 300, 80,
         TRect(0, 0, 100, 50)},
        {"right anchor past the left edge", TRect(0, 0, 100, 50), rb, 0, 0, 90, 0, 20, 20,
         TRect(0, 30, 10, 50)},
    };
    for (const RectCase& c : cases) {
        UcpSubControl s;
        s.Anchors = c.anchors;
        s.SetLeftOffset(c.left);
        s.SetTopOffset(c.top);
        s.SetRightOffset(c.right);
        s.SetBottomOffset(c.bottom);
        s.SetWidth(c.width);
        s.SetHeight(c.height);
        EXPECT_EQ(s.GetControlRect(c.outer), c.expected) << c.what;
    }
}

TEST(SubControlHitTest, EdgesAreInclusiveAndTheFirstControlWins) {
    TestHost host;
    UcpScLayouts layouts(&host);
    auto* layout = new UcpScLayout;
    layouts.Add(layout);
    // Inside the outer rectangle a covers 110 to 130 and b 120 to 140 on both axes, so (125, 125)
    // lies in both.
    auto* a = Place(new LoggingControl(nullptr, "a"), 10, 10, 20, 20);
    auto* b = Place(new LoggingControl(nullptr, "b"), 20, 20, 20, 20);
    layout->Add(a);
    layout->Add(b);
    const TRect outer(100, 100, 200, 200);
    struct {
        int x, y;
        UcpSubControl* expected;
    } cases[] = {
        {110, 110, a},       {130, 130, a},       {125, 125, a}, // overlap: added first wins
        {131, 131, b},       {140, 140, b},                      // bottom-right edge of b
        {109, 110, nullptr}, {141, 141, nullptr}, {99, 99, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layouts.GetSubControlAt(c.x, c.y, 0, outer), c.expected) << c.x << "," << c.y;
    // Only layout 0 exists, so indexes on either side of it find nothing; an outer rectangle
    // without width finds nothing either.
    EXPECT_EQ(layouts.GetSubControlAt(110, 110, 1, outer), nullptr);
    EXPECT_EQ(layouts.GetSubControlAt(110, 110, -1, outer), nullptr);
    EXPECT_EQ(layouts.GetSubControlAt(110, 110, 0, TRect(100, 100, 100, 200)), nullptr);
    // A point outside the outer rectangle hits nothing even where a control would reach.
    EXPECT_EQ(layouts.GetSubControlAt(5, 5, 0, TRect(-10, -10, 0, 0)), nullptr);
}

TEST(SubControlLists, OwnershipAndIndexesOfLayoutAndLayouts) {
    TestHost host;
    UcpScLayouts layouts(&host);
    auto* layout = new UcpScLayout;
    auto* a = new LoggingControl(nullptr, "a");
    auto* b = new LoggingControl(nullptr, "b");
    auto* c = new LoggingControl(nullptr, "c");
    EXPECT_EQ(layout->Add(a), 0);
    EXPECT_EQ(a->Owner(), layout);
    // The counter follows each step that updates the skin: 1 on joining the layout, 2 when the
    // layout joins the layouts, 3 for a new skin name, 4 for ChangeSkinData and 5 on extraction.
    EXPECT_EQ(a->SkinUpdates, 1);
    layout->Insert(0, b); // b a
    // Insert accepts 0 up to the count. With two controls, 3 is refused and the caller still owns
    // c, while 2 appends it.
    layout->Insert(3, c); // out of range: not taken
    EXPECT_EQ(c->Owner(), nullptr);
    layout->Insert(2, c); // b a c
    ASSERT_EQ(layout->GetCount(), 3);
    EXPECT_EQ(layout->GetSubControl(0), b);
    // The second argument is the index the control ends up at, so it must be below the count.
    layout->Move(0, 2); // a c b
    layout->Move(0, 3); // ignored
    EXPECT_EQ(layout->GetSubControl(0), a);
    EXPECT_EQ(layout->GetSubControl(2), b);
    EXPECT_EQ(layout->GetSubControl(3), nullptr);
    EXPECT_EQ(layout->GetSubControl(-1), nullptr);

    // Joining layouts updates the skin of every control.
    EXPECT_EQ(layouts.Add(layout), 0);
    EXPECT_EQ(layout->Owner(), &layouts);
    EXPECT_EQ(a->SkinUpdates, 2);
    layouts.SetSkinDataName("items");
    layouts.SetSkinDataName("items"); // unchanged: no update
    EXPECT_EQ(a->SkinUpdates, 3);
    layouts.ChangeSkinData();
    EXPECT_EQ(c->SkinUpdates, 4);

    // Extract hands ownership back to the caller, hence the delete further down.
    UcpSubControl* out = layout->Extract(1);
    ASSERT_EQ(out, c);
    EXPECT_EQ(c->Owner(), nullptr);
    EXPECT_EQ(c->SkinUpdates, 5);
    EXPECT_EQ(layout->Extract(5), nullptr);
    layout->Delete(7); // ignored
    layout->Delete(0); // frees a
    EXPECT_EQ(layout->GetCount(), 1);
    delete out;

    UcpScLayout* back = layouts.Extract(0);
    ASSERT_EQ(back, layout);
    EXPECT_EQ(back->Owner(), nullptr);
    EXPECT_EQ(layouts.GetCount(), 0);
    // A refused insert leaves the layout with the caller, so the same pointer can be inserted
    // again.
    layouts.Insert(1, back); // out of range: still ours
    EXPECT_EQ(layouts.GetCount(), 0);
    layouts.Insert(0, back);
    layouts.Add(new UcpScLayout);
    layouts.Move(1, 0);
    EXPECT_EQ(layouts.GetLayout(1), back);
    EXPECT_EQ(layouts.GetLayout(2), nullptr);
    layouts.Delete(0);
    EXPECT_EQ(layouts.GetLayout(0), back);
    // The rest is freed by the layouts (ASan watches).
}

TEST(SubControlLinks, InvalidateCursorAndEventsReachTheHostOnlyThroughTheLinks) {
    TestHost host;
    UcpSubControl loose;
    loose.Invalidate();
    loose.SetCursor(5);
    UcpScMouseEventDescription e(&loose, UcpScMouseEventDescription::ekClick);
    loose.HandleEvent(&e);
    // Without an owner there is no mouse position to ask for, so the answer is false even for a
    // rectangle around the origin.
    EXPECT_FALSE(loose.IsActive(TRect(-5, -5, 5, 5)));
    EXPECT_EQ(host.Invalidates + host.CursorCalls, 0);

    UcpScLayouts layouts(&host);
    auto* layout = new UcpScLayout;
    auto* c = new UcpSubControl;
    layout->Add(c);
    c->Invalidate(); // layout not in layouts yet
    EXPECT_EQ(host.Invalidates, 0);
    layouts.Add(layout);
    c->Invalidate();
    EXPECT_EQ(host.Invalidates, 1);
    // Setting the same cursor again is no change, so the host is called once.
    c->SetCursor(3);
    c->SetCursor(3);
    EXPECT_EQ(host.CursorCalls, 1);
    UcpScMouseEventDescription ev(c, UcpScMouseEventDescription::ekMouseEnter);
    EXPECT_EQ(ev.Button(), mbLeft);
    EXPECT_EQ(ev.X(), -1);
    EXPECT_EQ(ev.Y(), -1);
    c->HandleEvent(&ev);
    // The host counts invalidations and cursor calls separately, so the event is the only log
    // entry.
    EXPECT_EQ(host.Log, std::vector<std::string>{"ev:MouseEnter"});
}
