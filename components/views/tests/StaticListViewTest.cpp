// The static list view's painter: which items it skips, the handler's veto, pictures, the
// selection rules and one item in each view style, recorded through the items' DrawIcon and
// sampled from the painted picture.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "components/views/StaticListView.h"
#include "platform/vcl/Forms.h"

namespace {

struct Drawn {
    int index;
    TRect rect;
};

class RecItem : public TStaticListItem {
public:
    RecItem(TListItems* owner, std::vector<Drawn>* log) : TStaticListItem(owner), log_(log) {}
    void DrawIcon(TCanvas* canvas, const TRect& rect) override {
        log_->push_back({Index(), rect});
        TStaticListItem::DrawIcon(canvas, rect);
    }

private:
    std::vector<Drawn>* log_;
};

class RecView : public TStaticListView {
public:
    using TStaticListView::TStaticListView;
    std::vector<Drawn> drawn;
    bool Draw(int index) {
        TCustomDrawState s;
        return CustomDrawItem(Items()->Item(index), s, cdPrePaint);
    }

protected:
    TListItem* CreateListItem() override { return new RecItem(Items(), &drawn); }
};

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}
QRgb Rgb(TColor c) {
    return spskin::ToQColor(c).rgb() & 0xFFFFFF;
}

struct StaticView : ::testing::Test {
    TForm form{nullptr};
    RecView* v = nullptr;
    TImageList large{nullptr}, small{nullptr};
    void SetUp() override {
        v = new RecView(&form);
        v->SetParent(&form);
        v->SetBounds(0, 0, 250, 150);
        large.SetWidth(32);
        large.SetHeight(32);
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        large.AddImage(red);
        small.AddImage(red.copy(0, 0, 16, 16));
        for (int i = 0; i < 12; ++i) {
            TListItem* item = v->Items()->Add();
            item->SetCaption("item " + std::to_string(i));
            item->SetImageIndex(0);
        }
    }
};

TEST_F(StaticView, SkipsRowsFarAboveAndHonoursTheVeto) {
    v->SetViewStyle(vsReport);
    v->Columns() = {{"Name", 200}};
    v->ColumnsChanged();
    const int rh = v->RowHeight();
    ASSERT_TRUE(v->VScrollBar()->Visible());
    // Item 0's bottom is 20 + rh - position.
    v->VScrollBar()->SetPosition(40 + rh); // bottom exactly -20: drawn
    EXPECT_EQ(v->Items()->Item(0)->DisplayRect(drBounds).bottom, -20);
    EXPECT_FALSE(v->Draw(0));
    ASSERT_EQ(v->drawn.size(), 1u);
    v->drawn.clear();
    v->VScrollBar()->SetPosition(41 + rh); // bottom -21: skipped without drawing
    EXPECT_FALSE(v->Draw(0));
    EXPECT_TRUE(v->drawn.empty());

    // A handler that clears the flag leaves the item undrawn by anyone.
    v->VScrollBar()->SetPosition(0);
    std::vector<int> asked;
    v->OnCustomDrawItem = [&](TObject*, TListItem* item, TCustomDrawState, bool& draw) {
        asked.push_back(item->Index());
        draw = item->Index() != 1;
    };
    const QImage img = v->RenderImage();
    EXPECT_EQ(asked.front(), 0);
    bool drewOne = false;
    for (const auto& d : v->drawn)
        drewOne = drewOne || d.index == 1;
    EXPECT_FALSE(drewOne);
    const TRect icon1 = v->Items()->Item(1)->DisplayRect(drIcon);
    EXPECT_EQ(Px(img, icon1.left + 2, icon1.top + 2), Rgb(clWindow)); // no picture at all
}

TEST_F(StaticView, PicturesInEveryStyle) {
    v->SetLargeImages(&large);
    v->SetSmallImages(&small);
    v->Items()->Item(1)->SetImageIndex(1); // past the list: no picture, rest still drawn
    QImage img = v->RenderImage();
    const TRect i0 = v->Items()->Item(0)->DisplayRect(drIcon);
    EXPECT_EQ(Px(img, (i0.left + i0.right) / 2, (i0.top + i0.bottom) / 2), 0xFF0000u);
    const TRect i1 = v->Items()->Item(1)->DisplayRect(drIcon);
    EXPECT_EQ(Px(img, (i1.left + i1.right) / 2, (i1.top + i1.bottom) / 2), Rgb(clWindow));
    for (TViewStyle s : {vsList, vsReport}) {
        v->SetViewStyle(s);
        v->Columns() = {{"Name", 200}};
        v->ColumnsChanged();
        img = v->RenderImage();
        const TRect r = v->Items()->Item(0)->DisplayRect(drIcon);
        EXPECT_EQ(Px(img, r.left + 8, r.top + 8), 0xFF0000u) << s;
    }
    // Small-icon view clears the item's background only.
    v->SetViewStyle(vsSmallIcon);
    v->drawn.clear();
    img = v->RenderImage();
    EXPECT_TRUE(v->drawn.empty());
    const TRect r = v->Items()->Item(0)->DisplayRect(drIcon);
    EXPECT_EQ(Px(img, r.left + 8, r.top + 8), Rgb(clWindow));
}

TEST_F(StaticView, IconRectangleWithoutLargeImagesStaysAsGiven) {
    v->drawn.clear();
    v->RenderImage();
    ASSERT_FALSE(v->drawn.empty());
    EXPECT_EQ(v->drawn[0].rect, v->Items()->Item(0)->DisplayRect(drIcon));
    v->SetLargeImages(&large);
    v->drawn.clear();
    v->RenderImage();
    const TRect cell = v->Items()->Item(0)->DisplayRect(drIcon);
    EXPECT_EQ(v->drawn[0].rect, TRect((cell.left + cell.right - 32) / 2, cell.top,
                                      (cell.left + cell.right + 32) / 2, cell.bottom));
}

TEST_F(StaticView, SelectionRules) {
    v->SetViewStyle(vsReport);
    v->Columns() = {{"Name", 200}};
    v->ColumnsChanged();
    v->SetItemIndex(0);
    v->SetHideSelection(true);
    // Unfocused with HideSelection: no fill, yet the text takes the selected-text colour
    // (white on white here: no dark text pixels in the label).
    QImage img = v->RenderImage();
    const TRect label = v->Items()->Item(0)->DisplayRect(drLabel);
    bool dark = false;
    for (int x = label.left; x < label.right; ++x)
        for (int y = label.top; y < label.bottom; ++y)
            dark = dark || qGray(img.pixel(x, y)) < 128;
    EXPECT_FALSE(dark);
    EXPECT_EQ(Px(img, label.left + 3, label.top + 1), Rgb(clWindow));
    // Shown selection: the highlight ends 2 pixels after a short caption...
    v->SetHideSelection(false);
    img = v->RenderImage();
    const QRgb sel = Rgb(clBtnShadow);
    EXPECT_EQ(Px(img, label.left + 3, label.top + 1), sel);
    EXPECT_NE(Px(img, label.right - 2, label.top + 1), sel);
    // ...and spans the label with RowSelect.
    v->SetRowSelect(true);
    img = v->RenderImage();
    EXPECT_EQ(Px(img, label.right - 2, label.top + 1), sel);
    // Icon view frames the icon of an unselected item with IconBorder.
    v->SetViewStyle(vsIcon);
    v->SetLargeImages(&large);
    v->SetIconBorder(true);
    img = v->RenderImage();
    const TRect cell = v->Items()->Item(1)->DisplayRect(drIcon);
    const int left = (cell.left + cell.right - 32) / 2 - 1;
    EXPECT_EQ(Px(img, left, (cell.top + cell.bottom) / 2), Rgb(clHighlight));
}

} // namespace
