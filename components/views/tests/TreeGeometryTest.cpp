// Tree geometry: offsets, rectangles, hit codes, scroll ranges and the section interface.
#include <gtest/gtest.h>

#include <QImage>

#include "components/views/KivExtTreeView.h"

namespace {

using Node = TKivExtTreeViewNode;

struct Tree {
    TKivExtTreeView v{nullptr};
    Node* a;
    Node* a1;
    Node* a11;
    Node* b;
    Tree() {
        auto* n = v.Nodes();
        a = n->Add(nullptr, "a");
        a1 = n->AddChild(a, "a1");
        a11 = n->AddChild(a1, "a11");
        b = n->Add(nullptr, "b");
        a->Expand(true);
        // Eight pixels a character, whatever fonts the machine has.
        v.MeasureText = [](const Node*, const std::string& t) {
            return static_cast<int>(t.size()) * 8;
        };
    }
};

TEST(TreeGeometry, ColumnZeroOffsets) {
    Tree t;
    // Level 2, Indent 19, expander column reserved: 2*19 + 3 + 9 + 3.
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 0), 53);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 3), 41);
    t.v.SetShowCheckBoxes(true);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 2), 53);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 1), 53 + 11 + 3);
    TImageList images(nullptr);
    images.AddImage(QImage(16, 16, QImage::Format_ARGB32));
    t.v.SetImages(&images);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 0), 67); // no image index: no icon column
    t.a11->SetImageIndex(0);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 0), 67 + 16 + 3);
    t.a11->SetSelectedIndex(-1);
    t.v.SetSelected(t.a11);
    EXPECT_EQ(t.v.GetItemOffSet(t.a11, 0), 67); // a selected node shows SelectedIndex
    t.v.SetImages(nullptr);

    // Without children anywhere and without lines no expander column is reserved.
    TKivExtTreeView flat(nullptr);
    Node* r = flat.Nodes()->Add(nullptr, "r");
    flat.SetShowLines(false);
    EXPECT_EQ(flat.GetItemOffSet(r, 0), 3);
    flat.SetShowLines(true);
    EXPECT_EQ(flat.GetItemOffSet(r, 0), 15);
}

TEST(TreeGeometry, RectsAndHitCodes) {
    Tree t;
    t.v.SetShowCheckBoxes(true);
    // a1: level 1, button at 22, check box at 34, text at 48; rows are 16 high.
    EXPECT_EQ(t.v.GetExpandRect(t.a1), TRect(22, 3, 31, 12));
    EXPECT_EQ(t.v.GetCheckRect(t.a1), TRect(34, 2, 45, 13));
    EXPECT_TRUE(t.v.GetExpandRect(t.b).IsEmpty()); // no children
    const int y = 16 + 5;                          // inside a1's row
    struct Case {
        int x, y, code;
    };
    const Case cases[] = {
        {22, y, 0},      {31, y, 0},      {34, y, 1}, {45, y, 1}, {48, y, 3},
        {48 + 16, y, 3}, {48 + 17, y, 4}, {10, y, 4}, {-1, y, 4}, {201, y, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.v.GetHitTestInfo(c.x, c.y, t.a1), c.code) << c.x;
    EXPECT_EQ(t.v.GetHitTestInfo(30, y, nullptr), 4);

    // The icon answers 2 with or without check boxes.
    TImageList images(nullptr);
    images.AddImage(QImage(16, 16, QImage::Format_ARGB32));
    t.v.SetImages(&images);
    t.a1->SetImageIndex(0);
    EXPECT_EQ(t.v.GetHitTestInfo(t.v.GetItemOffSet(t.a1, 1) + 4, y, t.a1), 2);
    t.v.SetShowCheckBoxes(false);
    EXPECT_EQ(t.v.GetHitTestInfo(t.v.GetItemOffSet(t.a1, 1) + 4, y, t.a1), 2);
    t.v.SetImages(nullptr);

    // A narrow column 0 cuts the button; beyond it there is none.
    t.v.SetSectionWidth(0, 26);
    EXPECT_EQ(t.v.GetExpandRect(t.a1), TRect(22, 3, 26, 12));
    t.v.SetSectionWidth(0, 22);
    EXPECT_TRUE(t.v.GetExpandRect(t.a1).IsEmpty());
}

TEST(TreeGeometry, RowsPositionsAndItemAt) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 17 + 5 * 16); // header and five rows
    v.SetSectionWidth(0, 150);           // narrow enough for no horizontal bar
    for (int i = 0; i < 20; ++i)
        v.Nodes()->Add(nullptr, "n" + std::to_string(i));
    EXPECT_EQ(v.GetHeight(), 320);
    EXPECT_EQ(v.GetClientHeight(), 80);
    ASSERT_TRUE(v.VScrollBar()->Visible());
    EXPECT_EQ(v.VScrollBar()->Max(), 320);
    EXPECT_EQ(v.VScrollBar()->PageSize(), 80);
    EXPECT_EQ(v.VScrollBar()->LargeChange, 16);
    EXPECT_EQ(v.GetItemsDisplayRect(), TRect(0, 17, 200 - v.VScrollBar()->Width(), 97));
    EXPECT_EQ(v.GetItemAt(5, 0)->Text(), "n0");
    EXPECT_EQ(v.GetItemAt(5, 15)->Text(), "n0");
    EXPECT_EQ(v.GetItemAt(5, 16)->Text(), "n1");
    EXPECT_EQ(v.GetItemAt(5, 80), nullptr); // below the client area
    EXPECT_EQ(v.GetItemAt(-1, 5), nullptr);

    v.VScrollBar()->SetPosition(40);
    EXPECT_EQ(v.GetFirstVisibleNode()->Text(), "n2");
    EXPECT_EQ(v.GetItemPosition(v.Nodes()->GetItem(2)), -8);
    EXPECT_EQ(v.GetItemAt(5, 0)->Text(), "n2");
    EXPECT_EQ(v.GetItemAt(5, 8)->Text(), "n3");
    EXPECT_EQ(v.Nodes()->GetItem(3)->DisplayRect(drBounds),
              TRect(0, 8, 200 - v.VScrollBar()->Width(), 24));
    // A hidden node is expanded into view and scrolled to the top.
    Node* deep = v.Nodes()->AddChild(v.Nodes()->GetItem(15), "deep");
    v.SetVisibleNode(deep);
    EXPECT_TRUE(v.Nodes()->GetItem(15)->Expanded());
    EXPECT_EQ(v.GetItemPosition(deep), 0);
}

TEST(TreeGeometry, HorizontalBarFollowsSections) {
    TKivExtTreeView v(nullptr);
    v.SetBounds(0, 0, 200, 200);
    v.Nodes()->Add(nullptr, "x");
    v.AddSection("wide");
    v.SetSectionWidth(1, 150); // 200 + 150 > 200
    v.ChangeScrollSize();
    EXPECT_TRUE(v.HScrollBar()->Visible());
    EXPECT_EQ(v.HScrollBar()->Max(), 350);
    EXPECT_EQ(v.GetClientHeight(), 200 - 17 - v.HScrollBar()->Height());
    v.SetShowHScroll(false);
    EXPECT_FALSE(v.HScrollBar()->Visible());
    v.SetShowHeader(false);
    EXPECT_EQ(v.GetClientHeight(), 200);
}

TEST(TreeGeometry, Sections) {
    TKivExtTreeView v(nullptr);
    EXPECT_EQ(v.GetSectionsCount(), 1);
    EXPECT_EQ(v.GetSectionWidth(0), 200);
    v.ClearSections(); // one section: nothing happens
    EXPECT_EQ(v.GetSectionsCount(), 1);
    v.AddSection("b");
    v.AddSection("c");
    EXPECT_EQ(v.GetSectionWidth(2), 10);
    EXPECT_EQ(v.GetSectionsWidth(), 220);
    EXPECT_EQ(v.GetColumn(200), 0); // the border belongs to the left section
    EXPECT_EQ(v.GetColumn(201), 1);
    EXPECT_EQ(v.GetColumn(221), -1);
    v.SetSectionWidth(1, 2); // raised to MinSectionWidth
    EXPECT_EQ(v.GetSectionWidth(1), 10);
    v.SetSectionWidth(9, 50);
    EXPECT_EQ(v.GetSectionWidth(9), 0);
    EXPECT_EQ(v.GetSectionText(9), "");
    EXPECT_EQ(v.GetSectionImageIndex(9), -1);
    v.SetMinSectionWidth(4); // below 5: ignored
    v.SetMinSectionWidth(30);
    EXPECT_EQ(v.GetSectionWidth(1), 30);
    v.SetSortedColumn(2);
    v.DeleteSection();
    EXPECT_EQ(v.SortedColumn(), 1);
    v.SetSectionText(0, "kept");
    v.ClearSections();
    EXPECT_EQ(v.GetSectionsCount(), 1);
    EXPECT_EQ(v.GetSectionText(0), "kept");
    EXPECT_EQ(v.SortedColumn(), 0);
    EXPECT_EQ(TKivExtTreeView::GetTextOffSet(10, 25, taCenter), 7);
    EXPECT_EQ(TKivExtTreeView::GetTextOffSet(10, 25, taRightJustify), 15);
    EXPECT_EQ(TKivExtTreeView::GetTextOffSet(30, 25, taCenter), -2);
}

TEST(TreeGeometry, EmbeddedControlRowAndLimits) {
    TKivExtTreeView v(nullptr);
    auto* panel = new TPanel(&v);
    panel->SetHeight(40);
    Node* a = v.Nodes()->Add(nullptr, "a");
    v.Nodes()->Add(nullptr, "b");
    v.SetMultiSelect(true);
    v.SetControl(panel);
    EXPECT_FALSE(v.MultiSelect());
    v.SetMultiSelect(true);
    EXPECT_FALSE(v.MultiSelect());
    v.SetSelected(a);
    EXPECT_EQ(v.RowHeight(a), 41);
    EXPECT_EQ(v.GetHeight(), 57);
    v.SetIndent(0);
    v.SetItemHeight(-3);
    EXPECT_EQ(v.Indent(), 19);
    EXPECT_EQ(v.ItemHeight(), 16);
    v.SetHeaderHeight(-4);
    EXPECT_EQ(v.HeaderHeight(), 0);
    delete panel; // the view drops a control that goes away
    EXPECT_EQ(v.Control(), nullptr);
    EXPECT_EQ(v.RowHeight(a), 16);
}

} // namespace
