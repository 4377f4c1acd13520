#include "components/timeline/KivMarkers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Markers, ListKeepsOrderAndReportsEveryChangeOnce) {
    TKivMarkers3 list;
    std::vector<TKivMarker3*> heard;
    TKivMarker3* early = list.AddMarker(1); // before any callback: nothing to hear
    list.SetOnChange([&](TKivMarker3* m) { heard.push_back(m); });
    TKivMarker3* b = list.AddMarker(2);
    TKivMarker3* c = list.AddMarker(3);
    ASSERT_EQ(heard, (std::vector<TKivMarker3*>{b, c}));
    heard.clear();

    // The callback given later reaches the marker that was there already.
    early->SetValue(1.5);
    early->SetValue(1.5); // same value: silent
    early->SetCaption("");
    early->SetVisible(true);
    early->SetFullDraw(false);
    EXPECT_EQ(heard, (std::vector<TKivMarker3*>{early}));

    // Inserting at the last index appends after it; in the middle it inserts.
    TKivMarker3* last = list.InsertMarker(2, 9);
    EXPECT_EQ(list.IndexOf(last), 3);
    TKivMarker3* mid = list.InsertMarker(1, 5);
    EXPECT_EQ(list.IndexOf(mid), 1);
    TKivMarker3* appended = list.InsertMarker(-3, 7);
    EXPECT_EQ(list.GetMarker(5), appended);

    list.Move(0, 4);
    EXPECT_EQ(list.GetMarker(4), early);
    list.Move(0, 99); // outside: ignored
    EXPECT_EQ(list.GetMarker(4), early);
    EXPECT_EQ(list.GetMarker(6), nullptr);
    EXPECT_EQ(list.GetMarker(-1), nullptr);

    heard.clear();
    list.DeleteMarker(17);
    EXPECT_TRUE(heard.empty());
    list.DeleteMarker(0);
    EXPECT_EQ(heard, (std::vector<TKivMarker3*>{nullptr}));
    list.SetActivedMarker(2);
    list.SetActivedMarker(2);
    EXPECT_EQ(heard.size(), 2u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(heard.size(), 3u);
}
