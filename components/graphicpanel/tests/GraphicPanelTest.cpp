/*
 * Drives a graphic panel through layout, mouse messages, hints and painting. Layout turns each
 * item's start rectangle into its drawn one, using factors taken from the panel's size and its
 * start size. The mouse tests send window messages through Perform and read back item statuses,
 * the active and pressed item and the click events. The paint tests compare single pixels, either
 * of a snapshot bitmap or of the grabbed widget, so their probe points follow from the layout
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "components/graphicpanel/KivGraphicPanel.h"
#include "platform/vcl/Forms.h"

namespace {

// Packs a point as Windows mouse messages do, x in the low word and y in the high word. The mask
// keeps a negative x from spilling into the y half.
LPARAM At(int x, int y) {
    return static_cast<LPARAM>((y << 16) | (x & 0xFFFF));
}

// Forces the alpha byte to full, so the expected values can be written as opaque colours whatever
// the bitmap stores there.
QRgb PixelOf(TBitmap& b, int x, int y) {
    return b.Image().pixel(x, y) | 0xFF000000u;
}

// The bounds are start coordinates; where the item is drawn also depends on the panel's show style
// and factors.
TKivGraphicControl* AddItem(TKivGraphicPanel& p, int l, int t, int w, int h) {
    auto* it = p.GraphicControls()->Add();
    it->StartRect()->SetBounds(l, t, w, h);
    return it;
}

TEST(GraphicPanel, KeepAspectCentresTheWorkRectangle) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 800, 400);
    p.SetStartWidth(600);
    p.SetStartHeight(380);
    p.SetShowStyle(ssKeepAspect);
    // Height over width of the start size, about 0.633. At the full height of 400 the work
    // rectangle is 400 / 0.633 = 631.6 wide, which leaves 84.2 on either side.
    const double r = 380.0 / 600.0;
    EXPECT_NEAR(p.WorkRect().X, (800 - 400 / r) / 2, 0.01);
    EXPECT_NEAR(p.WorkRect().Y, 0, 0.01);
    EXPECT_NEAR(p.WorkRect().Width, 400 / r, 0.01);
    EXPECT_NEAR(p.WorkRect().Height, 400, 0.01);
    // Keeping the aspect means one factor for both axes, 400 / 380 = 1.053, set by the tighter
    // direction.
    EXPECT_NEAR(p.FactorX(), 400.0 / 380.0, 1e-4);
    EXPECT_NEAR(p.FactorY(), 400.0 / 380.0, 1e-4);

    p.SetShowStyle(ssProportional);
    // Proportional scales each axis on its own, here by 1.333 and 1.053, and fills the whole
    // client area.
    EXPECT_NEAR(p.FactorX(), 800.0 / 600.0, 1e-9);
    EXPECT_NEAR(p.FactorY(), 400.0 / 380.0, 1e-9);
    EXPECT_FLOAT_EQ(p.WorkRect().X, 0);
    EXPECT_FLOAT_EQ(p.WorkRect().Width, 800);

    // Items added later take the layout at once.
    auto* it = AddItem(p, 60, 38, 60, 38);
    // 60 * 1.333 = 80 and 38 * 1.053 = 40.
    EXPECT_NEAR(it->ControlRect().X, 80, 0.5);
    EXPECT_NEAR(it->ControlRect().Y, 40, 0.5);
}

TEST(GraphicPanel, ZeroStartSizesDoNotScaleToInfinity) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 100, 100);
    p.SetStartWidth(0);
    p.SetStartHeight(0);
    p.SetShowStyle(ssProportional);
    // A zero start size would divide by zero, so the factor falls back to 1.
    EXPECT_DOUBLE_EQ(p.FactorX(), 1.0);
    EXPECT_DOUBLE_EQ(p.FactorY(), 1.0);
}

// Two items side by side on a 200 by 100 panel: a covers 10 to 60 across, b covers 100 to 150, and
// both run from 10 to 60 down. The gap and the edges serve as places that hit no item.
class PanelMouse : public ::testing::Test {
protected:
    void SetUp() override {
        p.SetBounds(0, 0, 200, 100);
        a = AddItem(p, 10, 10, 50, 50);
        b = AddItem(p, 100, 10, 50, 50);
        p.OnClick = [this](TObject*, TKivGraphicControl* c) {
            ++clicks;
            // Each click overwrites this, also with null, so a test sees the item of the latest
            // click only.
            clicked = c;
        };
        p.OnChangeStatus = [this](TKivGraphicControl*, TKivGraphicControlStatuses) { ++changes; };
    }
    void Press(int x, int y) { p.Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Release(int x, int y) { p.Perform(WM_LBUTTONUP, 0, At(x, y)); }
    void Move(int x, int y) { p.Perform(WM_MOUSEMOVE, 0, At(x, y)); }
    TKivGraphicPanel p{nullptr};
    TKivGraphicControl* a = nullptr;
    TKivGraphicControl* b = nullptr;
    int clicks = 0, changes = 0;
    TKivGraphicControl* clicked = nullptr;
};

TEST_F(PanelMouse, ClickNamesTheItem) {
    Press(20, 20);
    EXPECT_TRUE(a->Statuses().Contains(gcsPressed));
    EXPECT_TRUE(a->Statuses().Contains(gcsSelected));
    EXPECT_EQ(p.PressedControl(), a);
    Release(20, 20);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, a);
    EXPECT_FALSE(a->Statuses().Contains(gcsPressed));
    EXPECT_TRUE(a->Statuses().Contains(gcsHot));
    EXPECT_TRUE(a->Statuses().Contains(gcsSelected));
    EXPECT_GT(changes, 0);
    // A press elsewhere clears the selection.
    Press(110, 20);
    EXPECT_FALSE(a->Statuses().Contains(gcsSelected));
    EXPECT_TRUE(b->Statuses().Contains(gcsSelected));
}

TEST_F(PanelMouse, PressOnOneReleaseOnAnotherClicksNothing) {
    Press(20, 20);
    Release(110, 20);
    // The panel still raises its click, but with a null item, because press and release hit
    // different ones.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, nullptr);
    Press(5, 5); // outside every item
    Release(5, 5);
    EXPECT_EQ(clicked, nullptr);
}

TEST_F(PanelMouse, OverlappingItemsLaterOneIsPressed) {
    // b now covers 30 to 80 both ways, so the point 40, 40 lies in both items.
    b->StartRect()->SetBounds(30, 30, 50, 50);
    Press(40, 40);
    EXPECT_TRUE(a->Statuses().Contains(gcsPressed));
    EXPECT_TRUE(b->Statuses().Contains(gcsPressed));
    // Both items under the point take the pressed and selected statuses, but only the later one is
    // reported as pressed and clicked.
    EXPECT_TRUE(a->Statuses().Contains(gcsSelected));
    EXPECT_EQ(p.PressedControl(), b);
    Release(40, 40);
    EXPECT_EQ(clicked, b);
}

TEST_F(PanelMouse, DisabledHiddenOrRefusedItemsAreNeverHit) {
    a->SetEnabled(false);
    b->SetVisible(false);
    // The hint shows that a disabled item is skipped for hints as well as for the mouse.
    a->SetHint("a");
    a->SetShowHint(true);
    Move(20, 20);
    Press(20, 20);
    Release(20, 20);
    Press(110, 20);
    Release(110, 20);
    EXPECT_FALSE(a->Statuses().Contains(gcsHot));
    EXPECT_FALSE(a->Statuses().Contains(gcsSelected));
    EXPECT_FALSE(b->Statuses().Contains(gcsSelected));
    EXPECT_EQ(clicked, nullptr);
    EXPECT_EQ(p.GetActiveControl(), nullptr);
    TKivHintInfo info;
    // A zero answer to CM_HINTSHOW lets the hint appear; any other value holds it back.
    EXPECT_NE(p.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);

    // Enabled again, a could turn hot on the next move, so only the handler's refusal can keep it
    // from doing so.
    a->SetEnabled(true);
    p.OnControlMouseEnter = [](TKivGraphicControl*, int, int, bool& enter) { enter = false; };
    Move(20, 20);
    EXPECT_FALSE(a->Statuses().Contains(gcsHot));
}

TEST_F(PanelMouse, HoverHintCursorAndLeave) {
    a->SetHint("Open a file");
    a->SetShowHint(true);
    a->SetCursor(crHandPoint);
    p.SetHint("panel");
    Move(20, 20);
    EXPECT_EQ(p.GetActiveControl(), a);
    EXPECT_TRUE(a->Statuses().Contains(gcsHot));
    EXPECT_EQ(p.ShownCursor(), crHandPoint);
    TKivHintInfo info;
    EXPECT_EQ(p.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, "Open a file");

    // An item without ShowHint shows nothing, not even the panel's hint.
    Move(110, 20);
    // b never had a cursor set, so the hand must not linger after leaving a.
    EXPECT_EQ(p.ShownCursor(), crDefault);
    info = {};
    EXPECT_NE(p.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);

    // Off every item: the panel's own hint only when asked for.
    Move(5, 95);
    info = {};
    EXPECT_NE(p.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    p.SetShowOnlyControlsHint(false);
    EXPECT_EQ(p.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, "panel");

    Move(20, 20);
    Press(20, 20);
    // The mouse leaves with the button still down, so both the hot and the pressed status have to
    // go.
    p.Perform(WM_MOUSELEAVE);
    EXPECT_FALSE(a->Statuses().Contains(gcsHot));
    EXPECT_FALSE(a->Statuses().Contains(gcsPressed));
}

TEST_F(PanelMouse, ToolTipRequestsAskThePanel) {
    // The part before the bar is the short hint for the popup, the part after it the long one,
    // which ends up in Application->Hint.
    a->SetHint("Open a file|Opens a book");
    a->SetShowHint(true);
    Move(20, 20);
    // A help event carries the position twice, in widget and in screen coordinates, so the second
    // is mapped from the first.
    QHelpEvent onItem(QEvent::ToolTip, QPoint(20, 20), p.Peer()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(p.Peer(), &onItem);
    EXPECT_EQ(Application->Hint(), "Opens a book");
    Move(110, 20); // b has no hint
    QHelpEvent onOther(QEvent::ToolTip, QPoint(110, 20), p.Peer()->mapToGlobal(QPoint(110, 20)));
    QApplication::sendEvent(p.Peer(), &onOther);
    // With nothing to show for b, the panel must leave the request unaccepted.
    EXPECT_FALSE(onOther.isAccepted());
}

TEST_F(PanelMouse, DoubleClickNamesTheLastClickedItem) {
    TKivGraphicControl* dbl = nullptr;
    int dbls = 0;
    p.OnDblClick = [&](TObject*, TKivGraphicControl* c) {
        ++dbls;
        dbl = c;
    };
    Press(110, 20);
    Release(110, 20);
    // Windows sends the double-click message after a complete press and release, so the test does
    // the same.
    p.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At(110, 20));
    EXPECT_EQ(dbls, 1);
    EXPECT_EQ(dbl, b);
}

TEST_F(PanelMouse, DeletedItemIsForgotten) {
    Move(20, 20);
    Press(20, 20);
    EXPECT_EQ(p.GetActiveControl(), a);
    // The item is deleted directly while it is both hovered and pressed. The panel has to drop
    // both pointers, or the release below would work on a dead object.
    delete a;
    EXPECT_EQ(p.GetActiveControl(), nullptr);
    EXPECT_EQ(p.PressedControl(), nullptr);
    Release(20, 20);
    EXPECT_EQ(clicked, nullptr);
}

TEST(GraphicPanelPaint, SnapshotDrawsColourItemsAndSpans) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 100, 50);
    p.SetColor(clLime);
    auto* it = AddItem(p, 10, 10, 20, 20);
    it->SetColor(clBlue);
    // Relative to the item, so the icon covers 15 to 20 both ways. The probe at 17, 17 hits it,
    // while 12, 12 hits the item's colour only.
    it->IconStartRect()->SetBounds(5, 5, 5, 5);
    it->SetIconColor(clRed);
    auto* label = AddItem(p, 40, 0, 60, 50);
    label->TextStartRect()->SetBounds(0, 0, 60, 50);
    label->SetColor(clWhite);
    // Large bold block characters give wide areas of plain colour, so enough pixels pass the tests
    // below.
    label->Font()->SetHeight(-40);
    label->Font()->SetColor(clBlack);
    label->Font()->SetStyle(TFontStyles{fsBold});
    label->SetCaption("<font color=\"#FF0000\">\xE2\x96\x88</font>\xE2\x96\x88"); // two blocks

    TBitmap shot(100, 50);
    p.GetSnapShot(&shot);
    EXPECT_EQ(PixelOf(shot, 2, 2), 0xFF00FF00u);   // panel colour
    EXPECT_EQ(PixelOf(shot, 12, 12), 0xFF0000FFu); // item colour
    EXPECT_EQ(PixelOf(shot, 17, 17), 0xFFFF0000u); // icon colour
    // The caption: some red pixels (the span) and some black ones (the rest), no tags drawn.
    int red = 0, black = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 40; x < 100; ++x) {
            const QRgb c = PixelOf(shot, x, y);
            // The limits leave room for smoothed glyph edges, whose colours are mixed with the
            // white behind them.
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                ++red;
            if (qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60)
                ++black;
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(black, 30);
}

TEST(GraphicPanelPaint, SnapshotLaysOutForTheBitmapThenForTheClient) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 100, 50);
    p.SetStartWidth(100);
    p.SetStartHeight(50);
    p.SetShowStyle(ssProportional);
    p.SetColor(clWhite);
    auto* it = AddItem(p, 50, 25, 50, 25);
    it->SetColor(clBlue);
    // Twice the start size, so the item's 50, 25, 50, 25 is drawn at 100, 50, 100, 50. The first
    // probe lies just outside it, the other two inside.
    TBitmap shot(200, 100);
    p.GetSnapShot(&shot);
    EXPECT_EQ(PixelOf(shot, 90, 40), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOf(shot, 110, 60), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(shot, 190, 90), 0xFF0000FFu);
    // Taking the snapshot must not leave the bitmap's layout behind: the item is back at the
    // client's factor of 1.
    EXPECT_FLOAT_EQ(it->ControlRect().X, 50);
    EXPECT_FLOAT_EQ(it->ControlRect().Width, 50);
}

TEST(GraphicPanelPaint, BackgroundPictureFillsTheWorkRectangle) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 80, 40);
    p.SetColor(clBlack);
    p.SetStartWidth(40);
    p.SetStartHeight(40);
    p.SetShowStyle(ssKeepAspect); // work rectangle 20, 0, 40, 40
    TImageList list(nullptr);
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    list.AddImage(green);
    p.SetBackgroundImages(&list);
    p.SetBackgroundImageIndex(0);
    TBitmap shot(80, 40);
    p.GetSnapShot(&shot);
    // The probes at 5 and 75 lie in the side margins, which keep the panel's colour; 40 is the
    // middle of the picture.
    EXPECT_EQ(PixelOf(shot, 5, 20), 0xFF000000u);
    EXPECT_EQ(PixelOf(shot, 40, 20), 0xFF00FF00u);
    EXPECT_EQ(PixelOf(shot, 75, 20), 0xFF000000u);
}

TEST(GraphicPanelPaint, DestroyedBackgroundListIsForgotten) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 40, 40);
    p.SetColor(clBlack);
    // On the heap, so that it can be destroyed while the panel and an item both still use it.
    auto* list = new TImageList(nullptr);
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    list->AddImage(green);
    p.SetBackgroundImages(list);
    p.SetBackgroundImageIndex(0);
    auto* it = AddItem(p, 0, 0, 10, 10);
    it->SetIconImages(list);
    // Proves there was a composite to lose, so the null after the delete means something.
    EXPECT_NE(p.BackgroundComposite(), nullptr);
    delete list;
    EXPECT_EQ(p.BackgroundImages(), nullptr);
    EXPECT_EQ(it->IconImages(), nullptr);
    EXPECT_EQ(p.BackgroundComposite(), nullptr);
    // Painting afterwards must still work and shows the plain panel colour.
    TBitmap shot(40, 40);
    p.GetSnapShot(&shot);
    EXPECT_EQ(PixelOf(shot, 30, 30), 0xFF000000u);
}

TEST(GraphicPanelPaint, ColourChangeReachesTheComposite) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 40, 40);
    p.SetStartWidth(20);
    p.SetStartHeight(40);
    // A 20 by 40 start size in a 40 by 40 client gives a work rectangle from 10 to 30 across; x =
    // 2 is margin and x = 20 is picture.
    p.SetShowStyle(ssKeepAspect); // the picture covers the middle half only
    TImageList list(nullptr);
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    list.AddImage(green);
    p.SetBackgroundImages(&list);
    p.SetBackgroundImageIndex(0);
    TBitmap shot(40, 40);
    // This first snapshot draws with the old colour, white by default. Without it, the second
    // could not show that a kept composite is renewed.
    p.GetSnapShot(&shot);
    EXPECT_EQ(PixelOf(shot, 2, 20), 0xFFFFFFFFu);
    p.SetColor(clBlue);
    p.GetSnapShot(&shot);
    EXPECT_EQ(PixelOf(shot, 2, 20), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(shot, 20, 20), 0xFF00FF00u);
}

TEST(GraphicPanelPaint, NeedTextRectMeasuresWithoutTags) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 200, 50);
    auto* it = AddItem(p, 0, 0, 200, 50);
    it->TextStartRect()->SetBounds(0, 0, 200, 50);
    Gdiplus::RectF plain, marked;
    p.NeedTextRect(it, "Hello", plain);
    p.NeedTextRect(it, "<font color=\"#FF0000\">Hello</font>", marked);
    // Keeps the comparison below from passing with two empty rectangles.
    EXPECT_GT(plain.Width, 5);
    EXPECT_FLOAT_EQ(plain.Width, marked.Width);
}

TEST(GraphicPanelPaint, ScreenPaintGoesThroughTheBackBuffer) {
    TKivGraphicPanel p(nullptr);
    p.SetBounds(0, 0, 60, 30);
    p.SetColor(clYellow);
    // Covers the right half, so x = 5 shows the panel and x = 45 the item.
    AddItem(p, 30, 0, 30, 30)->SetColor(clBlue);
    int gdiCalls = 0, canvasCalls = 0;
    p.OnDrawGdi = [&](Gdiplus::Graphics*, const Gdiplus::Rect&) { ++gdiCalls; };
    p.OnDraw = [&](TCanvas*) { ++canvasCalls; };
    // Grabbing the widget makes it paint for real, unlike GetSnapShot, which draws straight into a
    // given bitmap.
    const QImage img = p.Peer()->grab().toImage();
    EXPECT_EQ(img.pixel(5, 15) | 0xFF000000u, 0xFFFFFF00u);
    EXPECT_EQ(img.pixel(45, 15) | 0xFF000000u, 0xFF0000FFu);
    // At least once rather than exactly, as grabbing may paint more than one time.
    EXPECT_GE(gdiCalls, 1);
    EXPECT_GE(canvasCalls, 1);
}

} // namespace
