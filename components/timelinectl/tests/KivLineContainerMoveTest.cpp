// Snapping, drops and moves of the line container, with a linear parameter service: one time
// unit per pixel from time 0, the header 81 pixels wide.
#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivLineContainer.h"
#include "components/trimbar/tests/TrimTestKit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/KeyState.h"
#include "platform/vcl/Messages.h"

namespace {

// Stands in for the ruler that the container questions by selector number. The tests change its
// fields between calls, and the next question sees the new value because nothing is cached here.
struct FakeRuler {
    double alignPixels = 5;
    std::vector<double> markers;
    double selectPos = -1;
    double Answer(int selector, double v) const {
        switch (selector) {
        case 2:
            // The answer grows with the number of markers, so adding or removing one changes it.
            return 10.0 + static_cast<double>(markers.size());
        case 3:
            if (v == 0.0)
                return 0;
            if (v == 1.0)
                return 1000;
            if (v == 4.0)
                return 0;
            if (v == 5.0)
                return 10000;
            if (v == 8.0)
                return selectPos;
            return 0;
        case 4:
        case 5:
        case 6:
        case 7:
            return selector >= 6 ? kivtl::Trunc(v) : v;
        case 11:
            return v == 7.0 ? alignPixels : 0;
        case 13: {
            // The index arrives as a double and is cut to a whole number. An index outside the
            // list answers -1 instead of reading past the vector.
            const int i = kivtl::Trunc(v);
            return i >= 0 && i < static_cast<int>(markers.size()) ? markers[i] : -1;
        }
        default:
            return 0;
        }
    }
};

// Line a covers y 0..60 and line b y 60..120. The clip other at 150..200 is drawn at x 231..281 of
// a, and moving at 400..450 at x 481..531 of b.
struct MoveTest : ::testing::Test {
    MoveTest() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 1200, 400);
        c = new TKivLineContainer3(form);
        c->SetParent(form);
        c->SetBounds(0, 0, 1100, 300);
        // Capturing this, not a copy of the ruler, lets a test assign ruler.markers or
        // ruler.alignPixels after construction and have the container see it.
        c->Param->GetParentParametr = [this](int s, double v) { return ruler.Answer(s, v); };
        a = c->AddLine(nullptr);
        b = c->AddLine(nullptr);
        other = a->AddSelection();
        other->SetPos(150, 200);
        moving = b->AddSelection();
        moving->SetPos(400, 450);
    }
    ~MoveTest() override {
        // The key source is shared by the whole process, so it is reset here too: a test that
        // stops at a failed assertion must not leave Alt held for the next one.
        vcl::SetKeyStateSource(nullptr);
        // The form goes while ruler is still alive, since members are destroyed after the
        // destructor's body. Questions asked during the teardown still find it.
        delete form;
    }
    FakeRuler ruler;
    TForm* form;
    TKivLineContainer3* c;
    TKivLine3 *a, *b;
    TKivSelection3 *other, *moving;
};

// The window is 5 units. 197 is 3 away from the end at 200 and snaps, while 194 is 6 away and
// stays. For types 1 and 2 the edge under test is the first value and the second passes through.
// Type 3 shifts both by the same amount: 148 goes to 150, so 99 goes to 101.
TEST_F(MoveTest, SnappingTable) {
    struct Case {
        const char* what;
        short type;
        bool flag;
        double a, b;
        double wantA, wantB;
    } cases[] = {
        {"left edge near an end", 1, true, 197, 450, 200, 450},
        {"left edge outside the window", 1, true, 194, 450, 194, 450},
        {"right edge near a start", 2, true, 153, 0, 150, 0},
        {"whole move left keeps its length", 3, true, 198.5, 248.5, 200, 250},
        {"whole move right snaps its end", 3, false, 99, 148, 101, 150},
        {"marker", 1, true, 298, 450, 300, 450},
        {"nothing near", 3, true, 600.25, 650.75, 600.25, 650.75},
    };
    ruler.markers = {300};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double x = k.a, y = k.b;
        // This goes through the Param service, the other tests call the container's CheckAlign
        // directly; both routes need to give snapped values.
        c->Param->CheckAlign(x, y, 0, k.type, k.flag, moving);
        EXPECT_DOUBLE_EQ(x, k.wantA);
        EXPECT_DOUBLE_EQ(y, k.wantB);
    }
}

// The kind of edge outranks the distance: from 151 the start at 150 is nearer, yet a left edge
// goes to the end at 153, so that clips tend to join end to start.
TEST_F(MoveTest, LeftEdgesPreferEndsAndRightEdgesStarts) {
    other->SetPos(150, 153); // both edges within reach of 151
    double p = 151, q = 0;
    c->CheckAlign(p, q, 0, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 153);
    p = 151;
    c->CheckAlign(p, q, 0, 2, true, moving);
    EXPECT_DOUBLE_EQ(p, 150);
}

TEST_F(MoveTest, CursorAltAndSnapGroups) {
    ruler.selectPos = 500;
    double p = 503, q = 0;
    c->CheckAlign(p, q, 0, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 503); // the cursor only with AlignToCursor
    c->Param->AlignToCursor = true;
    c->CheckAlign(p, q, 0, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 500);

    // The sign bit of the 16-bit state means "held down", as in the Windows key state functions,
    // hence -32768 and not 1.
    vcl::SetKeyStateSource([](int key) -> SHORT { return key == VK_MENU ? SHORT(-32768) : 0; });
    p = 197;
    c->CheckAlign(p, q, 0, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 197); // Alt held
    vcl::SetKeyStateSource(nullptr);

    // The third argument is the snap group of what is being moved. Group 1 does not see an edge of
    // group 2, group 2 does.
    other->SnapGroup = 2;
    c->CheckAlign(p, q, 1, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 197); // another snap group
    c->CheckAlign(p, q, 2, 1, true, moving);
    EXPECT_DOUBLE_EQ(p, 200);

    moving->AlignGroup = -1;
    p = 197;
    // With -1 the answer is false and the value is left as it was, although 197 is within reach of
    // 200.
    EXPECT_FALSE(c->CheckAlign(p, q, -1, 1, true, moving));
    EXPECT_DOUBLE_EQ(p, 197);
}

// An interval of 0 switches snapping off, yet the call still returns true, so callers cannot read
// the result as "something moved". The length here is 10.7; rebuilding the end from a length cut
// to 10 would give 110.3.
TEST_F(MoveTest, WithoutAnIntervalAWholeMoveKeepsItsExactLength) {
    ruler.alignPixels = 0;
    double x = 100.3, y = 111.0;
    EXPECT_TRUE(c->CheckAlign(x, y, 0, 3, true, moving)); // the early "found" answer
    EXPECT_DOUBLE_EQ(x, 100.3);
    EXPECT_DOUBLE_EQ(y, 111.0); // not 110.3
}

TEST_F(MoveTest, SelectionDraggedToAnotherLineThroughTheMouse) {
    int ends = 0;
    c->OnEndSelDrag = [&](TObject*, TKivLine3* line, TKivSelection3* s, TKivLine3* old) {
        EXPECT_EQ(line, a);
        EXPECT_EQ(s, moving);
        EXPECT_EQ(old, b);
        ++ends;
    };
    form->Show();
    // Time 425 is the middle of the clip's 400..450, and y 90 is the middle of line b.
    const int x = 81 + 425, y = 90;
    SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, x, y);
    EXPECT_EQ(c->Mode, 4);
    SendMouse(c, QEvent::MouseMove, x + 1, y); // the grab is taken at the first move
    EXPECT_EQ(c->Mode, 1001);
    // The distance counts from the point where the grab was taken, x + 1, so this is a shift of
    // exactly 300: 400..450 becomes 700..750. At y 35 the pointer is over line a.
    SendMouse(c, QEvent::MouseMove, x + 301, 35);
    SendMouse(c, QEvent::MouseButtonRelease, x + 301, 35);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(a->GetSelectionCount(), 2);
    EXPECT_EQ(b->GetSelectionCount(), 0);
    EXPECT_EQ(moving->Line(), a);
    EXPECT_DOUBLE_EQ(moving->StartPos, 700);
    EXPECT_DOUBLE_EQ(moving->EndPos, 750);
    EXPECT_EQ(c->Mode, 0);
}

TEST_F(MoveTest, RefusedStartOfADragMovesNothing) {
    // The handler clears ok, and the whole drag that follows must leave both the line and the time
    // of the clip alone, even though it ends over line a.
    c->OnStartSelDrag = [](TObject*, TKivLine3*, TKivSelection3*, bool& ok) { ok = false; };
    form->Show();
    const int x = 81 + 425, y = 90;
    SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton);
    DragMouse(c, x, y, x + 300, 30);
    EXPECT_EQ(moving->Line(), b);
    EXPECT_DOUBLE_EQ(moving->StartPos, 400);
}

// The dragged length is centred on the pointer: x 681 is time 600, and half of 100 on either side
// gives 550..650. The line comes from Y, here 30, which is inside a.
TEST_F(MoveTest, OutsideDragFindsItsPlace) {
    TKivDragDrop3 d;
    d.X = 81 + 600;
    d.Y = 30;
    d.Length = 100;
    d.AlignGroup = -1;
    d.TargetLine = b;
    c->CheckDragSelection(d);
    EXPECT_EQ(d.HitLine, a);
    EXPECT_DOUBLE_EQ(d.HitStart, 550);
    EXPECT_DOUBLE_EQ(d.HitEnd, 650);
    EXPECT_EQ(d.TargetLine, b);
    // A second line given by the caller receives the same start as the line that was hit. Should
    // both be the same line, the target is dropped and its start set to -1.
    EXPECT_DOUBLE_EQ(d.TargetStart, 550);
    d.TargetLine = a; // the hit line itself: cleared
    c->CheckDragSelection(d);
    EXPECT_EQ(d.TargetLine, nullptr);
    EXPECT_DOUBLE_EQ(d.TargetStart, -1);
}

TEST_F(MoveTest, LinesAndGroupsMove) {
    TKivLine3* l2 = c->AddLine(nullptr); // a, b, l2
    TKivLineGroup3* g = c->AddGroup();   // a, b, l2, G
    TKivLine3* gl = c->AddLine(g);       // a, b, l2, G, gl
    c->MoveLine(a, nullptr, 2);          // a, b, l2 → b, l2? a goes to display index 2
    EXPECT_EQ(c->Item(0), b);
    EXPECT_EQ(c->Item(1), l2);
    EXPECT_EQ(c->Item(2), a);
    // The index counts within the group, so 1 places b after gl at index 0. The group stands last
    // in the list, which makes b the last item of all.
    c->MoveLine(b, g, 1); // into the group, after its line
    EXPECT_EQ(b->Group, g);
    EXPECT_EQ(g->LineCount, 2);
    EXPECT_EQ(c->Item(c->ItemCount() - 1), b);
    c->MoveGroup(g, 0); // the group with its lines to the top
    EXPECT_EQ(c->Item(0), g);
    EXPECT_EQ(c->Item(1), gl);
    EXPECT_EQ(c->Item(2), b);
    std::vector<int> tops;
    for (int i = 0; i < c->ItemCount(); ++i)
        tops.push_back(c->Item(i)->DrawRect.top);
    EXPECT_EQ(tops, (std::vector<int>{0, 20, 80, 140, 200}));
    // There is no group 5, so the call answers -1 and changes nothing that the later checks rely
    // on.
    EXPECT_EQ(c->AddLineToGroup(0, 5), -1);
    // The first argument counts lines without groups: gl is 0, b is 1 and l2 is 2, although l2
    // stands at 3 in the full list. Success answers 0.
    EXPECT_EQ(c->AddLineToGroup(2, 0), 0); // l2 joins the group at its end
    EXPECT_EQ(l2->Group, g);
    EXPECT_EQ(g->LineCount, 3);
}

// The last argument names the item that is asked about, here line a at 0..60. A point outside that
// item answers 1 even if another line lies there. With ResizeLine off the bottom edge counts as
// plain body, so 7 becomes 3.
TEST_F(MoveTest, HitCodesBorderHeaderBodyAndBottomEdge) {
    EXPECT_EQ(c->HitTest(1, 30, 0), 0);   // border
    EXPECT_EQ(c->HitTest(40, 30, 0), 2);  // header
    EXPECT_EQ(c->HitTest(300, 30, 0), 3); // body
    EXPECT_EQ(c->HitTest(300, 58, 0), 7); // bottom edge
    EXPECT_EQ(c->HitTest(300, 90, 0), 1); // another item's place
    c->ResizeLine = false;
    EXPECT_EQ(c->HitTest(300, 58, 0), 3);
}

TEST_F(MoveTest, ResizingByTheBottomEdgeKeepsTheMinimum) {
    int reported = 0, reports = 0;
    // The handler may replace the proposed height but cannot go below the minimum: its 10 comes
    // out as 60.
    c->OnLineResizeing = [](TObject*, TKivBaseLine3*, int& h) { h = 10; };
    c->OnLineResize = [&](TObject*, TKivBaseLine3*, int h) {
        reported = h;
        ++reports;
    };
    form->Show();
    SendMouse(c, QEvent::MouseMove, 300, 58, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, 300, 58);
    EXPECT_EQ(c->Mode, 5);
    SendMouse(c, QEvent::MouseMove, 300, 100);
    SendMouse(c, QEvent::MouseButtonRelease, 300, 100);
    EXPECT_EQ(a->DrawRect.Height(), 60); // the handler's 10 is raised to the default
    // The proposals may come with every move; the final height is reported once, after the
    // release.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, 60);
    c->OnLineResizeing = nullptr;
    SendMouse(c, QEvent::MouseMove, 300, 58, Qt::NoButton);
    DragMouse(c, 300, 58, 300, 90);
    // The new height is the pointer's distance from the line's top, 90 - 0. Adding the drag
    // distance to the old height would give 60 + 32 = 92.
    EXPECT_EQ(a->DrawRect.Height(), 90);
    EXPECT_EQ(b->DrawRect.top, 90);
}

TEST_F(MoveTest, PaintedLinesAndPlayPositionLine) {
    c->Param->GetParentColor = [](int selector, int) -> TColor {
        return selector == 6 ? clWhite : selector == 0 ? clBlue : clBlack;
    };
    form->Show();
    const QImage before = c->Peer()->grab().toImage();
    EXPECT_TRUE(Near(before.pixel(500, 200), Rgb(clWhite)));      // background below the lines
    EXPECT_FALSE(Near(before.pixel(81 + 175, 30), Rgb(clWhite))); // a clip
    ruler.markers.clear();
    // The old service is kept by value and captured as a copy. Calling through c->Param inside the
    // new lambda would call the lambda itself without end.
    auto base = c->Param->GetParentParametr;
    c->Param->GetParentParametr = [&, base](int s, double v) -> double {
        if (s == 11 && v == 8.0)
            return 1; // FullCursor
        if (s == 3 && v == 6.0)
            return 300;
        if (s == 3 && v == -1.0)
            return 0;
        return base(s, v);
    };
    c->RedrawLines(true);
    const QImage shot = c->Peer()->grab().toImage();
    // The position 300 is drawn at 81 + 300 = 381. It is checked at y 200, below the two lines
    // that end at 120, and at y 30 inside line a, because the play line has to cross both.
    EXPECT_TRUE(Near(shot.pixel(381, 200), Rgb(clBlue)));
    EXPECT_TRUE(Near(shot.pixel(381, 30), Rgb(clBlue)));
}

TEST_F(MoveTest, RulerMarkerLinesComeFromTheBoundPixelOrTheMarkersTime) {
    c->Param->GetParentColor = [](int selector, int) -> TColor {
        return selector == 6 ? clWhite : selector == 4 ? clRed : clBlack;
    };
    ruler.markers = {200, 600};
    auto base = c->Param->GetParentParametr;
    c->Param->GetParentParametr = [&, base](int s, double v) -> double {
        if (s == 3 && v == -5.0)
            return 1; // the ruler is visible
        if (s == 16)
            return 1; // every marker is drawn across the lines
        return base(s, v);
    };
    form->Show();
    // Nothing bound: the marker's time (selector 13) through selector 4, here one to one.
    c->RedrawLines(true);
    QImage shot = c->Peer()->grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(81 + 200, 250), Rgb(clRed)));
    EXPECT_TRUE(Near(shot.pixel(81 + 600, 250), Rgb(clRed)));
    // Bound (as the timeline binds its services): that answer wins, -1 draws nothing.
    c->MarkerLinePixel = [](int m) { return m == 0 ? 50.0 : -1.0; };
    c->RedrawLines(true);
    shot = c->Peer()->grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(81 + 50, 250), Rgb(clRed)));
    EXPECT_FALSE(Near(shot.pixel(81 + 200, 250), Rgb(clRed)));
    EXPECT_FALSE(Near(shot.pixel(81 + 600, 250), Rgb(clRed)));
    c->Param->GetParentParametr = base;
}

} // namespace

namespace {

// The pointer ends at time 485, inside the second clip. That clip slides left into the 50 units
// that were freed and the dragged one takes the rest, so the pair still fills 400..500.
TEST_F(MoveTest, RippleAcrossTwoTouchingSelectionsSwapsThem) {
    c->SetSuperPosition(spInsertAndMove);
    TKivSelection3* second = b->AddSelection(); // touching: 400..450, 450..500
    second->SetPos(450, 500);
    b->IndexSelectionList();
    form->Show();
    // Grab the first one and drop it onto the second: the run becomes 400..450 (second),
    // 450..500 (first).
    const int x = 81 + 425, y = 90;
    SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, x, y);
    SendMouse(c, QEvent::MouseMove, x + 1, y);
    SendMouse(c, QEvent::MouseMove, x + 60, y);
    EXPECT_EQ(c->DropKind, 2);
    SendMouse(c, QEvent::MouseButtonRelease, x + 60, y);
    EXPECT_DOUBLE_EQ(second->StartPos, 400);
    EXPECT_DOUBLE_EQ(second->EndPos, 450);
    EXPECT_DOUBLE_EQ(moving->StartPos, 450);
    EXPECT_DOUBLE_EQ(moving->EndPos, 500);
}

TEST_F(MoveTest, LinesDeletedDuringADragEndItQuietly) {
    form->Show();
    const int x = 81 + 425, y = 90;
    SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, x, y);
    SendMouse(c, QEvent::MouseMove, x + 1, y);
    // The dragged clip dies with its line while the button is still down. The move and the release
    // that follow must not touch it, and must not drop anything onto line a either.
    c->DeleteLine(1); // the dragged selection's line
    SendMouse(c, QEvent::MouseMove, x + 100, 30);
    SendMouse(c, QEvent::MouseButtonRelease, x + 100, 30);
    EXPECT_EQ(c->Mode, 0);
    EXPECT_EQ(c->ItemCount(), 1);
    // The one clip left on a is its own, so the interrupted drag delivered nothing.
    EXPECT_EQ(a->GetSelectionCount(), 1);
    // A clear in the middle of a line drag as well.
    SendMouse(c, QEvent::MouseMove, 40, 30, Qt::NoButton);
    SendMouse(c, QEvent::MouseButtonPress, 40, 30);
    SendMouse(c, QEvent::MouseMove, 40, 35);
    // All items go at once while a line is held by its header. The later mouse events find an
    // empty list and must leave it empty.
    c->Clear();
    SendMouse(c, QEvent::MouseMove, 40, 80);
    SendMouse(c, QEvent::MouseButtonRelease, 40, 80);
    EXPECT_EQ(c->ItemCount(), 0);
}

TEST_F(MoveTest, HostedControlDestroyedWhileItsLineHoldsIt) {
    auto* edit = new TPanel(form);
    a->AddControl(edit);
    ASSERT_EQ(a->GetControlCount(), 1);
    // The control is deleted from outside, without telling the line. The line has to notice this
    // and drop its pointer, or the scroll below would move a destroyed object.
    delete edit;
    EXPECT_EQ(a->GetControlCount(), 0);
    c->Scroll(-10, 0); // the line moves its controls: none is left dangling
    c->RedrawLines(true);
}

TEST_F(MoveTest, AnEmptyViewPaintsNothing) {
    auto base = c->Param->GetParentParametr;
    c->Param->GetParentParametr = [&, base](int s, double v) -> double {
        // Start and end of the view are both 500, so the view has no width and nothing can be
        // divided by it.
        return s == 3 && (v == 0.0 || v == 1.0) ? 500 : base(s, v);
    };
    form->Show();
    c->RedrawLines(true);
    EXPECT_EQ(c->BackBuffer(), nullptr); // never built
    c->SetBounds(0, 0, 0, 0);
    // The valid range comes back so that the zero size is now the one reason not to paint. There
    // is nothing to compare afterwards; the call just has to return.
    c->Param->GetParentParametr = base;
    c->RedrawLines(true);
}

} // namespace
