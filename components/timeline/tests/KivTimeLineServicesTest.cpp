/*
 * Checks how TKivTimeLineServices answers numbered requests, each a selector plus a double, and
 * how it picks colours for timeline parts. The fixture plugs in a ruler with constant answers and
 * a container that writes down the calls it gets, so a test can compare both the returned number
 * and the calls made on the way. Three ruler markers (plain, hidden, fixed) and one container
 * marker supply the marker cases. The last test builds a small skin on disk and repeats the colour
 * requests with it.
 */
#include "components/timeline/KivTimeLineServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>

#include "components/KivDrawUtils.h"
#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/tests/TimelineTestKit.h"

namespace {

// A ruler of 3 pixels per unit from StartView.
struct FakeRuler : TKivTimeLineRuler {
    bool RulerVisible() const override { return true; }
    bool RulerEnabled() const override { return false; }
    double StartView() const override { return 100; }
    double EndView() const override { return 400; }
    double MinPos() const override { return 0; }
    double MaxPos() const override { return 900; }
    double SelectPos() const override { return 150; }
    double MinCursorPos() const override { return 120; }
    double MaxCursorPos() const override { return 380; }
    double MoveCursorPos() const override { return 222; }
    bool MoveCursorActive() const override { return moving; }
    int CursorStyle() const override { return 2; }
    TKivMarkers3* Markers() const override { return markers; }
    // Positions are measured from StartView, so 110 gives (110 - 100) * 3 = 30. The length version
    // below has no offset: a length of 10 also gives 30.
    double PosToPixel(double pos) const override { return (pos - 100) * 3; }
    double dPosTodPixel(double length) const override { return length * 3; }
    // The parameter is an int, so a fraction is lost before the division: 31.9 arrives as 31 and
    // gives 31 / 3 + 100 = 110.333.
    double PixelToPos(int pixel) const override { return pixel / 3.0 + 100; }
    double dPixelTodPos(int width) const override { return width / 3.0; }
    bool moving = false;
    TKivMarkers3* markers = nullptr;
};

// Each call appends one string to the log, so a test can check which calls were made and in what
// order with a single vector comparison.
struct SpyContainer : TKivTimeLineContainerLink {
    TKivMarkers3* ContainerMarkers() const override { return markers; }
    bool InDragOperation() const override { return dragging; }
    void BeginUpdate() override { log.push_back("BeginUpdate"); }
    void EndUpdate() override { log.push_back("EndUpdate"); }
    void BeginMoveCursor() override { log.push_back("BeginMoveCursor"); }
    void EndMoveCursor() override { log.push_back("EndMoveCursor"); }
    void InvalidateTL(bool full) override {
        log.push_back(full ? "Invalidate full" : "Invalidate");
    }
    void DrawMoveCursor(double pos) override {
        // The position is cut to an int to keep the log text short and exact: 222.0 becomes "222",
        // not "222.000000".
        log.push_back("DrawMoveCursor " + std::to_string(static_cast<int>(pos)));
    }
    double FindAlign(double v) override {
        log.push_back("FindAlign");
        // Rounding to whole units makes snapping easy to see in a result: 3.4 comes back as 3 and
        // 9.7 as 10.
        return std::round(v);
    }
    TBitmap* BackBuffer() override { return &back; }
    std::vector<std::string> log;
    TKivMarkers3* markers = nullptr;
    bool dragging = false;
    TBitmap back{60, 40};
};

struct ServicesTest : ::testing::Test {
    ServicesTest() {
        // The fakes hold plain pointers to the marker lists, so markers added further down are
        // seen too. Both lists are fixture members and live as long as the fakes do.
        ruler.markers = &rulerMarkers;
        container.markers = &guides;
        rulerMarkers.AddMarker(130);
        // Marker 1 is hidden, so requests for it must give -1 just like requests for an index that
        // does not exist.
        rulerMarkers.AddMarker(200)->SetVisible(false);
        rulerMarkers.AddMarker(300)->Fixed = true;
        rulerMarkers.GetMarker(0)->SetFullDraw(true);
        guides.AddMarker(55);
        services.Ruler = &ruler;
        services.Container = &container;
        services.AlignInterval = 4;
    }
    FakeRuler ruler;
    SpyContainer container;
    TKivMarkers3 rulerMarkers, guides;
    TKivTimeLineServices services;
};

TEST_F(ServicesTest, WithoutARulerEverySelectorAnswersItsArgument) {
    TKivTimeLineServices bare;
    // With no ruler there is nothing to convert with, and the argument comes back unchanged. 7.25
    // has an exact binary form, and 99 stands for a selector no other test uses.
    for (int selector : {0, 3, 4, 8, 11, 14, 99})
        EXPECT_DOUBLE_EQ(bare.GetParentParametr(selector, 7.25), 7.25) << selector;
}

TEST_F(ServicesTest, EverySelector) {
    // Selector 3 treats its argument mostly as a code: 1 asks for EndView (400), and 10.9 is cut
    // to 10 and gives MaxCursorPos (380). From 11 up it names marker v - 10, so 12 is marker 2 at
    // 300, pixel (300 - 100) * 3 = 600, while 11 is hidden and 13 missing, both -1. A fraction
    // such as -2.5 is converted as a time: (-2.5 - 100) * 3 = -307.5.
    struct {
        int selector;
        double v, expected;
    } cases[] = {
        {0, 0, 1},      {1, 0, -1}, // no drag under way
        {2, 0, 13},     {4, 110, 30},      {5, 10, 30},    {6, 31.9, 110.333333333},
        {7, 30.7, 10},  {8, 0, -1},        {9, 0, -1},     {10, 0, -1},
        {12, 0, -1},    {13, 0, 130},      {13, 1, -1},    {13, 7, -1},
        {15, 3.4, 3},   {16, 0, 1},        {16, 2, 0},     {17, 0, -1},
        {3, -5, 1},     {3, -4, 0},        {3, -3, 0},     {3, -2, 900},
        {3, -1, 2},     {3, -2.5, -307.5}, {3, -0.5, 100}, {3, 0, 100},
        {3, 1, 400},    {3, 2, -300},      {3, 3, 2400},   {3, 4, 0},
        {3, 5, 900},    {3, 6, 150},       {3, 7, -1},     {3, 8, 150},
        {3, 9, 120},    {3, 10, 380}, // marker 0 is not reachable through selector 3
        {3, 10.9, 380}, {3, 11, -1},       {3, 12, 600},   {3, 13, -1},
    };
    // A tolerance is needed because 110.333333333 is a rounded form of 100 + 31 / 3.
    for (const auto& c : cases)
        EXPECT_NEAR(services.GetParentParametr(c.selector, c.v), c.expected, 1e-6)
            << c.selector << " / " << c.v;
    // Selector 1 reads the container's own markers and does so while a drag is under way: index 0
    // now gives 55, where the table expected -1. A negative index still gives -1.
    container.dragging = true;
    EXPECT_DOUBLE_EQ(services.GetParentParametr(1, 0), 55);
    EXPECT_DOUBLE_EQ(services.GetParentParametr(1, -1), -1);
    // The moving cursor's position is reported while it is active; the table above got -1 for the
    // same request.
    ruler.moving = true;
    EXPECT_DOUBLE_EQ(services.GetParentParametr(3, 7), 222);
    // The full-height marker line takes marker 0's pixel from its own time.
    EXPECT_DOUBLE_EQ(services.MarkerLinePixel(0), 90);
    EXPECT_DOUBLE_EQ(services.MarkerLinePixel(1), -1);
    EXPECT_DOUBLE_EQ(services.MarkerLinePixel(9), -1);
}

TEST_F(ServicesTest, CommandsReachTheContainerInOrder) {
    int relayouts = 0;
    // Selector 8 runs this callback once. The test above sends selector 8 with no callback set, so
    // an empty one has to be accepted.
    services.Relayout = [&] { ++relayouts; };
    services.GetParentParametr(8, 0);
    EXPECT_EQ(relayouts, 1);
    // Command 3 is sent last so that EndMoveCursor closes the move after the draws. Seven commands
    // leave six log entries, so one of them reaches the container without a call.
    for (double c : {0.0, 1.0, 2.0, 4.0, 5.0, 6.0, 3.0})
        EXPECT_DOUBLE_EQ(services.GetParentParametr(11, c), 0);
    EXPECT_EQ(container.log, (std::vector<std::string>{"BeginUpdate", "EndUpdate",
                                                       "BeginMoveCursor", "DrawMoveCursor 222",
                                                       "DrawMoveCursor 222", "EndMoveCursor"}));
    // The log is emptied so that the next comparison holds just what command 5 does with
    // FullCursor on: an Invalidate comes before the draw.
    container.log.clear();
    services.FullCursor = true;
    services.GetParentParametr(11, 5);
    EXPECT_EQ(container.log, (std::vector<std::string>{"Invalidate", "DrawMoveCursor 222"}));
    EXPECT_FALSE(services.MovingCursor);
    EXPECT_DOUBLE_EQ(services.GetParentParametr(11, 7), 4);
    EXPECT_DOUBLE_EQ(services.GetParentParametr(11, 8), 1);
    // A whole 10 is taken as a command and answers 0, while 9.7 on the next line is taken as a
    // time and snapped.
    EXPECT_DOUBLE_EQ(services.GetParentParametr(11, 10), 0);
    EXPECT_DOUBLE_EQ(services.GetParentParametr(11, 9.7), 10); // snapped like selector 15
    EXPECT_DOUBLE_EQ(services.GetParentParametr(14, 0), 0);    // unskinned
}

TEST_F(ServicesTest, ColoursWithAndWithoutSkin) {
    // Marker 0 becomes the active one, so selector 4 has a different colour for each kind: active
    // 0, plain 1, fixed 2. Indexes 3 and -1 name no marker and fall back to the face colour.
    rulerMarkers.SetActivedMarker(0);
    // clBtnFace is a system colour index, not an RGB value, so it has to be resolved before its
    // channels can be darkened.
    const TColor face = ColorChannelsChange(ColorToRGB(clBtnFace), -25);
    struct {
        int selector, index;
        TColor expected;
    } plain[] = {{0, 0, clGreen}, {1, 0, clGreen}, {2, 0, clNone}, {3, 0, clGreen},
                 {4, 0, clRed},   {4, 1, clGreen}, {4, 2, clBlue}, {4, 3, face},
                 {4, -1, face},   {5, 0, clNone},  {6, 0, face},   {7, 0, clBtnShadow},
                 {8, 0, clNone}};
    for (const auto& c : plain)
        EXPECT_EQ(services.GetParentColor(c.selector, c.index), c.expected)
            << c.selector << " / " << c.index;

    QTemporaryDir dir;
    // A picture of one colour gives the same pixel wherever the skin is stretched or tiled, so the
    // check at the end does not depend on the layout.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(picture.save(dir.filePath("tl.png")));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before LoadFromFolder reads it. The colour keys hold 1 to 7, all different, so a
    // result shows which key was read.
    std::ofstream(dir.filePath("skin.ini").toStdString())
        << "[PICTURES]\ncount=1\n0=tl.png\n[SKINCONTROLS]\ncount=1\n0=timeline:timeline\n"
        << "[timeline]\npictureindex=0\nskinrect=0,0,20,20\nlefttoppoint=2,2\n"
        << "righttoppoint=18,2\nleftbottompoint=2,18\nrightbottompoint=18,18\n"
        << "clientrect=2,2,18,18\nCursorColor=1\nMoveCursorColor=2\nFullLineColor=3\n"
        << "MarkerColor=4\nActivedMarkerColor=5\nFixedMarkerColor=6\nMoveRectColor=7\n";
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.path().toStdString());
    services.SkinData = &skin;
    // The test stops here if the skin section was not found, since the colours below are meant to
    // come from that record.
    ASSERT_NE(services.SkinRecord(), nullptr);
    // With a skin the fallback face colour comes from the skin's own table instead of the system
    // colour.
    const TColor skinFace = ColorChannelsChange(skin.SkinColors.cBtnFace, -25);
    struct {
        int selector, index;
        TColor expected;
    } skinned[] = {{0, 0, 1}, {1, 0, 2}, {3, 0, 3},        {4, 0, 5},       {4, 1, 4},
                   {4, 2, 6}, {7, 0, 7}, {4, 5, skinFace}, {6, 0, skinFace}};
    for (const auto& c : skinned)
        EXPECT_EQ(services.GetParentColor(c.selector, c.index), c.expected)
            << c.selector << " / " << c.index;

    // Selector 14 paints the skin into the back buffer.
    EXPECT_DOUBLE_EQ(services.GetParentParametr(14, 0), 1);
    // The mask drops the alpha byte, which plays no part here. Point (30, 20) is the middle of the
    // 60 by 40 back buffer.
    EXPECT_EQ(container.back.Image().pixel(30, 20) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
}

} // namespace
