// The line container: index maps, layout, fixed lines, groups, scrolling, selection
// bookkeeping, snapping and drops.
#include "components/timelinectl/KivLineContainer.h"
#include "components/trimbar/tests/TrimTestKit.h"

namespace {

// No parameter service is bound here, so the tests cover what the container does by itself. Its
// height of 300 is what the scrolling test computes with.
struct ContainerTest : ::testing::Test {
    ContainerTest() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 700, 400);
        c = new TKivLineContainer3(form);
        c->SetParent(form);
        c->SetBounds(0, 0, 600, 300);
    }
    ~ContainerTest() override { delete form; }
    // The tops come in display order and include groups, so one comparison checks both the order
    // and the stacking of the items.
    std::vector<int> Tops() const {
        std::vector<int> t;
        for (int i = 0; i < c->ItemCount(); ++i)
            t.push_back(c->Item(i)->DrawRect.top);
        return t;
    }
    TForm* form;
    TKivLineContainer3* c;
};

TEST_F(ContainerTest, IndexMapsOfAGroupWithTwoLinesAndALineAfterIt) {
    TKivLineGroup3* g = c->AddGroup();
    c->AddLine(g);
    c->AddLine(g);
    c->AddLine(nullptr);
    ASSERT_EQ(c->ItemCount(), 4);
    EXPECT_EQ(c->Item(0), g);
    EXPECT_EQ(g->LineCount, 2);
    EXPECT_EQ(c->GetLineCount(), 3);
    // Three ways of counting meet here. The draw index takes a group with its lines as one step,
    // so 1 is the line after the group. The line index skips groups, so 2 is that same line. Both
    // lead to global index 3.
    EXPECT_EQ(c->DrawIndexToGlobalIndex(1), 3);
    EXPECT_EQ(c->LineIndexToGlobalIndex(2), 3);
    EXPECT_EQ(c->GroupIndexToGlobalIndex(0), 0);
    // A position past the end of the group is limited to the place just after its last line, which
    // is where a new line would go.
    EXPECT_EQ(c->IndexInGroupToGlobalIndex(g, 5), 3);
    EXPECT_EQ(c->GlobalIndexToLineIndex(2), 1);
    EXPECT_EQ(c->GlobalIndexToGroupIndex(2), -1);
    EXPECT_EQ(c->LineIndexToGlobalIndex(-1), -1);
    EXPECT_EQ(c->GroupIndexToGlobalIndex(1), -1);
    // Stacked: group 20, lines 60 each.
    EXPECT_EQ(Tops(), (std::vector<int>{0, 20, 80, 140}));
    EXPECT_EQ(c->TotalHeight(), 200);
}

TEST_F(ContainerTest, FixedLinesCountTheLinesOfFixedGroups) {
    TKivLineGroup3* g = c->AddGroup();
    c->AddLine(g);
    c->AddLine(g);
    c->AddLine(nullptr);
    c->SetFixedLines(1);
    // One fixed entry is asked for and it is the group, which brings its two lines along: 3 items,
    // with their bottom at 20 + 60 + 60 = 140. The getter still returns the 1 that was set.
    EXPECT_EQ(c->FixedLineCount, 3);
    EXPECT_EQ(c->GetFixedLines(), 1);
    EXPECT_EQ(c->FixedBottom(), 140);
    // Scrolling moves only what lies below the fixed area.
    c->Scroll(-30, 0);
    // The free line goes from 140 to 110 and so slides under the fixed area; it is not stopped at
    // the fixed bottom.
    EXPECT_EQ(Tops(), (std::vector<int>{0, 20, 80, 110}));
}

TEST_F(ContainerTest, InsertingIntoAClosedGroupMovesNothing) {
    TKivLineGroup3* g = c->AddGroup();
    c->AddLine(g);
    TKivLine3* after = c->AddLine(nullptr);
    c->CollapseExpand(0, false);
    EXPECT_FALSE(g->Expanded);
    // A closed group takes up just its own 20 pixels, so the line after it moves up from 80 to 20.
    EXPECT_EQ(after->DrawRect.top, 20);
    TKivLine3* hidden = c->AddLine(g);
    // The new line takes over the closed state of its group. It counts in LineCount at once but
    // gets no height until the group opens, when the next line lands at 20 + 2 * 60 = 140.
    EXPECT_FALSE(hidden->Expanded);
    EXPECT_EQ(after->DrawRect.top, 20);
    EXPECT_EQ(g->LineCount, 2);
    c->CollapseExpand(0, true);
    EXPECT_EQ(after->DrawRect.top, 140);
}

TEST_F(ContainerTest, GroupExpandingGetsTheFlipAndMayRefuse) {
    TKivLineGroup3* g = c->AddGroup();
    c->AddLine(g);
    std::vector<bool> asked;
    bool accept = false;
    c->OnGroupExpanding = [&](TObject*, TKivLineGroup3*, bool expand, bool& ok) {
        asked.push_back(expand);
        ok = accept;
    };
    c->CollapseExpand(0, true); // asks for "open" on an open group: the flip is offered
    EXPECT_EQ(asked, (std::vector<bool>{false}));
    EXPECT_TRUE(g->Expanded);
    accept = true;
    // The argument says "open", but with the handler agreeing the offered flip is carried out and
    // the open group closes.
    c->CollapseExpand(0, true);
    EXPECT_FALSE(g->Expanded);
}

TEST_F(ContainerTest, DeletingAGroupWithoutItsLinesUngroupsThem) {
    TKivLineGroup3* g = c->AddGroup();
    TKivLine3* a = c->AddLine(g);
    TKivLine3* b = c->AddLine(g);
    EXPECT_EQ(a->HorzOffset, 5);
    // With false the lines survive their group: they lose the pointer to it, the indent of 5 goes
    // back to 0, and the indexes and tops close the gap.
    c->DeleteGroup(0, false);
    EXPECT_EQ(c->GroupCount, 0);
    ASSERT_EQ(c->ItemCount(), 2);
    EXPECT_EQ(a->Group, nullptr);
    EXPECT_EQ(a->HorzOffset, 0);
    EXPECT_EQ(b->Index, 1);
    EXPECT_EQ(Tops(), (std::vector<int>{0, 60}));
    TKivLineGroup3* g2 = c->InsertGroup(0);
    c->AddLine(g2);
    // With true the group's own line goes too, so the two lines from before remain at their old
    // tops.
    c->DeleteGroup(0, true);
    EXPECT_EQ(c->ItemCount(), 2);
    EXPECT_EQ(Tops(), (std::vector<int>{0, 60}));
}

TEST_F(ContainerTest, LineHeightDefaultChangesOnlyLinesThatKeptIt) {
    TKivLine3* a = c->AddLine(nullptr);
    TKivLine3* b = c->AddLine(nullptr);
    b->SetHeight(90);
    // Line a still has the default height and follows it to 40. Line b was given 90 explicitly and
    // keeps it.
    c->SetLineHeight(40);
    EXPECT_EQ(a->Height, 40);
    EXPECT_EQ(b->Height, 90);
}

TEST_F(ContainerTest, MakeVisibleScrollsBelowTheFixedArea) {
    for (int i = 0; i < 8; ++i)
        c->AddLine(nullptr);
    c->SetFixedLines(1);
    TKivLine3* last = c->GetLine(7); // top 420, bottom 480 in a 300-high view
    c->MakeVisible(last);
    // The scroll is the smallest that shows the whole line: its bottom at 480 minus the view's 300
    // gives 180.
    EXPECT_EQ(c->ScrollPos, 180);
    EXPECT_EQ(last->DrawRect.bottom, 300);
    EXPECT_EQ(c->GetLine(0)->DrawRect.top, 0); // fixed
    c->MakeVisible(c->GetLine(2));             // top 120 - 180 = -60, above the fixed bottom 60
    EXPECT_EQ(c->ScrollPos, 60);
    // A line hidden above is brought to the fixed bottom at 60, not to 0 where the fixed line
    // would cover it: 120 - 60 = 60.
    EXPECT_EQ(c->GetLine(2)->DrawRect.top, 60);
    c->MakeVisible(c->GetLine(0)); // a fixed line never scrolls
    EXPECT_EQ(c->ScrollPos, 60);
}

TEST_F(ContainerTest, SelectingASelectionSelectsItsLineAndBack) {
    TKivLine3* a = c->AddLine(nullptr);
    TKivLine3* b = c->AddLine(nullptr);
    TKivSelection3* s1 = a->AddSelection();
    s1->SetPos(10, 20);
    TKivSelection3* s2 = b->AddSelection();
    s2->SetPos(10, 20);
    s1->SetSelected(true);
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(c->GetSelectSelection(), s1);
    EXPECT_EQ(c->GetActivedLine(), a);
    s2->SetSelected(true);
    EXPECT_TRUE(b->Selected);
    EXPECT_FALSE(a->Selected);
    // One clip is selected in the whole container, but each line remembers its own current one.
    // That memory is what brings s1 back when line a is selected again.
    EXPECT_FALSE(s1->Selected);
    EXPECT_EQ(c->GetSelectSelection(), s2);
    a->SetSelected(true); // the line's current selection comes back with it
    EXPECT_TRUE(s1->Selected);
    EXPECT_FALSE(s2->Selected);
    c->DeleteLine(0);
    // Deleting the selected line clears both pointers. Line b is not chosen in its place, although
    // it still holds a clip.
    EXPECT_EQ(c->GetActivedLine(), nullptr);
    EXPECT_EQ(c->GetSelectSelection(), nullptr);
}

} // namespace
