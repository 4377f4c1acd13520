// The trim bar's value mapping, hit tests and drags, driven through the class library's mouse
// dispatch on a shown form.
#include "components/trimbar/tests/TrimTestKit.h"

#include "platform/vcl/Messages.h"

namespace {

using namespace kivmt;

// Builds the wParam of a wheel message, with the delta in the high word. The cast to WORD comes
// first so that a negative delta does not spread its sign into the upper bits: -120 becomes 0xFF88
// and then 0xFF880000.
WPARAM Wheel(int delta) {
    return static_cast<WPARAM>(static_cast<WORD>(delta)) << 16;
}

// 424 x 40 without a skin: thumb width 20, track 12..412 (400 pixels), bar rows 15..25.
struct TrimTest : ::testing::Test {
    // Declared before t, which is initialised from it.
    TrimOnForm host{424, 40};
    TKivMultyTrim* t = host.trim;

    void OneUnitPerPixel() { t->SetMaxValue(400); } // x = value + 12
    // Appends a selection without fade parts: the fade-out start is put on the end and the fade-in
    // end on the start.
    TKivMTSelection* Add(int s, int e) {
        TKivMTSelection* sel = t->Selections()->Insert(t->Selections()->GetCount());
        sel->SetBounds(s, e, e, s);
        return sel;
    }
};

TEST_F(TrimTest, LayoutWithoutSkin) {
    // 12 is half the 20-pixel thumb plus 2, and the same margin on the right gives 424 - 12 = 412.
    EXPECT_EQ(t->Track(), TRect(12, 15, 412, 25));
    EXPECT_EQ(t->GetThumbWidth(), 20);
    EXPECT_EQ(t->ThumbTop(), 2);
    EXPECT_EQ(t->ThumbBottom(), 38);
}

TEST_F(TrimTest, ValueMappingLinearAndPower) {
    // The range is still the default 0..9000, so 4500 lies halfway along the 400 pixels: 12 + 200.
    EXPECT_EQ(t->ValueToX(4500), 212);
    EXPECT_EQ(t->XToValue(212), 4500);
    // A distance leaves out the track's left edge: 900 * 400 / 9000 = 40.
    EXPECT_EQ(t->ValueToX(900, true, false, false), 40); // a distance
    EXPECT_EQ(t->ValueToX(9999, true, true), 412);       // clamped
    t->SetLogariphmic(true);
    // The expected numbers fit a curve of 1 - (1 - v / 9000)^4: half the range gives 15/16 of 400
    // pixels, which is 375.
    EXPECT_EQ(t->ValueToX(4500), 12 + 375);
    // The inverse at half the track: (1 - 0.5^(1/4)) * 9000 is about 1432.
    EXPECT_EQ(t->XToValue(212), 1432);
    EXPECT_EQ(t->XToValue(500), 9000); // right of the track
    EXPECT_EQ(t->XToValue(0), 0);
    t->SetPower(0); // no exponent to divide by: taken as linear
    EXPECT_EQ(t->ValueToX(4500), 212);
    EXPECT_EQ(t->XToValue(212), 4500);
    // A negative power is taken as linear too: 100 of 400 pixels give a quarter of 9000.
    t->SetPower(-3);
    EXPECT_EQ(t->XToValue(112), 2250);
}

TEST_F(TrimTest, EmptyOrNegativeRangesMapSafely) {
    // The range has no width, so a mapping that divided by it would fail; each value has to land
    // on the left edge and each x on the minimum.
    t->SetMaxValue(0); // MinValue is 0 too: everything sits at the left edge
    EXPECT_EQ(t->ValueToX(0), 12);
    EXPECT_EQ(t->ValueToX(77), 12);
    EXPECT_EQ(t->XToValue(300), 0);
    t->SetMinValue(-400); // a range ending at 0 still maps
    // On -400..0 the value -200 is again halfway, at 12 + 200.
    EXPECT_EQ(t->ValueToX(-200), 212);
    EXPECT_EQ(t->XToValue(112), -300);
    host.trim->SetBounds(0, 0, 0, 0); // a zero-width control
    // With no track to scale by, the x is expected back unchanged.
    EXPECT_EQ(t->XToValue(5), 5);
    (void)t->ValueToX(-100);
}

TEST_F(TrimTest, HitTestFindsThumbEdgesFadesAndMarkers) {
    OneUnitPerPixel();
    t->SetUseFade(true);
    TKivMTSelection* s = Add(100, 300);
    s->SetFadeIn(150);
    s->SetFadeOut(250);
    t->Markers()->Insert(0)->SetValue(350);
    TKivMTMarker* fixed = t->Markers()->Insert(1);
    fixed->SetValue(380);
    fixed->SetFixed(true);
    struct Case {
        int x, y, code, index;
    } cases[] = {
        {12, 5, htThumb, -1},       // thumb at value 0, above the bar
        {111, 20, htStart, 0},      // start: from one pixel left...
        {122, 20, htStart, 0},      // ...to ten right
        {123, 20, htNone, -1},      //
        {161, 20, htFadeIn, 0},     // fade-in end
        {260, 20, htFadeOut, 0},    // fade-out start, ten pixels inside
        {313, 20, htEnd, 0},        // end, one pixel outside
        {372, 20, htMarker, 0},     //
        {392, 20, htFixedMarker, 1} //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // HitTest replaces y with the index of the item hit, so every call needs a fresh copy.
        int y = c.y;
        EXPECT_EQ(t->HitTest(c.x, y), c.code);
        // An index of -1 in the table means that the returned y is not checked.
        if (c.index >= 0) {
            EXPECT_EQ(y, c.index);
        }
    }
    // A fixed edge must drop out of the hit test, so the same points that hit before now find
    // nothing.
    s->FixedStart = true;
    s->FixedFadeOut = true;
    int y = 20;
    EXPECT_EQ(t->HitTest(111, y), htNone);
    y = 20;
    EXPECT_EQ(t->HitTest(260, y), htNone); // a fixed fade-out is not taken
    y = 20;
    EXPECT_EQ(t->HitTest(161, y), htFadeIn); // the fade-in still is
}

TEST(TrimDrags, EdgeDragsStopAtNeighboursAndLimits) {
    // Two selections 100..200 and 300..390 on 0..400, one unit per pixel from x = 12.
    struct Case {
        const char* what;
        int from, to;
        int s0, e0, s1, e1;
    } cases[] = {
        {"first end towards 350", 200, 350, 100, 300, 300, 390},
        {"second start towards 150", 300, 150, 100, 200, 200, 390},
        {"last end past the maximum", 390, 440, 100, 200, 300, 400},
        {"first start below the minimum", 100, -30, 0, 200, 300, 390},
        {"start onto its own end", 100, 260, 199, 200, 300, 390},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so that no drag starts from positions left by the one before.
        TrimOnForm host(424, 40);
        host.trim->SetMaxValue(400);
        auto* list = host.trim->Selections();
        list->Insert(0)->SetBounds(100, 200, 200, 100);
        list->Insert(1)->SetBounds(300, 390, 390, 300);
        std::vector<int> changed;
        // Attached after the set-up, so that only the drag can add entries.
        host.trim->OnChangeSelection = [&](TObject*, int i) { changed.push_back(i); };
        // Adding 12 turns values into x. In the first case the end is pulled to 350 but stops at
        // 300, where the next selection starts; in the last the start stops at 199, one unit short
        // of its own end.
        host.Drag(12 + c.from, 20, 12 + c.to, 20);
        EXPECT_EQ(list->GetSelection(0)->Start(), c.s0);
        EXPECT_EQ(list->GetSelection(0)->End(), c.e0);
        EXPECT_EQ(list->GetSelection(1)->Start(), c.s1);
        EXPECT_EQ(list->GetSelection(1)->End(), c.e1);
        // Press, move and release together make a single report.
        EXPECT_EQ(changed.size(), 1u);
        EXPECT_EQ(host.trim->Value(), 0); // moved: nothing jumps
    }
}

TEST_F(TrimTest, FadedStartKeepsItsFadeLengthAndAsksFirst) {
    OneUnitPerPixel();
    t->SetUseFade(true);
    TKivMTSelection* s = Add(100, 300);
    s->SetFadeIn(140);
    s->SetFadeOut(200);
    std::vector<long> proposed;
    bool accept = true;
    // The handler sees the proposed start and fade-in end before they are applied, and decides
    // through the reference ok.
    t->OnChangingSelection = [&](TObject*, int index, TKivTLSelChanging type, long sp, long,
                                 long fi, long, bool& ok) {
        EXPECT_EQ(index, 0);
        EXPECT_EQ(type, tlscStart);
        proposed.push_back(sp);
        proposed.push_back(fi);
        ok = accept;
    };
    // The fade-in is 40 long. A start of 180 would put its end at 220, past the fade-out start at
    // 200, so the end stops at 200 and the start at 200 - 40 = 160.
    host.Drag(112, 20, 12 + 180, 20); // the fade-in end meets the fade-out start at 200
    EXPECT_EQ(s->Start(), 160);
    EXPECT_EQ(s->FadeIn(), 200);
    // Asked once, with values that have already been limited.
    EXPECT_EQ(proposed, (std::vector<long>{160, 200}));
    accept = false;
    host.Drag(12 + 160, 20, 12 + 120, 20);
    EXPECT_EQ(s->Start(), 160); // refused by the handler
}

TEST_F(TrimTest, ClicksJumpTheValue) {
    OneUnitPerPixel();
    Add(100, 200);
    int changes = 0, ends = 0;
    t->OnChangeSelection = [&](TObject*, int) { ++changes; };
    t->OnEndChangingValue = [&](TObject*) { ++ends; };
    host.Click(12 + 50, 20); // empty track
    EXPECT_EQ(t->Value(), 50);
    // Value 105 is within the ten pixels inside the start edge, so the click takes the edge's own
    // value, 100, rather than 105.
    host.Click(12 + 105, 20); // on the start handle
    EXPECT_EQ(t->Value(), 100);
    // Only the click on the handle reports a selection; the one on the empty track does not.
    EXPECT_EQ(changes, 1);
    // Both clicks ended a change of the value.
    EXPECT_EQ(ends, 2);
    t->JumpWhenClick = false;
    host.Click(12 + 300, 20);
    EXPECT_EQ(t->Value(), 100);
}

TEST_F(TrimTest, ThumbDragReportsStartAndLastChange) {
    OneUnitPerPixel();
    int starts = 0, last = 0, changes = 0;
    t->OnStartDragButton = [&](TObject*) { ++starts; };
    t->OnLastChange = [&](TObject*) { ++last; };
    t->OnChange = [&](TObject*) { ++changes; };
    // The thumb is centred at x = 12 for value 0.
    host.Send(QEvent::MouseButtonPress, 14, 5); // grabbed two pixels right of the thumb
    EXPECT_EQ(t->Cursor(), kivcursor::CloseHand);
    host.Send(QEvent::MouseMove, 114, 5);
    host.Send(QEvent::MouseButtonRelease, 114, 5);
    // The grab offset of two pixels is kept: release at 114 puts the centre at 112, which is 100
    // and not 102.
    EXPECT_EQ(t->Value(), 100);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(last, 1);
    // The move made the change; releasing at the same point adds none.
    EXPECT_EQ(changes, 1);
}

TEST_F(TrimTest, HoverSetsCursorsAndTheHoveredEdge) {
    OneUnitPerPixel();
    Add(100, 200);
    // Five pixels inside the start edge. The hovered value is that of the edge, 100, not the 105
    // under the pointer.
    host.Hover(12 + 105, 20);
    EXPECT_EQ(t->Cursor(), kivcursor::MoveLB);
    EXPECT_EQ(t->HoveredValue(), 100);
    host.Hover(12 + 195, 20);
    EXPECT_EQ(t->Cursor(), kivcursor::MoveRB);
    // Outside the selection there is no edge, and -1 stands for none.
    host.Hover(12 + 300, 20);
    EXPECT_EQ(t->Cursor(), crDefault);
    EXPECT_EQ(t->HoveredValue(), -1);
}

TEST_F(TrimTest, MarkerDragAsksTheHandlerAndReportsOnRelease) {
    OneUnitPerPixel();
    TKivMTMarker* m = t->Markers()->Insert(0);
    m->SetValue(200);
    int selected = -1, changedMarker = -1;
    t->OnSelectMarker = [&](TObject*, int i) { selected = i; };
    // Changing v changes where the marker goes: integer division turns 257 into 250.
    t->OnChangingMarker = [&](TObject*, int, int& v) { v = v / 10 * 10; }; // snap to tens
    t->OnChangeMarker = [&](TObject*, int i) { changedMarker = i; };
    host.Drag(12 + 200, 20, 12 + 257, 20);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(m->Value(), 250);
    EXPECT_EQ(changedMarker, 0);
    // Dragging a marker leaves the bar's own value alone.
    EXPECT_EQ(t->Value(), 0);
    m->SetFixed(true);
    // 255 is still within reach of the marker at 250, so the value becomes the marker's 250 and
    // not 255.
    host.Click(12 + 255, 20); // a fixed marker cannot move; the click jumps to it
    EXPECT_EQ(m->Value(), 250);
    EXPECT_EQ(t->Value(), 250);
}

// Presses on a selection's end, then on a marker, and clears the list before the pointer moves.
// The drag has to notice that its item is gone; the move and the release must neither use the
// freed object nor bring one back.
TEST_F(TrimTest, ItemsDeletedDuringADragAreLeftAlone) {
    OneUnitPerPixel();
    Add(100, 200);
    t->Markers()->Insert(0)->SetValue(300);
    host.Send(QEvent::MouseButtonPress, 12 + 200, 20);
    t->Selections()->Clear();
    host.Send(QEvent::MouseMove, 12 + 250, 20);
    host.Send(QEvent::MouseButtonRelease, 12 + 250, 20);
    host.Send(QEvent::MouseButtonPress, 12 + 300, 20);
    t->Markers()->Clear();
    host.Send(QEvent::MouseMove, 12 + 350, 20);
    host.Send(QEvent::MouseButtonRelease, 12 + 350, 20);
    EXPECT_EQ(t->Selections()->GetCount(), 0);
}

TEST_F(TrimTest, WheelStepsOnlyWhileFocusedAndFocusable) {
    int last = 0;
    t->OnLastChange = [&](TObject*) { ++last; };
    t->SetValue(10);
    // The control has no focus yet, so this step must be ignored.
    t->Perform(CM_MOUSEWHEEL, Wheel(-120), 0);
    EXPECT_EQ(t->Value(), 10);
    t->SetCanFocused(true);
    // Allowing focus also makes the control a tab stop.
    EXPECT_TRUE(t->TabStop());
    // The window has to be active before a control in it can take the focus, hence event
    // processing after each of the two requests.
    host.form->Peer()->activateWindow();
    QApplication::processEvents();
    t->SetFocus();
    QApplication::processEvents();
    if (!t->Focused())
        GTEST_SKIP() << "no keyboard focus on this platform";
    // One notch down raises the value by one, and one notch up lowers it again.
    t->Perform(CM_MOUSEWHEEL, Wheel(-120), 0);
    EXPECT_EQ(t->Value(), 11);
    t->Perform(CM_MOUSEWHEEL, Wheel(120), 0);
    EXPECT_EQ(t->Value(), 10);
    // One report for each wheel step that took effect; the ignored step and SetValue give none.
    EXPECT_EQ(last, 2);
}

// 414 x 60 with a zoom, no skin: upper scale rows 0..20, lower 40..60, thumb width 10,
// track 7..407, zoom band rows 20..26.
struct ZoomTest : ::testing::Test {
    // Runs after host and t, declared below, have been initialised.
    ZoomTest() {
        t->SetMaxValue(400);
        t->SetShowZoom(true);
        t->SetViewRange(100, 200);
    }
    TrimOnForm host{414, 60};
    TKivMultyTrim* t = host.trim;
};

TEST_F(ZoomTest, LayoutBandAndLowerScaleMapping) {
    EXPECT_EQ(t->UpperScale(), TRect(0, 0, 414, 20));
    EXPECT_EQ(t->LowerScale(), TRect(0, 40, 414, 60));
    EXPECT_EQ(t->Track(), TRect(7, 5, 407, 15));
    // The view 100..200 on the upper scale, where x = value + 7.
    EXPECT_EQ(t->ZoomBand(), TRect(107, 20, 207, 26));
    EXPECT_EQ(t->ValueToX(150, false), 207); // the view fills the lower track
    // The second argument is a row: 50 lies in the lower scale, so the view's mapping is used.
    EXPECT_EQ(t->XToValue(207, 50), 150);
    // 500 is cut to 400 and -20 to 0, then the two are swapped.
    t->SetViewRange(500, -20); // clamped and ordered
    EXPECT_EQ(t->StartView(), 0);
    EXPECT_EQ(t->EndView(), 400);
}

TEST_F(ZoomTest, BandAndHandleDrags) {
    int y = 23;
    EXPECT_EQ(t->HitTest(150, y), htZoomBand);
    // On the upper scale 50 pixels are 50 units, and both ends move by that much.
    host.Drag(150, 23, 200, 23);
    EXPECT_EQ(t->StartView(), 150);
    EXPECT_EQ(t->EndView(), 250);
    EXPECT_EQ(t->Value(), 0);    // a band drag never jumps
    // 200 more pixels would give 350..450. The whole move is refused, not cut short at 300..400.
    host.Drag(200, 23, 400, 23); // would leave the track: the band stays
    EXPECT_EQ(t->StartView(), 150);
    // Set again, because HitTest may have put an index in it.
    y = 5;
    EXPECT_EQ(t->HitTest(157, y), htZoomLeft);
    // The left handle is at 150 + 7; pulling it 30 pixels left moves only the start of the view.
    host.Drag(157, 5, 127, 5);
    EXPECT_EQ(t->StartView(), 120);
    y = 5;
    EXPECT_EQ(t->HitTest(257, y), htZoomRight);
    host.Drag(257, 5, 307, 5);
    EXPECT_EQ(t->EndView(), 300);
}

TEST_F(ZoomTest, LowerScaleHitsAreNegative) {
    t->Selections()->Insert(0)->SetBounds(120, 180, 180, 120);
    int y = 50; // lower track rows 45..55
    // Start 120 is 20 units into the view, 80 pixels on the lower track. The sign of the code
    // tells the scale, while y still returns the plain index.
    EXPECT_EQ(t->HitTest(7 + 80, y), -htStart);
    EXPECT_EQ(y, 0);
    host.Drag(7 + 80, 50, 7 + 40, 50); // four pixels per unit below
    // 40 pixels to the left are 10 units here, so 120 becomes 110.
    EXPECT_EQ(t->Selections()->GetSelection(0)->Start(), 110);
}

} // namespace
