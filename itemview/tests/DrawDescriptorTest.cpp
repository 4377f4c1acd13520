/*
 * Checks how UcpDrawDescriptor saves and restores drawing state on an in-memory bitmap, and how
 * UcpInvalidateInfo holds its region. PushState stores the draw rectangle together with the canvas
 * state, PopState brings back the latest stored pair, and the destructor undoes pushes that were
 * never popped. Tests change the font, rectangle or clip between these calls and then look at what
 * survives.
 */
#include <gtest/gtest.h>

#include "itemview/UcpDrawDescriptor.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace {

class TestInfo : public UcpInvalidateInfo {
public:
    using UcpInvalidateInfo::UcpInvalidateInfo;
    // The constructor copies the region it is given, so the clone has its own handle. The caller
    // owns the returned object.
    UcpInvalidateInfo* Clone() const override { return new TestInfo(Region()); }
};

} // namespace

TEST(DrawDescriptor, PopOnAnEmptyStackChangesNothing) {
    TBitmap bmp(20, 20);
    UcpDrawDescriptor d(&bmp, TRect(1, 2, 3, 4), nullptr);
    // Set after construction, so a pop that fell back to the state at construction would lose the
    // 17.
    bmp.Canvas()->Font()->SetSize(17);
    d.PopState();
    EXPECT_EQ(d.GetDrawRect(), TRect(1, 2, 3, 4));
    EXPECT_EQ(bmp.Canvas()->Font()->Size(), 17);
    EXPECT_FALSE(d.GetPartialRepaint());
}

TEST(DrawDescriptor, ChildOfNoneIsEmptyAndChildOfParentIsIndependent) {
    UcpDrawDescriptor none(nullptr);
    EXPECT_EQ(none.Bitmap(), nullptr);
    EXPECT_EQ(none.GetDrawRect(), TRect());
    EXPECT_FALSE(none.GetPartialRepaint());
    none.PushState(); // no canvas: only the rectangle is kept
    // GetDrawRect returns a reference, so assigning to it changes the descriptor itself.
    none.GetDrawRect() = TRect(0, 0, 5, 5);
    none.PopState();
    EXPECT_EQ(none.GetDrawRect(), TRect());

    TBitmap bmp(20, 20);
    TestInfo info;
    UcpDrawDescriptor parent(&bmp, TRect(0, 0, 10, 10), &info);
    parent.PushState();
    UcpDrawDescriptor child(&parent);
    EXPECT_EQ(child.Bitmap(), &bmp);
    EXPECT_EQ(child.GetInvalidateInfo(), &info);
    EXPECT_TRUE(child.GetPartialRepaint());
    // The parent's open push is not inherited, so the child has nothing of its parent's to pop.
    EXPECT_EQ(child.StateCount(), 0);
    child.GetDrawRect().bottom += 8; // the thumbnail painter's selection frame
    EXPECT_EQ(child.GetDrawRect(), TRect(0, 0, 10, 18));
    EXPECT_EQ(parent.GetDrawRect(), TRect(0, 0, 10, 10));
}

TEST(DrawDescriptor, PopRestoresTheRectangleAndFontOfTheMatchingPush) {
    TBitmap bmp(20, 20);
    UcpDrawDescriptor d(&bmp, TRect(0, 0, 20, 20), nullptr);
    TFont* font = bmp.Canvas()->Font();
    font->SetSize(9);
    d.PushState();
    d.GetDrawRect() = TRect(5, 5, 10, 10);
    font->SetSize(30);
    // Saves the values current at this moment, rectangle (5,5,10,10) and size 30. The first pop
    // returns to these, the second to (0,0,20,20) and size 9.
    d.PushState();
    d.GetDrawRect() = TRect(6, 6, 7, 7);
    font->SetSize(40);
    d.PopState();
    EXPECT_EQ(d.GetDrawRect(), TRect(5, 5, 10, 10));
    EXPECT_EQ(font->Size(), 30);
    d.PopState();
    EXPECT_EQ(d.GetDrawRect(), TRect(0, 0, 20, 20));
    EXPECT_EQ(font->Size(), 9);
}

TEST(DrawDescriptor, DestructionRestoresTheCanvasOfTheFirstPush) {
    TBitmap bmp(20, 20);
    TCanvas* c = bmp.Canvas();
    c->Font()->SetSize(11);
    {
        // Two pushes are still open when the scope ends. The font must return to 11, from before
        // the first push, and not to the 25 that the second one saved.
        UcpDrawDescriptor d(&bmp, TRect(0, 0, 20, 20), nullptr);
        d.PushState();
        IntersectClipRect(c->Handle(), 0, 0, 5, 5);
        c->Font()->SetSize(25);
        d.PushState();
        ExcludeClipRect(c->Handle(), 0, 0, 2, 2);
    }
    EXPECT_EQ(c->Font()->Size(), 11);
    // The clip is gone: a fill reaches the whole bitmap.
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(0, 0, 20, 20));
    // (1,1) lies in the excluded corner and (15,15) outside the 5 by 5 clip, so both turn red only
    // if both clip changes were undone.
    EXPECT_EQ(c->Pixels(1, 1), clRed);
    EXPECT_EQ(c->Pixels(15, 15), clRed);
}

TEST(InvalidateInfo, KeepsItsOwnCopyOfTheRegion) {
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    TestInfo info(r);
    DeleteObject(r);
    ASSERT_NE(info.Region(), nullptr);
    EXPECT_TRUE(PtInRegion(info.Region(), 5, 5));
    std::unique_ptr<UcpInvalidateInfo> copy(info.Clone());
    ASSERT_NE(copy->Region(), nullptr);
    EXPECT_NE(copy->Region(), info.Region());
    EXPECT_TRUE(PtInRegion(copy->Region(), 9, 9));
    // Right and bottom edges are exclusive: a region of 0 to 10 contains (9,9) but not (10,10).
    EXPECT_FALSE(PtInRegion(copy->Region(), 10, 10));
    TestInfo none;
    EXPECT_EQ(none.Region(), nullptr);
}
