// The skinned list view: geometry per view style, owner data, the delete hook, custom-draw
// stages, selection and focus through the message path, scrolling and default painting.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/skin/SkinListView.h"
#include "platform/vcl/Forms.h"

namespace {

// The views need an initialised Application. A global environment does this once, before the first
// test runs.
class Env : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};
// Runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the object,
// so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

// Packs a point as mouse messages carry it: x in the low word, y in the high word.
LPARAM At(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Exposes the protected hooks and records the custom-draw calls.
class ProbeView : public TspSkinCustomListView {
public:
    using TspSkinCustomListView::TspSkinCustomListView;
    std::vector<std::string> calls;
    bool skipItems = false;

protected:
    // Asks for calls before and after painting, for items and sub-items but not for the control as
    // a whole. Widening this would add entries to the sequence that CustomDrawStages expects.
    bool IsCustomDrawn(TCustomDrawTarget t, TCustomDrawStage s) override {
        return t != dtControl && (s == cdPrePaint || s == cdPostPaint);
    }
    // Logs stage, index and an s for a selected item, so post1s means that item 1 is done and was
    // selected.
    bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage s) override {
        calls.push_back((s == cdPrePaint ? "pre" : "post") + std::to_string(item->Index()) +
                        (state.Contains(cdsSelected) ? "s" : ""));
        return !skipItems;
    }
    // The stage is left out of the text, so a second call for the same cell would show up as a
    // repeated entry.
    bool CustomDrawSubItem(TListItem* item, int sub, TCustomDrawState, TCustomDrawStage) override {
        calls.push_back("sub" + std::to_string(item->Index()) + "." + std::to_string(sub));
        return true;
    }
};

TEST(SkinListView, GeometryPerViewStyle) {
    TspSkinCustomListView v(nullptr);
    v.SetBounds(0, 0, 250, 150);
    for (int i = 0; i < 6; ++i)
        v.Items()->Add()->SetCaption("item" + std::to_string(i));
    // Icon view: 76-wide cells, three to a row.
    EXPECT_EQ(v.IconCellWidth(), 76);
    // 250 pixels hold three cells of 76, so item 4 is in the second row and second column.
    EXPECT_EQ(v.ItemRect(4, drBounds).left, 76);
    EXPECT_EQ(v.ItemRect(4, drBounds).top, v.IconCellHeight());
    EXPECT_EQ(v.ItemRect(0, drIcon), TRect(0, 2, 76, 34));
    EXPECT_EQ(v.IndexAt(80, v.IconCellHeight() + 3), 4);
    // Report: rows under a 20-pixel header; the label ends with column 0.
    v.SetViewStyle(vsReport);
    v.Columns() = {{"Name", 100}, {"Size", 60}};
    v.ColumnsChanged();
    // The row height is asked from the view, so the checks below hold whatever its value is.
    const int rh = v.RowHeight();
    // The row spans both columns, 100 + 60 pixels, and two rows lie above it below the header. The
    // label starts at 16, after the space for the icon.
    EXPECT_EQ(v.ItemRect(2, drBounds), TRect(0, 20 + 2 * rh, 160, 20 + 3 * rh));
    EXPECT_EQ(v.ItemRect(2, drLabel), TRect(16, 20 + 2 * rh, 100, 20 + 3 * rh));
    EXPECT_EQ(v.IndexAt(5, 10), -1); // the header
    // x 120 is in the second column: a hit anywhere along the row counts, not just on the label.
    EXPECT_EQ(v.IndexAt(120, 20 + rh + 1), 1);
    // List: columns of cells flowing down, then right.
    v.SetViewStyle(vsList);
    for (int i = 0; i < 20; ++i)
        v.Items()->Add();
    // A visible horizontal scroll bar takes 16 pixels off the height. With rows counted from 0,
    // item number rows is the first one of the second column.
    const int rows = (150 - (v.HScrollBar()->Visible() ? 16 : 0)) / rh;
    EXPECT_EQ(v.ItemRect(rows, drBounds).left, v.ListColumnWidth());
    EXPECT_EQ(v.ItemRect(rows, drBounds).top, 0);
    v.SetViewStyle(vsSmallIcon);
    EXPECT_EQ(v.ItemRect(1, drBounds).top, rh);
    // There are 6 + 20 items, so 26 is one past the last and gives an empty rectangle.
    EXPECT_TRUE(v.ItemRect(26, drBounds).IsEmpty());
}

TEST(SkinListView, OwnerDataFetchesIntoOneItemAndScrolls) {
    TspSkinCustomListView v(nullptr);
    v.SetBounds(0, 0, 200, 100);
    v.SetViewStyle(vsReport);
    v.SetShowColumnHeaders(false);
    v.Columns() = {{"Name", 150}};
    v.SetOwnerData(true);
    std::vector<int> fetched;
    // Fills the shared item each time a row is requested; fetched keeps the order of the requests.
    v.OnData = [&](TObject*, TListItem* item) {
        fetched.push_back(item->Index());
        item->SetCaption("row" + std::to_string(item->Index()));
    };
    v.SetItemsCount(10000);
    EXPECT_EQ(v.Items()->Count(), 10000);
    TListItem* a = v.Items()->Item(5);
    TListItem* b = v.Items()->Item(9000);
    EXPECT_EQ(a, b); // the same transient object, filled for each row
    // a now shows row 9000 as well. A caller must copy what it needs before asking for another
    // row.
    EXPECT_EQ(b->Caption(), "row9000");
    EXPECT_EQ(v.Items()->Add(), nullptr); // no own items in owner-data mode
    // Painting fetches only the rows on screen.
    fetched.clear();
    v.RenderImage();
    // The bound is the number of whole rows that fit plus two, far below the 10000 rows of the
    // list.
    EXPECT_LE(fetched.size(), static_cast<size_t>(100 / v.RowHeight() + 2));
    ASSERT_TRUE(v.VScrollBar()->Visible());
    v.MakeIndexVisible(5000, false);
    EXPECT_EQ(v.TopIndex(), 5000 - (100 - (v.HScrollBar()->Visible() ? 16 : 0)) / v.RowHeight());
    v.SetItemIndex(9999);
    v.SetItemsCount(50); // the selection past the end goes
    EXPECT_EQ(v.SelCount(), 0);
}

TEST(SkinListView, DeleteHookSelectionAndFocus) {
    TForm form(nullptr);
    // The form is the owner and frees the view, so the test does not delete it.
    auto* v = new TspSkinCustomListView(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 250, 150);
    v->SetViewStyle(vsReport);
    v->Columns() = {{"Name", 200}};
    for (int i = 0; i < 5; ++i)
        v->Items()->Add()->SetCaption("i" + std::to_string(i));
    std::vector<std::string> deleted;
    // Reads the caption inside the hook, which works only if the hook runs while the item still
    // has its data.
    v->OnDeletion = [&](TObject*, TListItem* item) { deleted.push_back(item->Caption()); };
    int changes = 0;
    v->OnChange = [&](TObject*) { ++changes; };
    const int rh = v->RowHeight();
    // The y value skips the 20-pixel header and three rows, then goes 2 pixels into row 3.
    v->Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(30, 20 + 3 * rh + 2));
    v->Perform(WM_LBUTTONUP, 0, At(30, 20 + 3 * rh + 2));
    EXPECT_EQ(v->ItemIndex(), 3);
    EXPECT_EQ(v->FocusedIndex(), 3);
    // One click may report several changes, so the exact number is left open.
    EXPECT_GT(changes, 0);
    v->Perform(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(v->ItemIndex(), 2);
    v->Items()->Delete(0);
    EXPECT_EQ(deleted, std::vector<std::string>{"i0"});
    EXPECT_EQ(v->ItemIndex(), 1); // the selection follows its item
    EXPECT_EQ(v->Selected()->Caption(), "i2");
    v->Items()->Clear();
    // Clear calls the hook for each of the four items left, after the one from Delete.
    EXPECT_EQ(deleted.size(), 5u);
    EXPECT_EQ(v->SelCount(), 0);
    EXPECT_EQ(v->FocusedIndex(), -1);
}

TEST(SkinListView, CustomDrawStages) {
    ProbeView v(nullptr);
    v.SetBounds(0, 0, 250, 150);
    v.SetViewStyle(vsReport);
    v.Columns() = {{"A", 100}, {"B", 50}, {"C", 50}};
    v.Items()->Add();
    v.Items()->Add();
    v.SetItemIndex(1);
    v.RenderImage();
    // Column 0 belongs to the item itself, so three columns give sub-items 1 and 2. They are drawn
    // between the two item stages, and one item is finished before the next starts.
    EXPECT_EQ(v.calls, (std::vector<std::string>{"pre0", "sub0.1", "sub0.2", "post0", "pre1s",
                                                 "sub1.1", "sub1.2", "post1s"}));
}

TEST(SkinListView, DefaultPaintingPerStyle) {
    TspSkinCustomListView v(nullptr);
    v.SetBounds(0, 0, 250, 150);
    TImageList small(nullptr), large(nullptr);
    large.SetWidth(32);
    large.SetHeight(32);
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    large.AddImage(red);
    // The small list gets a 16 x 16 cut of the same picture, matching the size of its images.
    small.AddImage(red.copy(0, 0, 16, 16));
    v.SetLargeImagesBase(&large);
    v.SetSmallImagesBase(&small);
    v.Items()->Add()->SetImageIndex(0);
    v.Items()->Add()->SetImageIndex(5); // no such picture: nothing drawn, no failure
    QImage img = v.RenderImage();
    // The mask removes alpha. 38 is the middle of the 76-pixel cell and 18 the middle of the icon,
    // which spans y 2 to 34.
    EXPECT_EQ(img.pixel(38, 18) & 0xFFFFFF, 0xFF0000u); // centred large icon
    EXPECT_EQ(img.pixel(76 + 38, 18) & 0xFFFFFF, 0xFFFFFFu);
    for (TViewStyle s : {vsSmallIcon, vsList, vsReport}) {
        v.SetViewStyle(s);
        v.Columns() = {{"A", 120}};
        v.ColumnsChanged();
        img = v.RenderImage();
        // The icon's place differs by style, so it is taken from ItemRect; adding 8 reaches the
        // middle of a 16-pixel icon.
        const TRect icon = v.ItemRect(0, drIcon);
        EXPECT_EQ(img.pixel(icon.left + 8, icon.top + 8) & 0xFFFFFF, 0xFF0000u) << s;
    }
}

} // namespace
