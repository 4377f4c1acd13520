#include "components/timeline/KivLine.h"

#include <QWidget>

#include "components/timeline/KivLineGroup.h"
#include "components/timeline/tests/LineTestKit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowRegion.h"

namespace {

using LineTest = LineFixture;

TEST_F(LineTest, HitTestBandsWithTwoTouchingClips) {
    int i = 0;
    EXPECT_EQ(line.FullHitTest(TPoint(40, 20), i), 1000); // no selections at all
    TKivSelection3* a = Clip(0, 50);                      // container x 81..181
    TKivSelection3* b = Clip(50, 100);                    // container x 181..281
    Clip(200, 250);                                       // further right: no effect on a's bands
    struct {
        int x, code, index;
    } cases[] = {
        {40, 2, -1},     {81, 1002, 0},  {83, 1002, 0},
        {84, 1001, 0},   {179, 1003, 0}, // the inner band of a's right edge still grips
        {183, 1002, 1},                  // a's outer band lies inside b: b's left edge answers
        {230, 1001, 1},  {282, 1003, 1}, {286, 1003, 1},
        {287, 1000, -1}, {476, 1002, 2}, // 5 pixels left of the third clip: its outer band grips
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line.FullHitTest(TPoint(c.x, 20), i), c.code) << c.x;
        EXPECT_EQ(i, c.index) << c.x;
    }
    // The current selection's edges win over the others' bodies while the line is selected.
    line.SetSelected(true);
    line.SelectSelection = b;
    EXPECT_EQ(line.FullHitTest(TPoint(183, 20), i), 1002);
    EXPECT_EQ(i, 1);
    (void)a;
}

struct EdgeDragTest : LineFixture {
    // Hover to accept the edge, press, drag to x, release.
    void Drag(int from, int to) {
        bool accept = true;
        line.MouseMove({}, from, 20, nullptr, accept);
        line.MouseDown(mbLeft, {}, from, 20);
        line.MouseMove({}, to, 20, nullptr, accept);
        line.MouseUp(mbLeft, {}, to, 20);
    }
};

TEST_F(EdgeDragTest, MinimumLengthAndOneChangeReport) {
    TKivSelection3* s = Clip(100, 300);
    s->SetFadeIn(20);
    s->SetFadeOut(20);
    bool accept = true;
    line.MouseMove({}, X(100), 20, nullptr, accept);
    EXPECT_EQ(owner.cursor, kivtlcursor::MoveLB);
    Drag(X(100), X(295));
    EXPECT_DOUBLE_EQ(s->StartPos, 260); // 40 units kept for the fades
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, tlscStart);
    EXPECT_DOUBLE_EQ(changes[0].start, 260);

    TKivSelection3* bare = Clip(400, 450);
    changes.clear();
    Drag(X(450) - 1, X(300));
    EXPECT_DOUBLE_EQ(bare->EndPos, 401); // never shorter than 1 unit
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, tlscEnd);
}

TEST_F(EdgeDragTest, EventOrderOfAnEdgeDragWithAndWithoutTheMovingRectangle) {
    std::vector<std::string> log;
    line.OnSelectionChangeing = [&](TObject*, TKivTLSelChanging kind, TKivLine3*, TKivSelection3*,
                                    double&, double& b, double&, double&) {
        log.push_back("changing " + std::to_string(kind) + " " + std::to_string(int(b)));
    };
    line.OnSelectionChange = [&](TObject*, TKivTLSelChanging kind, TKivLine3*, TKivSelection3*,
                                 double, double b, double, double) {
        log.push_back("change " + std::to_string(kind) + " " + std::to_string(int(b)));
    };
    TKivSelection3* s = Clip(100, 200);
    line.SetEvents();
    Drag(X(200) - 1, X(240));
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0 200", "changing 2 200", "change 2 240",
                                             "changing 5 240"}));
    // With the moving rectangle the line proposes each step and the container repaints; the
    // clip takes the last proposal at the release.
    log.clear();
    param.DrawMoveRectIfSelectChange = true;
    Drag(X(240) - 1, X(260));
    EXPECT_EQ(owner.repaints, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0 240", "changing 2 240", "changing 2 260",
                                             "change 2 260", "changing 5 260"}));
    EXPECT_DOUBLE_EQ(s->EndPos, 260);
}

TEST_F(EdgeDragTest, RightEdgeStopsAtTheRightBoundAndTheNextClip) {
    ruler.maxPos = 420;
    ruler.viewEnd = 1000;
    TKivSelection3* s = Clip(100, 300);
    Drag(X(300) - 1, X(460));
    EXPECT_DOUBLE_EQ(s->EndPos, 420);
    ruler.minPos = 50;
    Drag(X(100), X(10));
    EXPECT_DOUBLE_EQ(s->StartPos, 50);

    TKivSelection3* next = Clip(430, 470);
    ruler.maxPos = 1000;
    Drag(X(420) - 1, X(450));
    EXPECT_DOUBLE_EQ(s->EndPos, 430); // stops at the next clip's start
    Drag(X(430) + 1, X(380));
    EXPECT_DOUBLE_EQ(next->StartPos, 430); // a left edge stops at the previous clip's end
    line.Superposition = spInsertIn;
    Drag(X(430) - 1, X(450));
    EXPECT_DOUBLE_EQ(s->EndPos, 450);
}

TEST_F(LineTest, CorrectSuperPosAndFreeSpace) {
    Clip(0, 100);
    Clip(150, 200);
    TKivSelection3* moving = Clip(300, 340);
    double a = 120, b = 160; // 40 long: moved to end at the next clip, fits after 100
    EXPECT_TRUE(line.ExistFreeSpace(a, b, moving));
    EXPECT_DOUBLE_EQ(a, 110);
    EXPECT_DOUBLE_EQ(b, 150);
    a = 90;
    b = 160; // 70 long: no gap holds it
    EXPECT_FALSE(line.ExistFreeSpace(a, b, moving));
    // Moving the whole clip past the left bound shifts it in first.
    ruler.minPos = 250;
    a = 240;
    b = 280;
    EXPECT_TRUE(line.CorrectSuperPos(a, b, moving, 3, -1, false));
    EXPECT_DOUBLE_EQ(a, 250);
    // Snapping asks the container only with an alignment interval and a group.
    int asked = 0;
    param.CheckAlign = [&](double&, double&, int, short, bool, TKivSelection3*) { ++asked; };
    line.CorrectSuperPos(a, b, moving, 3, 0, false);
    ruler.alignInterval = 5;
    line.CorrectSuperPos(a, b, moving, 3, -1, false);
    line.CorrectSuperPos(a, b, moving, 3, 0, false);
    EXPECT_EQ(asked, 1);
}

TEST_F(LineTest, RippleInsertionAndPixelPush) {
    TKivSelection3* c0 = Clip(0, 10);
    TKivSelection3* c1 = Clip(10, 20);
    TKivSelection3* c2 = Clip(20, 30);
    // c0 dropped after c2: the run closes up and c0 lands at its end.
    EXPECT_EQ(line.GetInsertSelectionIndex(X(25), c0), 3);
    line.SeparateContinualSelection(3, c0, 15, 25);
    EXPECT_DOUBLE_EQ(c1->StartPos, 0);
    EXPECT_DOUBLE_EQ(c2->StartPos, 10);
    EXPECT_DOUBLE_EQ(c0->StartPos, 20);
    line.SeparateContinualSelection(0, c0, 1, 2); // names no selection: nothing
    EXPECT_DOUBLE_EQ(c0->StartPos, 20);

    // Pixel placement pushes the neighbours it meets to the right.
    line.ClearSelections();
    TKivSelection3* a = Clip(0, 50);   // 81..181
    TKivSelection3* b = Clip(50, 100); // 181..281
    TKivSelection3* c = Clip(200, 250);
    EXPECT_FALSE(line.MoveSelection(150, 250, true, true, a, 81, 300)); // no room for b
    EXPECT_TRUE(line.MoveSelection(150, 250, false, true, a, 81, 2000));
    EXPECT_EQ(a->DrawRect.left, 69);
    EXPECT_EQ(b->DrawRect.left, 169); // pushed to the window's end
    EXPECT_EQ(c->DrawRect.left, 400); // not met
    EXPECT_FALSE(line.MoveSelection(10, 20, false, false, nullptr, 0, 10));
}

TEST_F(LineTest, SelectionListBookkeeping) {
    TKivSelection3* a = Clip(0, 10);
    Clip(20, 30);
    TKivSelection3* c = Clip(40, 50);
    EXPECT_EQ(line.SelectSelection, a);
    std::vector<TKivSelection3*> gone;
    line.OnDeleteSelection = [&](TKivSelection3* s) { gone.push_back(s); };
    std::unique_ptr<TKivSelection3> kept = line.DeleteSelection(0, false);
    EXPECT_EQ(kept.get(), a);
    EXPECT_EQ(kept->ownerItem, nullptr);
    EXPECT_EQ(line.GetSelectSelectionIndex(), 0); // the first remaining one
    EXPECT_EQ(gone, std::vector<TKivSelection3*>{a});
    line.MoveSelection(1, 0);
    EXPECT_EQ(line.GetSelection(0), c);
    EXPECT_EQ(c->Index, 0);
    line.SetTransparent(-0.3f);
    EXPECT_FLOAT_EQ(line.Transparency, 0.3f);
    line.SetTransparent(2);
    EXPECT_FLOAT_EQ(line.GetSelection(1)->Transparency, 1.0f);
    line.ReindexSelection = true;
    line.IndexSelectionList();
    EXPECT_EQ(line.GetSelection(1), c);
}

TEST_F(LineTest, HostedControlsAreCutAtTheHeaderAndClippedUnderTheFixedArea) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 600, 300);
    form->Show();
    owner.host = form;
    line.SetDrawRect(TRect(0, 40, 1000, 100), false);
    line.SetFixedHeight(50);
    auto* wide = new TEdit(nullptr);
    wide->SetBounds(5, 5, 200, 20); // wider than the 81-pixel header
    line.AddControl(wide);
    EXPECT_EQ(wide->Width(), 76);
    EXPECT_EQ(wide->Top(), 45);
    ASSERT_TRUE(wide->HandleAllocated());
    EXPECT_EQ(wide->Peer()->mask().boundingRect(), QRect(0, 5, 76, 15));

    int grownTo = 0;
    line.OnChangeHeadWidth = [&](int w) { grownTo = w; };
    line.LineOptions = 2;
    auto* grow = new TEdit(nullptr);
    grow->SetBounds(10, 20, 150, 20);
    line.AddControl(grow);
    EXPECT_EQ(grownTo, 160);
    EXPECT_TRUE(grow->Visible());
    EXPECT_EQ(line.GetControlCount(), 2);
    // The controls are the line's; the form only hosts them.
    for (int i = 0; i < line.GetControlCount(); ++i)
        line.GetControl(i)->SetParent(nullptr);
    owner.host = nullptr;
    delete form;
}

TEST_F(LineTest, GroupIndentAndUpdateBracket) {
    TKivSelection3* s = Clip(0, 10);
    TKivLineGroup3 group;
    group.param = &param;
    group.GlobalIndex = 2;
    owner.groups = {&group};
    line.Group = &group;
    line.GlobalIndex = 4;
    line.LineToGroup(0);
    EXPECT_EQ(line.HorzOffset, 5);
    EXPECT_EQ(s->HeaderWidth, 76);
    EXPECT_EQ(line.GetIndexInGroup(), 1);
    EXPECT_EQ(line.PaintRect.left, 5);
    // A hidden group that keeps its lines shown does not indent them.
    group.Visible = false;
    group.HideLineIfHideGroup = false;
    line.LineToGroup(0);
    EXPECT_EQ(line.HorzOffset, 0);
    // A group that hides its lines keeps a hidden line hidden.
    group.HideLineIfHideGroup = true;
    line.SetVisible(false);
    line.SetVisible(true);
    EXPECT_FALSE(line.Visible);
    line.Group = nullptr;
    line.SetVisible(true);

    // Inside an update bracket the new place is applied once, at the end.
    line.BeginUpdate();
    line.SetDrawRect(TRect(0, 100, 1000, 160), false);
    EXPECT_TRUE(line.ViewPending);
    EXPECT_EQ(line.PaintRect.top, 0);
    line.EndUpdate();
    EXPECT_EQ(line.PaintRect, TRect(0, 100, 1000, 160));
}

TEST_F(LineTest, UnskinnedBodyAndAlphaBlendedOverlappingClips) {
    TKivSelection3* a = Clip(0, 60);
    TKivSelection3* b = Clip(40, 100);
    a->SetSelected(true); // lightened: tells the two clips apart
    line.Superposition = spInsertIn;
    line.SetTransparent(0.5f);
    Surface out(1000, 60);
    line.Draw(&out.bitmap, out.graphics.get());
    EXPECT_TRUE(Near(out.At(40, 30), Rgb(clBtnFace)));                           // header
    EXPECT_TRUE(Near(out.At(600, 30), Rgb(ColorChannelsChange(clBtnFace, 30)))); // body
    const QRgb only_a = out.At(X(20), 30);
    const QRgb only_b = out.At(X(90), 30);
    const QRgb both = out.At(X(50), 30);
    EXPECT_TRUE(Near(only_a, Rgb(ColorChannelsChange(clBtnFace, 30))));
    EXPECT_TRUE(Near(only_b, Rgb(clBtnFace)));
    // Where they overlap the later clip lets the earlier one show through.
    EXPECT_GT(qRed(both), qRed(only_b));
    EXPECT_LT(qRed(both), qRed(only_a));
    (void)b;
}

} // namespace
