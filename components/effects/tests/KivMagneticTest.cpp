// Snapping geometry on fixed rectangles, and the manager on real forms.
#include "components/effects/KivMagnetic.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <map>

using namespace Magnetic;

namespace {

// Windows and work areas the test sets; other handles read as empty rectangles.
class FakeWindows : public TWindowSystem {
public:
    std::map<HWND, TRect> rects;
    std::vector<TRect> areas{TRect(0, 0, 1000, 800)};
    bool realWindows = false;
    TRect WindowRect(HWND wnd) const override {
        if (realWindows)
            return TWindowSystem::WindowRect(wnd);
        auto it = rects.find(wnd);
        return it == rects.end() ? TRect() : it->second;
    }
    std::vector<TRect> WorkAreas() const override { return areas; }
};

HWND H(int n) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(n));
}

class MagneticGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeWindows>();
        windows_ = fake.get();
        SetWindowSystem(std::move(fake));
    }
    void TearDown() override { SetWindowSystem(nullptr); }
    FakeWindows* windows_ = nullptr;
};

TEST_F(MagneticGeometry, EdgesSnapStrictlyWithinTheSizeAndOnlyWhenTheyOverlap) {
    EXPECT_TRUE(IsMagnetic(100, 114, 15));
    EXPECT_FALSE(IsMagnetic(100, 115, 15));
    const TRect other(100, 100, 300, 300);
    struct Case {
        TRect moving;
        TKivMagneticSide side;
    } cases[] = {
        {TRect(310, 150, 400, 250), msLeft}, // left edge near the other's right
        {TRect(150, 310, 250, 400), msTop},  // top edge near the other's bottom
        {TRect(0, 150, 95, 250), msRight},   // right edge near the other's left
        {TRect(150, 0, 250, 90), msBottom},  // bottom edge near the other's top
        {TRect(300, 300, 400, 400), msNone}, // corners only touch
        {TRect(305, 305, 400, 400), msNone}, // diagonal, no overlap
        {TRect(305, 290, 400, 400), msLeft}, // left and top both near: left is tried first
        {TRect(315, 150, 400, 250), msNone}, // 15 px away
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMagnetic(other, c.moving, 15), c.side) << c.moving.left << "," << c.moving.top;
}

TEST_F(MagneticGeometry, AMoveLandsFlushAndAlignsTopsAndLeftEdges) {
    windows_->rects[H(1)] = TRect(100, 100, 300, 300);
    struct Case {
        TRect proposed;
        TKivMagneticSide side;
        TRect result;
    } cases[] = {
        // 14 px from the right edge: flush, and the top within reach aligns.
        {TRect(314, 110, 414, 210), msLeft, TRect(300, 100, 400, 200)},
        // Bottoms within reach align when the tops are not.
        {TRect(314, 195, 414, 295), msLeft, TRect(300, 200, 400, 300)},
        // From the left side.
        {TRect(-10, 150, 90, 250), msRight, TRect(0, 150, 100, 250)},
        // Stacked below, left edges aligned (wins over right edges).
        {TRect(108, 305, 208, 405), msTop, TRect(100, 300, 200, 400)},
        // Stacked above with right edges within reach.
        {TRect(195, -8, 295, 92), msBottom, TRect(200, 0, 300, 100)},
        {TRect(500, 500, 600, 600), msNone, TRect(500, 500, 600, 600)},
    };
    for (const Case& c : cases) {
        windows_->rects[H(2)] = TRect(600, 600, 700, 700);
        TRect r = c.proposed;
        EXPECT_EQ(PositionChanging(H(1), H(2), 15, r), c.side) << c.proposed.left;
        EXPECT_EQ(r, c.result) << c.proposed.left << " -> " << r.left << "," << r.top;
    }
    // A change of size is no move.
    TRect resized(314, 110, 420, 210);
    EXPECT_EQ(PositionChanging(H(1), H(2), 15, resized), msNone);
    EXPECT_EQ(resized, TRect(314, 110, 420, 210));
}

TEST_F(MagneticGeometry, AResizeMovesOnlyTheEdgesThatMeet) {
    windows_->rects[H(1)] = TRect(100, 100, 300, 300);
    windows_->rects[H(2)] = TRect(400, 110, 500, 210);
    TRect r(310, 110, 500, 290); // left edge dragged near, bottom near the other's bottom
    EXPECT_EQ(SizeChanging(H(1), H(2), 15, r), msLeft);
    EXPECT_EQ(r, TRect(300, 100, 500, 300));
    TRect same(420, 110, 520, 210); // same size: a move, not a resize
    EXPECT_EQ(SizeChanging(H(1), H(2), 15, same), msNone);
}

TEST_F(MagneticGeometry, ScreenEdgesSnapOnMovesAndOnlyMovedEdgesOnResizes) {
    windows_->rects[H(1)] = TRect(100, 100, 300, 300);
    struct Case {
        TRect proposed;
        TKivMagneticSides sides;
        TRect result;
    } cases[] = {
        {TRect(10, 50, 210, 250), SideBit(msLeft), TRect(0, 50, 200, 250)},
        {TRect(790, 590, 990, 790), SideBit(msRight) | SideBit(msBottom),
         TRect(800, 600, 1000, 800)},
        {TRect(100, 100, 300, 300), 0, TRect(100, 100, 300, 300)}, // no move at all
        {TRect(400, 400, 600, 600), 0, TRect(400, 400, 600, 600)},
    };
    for (const Case& c : cases) {
        TRect r = c.proposed;
        EXPECT_EQ(ScreenMagnetic(H(1), 15, r), c.sides) << c.proposed.left;
        EXPECT_EQ(r, c.result) << c.proposed.left;
    }

    // Nearly as wide as the work area: the right edge wins.
    windows_->rects[H(3)] = TRect(5, 5, 995, 205);
    TRect wide(8, 300, 998, 500);
    EXPECT_EQ(ScreenMagnetic(H(3), 15, wide), SideBit(msLeft) | SideBit(msRight));
    EXPECT_EQ(wide, TRect(10, 300, 1000, 500));

    // Left edge kept where it was: only the right edge may snap, and it is out of reach.
    windows_->rects[H(4)] = TRect(5, 100, 300, 300);
    TRect keptLeft(5, 100, 310, 300);
    EXPECT_EQ(ScreenMagnetic(H(4), 15, keptLeft), 0u);
    TRect toRight(5, 100, 990, 300);
    EXPECT_EQ(ScreenMagnetic(H(4), 15, toRight), SideBit(msRight));
    EXPECT_EQ(toRight, TRect(5, 100, 1000, 300));
}

// ---- the manager on forms

class MagneticForms : public MagneticGeometry {
protected:
    void SetUp() override {
        MagneticGeometry::SetUp();
        windows_->realWindows = true;
        windows_->areas = {TRect(0, 0, 2000, 1500)};
        manager_ = new TKivMagneticManager(nullptr);
    }
    void TearDown() override {
        for (TForm* f : forms_)
            delete f;
        delete manager_;
        MagneticGeometry::TearDown();
    }
    TKivMagnetic* Window(int l, int t, int w, int h, bool follow = false) {
        auto* form = new TForm(nullptr);
        form->SetBounds(l, t, w, h);
        form->Show();
        forms_.push_back(form);
        auto* m = new TKivMagnetic(form);
        m->SetFollowMe(follow);
        m->SetMagneticManager(manager_);
        return m;
    }
    static TRect At(TKivMagnetic* m) { return m->Control()->BoundsRect(); }
    static void Drag(TKivMagnetic* m, int l, int t) {
        m->Control()->SetBounds(l, t, m->Control()->Width(), m->Control()->Height());
        m->Control()->Perform(WM_EXITSIZEMOVE);
    }

    TKivMagneticManager* manager_ = nullptr;
    std::vector<TForm*> forms_;
};

TEST_F(MagneticForms, ADraggedFormSnapsToAnotherAndIsRecordedAsStuck) {
    TKivMagnetic* a = Window(200, 200, 300, 200);
    TKivMagnetic* b = Window(900, 600, 200, 150);
    Drag(b, 514, 210);
    EXPECT_EQ(At(b), TRect(500, 200, 700, 350));
    EXPECT_TRUE(manager_->IsStuck(b, a));

    // Hidden: no longer a target.
    Drag(b, 900, 600);
    a->Control()->Hide();
    Drag(b, 514, 210);
    EXPECT_EQ(At(b), TRect(514, 210, 714, 360));
}

TEST_F(MagneticForms, AMoveByTheWindowSystemSnapsToo) {
    Window(200, 200, 300, 200);
    TKivMagnetic* b = Window(900, 600, 200, 150);
    QWidget* peer = b->Control()->Peer();
    // As the window manager would place it at the end of a user's drag.
    peer->setGeometry(QRect(514, 210, 200, 150));
    ASSERT_TRUE(PumpUntil([&] { return b->Control()->Left() != 900; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(At(b), TRect(500, 200, 700, 350));
    EXPECT_EQ(peer->geometry().topLeft(), QPoint(500, 200));
}

TEST_F(MagneticForms, AFollowMeFormDragsItsChainAndNestedMovesStartNoDragOfTheirOwn) {
    TKivMagnetic* a = Window(100, 100, 200, 200, true);
    TKivMagnetic* b = Window(300, 100, 200, 200, true); // flush right of a
    TKivMagnetic* c = Window(500, 100, 200, 200);       // flush right of b
    manager_->ExitSizeMove(b);
    manager_->ExitSizeMove(c);
    ASSERT_TRUE(manager_->IsStuck(b, a));
    ASSERT_TRUE(manager_->IsStuck(c, b));

    Drag(a, 150, 400);
    EXPECT_EQ(At(a), TRect(150, 400, 350, 600));
    EXPECT_EQ(At(b), TRect(350, 400, 550, 600));
    EXPECT_EQ(At(c), TRect(550, 400, 750, 600));
    EXPECT_EQ(manager_->Moving(), nullptr);

    // Without FollowMe the dragged form leaves its group.
    Drag(c, 1200, 900);
    EXPECT_EQ(At(b), TRect(350, 400, 550, 600));
    EXPECT_FALSE(manager_->IsStuck(c, b));
}

TEST_F(MagneticForms, EnabledNeedsAManagerAndAManagerIsJoinedOnce) {
    auto* form = new TForm(nullptr);
    forms_.push_back(form);
    auto* m = new TKivMagnetic(form);
    m->SetEnabled(false);
    EXPECT_TRUE(m->Enabled());
    m->SetMagneticManager(manager_);
    m->SetMagneticManager(manager_);
    EXPECT_EQ(manager_->Members().size(), 1u);
    m->SetEnabled(false);
    EXPECT_FALSE(m->Enabled());
    delete form; // owns the component: it leaves the manager
    forms_.clear();
    EXPECT_TRUE(manager_->Members().empty());
}

TEST_F(MagneticForms, AManagerThatGoesFirstIsForgotten) {
    TKivMagnetic* a = Window(100, 100, 200, 200);
    delete manager_;
    manager_ = nullptr;
    EXPECT_EQ(a->MagneticManager(), nullptr);
    Drag(a, 400, 400); // no manager: moves as asked
    EXPECT_EQ(At(a), TRect(400, 400, 600, 600));
}

TEST_F(MagneticForms, AFormDestroyedWhileTheWindowSystemMovesItIsForgotten) {
    TKivMagnetic* a = Window(200, 200, 300, 200);
    TKivMagnetic* b = Window(900, 600, 200, 150);
    QWidget* peer = b->Control()->Peer();
    peer->setGeometry(QRect(514, 210, 200, 150));
    // Snapped, with the end of the move (after a quiet spell) still to come.
    ASSERT_TRUE(PumpUntil([&] { return b->Control()->Left() != 900; }));
    delete forms_.back();
    forms_.pop_back();
    EXPECT_EQ(manager_->Members(), std::vector<TKivMagnetic*>{a});
    EXPECT_TRUE(manager_->StuckPairs().empty());
    PumpUntil([] { return false; }, 400); // the end of the move finds no window
    EXPECT_EQ(manager_->Moving(), nullptr);
    Drag(a, 814, 610); // where b was: nothing to snap to
    EXPECT_EQ(At(a), TRect(814, 610, 1114, 810));
}

TEST_F(MagneticForms, AFormDestroyedWhileItsChainIsDraggedIsSkipped) {
    TKivMagnetic* a = Window(100, 100, 200, 200, true);
    TKivMagnetic* b = Window(300, 100, 200, 200, true);
    TKivMagnetic* c = Window(500, 100, 200, 200, true);
    TKivMagnetic* d = Window(700, 100, 200, 200, true);
    for (TKivMagnetic* m : {b, c, d})
        manager_->ExitSizeMove(m);
    ASSERT_TRUE(manager_->IsStuck(d, c));
    // Whichever of b, c and d moves first closes the other two (as a handler on a form might).
    for (TKivMagnetic* m : {b, c, d}) {
        TWinControl* control = m->Control();
        TWndMethod inner = control->WindowProc;
        control->WindowProc = [this, control, inner](TMessage& msg) {
            inner(msg);
            if (msg.Msg != WM_MOVE || forms_.size() != 4)
                return;
            for (TForm* f : std::vector<TForm*>(forms_.begin() + 1, forms_.end()))
                if (f != control) {
                    std::erase(forms_, f);
                    delete f;
                }
        };
    }
    Drag(a, 150, 400);
    ASSERT_EQ(forms_.size(), 2u); // a and the one that moved
    EXPECT_EQ(At(a), TRect(150, 400, 350, 600));
    EXPECT_EQ(manager_->Members().size(), 2u);
    EXPECT_EQ(manager_->Moving(), nullptr);
}

} // namespace
