#include "components/timeline/KivEnvelope.h"

#include "components/timeline/tests/TimelineTestKit.h"

namespace {

// Area 200 x 100 pixels = 100 time units at 2 pixels per unit, values 0..1 bottom to top.
struct EnvelopeTest : TimelineFixture {
    std::unique_ptr<TKivEnvelope3> Make(TKivTLEnvelopeType type, std::vector<TKivPoint> points = {},
                                        TRect r = TRect(0, 0, 200, 100)) {
        auto e = std::make_unique<TKivEnvelope3>(type);
        e->param = &param;
        e->SetDrawRect(r);
        for (const TKivPoint& p : points)
            e->AddPoint(p.X, p.Y);
        return e;
    }
};

TEST_F(EnvelopeTest, ValueAndPixelConversions) {
    auto e = Make(etPolyline);
    EXPECT_EQ(e->Area(), TRect(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(e->EnvelopeToPoint(0.25), 75);
    EXPECT_DOUBLE_EQ(e->PointToEnvelope(75), 0.25);
    e->SetMaxY(11);
    e->SetMinY(1);
    EXPECT_EQ(e->EnvelopeLenToPointLen(5), 50);
    EXPECT_EQ(e->PointLenToEnvelopeLen(25), 3); // 2.5 rounds away from zero
    // Percent borders: 80 % to 10 % of a 100-pixel rectangle.
    e->SetBounds(false, 80, 10);
    EXPECT_EQ(e->Area(), TRect(0, 20, 200, 90));
    e->SetBounds(false, 5, 10); // top below bottom is raised over it
    EXPECT_EQ(e->TopEnvelopeBorder, 11);
}

TEST_F(EnvelopeTest, ZeroRangeOrHeightMapsToTheBottomAndMinimum) {
    auto e = Make(etPolyline);
    e->SetBounds(false, 100, 0);         // as a selection gives it
    e->SetDrawRect(TRect(0, 0, 200, 0)); // the selection's first rectangle
    EXPECT_DOUBLE_EQ(e->EnvelopeToPoint(0.7), 0);
    EXPECT_DOUBLE_EQ(e->PointToEnvelope(-40), 0);
    e->SetDrawRect(TRect(0, 0, 200, 100));
    e->SetMaxY(0); // MinY == MaxY
    EXPECT_DOUBLE_EQ(e->EnvelopeToPoint(0.7), 100);
    EXPECT_DOUBLE_EQ(e->PointToEnvelope(10), 0);
    EXPECT_EQ(e->EnvelopeLenToPointLen(3), -1); // MulDiv's zero divisor
}

TEST_F(EnvelopeTest, CurveValuesForEachType) {
    struct {
        TKivTLEnvelopeType type;
        std::vector<TKivPoint> points;
        double at, value;
    } cases[] = {
        {etConstant, {{0, 0.5}, {100, 0.9}}, 50, 0.5},
        {etLine, {{0, 0}, {100, 1}}, 25, 0.25},
        {etPolyline, {{0, 0}, {50, 1}, {100, 0}}, 25, 0.5},
        {etPolyline, {{0, 0}, {50, 1}, {100, 0}}, 75, 0.5},
        {etPolyline, {{0, 0}, {50, 1}, {100, 0}}, 50, 1},
        {etCurve, {{0, 0}, {100, 1}}, 40, 0.4}, // two points: a straight line
    };
    for (const auto& c : cases) {
        auto e = Make(c.type, c.points);
        EXPECT_NEAR(e->GetEnvelopeValue(c.at), c.value, 1e-9) << c.type << " at " << c.at;
    }
    EXPECT_EQ(Make(etPolyline)->GetEnvelopeValue(10), 0); // no points
}

TEST_F(EnvelopeTest, BezierSamplingOfThreePoints) {
    auto e = Make(etCurve, {{0, 0}, {50, 1}, {100, 0}});
    ASSERT_EQ(e->CreateBezierArray(), 34);
    const auto& x = e->SampledX();
    const auto& y = e->SampledY();
    EXPECT_DOUBLE_EQ(x.front(), 0);
    EXPECT_DOUBLE_EQ(y.front(), 100);
    EXPECT_DOUBLE_EQ(x[1], 50); // A: midpoint of the first two points (pixels 0,100 / 100,0)
    EXPECT_DOUBLE_EQ(y[1], 50);
    EXPECT_DOUBLE_EQ(x[32], 150); // B
    EXPECT_DOUBLE_EQ(y[32], 50);
    EXPECT_DOUBLE_EQ(x.back(), 200);
    // The corner's apex (t = 0.5 of A, P1, P1, B) is at pixel y (50 + 0 + 0 + 50) / 8.
    EXPECT_NEAR(e->BezierValueBetweenPoint(false, 100), 12.5, 0.05);
    // As a value: the pixel y truncated (12), then converted.
    EXPECT_DOUBLE_EQ(e->GetEnvelopeValue(50), 0.88);
    EXPECT_EQ(e->BezierValueBetweenPoint(false, 500), 0); // beyond the last sample
    EXPECT_EQ(Make(etCurve, {{0, 0}, {100, 1}})->CreateBezierArray(), 0);
}

TEST_F(EnvelopeTest, PointListRules) {
    auto c = Make(etConstant, {{0, 0.5}, {100, 0.5}});
    EXPECT_EQ(c->AddPoint(50, 1), -1);
    EXPECT_EQ(c->GetCountNew(), 2);
    auto e = Make(etPolyline, {{0, 0}, {40, 1}, {100, 0}});
    e->SetValueX(2, 40); // equal to its predecessor: one unit later
    EXPECT_DOUBLE_EQ(e->GetValueX(2), 41);
    e->SetValueX(2, 10); // before its predecessor: reinserted in order
    EXPECT_DOUBLE_EQ(e->GetValueX(1), 10);
    EXPECT_DOUBLE_EQ(e->GetValueY(1), 0);
    EXPECT_EQ(e->AddPoint(std::nan(""), 1), -1);
    e->SetValueX(7, 3); // outside: ignored
    EXPECT_EQ(e->GetValueX(7), 0);
    std::vector<int> deleted;
    e->OnDeletePoint = [&](TKivEnvelope3*, int i) { deleted.push_back(i); };
    e->DeletePoint(9);
    e->DeletePoint(1);
    EXPECT_EQ(deleted, std::vector<int>{1});
    e->AddPoint(70, 0.9);
    e->SetMaxY(3);
    e->Clear();
    ASSERT_EQ(e->GetCountNew(), 2);
    EXPECT_DOUBLE_EQ(e->GetValueY(0), 1.5);
    EXPECT_DOUBLE_EQ(e->GetValueY(1), 1.5);
}

TEST_F(EnvelopeTest, HitTests) {
    auto e = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    struct {
        int x, y, code, hit;
    } cases[] = {
        {100, 2, 2003, 1},  // on the middle point (pixel 100, 0)
        {50, 50, 2004, -2}, // on the rising segment at time 25
        {50, 54, -1, -2},   // 4 pixels off the line
        {150, 48, 2004, -2}, {0, 99, 2003, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e->HitTest(TPoint(c.x, c.y)), c.code) << c.x << "," << c.y;
        if (c.hit >= 0) {
            EXPECT_EQ(e->HitPoint(), c.hit);
        }
    }
    auto line = Make(etLine, {{0, 0}, {100, 1}});
    EXPECT_EQ(line->HitTest(TPoint(1, 98)), 2003);
    EXPECT_EQ(line->HitTest(TPoint(1, 60)), -1); // near the end, off the point
    EXPECT_EQ(line->HitTest(TPoint(100, 50)), 2004);
    EXPECT_EQ(Make(etPolyline)->HitTest(TPoint(10, 10)), -1);
    e->SetVisible(false);
    EXPECT_EQ(e->HitTest(TPoint(100, 2)), -1);
}

TEST_F(EnvelopeTest, PointEditingSnapsAndDeletesDraggedOffPoints) {
    auto e = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    std::vector<std::string> events;
    e->OnAddPoint = [&](TKivEnvelope3*, int i) { events.push_back("add " + std::to_string(i)); };
    e->OnDeletePoint = [&](TKivEnvelope3*, int i) { events.push_back("del " + std::to_string(i)); };
    e->OnChangePoint = [&](TKivEnvelope3*, int i) { events.push_back("chg " + std::to_string(i)); };

    EXPECT_EQ(e->InternalAddPointByCoordinate(150, 20), 2); // time 75 between 50 and 100
    EXPECT_DOUBLE_EQ(e->GetValueX(2), 75);
    EXPECT_DOUBLE_EQ(e->GetValueY(2), 0.8);
    EXPECT_EQ(e->InternalAddPointByCoordinate(150, 104), -1); // outside the widened band
    EXPECT_EQ(e->InternalAddPointByCoordinate(201, 20), -1);

    // Inner point: 10 pixels below snaps to the bottom, between neighbours in time.
    EXPECT_EQ(e->SetPointValueByCoordinate(2, 199, 110), 2);
    EXPECT_DOUBLE_EQ(e->GetValueY(2), 0);
    EXPECT_DOUBLE_EQ(e->GetValueX(2), 99); // one unit before the next point
    // The first and last points keep their times and are only clamped.
    EXPECT_EQ(e->SetPointValueByCoordinate(0, 80, 500), 0);
    EXPECT_DOUBLE_EQ(e->GetValueX(0), 0);
    EXPECT_DOUBLE_EQ(e->GetValueY(0), 0);
    e->SendMouseEvent();
    // 11 pixels below: the point goes.
    EXPECT_EQ(e->SetPointValueByCoordinate(1, 100, 111), -1);
    EXPECT_EQ(e->GetCountNew(), 3);
    EXPECT_EQ(events, (std::vector<std::string>{"add 2", "chg 0", "chg 2", "del 1"}));

    // A segment drag stays inside the area and reports both ends once moved.
    events.clear();
    auto s = Make(etPolyline, {{0, 0.5}, {100, 0.5}});
    s->OnChangePoint = e->OnChangePoint;
    s->StartMoveLine(100, 50);
    s->SendMouseEvent(); // grabbed, not moved: silent
    EXPECT_TRUE(events.empty());
    s->StartMoveLine(100, 50);
    s->MoveLine(100, -500);
    EXPECT_DOUBLE_EQ(s->GetValueY(0), 1);
    EXPECT_DOUBLE_EQ(s->GetValueY(1), 1);
    s->SendMouseEvent();
    EXPECT_EQ(events, (std::vector<std::string>{"chg 0", "chg 1"}));
}

TEST_F(EnvelopeTest, EdgeDragsKeepTheShape) {
    // End edge: lengthening holds the last value, shortening cuts at the curve's value.
    auto grow = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0.2}});
    grow->BeginExternChange(true);
    grow->SetDrawRect(TRect(0, 0, 240, 100));
    grow->EndExternChange();
    ASSERT_EQ(grow->GetCountNew(), 4);
    EXPECT_DOUBLE_EQ(grow->GetValueX(3), 120);
    EXPECT_DOUBLE_EQ(grow->GetValueY(3), 0.2);

    auto cut = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    cut->BeginExternChange(true);
    cut->SetDrawRect(TRect(0, 0, 180, 100));
    cut->SetDrawRect(TRect(0, 0, 150, 100));
    cut->EndExternChange();
    ASSERT_EQ(cut->GetCountNew(), 3);
    EXPECT_DOUBLE_EQ(cut->GetValueX(2), 75);
    EXPECT_DOUBLE_EQ(cut->GetValueY(2), 0.5);

    // Start edge moved right by 25 units: the curve keeps its place in absolute time.
    auto start = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    start->BeginExternChange(false);
    start->SetDrawRect(TRect(0, 0, 150, 100));
    start->EndExternChange();
    ASSERT_EQ(start->GetCountNew(), 3);
    EXPECT_DOUBLE_EQ(start->GetValueX(0), 0);
    EXPECT_DOUBLE_EQ(start->GetValueY(0), 0.5);
    EXPECT_DOUBLE_EQ(start->GetValueX(1), 25);
    EXPECT_DOUBLE_EQ(start->GetValueX(2), 75);

    // Without an edge drag a new length drops the inner points.
    auto plain = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    plain->SetDrawRect(TRect(0, 0, 120, 100));
    ASSERT_EQ(plain->GetCountNew(), 2);
    EXPECT_DOUBLE_EQ(plain->GetValueX(1), 60);
    // A zoom keeps them.
    auto zoomed = Make(etPolyline, {{0, 0}, {50, 1}, {100, 0}});
    zoomed->Zoom();
    zoomed->SetDrawRect(TRect(0, 0, 120, 100));
    EXPECT_EQ(zoomed->GetCountNew(), 3);
}

TEST_F(EnvelopeTest, DrawsPolylineAndHalfDiscsInsideTheClip) {
    Surface s(230, 100);
    auto e = Make(etPolyline, {{0, 0.5}, {100, 0.5}}, TRect(10, 0, 210, 100));
    e->Draw(s.graphics.get());
    EXPECT_TRUE(Near(s.At(100, 50), Rgb(clGreen), 40));
    EXPECT_TRUE(Near(s.At(100, 40), qRgb(255, 255, 255)));

    e->SetSelected(true);
    Surface t(230, 100);
    e->Draw(t.graphics.get());
    EXPECT_TRUE(Near(t.At(100, 50), qRgb(255, 0, 0), 40));
    // First point at x 10 opens right, last at x 210 opens left.
    EXPECT_TRUE(Near(t.At(12, 48), qRgb(255, 0, 0), 60));
    EXPECT_TRUE(Near(t.At(7, 48), qRgb(255, 255, 255), 10));
    EXPECT_TRUE(Near(t.At(208, 48), qRgb(255, 0, 0), 60));
    EXPECT_TRUE(Near(t.At(213, 48), qRgb(255, 255, 255), 10));

    // Zero or one point: nothing drawn, nothing crashes.
    Surface u(50, 50);
    auto one = Make(etPolyline, {{0, 0.5}}, TRect(0, 0, 50, 50));
    one->Draw(u.graphics.get());
    Make(etCurve, {}, TRect(0, 0, 50, 50))->Draw(u.graphics.get());
    EXPECT_TRUE(Near(u.At(1, 25), qRgb(255, 255, 255)));
}

} // namespace
