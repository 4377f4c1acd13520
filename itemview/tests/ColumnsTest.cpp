// The column header: dividers, resizing, clicks, sort state, the columns' lifetime, and the
// pixels of a plain and a skinned header and of rows that cannot be used.
#include "itemview/tests/SkinFixture.h"
#include "itemview/tests/StackViewFixture.h"

#include <algorithm>
#include <tuple>

#include "itemview/UcpSkinData.h"

using namespace stacktest;
using viewtest::IsRgb;

namespace {

TEST_F(StackFixture, TheDividerIsCaughtWithinItsBand) {
    Fill(3);
    UcpColumns* cols = Columns({100, 50, 80}); // right edges at 100, 150, 230
    const struct {
        int x, divider;
    } cases[] = {{93, 0}, {92, -1}, {107, 0}, {108, -1}, {145, 1}, {237, 2}, {238, -1}};
    for (const auto& c : cases) {
        Move(c.x, 10);
        EXPECT_EQ(cols->DividerColumn(), c.divider) << c.x;
        EXPECT_EQ(container->Cursor(), c.divider >= 0 ? crHSplit : crDefault) << c.x;
    }
    // Two edges within reach: the later column wins.
    cols->GetItem(1)->SetWidth(10); // edges at 100 and 110
    Move(104, 10);
    EXPECT_EQ(cols->DividerColumn(), 1);
    // Leaving the header drops the divider and gives the cursor back.
    Move(104, 100);
    EXPECT_EQ(cols->DividerColumn(), -1);
    EXPECT_EQ(container->Cursor(), crDefault);
    cols->AllowColumnResize = false;
    Move(100, 10);
    EXPECT_EQ(cols->DividerColumn(), -1);
}

TEST_F(StackFixture, DraggingADividerResizesDownToTheMinimum) {
    Fill(3);
    UcpColumns* cols = Columns({100, 50});
    std::vector<std::tuple<int, int, TSectionTrackState>> track;
    cols->OnColumnTrack = [&](TObject*, int i, int w, TSectionTrackState s) {
        track.emplace_back(i, w, s);
    };
    Move(100, 10);
    Press(100, 10);
    EXPECT_TRUE(cols->GetIsColumnTracking());
    Move(60, 10, MK_LBUTTON);
    EXPECT_EQ(cols->GetItem(0)->Width(), 60);
    EXPECT_EQ(view->GetItemWidth(), 110);
    Move(0, 10, MK_LBUTTON);
    EXPECT_EQ(cols->GetItem(0)->Width(), 10);
    Move(5, 10, MK_LBUTTON);   // still the minimum: no event
    Move(20, 150, MK_LBUTTON); // anywhere while the capture is held
    EXPECT_EQ(cols->GetItem(0)->Width(), 20);
    Release(20, 150);
    EXPECT_FALSE(cols->GetIsColumnTracking());
    EXPECT_EQ(cols->DividerColumn(), -1); // released below the header
    EXPECT_EQ(view->CaptureCount(), 0);
    using T = std::tuple<int, int, TSectionTrackState>;
    EXPECT_EQ(track,
              (std::vector<T>{T(0, 100, tsTrackBegin), T(0, 60, tsTrackMove), T(0, 10, tsTrackMove),
                              T(0, 20, tsTrackMove), T(0, 20, tsTrackEnd)}));

    // A double click on a divider asks for the fitting width.
    view->OnColumnFitSizeRequest = [](TObject*, int i, int& w) { w = i == 1 ? 77 : w; };
    Move(70, 10); // the divider of column 1 at 20 + 50
    ASSERT_EQ(cols->DividerColumn(), 1);
    container->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(70, 10));
    EXPECT_EQ(cols->GetItem(1)->Width(), 77);
}

TEST_F(StackFixture, AClickNeedsTheReleaseOnThePressedColumn) {
    Fill(3);
    UcpColumns* cols = Columns({100, 50, 80});
    std::vector<int> clicks;
    cols->OnClick = [&](TObject* sender, int i) {
        EXPECT_EQ(sender, view);
        clicks.push_back(i);
    };
    Move(125, 10);
    Press(125, 10);
    EXPECT_EQ(cols->PressedColumn(), 1);
    Release(125, 10);
    Move(50, 10);
    Press(50, 10);
    Move(190, 10, MK_LBUTTON); // released over column 2
    Release(190, 10);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(cols->PressedColumn(), -1);
    EXPECT_EQ(cols->HotColumn(), 2);
    Move(190, 100); // the rows again
    EXPECT_EQ(cols->HotColumn(), -1);
    // Past the last column there is no column to press.
    Click(300, 10);
    EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(StackFixture, SortStateAndMinimumWidth) {
    UcpColumns* cols = Columns({100, 50, 80});
    std::vector<int> asked;
    bool accept = false;
    view->OnSortColumn = [&](TObject*, int i, bool& a) {
        asked.push_back(i);
        a = accept;
    };
    cols->SetForwardSort(false); // nothing sorted: ignored
    EXPECT_TRUE(cols->ForwardSort());
    cols->SetSortedColumn(5);
    EXPECT_EQ(cols->SortedColumn(), -1);
    cols->SetSortedColumn(2);
    EXPECT_EQ(cols->SortedColumn(), 2);
    cols->SetForwardSort(false); // refused by the handler
    EXPECT_TRUE(cols->ForwardSort());
    accept = true;
    cols->SetForwardSort(false);
    EXPECT_FALSE(cols->ForwardSort());
    cols->SetSortedColumn(1); // a new column sorts forward again
    EXPECT_TRUE(cols->ForwardSort());
    cols->SetSortedColumn(-3);
    EXPECT_EQ(cols->SortedColumn(), -1);
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 2, 1}));

    cols->SetMinColumnWidth(60);
    EXPECT_EQ(cols->GetItem(1)->Width(), 60);
    cols->GetItem(0)->SetWidth(20);
    EXPECT_EQ(cols->GetItem(0)->Width(), 60);
    cols->GetItem(0)->SetWidth(0); // ignored
    EXPECT_EQ(cols->GetItem(0)->Width(), 60);
    EXPECT_EQ(cols->FindFirstVisibleColumnIndex(), 0);
    cols->GetItem(1)->SetVisible(false);
    EXPECT_EQ(cols->FindNextVisibleColumnIndex(0), 2);
    EXPECT_EQ(cols->FindPrevVisibleColumnIndex(2), 0);
    EXPECT_EQ(cols->GetColumnPosition(2), 60);
}

TEST_F(StackFixture, ColumnsLeftInTheCallersHandsOutliveTheList) {
    UcpColumns* cols = Columns({100});
    std::vector<std::pair<int, int>> notices;
    cols->AllowColumnsDestroying = false;
    auto* kept = new UcpColumn("kept");
    std::unique_ptr<UcpColumn> owned(kept);
    cols->Insert(0, kept);
    EXPECT_EQ(kept->GetIndex(), 0);
    UcpColumn refused;
    cols->Insert(5, &refused); // out of range: ignored (and not taken)
    EXPECT_EQ(refused.Owner(), nullptr);
    EXPECT_EQ(cols->GetCount(), 2);
    cols->Delete(0);
    EXPECT_EQ(kept->Owner(), nullptr);
    EXPECT_EQ(kept->GetIndex(), -1);
    cols->Add(kept);
    // The view and its columns go; the column is still the caller's and knows no owner.
    auto* other = cols->GetItem(0);
    cols->Delete(0);
    delete other;
    delete view;
    view = nullptr;
    EXPECT_EQ(kept->Owner(), nullptr);
    kept->SetWidth(70);
    kept->SetCaption("still here");
    EXPECT_EQ(kept->Width(), 70);
}

// ---- pixels -----------------------------------------------------------------------------------

// Dark (text) pixels inside a rectangle.
int Ink(const QImage& img, int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

TEST_F(StackFixture, TheColumnsLayoutPutsEachSubItemInItsColumn) {
    Fill(4);
    UcpColumns* cols = Columns({100, 120, 120});
    view->SetShowColumnHeader(false);
    cols->GetItem(1)->SetMargin(4);
    cols->GetItem(2)->SetAlignment(taRightJustify);
    cols->GetItem(2)->SetMargin(4);
    auto item = [&](int i) { return static_cast<UcpStandardListItem*>(collection->GetItem(i)); };
    item(0)->SetSubItems({"WWW", "WWW"});
    item(1)->SetSubItems({"WWW"}); // nothing for the last column
    item(3)->SetSubItems({"WWW", "WWW", "no column for this"});
    painter->SetLayout(lColumns);
    view->GetSelectedItems()->Select(3);
    const QImage img = container->RenderCache()->ToImage();

    const TRect r0 = view->GetItemRect(0);
    ASSERT_EQ(r0.Width(), 340);
    auto row = [&](int i, int l, int r) {
        const TRect ri = view->GetItemRect(i); // inside the view's one-pixel outline
        return Ink(img, l, ri.top + 2, std::min(r, 399), ri.bottom - 1);
    };
    // The caption in the first column; sub-item 1 from the left of the second (after its
    // margin), sub-item 2 against the right of the third.
    EXPECT_GT(row(0, 0, 100), 0);
    EXPECT_GT(row(0, 104, 150), 0);
    EXPECT_EQ(row(0, 100, 104) + row(0, 170, 220), 0);
    EXPECT_GT(row(0, 290, 336), 0);
    EXPECT_EQ(row(0, 220, 270) + row(0, 336, 400), 0);
    // Missing sub-items leave their columns empty; an extra one has nowhere to go.
    EXPECT_GT(row(1, 104, 150), 0);
    EXPECT_EQ(row(1, 220, 400), 0);
    EXPECT_EQ(row(2, 100, 400), 0);
    EXPECT_EQ(row(3, 340, 400), 0);
    // The selected row is filled across its columns, with its texts still there.
    const TRect r3 = view->GetItemRect(3);
    EXPECT_TRUE(IsRgb(img.pixel(200, r3.top + 1), 0x8F, 0x8F, 0x8F, 2));
    EXPECT_TRUE(IsRgb(img.pixel(335, r3.top + 1), 0x8F, 0x8F, 0x8F, 2));
    EXPECT_TRUE(IsRgb(img.pixel(345, r3.top + 1), 127, 127, 127, 2)); // past the row
    EXPECT_GT(row(3, 104, 150), 0);

    // A hidden column takes its sub-item with it; the next one moves up beside the first.
    cols->GetItem(1)->SetVisible(false);
    const QImage hidden = container->RenderCache()->ToImage();
    const TRect h0 = view->GetItemRect(0);
    EXPECT_EQ(h0.Width(), 220);
    EXPECT_EQ(Ink(hidden, 100, h0.top + 2, 170, h0.bottom - 1), 0);
    EXPECT_GT(Ink(hidden, 170, h0.top + 2, 216, h0.bottom - 1), 0);
}

// An entry that cannot be used, as a file list shows a dangling link.
class GoneRow : public UcpStandardListItem {
public:
    using UcpStandardListItem::UcpStandardListItem;
    bool IsAvailable() const override { return false; }
};

// The darkest grey level inside a rectangle: the core of the text drawn there.
int Darkest(const QImage& img, const TRect& r) {
    int least = 255;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            least = std::min(least, qGray(img.pixel(x, y)));
    return least;
}

TEST_F(StackFixture, AnUnavailableRowShowsItsCaptionAndSubItemsGrey) {
    Columns({100, 120});
    view->SetShowColumnHeader(false);
    for (int i = 0; i < 3; ++i) {
        auto* item = i == 0 ? new UcpStandardListItem("WWW") : new GoneRow("WWW");
        item->SetSubItems({"WWW"});
        collection->Add(item);
    }
    painter->SetLayout(lColumns);
    view->GetSelectedItems()->Select(2);
    const QImage img = container->RenderCache()->ToImage();
    auto cell = [&](int i, int l, int r) {
        const TRect ri = view->GetItemRect(i); // inside the view's one-pixel outline
        return Darkest(img, TRect(l, ri.top + 2, r, ri.bottom - 1));
    };
    const int grey = qGray(static_cast<QRgb>(ColorToRGB(clGrayText)));
    EXPECT_LT(cell(0, 2, 100), 8);
    EXPECT_LT(cell(0, 100, 220), 8);
    EXPECT_NEAR(cell(1, 2, 100), grey, 8);
    EXPECT_NEAR(cell(1, 100, 220), grey, 8);
    // Selected, its caption stays white on the grey fill.
    EXPECT_NEAR(cell(2, 2, 100), 0x8F, 2);
}

TEST_F(StackFixture, ThePlainHeaderIsSilverWithTheNarrowCaptionClipped) {
    Fill(3);
    UcpColumns* cols = Columns({40, 100});
    cols->GetItem(0)->SetCaption("A caption far wider than its column");
    Move(60, 10);
    Press(60, 10); // column 1 pressed: white
    const QImage img = container->RenderCache()->ToImage();
    Release(60, 10);
    EXPECT_TRUE(IsRgb(img.pixel(39, 10), 0, 0, 0, 2)); // the outline between the columns
    EXPECT_TRUE(IsRgb(img.pixel(100, 17), 255, 255, 255, 2));
    EXPECT_TRUE(IsRgb(img.pixel(300, 10), 192, 192, 192, 2)); // the rest of the strip
    // The clipped caption stays inside column 0: column 1 holds no dark pixel.
    for (int x = 42; x < 138; ++x)
        for (int y = 2; y < 18; ++y)
            ASSERT_TRUE(IsRgb(img.pixel(x, y), 255, 255, 255, 2)) << x << "," << y;
    bool inked = false;
    for (int x = 1; x < 39; ++x)
        for (int y = 2; y < 18; ++y)
            inked = inked || qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(inked);
    EXPECT_TRUE(IsRgb(img.pixel(300, 150), 127, 127, 127, 2)); // the view's plain grey panel
}

TEST_F(StackFixture, TheSkinnedHeaderPaintsEachColumnsState) {
    RegisterUcpSkinData();
    const std::string keys = "RectNames=Views.Default.ColumnHeader.L Views.Default.ColumnHeader.C "
                             "Views.Default.ColumnHeader.R Views.Default.ColumnHeader.Activated.C\n"
                             "Views.Default.ColumnHeader.L.Client=2,2,8,8\n"
                             "Views.Default.ColumnHeader.L=30,0,40,10\n"
                             "Views.Default.ColumnHeader.C.Client=2,2,8,8\n"
                             "Views.Default.ColumnHeader.C=40,0,50,10\n"
                             "Views.Default.ColumnHeader.R.Client=2,2,8,8\n"
                             "Views.Default.ColumnHeader.R=50,0,60,10\n"
                             "Views.Default.ColumnHeader.Activated.C.Client=2,2,8,8\n"
                             "Views.Default.ColumnHeader.Activated.C=0,0,10,10\n";
    const std::string ini =
        "[SKINCONTROLS]\ncount=1\n0=UcpItemView:ucpskindata\n\n[UcpItemView]\npictureindex=0\n" +
        keys;
    const auto dir = itemviewtest::MakeSkin("header", ini, itemviewtest::Pictures());
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.string());
    Fill(3);
    Columns({100, 50, 80});
    view->SetSkinDataName("UcpItemView");
    container->SetSkinData(&skin);
    Move(125, 10); // column 1 hot
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(img.pixel(50, 10), 255, 255, 0));     // first column
    EXPECT_TRUE(IsRgb(img.pixel(125, 10), 255, 0, 0));      // the hot column
    EXPECT_TRUE(IsRgb(img.pixel(190, 10), 0, 255, 255));    // plain column
    EXPECT_TRUE(IsRgb(img.pixel(300, 10), 255, 0, 255));    // the rest of the strip
    EXPECT_TRUE(IsRgb(img.pixel(300, 150), 127, 127, 127)); // no background entry: grey panel
    container->SetSkinData(nullptr);
}

} // namespace
