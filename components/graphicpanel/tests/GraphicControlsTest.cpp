/*
 * Exercises the item model behind the graphic panel without any panel. Start rectangles clamp what
 * they are given, and the item turns them into drawn rectangles by a factor and an offset per
 * axis, where index 0 is horizontal and 1 vertical. Registered links hear what happens to the
 * items, and an item drops its image list when that list is destroyed.
 */
#include <gtest/gtest.h>

#include "components/graphicpanel/KivGraphicControls.h"
#include "components/graphicpanel/KivGraphicPanelUtils.h"

namespace {

TEST(GraphicControlRect, SizesNeverGoNegative) {
    TKivGraphicControlRect r;
    r.SetBounds(10, 10, 20, 20);
    // The index picks the side: 0 is left, 2 is width. Negative values are stored as 0.
    r.SetSize(2, -5);
    EXPECT_EQ(r.Width(), 0);
    r.SetSize(0, -3);
    EXPECT_EQ(r.Left(), 0);
    EXPECT_EQ(r.Top(), 10);

    int changes = 0;
    r.OnChange = [&](TObject*) { ++changes; };
    // The calls above left exactly 0, 10, 0, 20, so setting it again must not raise OnChange.
    r.SetBounds(0, 10, 0, 20); // unchanged
    EXPECT_EQ(changes, 0);
    // A refusal keeps the old bounds and also suppresses OnChange.
    r.OnCanChange = [](TObject*, TRect&, bool& allow) { allow = false; };
    r.SetBounds(1, 2, 3, 4);
    EXPECT_EQ(r.Left(), 0);
    EXPECT_EQ(changes, 0);
}

TEST(GraphicControl, InnerRectanglesStayInsideTheStartRectangle) {
    TKivGraphicControls items(nullptr);
    auto* it = items.Add();
    EXPECT_EQ(it->StartRect()->Width(), 50);
    // The start rectangle is 50 wide, so 60 is pulled back to 50, which leaves no room for any
    // width.
    it->IconStartRect()->SetLeft(60);
    EXPECT_EQ(it->IconStartRect()->Left(), 50);
    EXPECT_EQ(it->IconStartRect()->Width(), 0);
    // A negative left moves the right edge along.
    it->TextStartRect()->SetBounds(-5, 0, 20, 10);
    EXPECT_EQ(it->TextStartRect()->Left(), 0);
    EXPECT_EQ(it->TextStartRect()->Width(), 20);
}

TEST(GraphicControl, RectanglesScaleAndMove) {
    TKivGraphicControls items(nullptr);
    auto* it = items.Add();
    it->StartRect()->SetBounds(3, 3, 5, 5);
    it->SetAspect(0, 1.5);
    it->SetAspect(1, 2.0);
    it->SetOffset(0, 10);
    it->SetOffset(1, 20);
    // Sizes are scaled, rounded with halves going up, then shifted: X is 10 + round(4.5) = 15, Y
    // is 20 + 6 = 26, and the width is round(7.5) = 8.
    const auto& r = it->ControlRect();
    EXPECT_FLOAT_EQ(r.X, 15);
    EXPECT_FLOAT_EQ(r.Y, 26);
    EXPECT_FLOAT_EQ(r.Width, 8);
    EXPECT_FLOAT_EQ(r.Height, 10);
    // Icon rectangles sit inside the item's area.
    it->IconStartRect()->SetBounds(1, 1, 2, 2);
    EXPECT_FLOAT_EQ(it->IconRect().X, 15 + 2); // round(1.5) = 2
    EXPECT_FLOAT_EQ(it->IconRect().Y, 26 + 2);
}

TEST(GraphicControl, FontHeightFollowsTheSmallerFactor) {
    TKivGraphicControls items(nullptr);
    auto* it = items.Add();
    it->Font()->SetHeight(-11);
    it->SetAspect(0, 2.0);
    it->SetAspect(1, 1.5);
    // The smaller factor is 1.5: 11 * 1.5 = 16.5, rounded to 17 and returned without the sign.
    EXPECT_EQ(it->ScaledFontHeight(), 17);
}

TEST(GraphicControls, LinksHearAddsChangesAndListSwaps) {
    TKivGraphicControls items(nullptr);
    std::vector<std::pair<int, TKivGraphicControl*>> heard;
    TKivLink link;
    link.OnChange = [&](TKivLink* l) { heard.emplace_back(l->Kind, l->Control); };
    items.RegisterLink(&link);
    auto* it = items.Add();
    ASSERT_FALSE(heard.empty());
    // Searched for rather than expected first, so Add may send other notices too.
    EXPECT_TRUE(std::find(heard.begin(), heard.end(), std::make_pair(int(lkAdded), it)) !=
                heard.end());
    heard.clear();
    it->SetCaption("x");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(int(lkChanged), it));
    heard.clear();
    it->SetCaption("x"); // same value: nothing
    EXPECT_TRUE(heard.empty());
    // A change inside the update pair stays silent, and EndUpdate sends no late notice for it.
    it->BeginUpdate();
    it->SetColor(clRed);
    it->EndUpdate();
    EXPECT_TRUE(heard.empty());

    TImageList list(nullptr);
    it->SetIconImages(&list);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].first, int(lkImageListChanged));
    // The link is declared after items and so destroyed before it; it has to be taken off the list
    // while it still exists.
    items.UnregisterLink(&link);
    EXPECT_THROW(items.GetGraphicControl(5), EListError);
}

TEST(GraphicControl, IconFollowsTheImageListAndForgetsItWhenDestroyed) {
    TKivGraphicControls items(nullptr);
    auto* it = items.Add();
    auto* list = new TImageList(nullptr);
    it->SetIconImages(list);
    it->SetIconImageIndex(0);
    EXPECT_EQ(it->IconBitmap(), nullptr); // index outside the list
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    list->AddImage(red); // the list's change rebuilds the icon
    ASSERT_NE(it->IconBitmap(), nullptr);
    Gdiplus::Color c;
    it->IconBitmap()->GetPixel(3, 3, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    delete list;
    EXPECT_EQ(it->IconImages(), nullptr);
    EXPECT_EQ(it->IconBitmap(), nullptr);
}

TEST(GraphicPanelUtils, ColourConversion) {
    // A TColor keeps red in its low byte: 0x00332211 is red 0x11, green 0x22, blue 0x33.
    EXPECT_EQ(TColorToColor(0x00332211), 0xFF112233u);
    EXPECT_EQ(TColorToColor(clRed), 0xFFFF0000u);
    EXPECT_EQ(TGraphicToBitmap(nullptr, 0), nullptr);
    EXPECT_EQ(TGraphicToBitmap(static_cast<TGraphic*>(nullptr)), nullptr);
}

} // namespace
