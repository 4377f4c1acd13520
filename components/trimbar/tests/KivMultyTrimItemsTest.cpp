/*
 * Exercises the selection and marker lists on their own, without a control. The tests edit items
 * through the lists, then compare the four values of a selection or count the calls of the change
 * callback given to the list. Refused edits must leave values and counts as they were.
 */
#include <gtest/gtest.h>

#include "components/trimbar/KivMultyTrimItems.h"

namespace {

struct Bounds {
    int s, e, fi, fo;
};

// A failed ASSERT leaves only this helper, which keeps the reads below off a null pointer; the
// calling test goes on.
void ExpectBounds(const TKivMTSelection* s, Bounds b) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Start(), b.s);
    EXPECT_EQ(s->End(), b.e);
    EXPECT_EQ(s->FadeIn(), b.fi);
    EXPECT_EQ(s->FadeOut(), b.fo);
}

TEST(TrimSelections, SplitKeepsTheFadesOnTheRightSide) {
    struct Case {
        int at;
        Bounds first, second;
    } cases[] = {
        {200, {100, 200, 150, 200}, {200, 400, 200, 350}}, // between the fades
        {120, {100, 120, 120, 120}, {120, 400, 150, 350}}, // inside the fade-in
        {380, {100, 380, 150, 350}, {380, 400, 380, 380}}, // inside the fade-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        int changes = 0;
        TKivMTSelections list([&](int, int) { ++changes; });
        list.SetUseFade(true);
        // The arguments run start, end, fade-out start, fade-in end: here the fade-in is 100..150
        // and the fade-out 350..400.
        list.Insert(0)->SetBounds(100, 400, 350, 150);
        // Drops what the set-up reported, so only Split is counted.
        changes = 0;
        EXPECT_TRUE(list.Split(0, c.at));
        EXPECT_EQ(changes, 1);
        ASSERT_EQ(list.GetCount(), 2);
        ExpectBounds(list.GetSelection(0), c.first);
        ExpectBounds(list.GetSelection(1), c.second);
    }
}

TEST(TrimSelections, SplitOutsideOrOnAnEdgeIsRefused) {
    TKivMTSelections list;
    list.Insert(0)->SetBounds(100, 400, 400, 100);
    EXPECT_FALSE(list.Split(0, 100));
    EXPECT_FALSE(list.Split(0, 400));
    // Index 1 is one past the only selection.
    EXPECT_FALSE(list.Split(1, 200));
    EXPECT_FALSE(list.Split(-1, 200));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(TrimSelections, SettersKeepTheOrderOfTheFourValues) {
    TKivMTSelections list;
    TKivMTSelection* s = list.Insert(0);
    // The end is set first, because a start beyond the end is refused, as 301 is below.
    s->SetEnd(300);
    s->SetStart(100);
    ExpectBounds(s, {100, 300, 100, 300}); // without fades the fades follow the ends
    s->SetStart(301);                      // beyond the end
    s->SetFadeIn(150);                     // no fades
    ExpectBounds(s, {100, 300, 100, 300});
    s->SetBounds(10, 20, 15, 18); // fade-out before fade-in
    ExpectBounds(s, {100, 300, 100, 300});

    list.SetUseFade(true);
    s->SetFadeIn(150);
    s->SetFadeOut(250);
    s->SetStart(160); // past the fade-in end
    s->SetEnd(240);   // before the fade-out start
    s->SetFadeIn(260);
    ExpectBounds(s, {100, 300, 150, 250});
}

TEST(TrimLists, BadIndexesAndChangeReports) {
    int changes = 0;
    TKivMTMarkers markers([&](int, int) { ++changes; });
    EXPECT_EQ(markers.Insert(1), nullptr);
    TKivMTMarker* m = markers.Insert(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Value(), 0);
    m->SetValue(5);
    m->SetValue(5); // unchanged: no report
    m->SetFixed(true);
    // One report each for the insert, the first SetValue and SetFixed; the refused insert gave
    // none.
    EXPECT_EQ(changes, 3);
    markers.Delete(3);
    EXPECT_EQ(markers.GetMarker(3), nullptr);
    EXPECT_EQ(changes, 3);
    markers.Clear();
    EXPECT_EQ(markers.GetCount(), 0);

    TKivMTSelections list;
    list.Insert(0);
    list.Insert(0)->SetEnd(5);
    EXPECT_EQ(list.GetSelection(0)->End(), 5); // inserted before the first
    list.Delete(-1);
    list.Delete(2);
    EXPECT_EQ(list.GetCount(), 2);
}

} // namespace
