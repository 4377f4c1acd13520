// The thumbnail grid: sizes and centring, the items and pictures it draws, the selected
// thumbnail's mark, selection by click, opening by double click and scrolling into view.
#include "app/thumbnails/CustomItemView.h"
#include "app/thumbnails/ThumbnailDraw.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"

#include <memory>
#include <tuple>

#include "platform/vcl/Forms.h"

using thumbtest::Grab;
using thumbtest::SolidBitmap;

namespace {

// TColor keeps red in its lowest byte, so this is red and not blue.
constexpr TColor kRed = 0x0000FF;

// Packs a point as mouse messages carry it, y in the high word and x in the low one. (20, 30)
// becomes 0x001E0014. The mask keeps the upper bits of a negative x out of y.
LPARAM Pos(int x, int y) {
    return static_cast<LPARAM>((static_cast<unsigned>(y) << 16) |
                               (static_cast<unsigned>(x) & 0xFFFF));
}

// Compares channel by channel, because a QRgb has red in its third byte and a TColor in its
// lowest. Each channel may be off by the tolerance.
bool IsColour(QRgb p, TColor c, int tolerance = 24) {
    return std::abs(qRed(p) - (c & 0xFF)) <= tolerance &&
           std::abs(qGreen(p) - ((c >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(p) - ((c >> 16) & 0xFF)) <= tolerance;
}

TEST(ThumbnailSize, FollowsThePageProportions) {
    // The page is fitted into 142 x 182 and fractions are cut off. Portrait A4 gives 182 x 210 /
    // 297 = 128.7, so 128; landscape gives 142 x 210 / 297 = 100.4, so 100. The sliver's 142 /
    // 5000 is raised to 1.
    const struct {
        bool known;
        double w, h;
        int cx, cy;
    } cases[] = {
        {true, 210, 297, 128, 182}, // portrait A4: limited by the height
        {true, 297, 210, 142, 100}, // landscape A4
        {false, 0, 0, 142, 182},    // size unknown
        {true, 0, 297, 142, 182},   // a size that cannot be used
        {true, 100, 100, 142, 142}, // square
        {true, 5000, 1, 142, 1},    // a sliver keeps a pixel
        {true, 1, 5000, 1, 182},
    };
    for (const auto& c : cases) {
        const TSize s = AppThumbnails::ThumbnailSize(c.known, c.w, c.h);
        EXPECT_EQ(s.cx, c.cx) << c.w << " x " << c.h;
        EXPECT_EQ(s.cy, c.cy) << c.w << " x " << c.h;
    }
}

TEST(ThumbnailSize, AsksTheOfficeFileForThePageSize) {
    auto fake = com::MakeObject<thumbtest::FakeOfficeFile>();
    AppServices::KivOfficeFile file(fake.Get());
    fake->pageWidth = 297;
    fake->pageHeight = 210;
    TSize s = AppThumbnails::ThumbnailSizeForPage(file, 0);
    EXPECT_EQ(std::tie(s.cx, s.cy), std::make_tuple(142, 100));
    // A width of 0 makes the fake's GetPageSize fail, so the page counts as one of unknown size
    // and gets the whole 142 x 182.
    fake->pageWidth = 0;
    s = AppThumbnails::ThumbnailSizeForPage(file, 0);
    EXPECT_EQ(std::tie(s.cx, s.cy), std::make_tuple(142, 182));
}

TEST(ThumbnailSize, DrawingNeedsAnObjectAndAPageInRange) {
    UcpStandardListCollection collection(nullptr);
    EXPECT_EQ(AppThumbnails::DrawThumbnail(AppServices::KivOfficeFile(), 0, &collection), nullptr);
    auto fake = com::MakeObject<thumbtest::FakeOfficeFile>();
    fake->pages = 2;
    AppServices::KivOfficeFile file(fake.Get());
    // With two pages the valid numbers are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, 2, &collection), nullptr);
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, -1, &collection), nullptr);
    // The refused requests must not leave an empty item behind.
    EXPECT_EQ(collection.GetCount(), 0);
}

// A tab switch empties the grid while the old document's worker may still have page k in
// flight: that request must not become item 0 (captioned k + 1) of the new document.
TEST(ThumbnailSize, OnlyTheNextPageIsFiled) {
    UcpStandardListCollection collection(nullptr);
    collection.AllowItemsDestroying = true; // as the grid's
    auto fake = com::MakeObject<thumbtest::FakeOfficeFile>();
    fake->pages = 4;
    AppServices::KivOfficeFile file(fake.Get());
    // Page 2 exists in the document, but the collection is empty, so only page 0 would be
    // accepted.
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, 2, &collection), nullptr);
    EXPECT_EQ(collection.GetCount(), 0);
    for (LONG page = 0; page < 2; ++page)
        EXPECT_NE(AppThumbnails::DrawThumbnail(file, page, &collection), nullptr);
    // Two items are filed, so the next page is 2. Both its predecessor and its successor are
    // refused, and the count stays at 2.
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, 1, &collection), nullptr); // repeated
    EXPECT_EQ(AppThumbnails::DrawThumbnail(file, 3, &collection), nullptr); // ahead
    ASSERT_EQ(collection.GetCount(), 2);
    // Captions count from 1, so the item at index 1 reads 2.
    EXPECT_EQ(static_cast<UcpStandardListItem*>(collection.GetItem(1))->GetCaption(), "2");
}

TEST(GridCentring, LeftOffsetSharesTheRestOfTheWidth) {
    // Three items with two gaps take 3 x 160 + 2 x 10 = 500, which leaves 20 of 520 and so 10 on
    // the left. At 100 the result is (100 - 160) / 2 = -30. At 325 two items do not fit, as they
    // need 330.
    const struct {
        int c, offset;
    } cases[] = {
        {520, 10},  // three columns, 20 left over
        {700, 15},  // four columns, 30 left over
        {160, 0},   // exactly one item
        {100, -30}, // narrower than one item: centred, cut on both sides
        {325, 2},   // the rest would hold another item: kept at the left
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppThumbnails::CentredLeftOffset(c.c, 160, 10), c.offset) << c.c;
}

// A complete grid on a form, wired by SetupGrid as in the program. The view's handlers collect
// selection changes in events and double clicks in opened, so tests can send mouse messages to the
// container and then compare what was reported. The form owns the container, view and collection;
// the painter belongs to the fixture.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 540, 500);
        container = new UcpContainer(form.get());
        container->SetParent(form.get());
        container->SetBounds(0, 0, 520, 480);
        view = new UcpWrappedLineView(form.get());
        collection = new UcpStandardListCollection(form.get());
        painter = std::make_unique<CCustomItemView>();
        AppThumbnails::SetupGrid(container, view, collection, painter.get());
        // Comes after SetBounds because the offset depends on the container's width: 520 gives 10.
        AppThumbnails::CentreGrid(container, view);
        view->OnSelectionChange = [this](TObject*, UcpEventDescription* desc) {
            auto* d = dynamic_cast<UcpSelectionChangeEventDesc*>(desc);
            // Changes of focus are left out, so the lists expected by the tests hold selection
            // steps only.
            if (d && d->Kind != ucpscFocusChanged)
                events.emplace_back(d->Index, d->Kind);
        };
        view->OnDblClick = [this](TObject*, TMouseButton, TShiftState, int, int) { ++opened; };
    }
    void TearDown() override {
        // The painter is not owned by the form, so it is detached first and the container never
        // refers to a painter that is gone.
        container->SetItemView(nullptr);
        form.reset();
    }

    // Adds one item with a solid picture in place of a rendered page. The collection takes the
    // item; the returned pointer is only for use while it stays there.
    UcpStandardListItem* AddPage(int w, int h, TColor colour) {
        // The count is read before the item is added, so the first caption is 1.
        auto* item = new UcpStandardListItem(std::to_string(collection->GetCount() + 1));
        auto* holder = new UcpBitmapContainer();
        std::unique_ptr<TBitmap> picture(SolidBitmap(w, h, colour));
        holder->Bitmap()->Assign(picture.get());
        item->SetGraphicContainer(holder);
        // Gives up the reference held since creation. The item keeps its own, so the picture goes
        // when the item does.
        holder->Release();
        collection->Add(item);
        return item;
    }

    std::unique_ptr<TForm> form;
    UcpContainer* container = nullptr;
    UcpWrappedLineView* view = nullptr;
    UcpStandardListCollection* collection = nullptr;
    std::unique_ptr<CCustomItemView> painter;
    std::vector<std::pair<int, int>> events;
    int opened = 0;
};

// Without the skin's entry the standard painter's built-in look marks the selection, on the
// view's plain grey background.
constexpr TColor kBuiltInSelected = 0x8F8F8F;
constexpr TColor kBackground = 0x7F7F7F;

TEST_F(GridFixture, TakesThePreviewsSettings) {
    EXPECT_EQ(view->ItemWidth(), 160);
    EXPECT_EQ(view->ItemHeight(), 220);
    EXPECT_EQ(view->ItemSpacing(), 10);
    EXPECT_FALSE(view->AllowDragDrop());
    EXPECT_EQ(view->SkinDataName(), "UcpItemView");
    EXPECT_EQ(view->SkinPrefix(), "Default");
    EXPECT_EQ(painter->Layout(), lThumbText);
    EXPECT_EQ(painter->ThumbAlignment(), taThumbTop);
    // The thumb area takes 200 of the cell's 220 pixels and leaves 20 for the caption.
    EXPECT_EQ(painter->ThumbSize(), 200);
    EXPECT_TRUE(painter->SkinPainter()->RgbaModeEnabled());
    EXPECT_EQ(view->ItemsOffsets().Left, 10);
    // Three cells of 160 with two gaps of 10 need 500 of the 520 pixels; a fourth would need 670.
    EXPECT_EQ(view->ComputeItemsInLineCount(), 3);
    // With single selection a click on another page replaces the selected one instead of adding to
    // it.
    EXPECT_FALSE(collection->GetSelectedItems()->GetMultiSelect());
    EXPECT_TRUE(collection->AllowItemsDestroying);
}

TEST_F(GridFixture, ThumbnailsAppearForEachPageAndTheSelectedOneIsMarked) {
    for (int i = 0; i < 5; ++i)
        AddPage(128, 182, kRed);
    view->GetSelectedItems()->Select(1);
    form->Show();
    const QImage shot = Grab(container);

    for (int i = 0; i < 5; ++i) {
        const TRect r = view->GetItemRect(i);
        SCOPED_TRACE(i);
        // The page picture fills the middle of its thumb area.
        EXPECT_TRUE(IsColour(shot.pixel(r.left + 80, r.top + 90), kRed));
        // Only the selected cell's corner carries the selection mark.
        const QRgb corner = shot.pixel(r.left + 2, r.top + 2);
        if (i == 1)
            EXPECT_TRUE(IsColour(corner, kBuiltInSelected));
        else
            EXPECT_TRUE(IsColour(corner, kBackground));
    }
    // Past the last item: background.
    const TRect after = view->GetItemRect(5);
    // Index 5 has no item, but GetItemRect still gives its place: second row, third column.
    EXPECT_TRUE(IsColour(shot.pixel(after.left + 80, after.top + 90), kBackground));
}

TEST_F(GridFixture, AnUnselectedPictureIsDrawnNarrowerThanASelectedOne) {
    AddPage(140, 180, kRed);
    AddPage(140, 180, kRed);
    view->GetSelectedItems()->Select(0);
    form->Show();
    const QImage shot = Grab(container);
    // Counts the red pixels on one row through the picture, 90 pixels below the top of the cell,
    // across the cell's whole width.
    auto redWidth = [&](int index) {
        const TRect r = view->GetItemRect(index);
        int n = 0;
        for (int x = r.left; x < r.right; ++x)
            n += IsColour(shot.pixel(x, r.top + 90), kRed) ? 1 : 0;
        return n;
    };
    // The frame takes one pixel at each side, so 138 red ones remain here and 130 in the
    // unselected cell.
    EXPECT_EQ(redWidth(0), 140 - 2); // inside the one-pixel frame
    EXPECT_EQ(redWidth(1), 132 - 2);
}

TEST_F(GridFixture, AClickSelectsAPageAndADoubleClickOpensIt) {
    for (int i = 0; i < 5; ++i)
        AddPage(128, 182, kRed);
    form->Show();
    Application->ProcessMessages();

    const TRect r4 = view->GetItemRect(4);
    container->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Pos(r4.left + 20, r4.top + 20));
    container->Perform(WM_LBUTTONUP, 0, Pos(r4.left + 20, r4.top + 20));
    // Asserted before the first selected index is read, as an empty selection has none.
    ASSERT_EQ(view->GetSelectedItems()->GetCount(), 1);
    EXPECT_EQ(view->GetSelectedItems()->GetItemIndex(0), 4);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{4, ucpscSelected}}));
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 4);

    const TRect r0 = view->GetItemRect(0);
    container->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Pos(r0.left + 20, r0.top + 20));
    container->Perform(WM_LBUTTONUP, 0, Pos(r0.left + 20, r0.top + 20));
    // The list still starts with the first click. Moving the selection reports a clearing, with -1
    // because it belongs to no single item, and then the new choice.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{
                          {4, ucpscSelected}, {-1, ucpscCleared}, {0, ucpscSelected}}));
    EXPECT_EQ(view->GetSelectedItems()->GetItemIndex(0), 0);
    const QImage shot = Grab(container);
    EXPECT_TRUE(IsColour(shot.pixel(r0.left + 2, r0.top + 2), kBuiltInSelected));
    EXPECT_TRUE(IsColour(shot.pixel(r4.left + 2, r4.top + 2), kBackground));
    // The focused thumbnail carries the focus frame just outside its cell.
    EXPECT_TRUE(IsColour(shot.pixel(r0.left - 2, r0.top + 40), clBlack));
    // The focus went to item 0 along with the click, so the frame around item 4 is gone.
    EXPECT_TRUE(IsColour(shot.pixel(r4.left - 2, r4.top + 40), kBackground));

    // A press between the cells selects nothing new.
    container->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Pos(r0.right + 4, r0.top + 20));
    // Four pixels past the cell lies within the 10-pixel gap, so the press hits no item. It must
    // not clear the selection either, or a fourth event would appear.
    EXPECT_EQ(events.size(), 3u);
    container->Perform(WM_LBUTTONUP, 0, Pos(r0.right + 4, r0.top + 20));

    container->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(r0.left + 20, r0.top + 20));
    EXPECT_EQ(opened, 1);
}

TEST_F(GridFixture, MakeVisibleScrollsAnItemIntoView) {
    // Only the last page is green, so a green pixel later proves that this very item came into
    // view. Twenty items in three columns make seven rows, far more than 480 pixels can show.
    for (int i = 0; i < 20; ++i)
        AddPage(128, 182, i == 19 ? 0x00FF00 : kRed);
    form->Show();
    EXPECT_EQ(view->ScrollOffsetY(), 0);
    view->MakeVisible(19, false);
    const TRect r = view->GetItemRect(19);
    // The rectangle follows the scroll position, so both edges have to lie within the visible
    // height.
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, view->VisibleArea().bottom);
    const QImage shot = Grab(container);
    EXPECT_TRUE(IsColour(shot.pixel(r.left + 80, r.top + 90), 0x00FF00));
    // Already visible: nothing moves.
    const int top = view->ScrollOffsetY();
    // Item 18 shares the last row with item 19, as 18 / 3 and 19 / 3 both give 6, so it is in view
    // already.
    view->MakeVisible(18, true);
    EXPECT_EQ(view->ScrollOffsetY(), top);
    view->MakeVisible(0, false);
    EXPECT_EQ(view->ScrollOffsetY(), 0);
}

TEST_F(GridFixture, ClearingFreesTheItemsAndTheirPictures) {
    AddPage(10, 10, kRed);
    auto* item = static_cast<UcpStandardListItem*>(collection->GetItem(0));
    UcpGraphicContainer* holder = item->GetGraphicContainer();
    // The extra reference keeps the holder alive past Clear, so its count can still be read.
    holder->AddRef();
    EXPECT_EQ(holder->RefCount(), 2);
    view->GetSelectedItems()->Select(0);
    collection->Clear();
    EXPECT_EQ(collection->GetCount(), 0);
    // The item's reference has gone and the test's own is left, which shows that the item was
    // really freed.
    EXPECT_EQ(holder->RefCount(), 1);
    EXPECT_EQ(view->GetSelectedItems()->GetCount(), 0);
    holder->Release();
    form->Show();
    const QImage shot = Grab(container);
    // The middle of the first cell, which starts at x = 10, where the picture used to be.
    EXPECT_TRUE(IsColour(shot.pixel(90, 100), kBackground));
}

TEST_F(GridFixture, ItemsWithoutAPictureKeepTheirPlace) {
    collection->Add(new UcpStandardListItem("1"));
    AddPage(128, 182, kRed);
    form->Show();
    const QImage shot = Grab(container);
    // The item without a picture still takes the first cell, so the red page stays in the second.
    EXPECT_TRUE(IsColour(shot.pixel(view->GetItemRect(0).left + 80, 100), kBackground));
    EXPECT_TRUE(IsColour(shot.pixel(view->GetItemRect(1).left + 80, 100), kRed));
}

} // namespace
