#include "components/timeline/KivSelection.h"

#include "components/timeline/tests/LineTestKit.h"

namespace {

struct SelectionTest : LineFixture {
    struct Proposal {
        TKivTLSelChanging kind;
        double start, end, fadeIn, fadeOut;
    };
    std::vector<Proposal> proposals;
    std::function<void(TKivTLSelChanging, double&, double&, double&, double&)> correct;
    TKivSelection3* s = nullptr;

    SelectionTest() {
        s = Clip(100, 300); // track pixels 200..600
        s->OnSelectionChangeing = [this](TObject*, TKivTLSelChanging kind, TKivLine3*,
                                         TKivSelection3*, double& a, double& b, double& fi,
                                         double& fo) {
            proposals.push_back({kind, a, b, fi, fo});
            if (correct)
                correct(kind, a, b, fi, fo);
        };
    }
    // Hover first (accepting the zone), then press.
    int Press(int x, int y, TShiftState shift = {}) {
        bool accept = true;
        s->MouseMove({}, x, y, nullptr, accept);
        return s->MouseDown(mbLeft, shift, x, y);
    }
};

TEST_F(SelectionTest, TimesMapToTrackPixels) {
    EXPECT_EQ(s->DrawRect, TRect(200, 2, 600, 57));
    EXPECT_EQ(s->GetRectForPaint(), TRect(281, 2, 681, 57));
    EXPECT_EQ(s->GetItemRect(true), TRect(281, 32, 681, 87)); // container Top 30
    // Within 0.0001 nothing happens.
    s->SetPos(100.00005, 300);
    EXPECT_DOUBLE_EQ(s->StartPos, 100);
    EXPECT_TRUE(proposals.empty());
    // A reversed range or NaN from a caller never leaves the clip inverted.
    s->SetPos(320, 310);
    EXPECT_DOUBLE_EQ(s->StartPos, 310);
    EXPECT_DOUBLE_EQ(s->EndPos, 320);
    s->SetPos(std::nan(""), 5);
    EXPECT_DOUBLE_EQ(s->StartPos, 310);
    // Far or negative times stay drawable numbers: nothing overflows, nothing shows.
    s->SetPos(-1e12, -1e11);
    EXPECT_FALSE(s->IsVisible());
    s->SetPos(-1e15, 1e15);
    EXPECT_EQ(s->DrawRect.left, -(1 << 29));
    Surface out(100, 60);
    s->Draw(&out.bitmap, out.graphics.get());
}

TEST_F(SelectionTest, HotZones) {
    s->SetFadeIn(10);  // 20 pixels
    s->SetFadeOut(25); // 50 pixels
    struct {
        int x, code;
    } cases[] = {{199, 1000}, {200, 2000}, {219, 2000}, {220, 2001}, {225, 2001}, {226, 2000},
                 {544, 2000}, {545, 2002}, {550, 2002}, {551, 2000}, {599, 2000}, {600, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(s->HitTest(TPoint(c.x, 20), nullptr), c.code) << c.x;
    s->SerFadeEnabled(false);
    EXPECT_EQ(s->HitTest(TPoint(222, 20), nullptr), 2000);
    // A right-button press is mode 5 whatever lies under the mouse.
    EXPECT_EQ(s->MouseDown(mbRight, {}, 222, 20), 5);
}

TEST_F(SelectionTest, FadeDragNegotiatesAndReportsOnce) {
    EXPECT_EQ(Press(202, 20), 1);
    EXPECT_EQ(owner.cursor, kivtlcursor::MoveR);
    bool accept = true;
    s->MouseMove({}, 240, 20, nullptr, accept); // 40 pixels = 20 units
    EXPECT_DOUBLE_EQ(s->FadeIn, 20);
    EXPECT_EQ(s->FadeInPixels, 40);
    // The handler corrects the fade-out during the fade-in drag: applied.
    correct = [](TKivTLSelChanging kind, double&, double&, double&, double& fo) {
        if (kind == tlscFadeIn)
            fo = 7;
    };
    s->MouseMove({}, 250, 20, nullptr, accept);
    EXPECT_DOUBLE_EQ(s->FadeOut, 7);
    EXPECT_DOUBLE_EQ(s->FadeIn, 25);
    // ... and times corrected during a fade drag are applied with the handler detached.
    correct = [](TKivTLSelChanging kind, double& a, double& b, double&, double&) {
        if (kind == tlscFadeIn) {
            a = 90;
            b = 290;
        }
    };
    const size_t before = proposals.size();
    s->MouseMove({}, 260, 20, nullptr, accept);
    EXPECT_DOUBLE_EQ(s->StartPos, 90);
    EXPECT_EQ(proposals.size(), before + 1);
    correct = nullptr;
    s->MouseUp(mbLeft, {}, 260, 20);
    std::vector<TKivTLSelChanging> kinds;
    for (const auto& p : proposals)
        kinds.push_back(p.kind);
    EXPECT_EQ(kinds.front(), tlscBegin);
    EXPECT_EQ(kinds.back(), tlscFinish);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, tlscFadeIn);
}

TEST_F(SelectionTest, ShorteningBelowTheFadesKeepsThem) {
    s->SetFadeIn(30);
    s->SetFadeOut(30);
    s->SetEndPos(120); // 20 units long, fades need 60
    EXPECT_DOUBLE_EQ(s->EndPos, 160);
    EXPECT_DOUBLE_EQ(s->StartPos, 100);
    s->SetStartPos(140);
    EXPECT_DOUBLE_EQ(s->StartPos, 100);
    EXPECT_DOUBLE_EQ(s->FadeIn + s->FadeOut, 60);
}

TEST_F(SelectionTest, EnvelopesForwardEventsAndLeaveWithTheirOwnership) {
    std::vector<int> added;
    line.OnAddEnvelopePoint = [&](TObject*, TKivLine3* l, TKivSelection3* sel, TKivEnvelope3*,
                                  int i) {
        EXPECT_EQ(l, &line);
        EXPECT_EQ(sel, s);
        added.push_back(i);
    };
    line.SetEvents();
    TKivEnvelope3* volume = s->AddEnvelope(etPolyline, 0.5, 0.5);
    TKivEnvelope3* pan = s->AddEnvelope(etLine, 0, 1);
    EXPECT_EQ(s->ActiveEnvelope, pan);
    EXPECT_EQ(volume->GetValueX(1), 200);
    EXPECT_EQ(volume->Area(), TRect(0, 0, 400, 55));
    EXPECT_EQ(pan->Area(), TRect(0, -3, 400, 58)); // each later envelope a little taller

    // Ctrl and a press on the type-2 line adds a point there; not on type 1.
    s->SetActiveEnvelopeIndex(0);
    s->Selected = true;
    bool accept = true;
    s->MouseMove({}, 300, 29, nullptr, accept);
    EXPECT_EQ(s->MouseDown(mbLeft, TShiftState{ssCtrl}, 300, 29), 3); // dragging the new point
    s->MouseUp(mbLeft, {}, 300, 29);
    EXPECT_EQ(volume->GetCountNew(), 3);
    EXPECT_EQ(added, std::vector<int>{1});

    int redraws = 0;
    line.OnRedraw = [&](TKivDrawItem3*) { ++redraws; };
    std::unique_ptr<TKivEnvelope3> taken = s->DeleteEnvelope(0);
    ASSERT_EQ(taken.get(), volume);
    EXPECT_EQ(s->ActiveEnvelope, pan); // the envelope now at that index
    const int redrawsAfter = redraws;
    taken->AddPoint(150, 0.1); // no longer tied to the selection
    EXPECT_EQ(redraws, redrawsAfter);
    EXPECT_EQ(added, std::vector<int>{1});
    EXPECT_EQ(s->DeleteEnvelope(5), nullptr);
}

TEST_F(SelectionTest, ZoomAndExternalEdgeChanges) {
    s->SetFadeIn(10);
    TKivEnvelope3* e = s->AddEnvelope(etLine, 0, 1);
    ruler.scale = 4; // the ruler zoomed in
    s->Zoom();
    EXPECT_EQ(s->DrawRect, TRect(400, 2, 1200, 57));
    EXPECT_EQ(s->FadeInPixels, 40);
    EXPECT_EQ(e->GetCountNew(), 2); // a zoom keeps the points
    EXPECT_DOUBLE_EQ(e->GetValueX(1), 200);

    // The line moves the right edge: the envelope is cut where the curve stood.
    ruler.scale = 2;
    s->Zoom();
    s->SetDrawRect(TRect(200, 2, 400, 57), true);
    EXPECT_DOUBLE_EQ(s->EndPos, 200);
    ASSERT_EQ(e->GetCountNew(), 2);
    EXPECT_DOUBLE_EQ(e->GetValueX(1), 100);
    EXPECT_DOUBLE_EQ(e->GetValueY(1), 0.5);
    EXPECT_EQ(e->EdgeMode(), 0);
}

TEST_F(SelectionTest, PixelsOfBodyFadesAndEnvelope) {
    s->SetFadeIn(10);
    s->AddEnvelope(etPolyline, 0.5, 0.5);
    Surface out(1000, 60);
    s->Draw(&out.bitmap, out.graphics.get());
    const int left = 281; // header column + track pixel 200
    EXPECT_TRUE(Near(out.At(left + 100, 10), Rgb(clBtnFace)));
    EXPECT_TRUE(Near(out.At(left + 20, 10), Rgb(clBtnShadow)));      // fade-in end line
    EXPECT_TRUE(Near(out.At(left, 10), Rgb(clBtnShadow)));           // frame
    EXPECT_TRUE(Near(out.At(left + 100, 2 + 27), Rgb(clGreen), 60)); // envelope at half height

    s->SetSelected(true);
    Surface sel(1000, 60);
    s->Draw(&sel.bitmap, sel.graphics.get());
    EXPECT_TRUE(Near(sel.At(left + 100, 10), Rgb(ColorChannelsChange(clBtnFace, 30))));
    EXPECT_TRUE(Near(sel.At(left + 100, 29), qRgb(255, 0, 0), 60));
}

} // namespace
