// The time ruler: mapping, view range, ceiling rule, zoom and select-position steps, mouse
// gestures through the class library's dispatch, and its default look.
#include "components/timelinectl/KivScaleSlider.h"

#include "components/trimbar/KivControlCursors.h"
#include "components/trimbar/tests/TrimTestKit.h"
#include <QHelpEvent>

namespace {

// The point is passed with its parentheses, as in (50, 26), so that "p_ xy" becomes a constructor
// call and the comma does not split the macro's arguments. The do/while makes the whole a single
// statement.
#define EXPECT_PIXEL(image, xy, colour)                                                            \
    do {                                                                                           \
        const QPoint p_ xy;                                                                        \
        const QRgb got_ = (image).pixel(p_);                                                       \
        EXPECT_TRUE(Near(got_, colour)) << p_.x() << "," << p_.y() << " is " << std::hex << got_;  \
    } while (0)

// 1000 x 30 on a shown form: view 0..9000 gives 9 units per pixel.
struct SliderTest : ::testing::Test {
    // The form is shown right away because the gesture tests send real mouse events to the
    // control's peer.
    SliderTest() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 1040, 80);
        s = new TKivScaleSlider3(form);
        s->SetParent(form);
        s->SetBounds(0, 0, 1000, 30);
        form->Show();
    }
    ~SliderTest() override { delete form; }
    TForm* form;
    TKivScaleSlider3* s;
};

TEST_F(SliderTest, MappingAndRounding) {
    EXPECT_EQ(s->PosToPixel(4500, false), 500);
    // The flag limits the result to the visible part: -900 would be pixel -100 and becomes 0, just
    // as pixel 2000 stops at 9000 below.
    EXPECT_EQ(s->PosToPixel(-900, true), 0);
    EXPECT_DOUBLE_EQ(s->PixelToPos(500, false), 4500);
    EXPECT_DOUBLE_EQ(s->PixelToPos(2000, true), 9000);
    EXPECT_DOUBLE_EQ(s->dPixelTodPos(10), 90);
    s->SetViewRange(0, 400);                    // 2.5 pixels per unit
    EXPECT_EQ(s->dPosTodPixelInt(1), 2);        // 2.5 toward zero
    EXPECT_EQ(s->dPosTodPixelInt(-1), -2);      // -2.5 toward zero
    // An exact half goes toward zero, while anything above it goes to the nearest whole pixel: 2.5
    // gives 2, but 2.6 gives 3.
    EXPECT_EQ(s->dPosTodPixelInt(1.04), 3 - 0); // 2.6
    // Without a width there is no scale to divide by, so pixels and positions are taken as equal.
    s->SetBounds(0, 0, 0, 30);
    EXPECT_DOUBLE_EQ(s->PixelToPos(17, false), 17);
    EXPECT_DOUBLE_EQ(s->dPixelTodPos(17), 17);
}

TEST_F(SliderTest, CeilingRuleAndSelectPositionSteps) {
    s->SetSelectPos(0.4);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 0.4);
    // Positions are compared by their ceiling: 0.4 and 0.9 both round up to 1, so the second call
    // counts as no change and the exact value 0.4 stays.
    s->SetSelectPos(0.9); // same whole unit
    EXPECT_DOUBLE_EQ(s->SelectPos(), 0.4);
    s->SetSelectPos(9500); // outside the range: ignored
    EXPECT_DOUBLE_EQ(s->SelectPos(), 0.4);
    s->SetMaxCursorPos(5000);
    // Unlike the range of the ruler, which ignores an outside value, the cursor range pulls the
    // value to its nearest limit.
    s->SetSelectPos(6000); // limited by the cursor range
    EXPECT_DOUBLE_EQ(s->SelectPos(), 5000);
    s->SetMinCursorPos(2000);
    s->SetSelectPos(100);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 2000);
    s->SetMinCursorPos(3000); // above the position: moves it
    EXPECT_DOUBLE_EQ(s->SelectPos(), 3000);
    s->SetCriticalPos(500);
    s->SetSmallAreaSize(600); // beyond the critical position: refused
    EXPECT_DOUBLE_EQ(s->SmallAreaSize(), 0);
}

TEST_F(SliderTest, ViewRangeRangesAndZoom) {
    int areaCalls = 0, changes = 0;
    bool widthChanged = false;
    s->OnChangeArea = [&](bool w) {
        ++areaCalls;
        widthChanged = w;
    };
    s->OnViewRangeChange = [&](TObject*) { ++changes; };
    // An empty range would leave no scale, so the start moves down by one unit. Swapped ends are
    // put in order by the next call.
    s->SetViewRange(100, 100);
    EXPECT_DOUBLE_EQ(s->StartView(), 99);
    EXPECT_DOUBLE_EQ(s->EndView(), 100);
    s->SetViewRange(500, 200);
    EXPECT_DOUBLE_EQ(s->StartView(), 200);
    EXPECT_DOUBLE_EQ(s->EndView(), 500);
    // 300..600 is as wide as 200..500, so listeners learn that the view merely moved and the scale
    // is the same.
    s->SetViewRange(300, 600); // same width
    EXPECT_FALSE(widthChanged);
    s->SetViewRange(8000, 12000);
    EXPECT_DOUBLE_EQ(s->EndView(), 9000);
    EXPECT_TRUE(widthChanged);
    EXPECT_EQ(areaCalls, 4);
    EXPECT_EQ(changes, 4);

    s->SetViewRange(0, 9000);
    s->SetSelectPos(3000);
    // The width is halved and centred on the select position: 3000 - 2250 = 750 and 3000 + 2250 =
    // 5250.
    s->ZoomIn();
    EXPECT_DOUBLE_EQ(s->StartView(), 750);
    EXPECT_DOUBLE_EQ(s->EndView(), 5250);
    // Doubling gives 9000 around 3000, that is -1500..7500. The part below 0 is cut off and not
    // added at the other end, so zooming in and out again does not restore the old view.
    s->ZoomOut();
    EXPECT_DOUBLE_EQ(s->StartView(), 0);
    EXPECT_DOUBLE_EQ(s->EndView(), 7500);
    // The view is 7500 wide and keeps that width, so the move of 5000 stops after 1500, where the
    // end reaches 9000.
    s->Scrolling(5000); // stops at the end
    EXPECT_DOUBLE_EQ(s->StartView(), 1500);
    EXPECT_DOUBLE_EQ(s->EndView(), 9000);
    s->ZoomFull();
    EXPECT_DOUBLE_EQ(s->StartView(), 0);
    EXPECT_DOUBLE_EQ(s->EndView(), 9000);

    s->SetSelectPos(8000);
    s->SetMaxPos(5000);
    EXPECT_DOUBLE_EQ(s->EndView(), 5000);
    // The shorter range trims the view but leaves the select position beyond the new end.
    EXPECT_DOUBLE_EQ(s->SelectPos(), 8000);
}

TEST_F(SliderTest, ThumbDragScrollsAtTheEdgeOnTheTimer) {
    s->SetViewRange(1000, 2000); // one unit per pixel
    s->SetSelectPos(1500);
    double lastProposal = 0;
    s->OnPosChanging = [&](TObject*, double& v, bool&) { lastProposal = v; };
    int posChanges = 0;
    s->OnPosChange = [&](TObject*) { ++posChanges; };
    // The thumb stands at x 500 and is taken 2 pixels off its centre. That offset is kept during
    // the drag, so x 702 gives 1700 and not 1702.
    SendMouse(s, QEvent::MouseButtonPress, 502, 15);
    EXPECT_EQ(s->GestureState(), 1);
    SendMouse(s, QEvent::MouseMove, 702, 15);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 1700);
    EXPECT_DOUBLE_EQ(lastProposal, 1700);
    SendMouse(s, QEvent::MouseMove, 1030, 15); // 30 pixels right of the control
    ASSERT_TRUE(s->Timer()->Enabled());
    // Each tick steps by 40 units for every full 3 pixels outside the control: 30 / 3 * 40 = 400.
    // At 2 pixels the whole-number division gives 0 and the view rests.
    s->Timer()->OnTimer(s->Timer());
    EXPECT_DOUBLE_EQ(s->StartView(), 1400); // 40 units x (30 div 3)
    EXPECT_DOUBLE_EQ(s->EndView(), 2400);
    // While the view scrolls, the dragged position sticks to the edge it is pulled against.
    EXPECT_DOUBLE_EQ(s->SelectPos(), 2400);
    SendMouse(s, QEvent::MouseMove, 1002, 15); // two pixels past: no step
    s->Timer()->OnTimer(s->Timer());
    EXPECT_DOUBLE_EQ(s->StartView(), 1400);
    SendMouse(s, QEvent::MouseButtonRelease, 1002, 15);
    EXPECT_FALSE(s->Timer()->Enabled());
    // The position changed several times on the way, but OnPosChange reports the gesture once.
    EXPECT_EQ(posChanges, 1);
    EXPECT_EQ(s->GestureState(), -1);
}

TEST_F(SliderTest, RefusedPositionStays) {
    s->OnPosChanging = [](TObject*, double&, bool& ok) { ok = false; };
    // The thumb is at x 0 at the start, so this is a drag of the position toward 2700, refused at
    // each proposal.
    DragMouse(s, 0, 15, 300, 15);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 0);
}

TEST_F(SliderTest, ZoomByDragging) {
    s->SetSelectPos(3000);
    SendMouse(s, QEvent::MouseButtonPress, 100, 15);
    SendMouse(s, QEvent::MouseMove, 104, 15); // five pixels or less: nothing
    EXPECT_DOUBLE_EQ(s->EndView(), 9000);
    // 100 pixels to the right halve the units per pixel. The select position keeps its place on
    // screen, a third of the way across: 1500 of 4500 units, as 3000 of 9000 before. ZoomIn would
    // centre it instead.
    SendMouse(s, QEvent::MouseMove, 200, 15);
    EXPECT_EQ(s->Cursor(), kivcursor::Zoom);
    EXPECT_DOUBLE_EQ(s->StartView(), 1500); // half the units per pixel around 3000
    EXPECT_DOUBLE_EQ(s->EndView(), 6000);
    SendMouse(s, QEvent::MouseButtonRelease, 200, 15);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 3000); // a zoom places nothing
}

TEST_F(SliderTest, MarkersDragAndFixedMarkersJump) {
    TKivMarker3* moving = s->Markers()->AddMarker(4500); // x 500
    TKivMarker3* fixed = s->Markers()->AddMarker(7200);  // x 800
    fixed->Fixed = true;
    s->OnMarkerPosChanging = [](TObject*, int index, double& v) {
        EXPECT_EQ(index, 0);
        // The handler overrides the value that the drag proposes, so the marker ends at 5000 and
        // not near 5400, where the pointer is released.
        v = 5000;
    };
    intptr_t reported = -1;
    s->OnMarkerPosChange = [&](TObject*, intptr_t i) { reported = i; };
    SendMouse(s, QEvent::MouseMove, 502, 15, Qt::NoButton);
    EXPECT_EQ(s->Cursor(), kivcursor::Hand);
    DragMouse(s, 502, 15, 600, 15);
    EXPECT_DOUBLE_EQ(moving->Value, 5000);
    EXPECT_EQ(reported, 0);
    EXPECT_DOUBLE_EQ(s->SelectPos(), 0);
    SendMouse(s, QEvent::MouseMove, 801, 15, Qt::NoButton);
    EXPECT_EQ(s->Cursor(), crHandPoint);
    SendMouse(s, QEvent::MouseButtonPress, 801, 15);
    SendMouse(s, QEvent::MouseButtonRelease, 801, 15);
    // A click on a fixed marker takes the marker's exact value, 7200, not the 7209 under the
    // pointer.
    EXPECT_DOUBLE_EQ(s->SelectPos(), 7200);
    s->SetSelectPos(0);
    s->ZoomByMouse = false; // now a plain click at the pointer
    SendMouse(s, QEvent::MouseButtonPress, 803, 15);
    SendMouse(s, QEvent::MouseButtonRelease, 803, 15);
    // Three pixels beside the marker the click is no longer drawn to it: 803 * 9 = 7227.
    EXPECT_DOUBLE_EQ(s->SelectPos(), 803 * 9);
}

TEST_F(SliderTest, AMarkersHintCarriesTheMarker) {
    TKivMarker3* plain = s->Markers()->AddMarker(4500); // x 500
    TKivMarker3* named = s->Markers()->AddMarker(7200); // x 800
    named->Hint = "Chapter two";
    // Hints are switched on in two places, for the markers and for the ruler itself, and the test
    // needs both kinds.
    s->Markers()->ShowHint = true;
    s->SetShowHint(true);
    s->SetHint("Ruler");
    void* data = nullptr;
    std::string text;
    Application->OnShowHint = [&](std::string& t, bool&, THintInfo& info) {
        text = t;
        data = info.HintData;
    };
    auto ask = [&](int x) {
        // Both results are cleared first, so a request that shows nothing cannot pass with the
        // answer of the one before.
        data = nullptr;
        text.clear();
        SendMouse(s, QEvent::MouseMove, x, 15, Qt::NoButton);
        QHelpEvent help(QEvent::ToolTip, QPoint(x, 15), s->Peer()->mapToGlobal(QPoint(x, 15)));
        QCoreApplication::sendEvent(s->Peer(), &help);
    };
    ask(801);
    EXPECT_EQ(text, "Chapter two");
    EXPECT_EQ(data, named);
    ask(502); // a marker without a hint: the ruler's own, no marker
    EXPECT_EQ(text, "Ruler");
    EXPECT_EQ(data, nullptr);
    (void)plain;
    Application->OnShowHint = nullptr;
    Application->CancelHint();
}

TEST_F(SliderTest, DefaultLookBandsTicksAndOwnerLines) {
    s->SetSmallAreaSize(900); // x 100
    s->SetBigAreaSize(2700);  // x 300
    s->SetCriticalPos(1800);  // x 200
    s->SetSelectPos(8100);    // x 900
    s->OnGetParentParametr = [](int code, double v) -> double {
        if (code == 11)
            return 1;
        if (code == 0)
            return 1;
        if (code == 1)
            return v == 0 ? 655 : -1;
        return 0;
    };
    s->OnGetParentColor = [](int, int) { return clBlue; };
    const QImage img = s->RenderImage();
    // At 9 units per pixel the bands meet at x 100, 200 and 300: yellow up to the small area,
    // green up to the critical position, red from there to the big area. The samples at 50, 150
    // and 250 lie in the middle of each.
    EXPECT_PIXEL(img, (50, 26), Rgb(clYellow));
    EXPECT_PIXEL(img, (150, 26), Rgb(clGreen));
    EXPECT_PIXEL(img, (250, 26), Rgb(clRed));
    EXPECT_PIXEL(img, (199, 26), Rgb(clRed));       // critical line
    EXPECT_PIXEL(img, (655, 2), Rgb(clBlue));       // the owner's bound line
    EXPECT_PIXEL(img, (400, 3), Rgb(cl3DDkShadow)); // a tick every 10 pixels
    EXPECT_PIXEL(img, (405, 3), Rgb(clBtnFace));
    EXPECT_PIXEL(img, (900, 10), Rgb(clBtnFace)); // thumb body

    // An update bracket freezes the picture until it closes.
    s->BeginUpdate();
    s->SetSmallAreaSize(-1);
    s->SetBigAreaSize(0);
    // Inside the bracket the values are already changed while the image still shows the old band;
    // closing it brings the face colour.
    EXPECT_PIXEL(s->RenderImage(), (50, 26), Rgb(clYellow));
    s->EndUpdate();
    EXPECT_PIXEL(s->RenderImage(), (50, 26), Rgb(clBtnFace));
    // The second route goes through the widget's own painting and must show the same owner line as
    // the rendered image.
    const QImage shot = s->Peer()->grab().toImage();
    EXPECT_PIXEL(shot, (655, 2), Rgb(clBlue));
}

} // namespace
