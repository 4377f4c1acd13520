/*
 * Drives a button through the layouts that hold it and checks two results: the events and capture
 * calls recorded by the host, and the pixels painted into a small bitmap. Mouse calls go to the
 * layouts, never straight to the button, so hit testing and capture are exercised too. The skin
 * also reaches the button through the layouts, after the skin data type is registered and the skin
 * loaded. Without a matching skin entry the button paints a grey face with a black outline, and
 * the icon alignment and caption tests measure against that face.
 */
#include <gtest/gtest.h>

#include "itemview/UcpScButton.h"
#include "itemview/tests/ItemViewTestEnv.h"
#include "itemview/tests/SkinFixture.h"
#include "itemview/tests/SubControlHost.h"

using namespace itemviewtest;

namespace {

using Ev = UcpScMouseEventDescription;
// TColor keeps red in the low byte, so kRed is 0x0000FF, while qRgb in the skin picture takes red
// first.
constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF,
                 kMagenta = 0xFF00FF, kGrey = 0x808080;

// A button at (20,20)-(60,40) in one item (0,0)-(100,100) of layout 0.
class ScButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.Areas = {{0, TRect(0, 0, 100, 100)}};
        auto* layout = new UcpScLayout;
        layouts.Add(layout);
        // Place takes left, top, width and height: 20 + 40 and 20 + 20 give the right edge 60 and
        // the bottom edge 40.
        button = Place(new UcpScButton, 20, 20, 40, 20);
        layout->Add(button);
    }
    // Keeps the order and the repeats of the chosen kinds, so a test can ignore moves and enters
    // yet still prove that a listed kind, such as a click, did not occur.
    std::vector<Ev::EventKind> Kinds(std::initializer_list<Ev::EventKind> only) const {
        std::vector<Ev::EventKind> out;
        for (const Ev& e : host.Events)
            if (std::find(only.begin(), only.end(), e.Kind()) != only.end())
                out.push_back(e.Kind());
        return out;
    }
    // Draws the layouts' controls into a white 100 x 100 bitmap.
    void Paint() {
        // Starting from white each time lets a test tell untouched pixels from painted ones and
        // keeps one pass from showing through in the next.
        target.Canvas()->Brush()->SetStyle(bsSolid);
        target.Canvas()->Brush()->SetColor(clWhite);
        target.Canvas()->FillRect(TRect(0, 0, 100, 100));
        UcpDrawDescriptor d(&target, TRect(0, 0, 100, 100), nullptr);
        layouts.GetLayout(0)->Draw(&d);
        // Drawing has to leave the descriptor's state count back at zero.
        EXPECT_EQ(d.StateCount(), 0);
    }
    TColor At(int x, int y) { return target.Canvas()->Pixels(x, y); }

    TestHost host;
    // Takes the address of host, so host must stay declared above it: members are built in order
    // and destroyed in reverse.
    UcpScLayouts layouts{&host};
    UcpScButton* button = nullptr;
    TBitmap target{100, 100};
    TShiftState none; // no keys held
};

// Picture 0: four 10 x 10 faces (plain red, activated green, activated and pressed blue,
// disabled yellow) and a 6 x 6 magenta icon.
std::string ButtonSkin() {
    // Rectangles are left, top, right, bottom in the picture, right and bottom exclusive. Each
    // face's Client is inset by 2 on every side, which sets the content area the icon test
    // computes with; the icon's Client is its full 6 x 6.
    return "[SKINCONTROLS]\ncount=1\n0=buttons:ucpskindata\n\n[buttons]\npictureindex=0\n"
           "RectNames=SubControls.Common.DefaultButton.Solid "
           "SubControls.Common.DefaultButton.Activated.Solid "
           "SubControls.Common.DefaultButton.Activated.Pressed.Solid "
           "SubControls.Common.DefaultButton.Disabled.Solid SubControls.Icons.Star.Solid\n"
           "SubControls.Common.DefaultButton.Solid=0,0,10,10\n"
           "SubControls.Common.DefaultButton.Solid.Client=2,2,8,8\n"
           "SubControls.Common.DefaultButton.Activated.Solid=10,0,20,10\n"
           "SubControls.Common.DefaultButton.Activated.Solid.Client=2,2,8,8\n"
           "SubControls.Common.DefaultButton.Activated.Pressed.Solid=20,0,30,10\n"
           "SubControls.Common.DefaultButton.Activated.Pressed.Solid.Client=2,2,8,8\n"
           "SubControls.Common.DefaultButton.Disabled.Solid=30,0,40,10\n"
           "SubControls.Common.DefaultButton.Disabled.Solid.Client=2,2,8,8\n"
           "SubControls.Icons.Star.Solid=40,0,46,6\n"
           "SubControls.Icons.Star.Solid.Client=0,0,6,6\n";
}

// Column x / 10 picks the colour, so x = 25 gives index 2, blue, the pressed face at 20 to 30. The
// icon uses only the top left 6 x 6 of the last block.
std::vector<QImage> ButtonPictures() {
    QImage pic(50, 10, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0),
                            qRgb(255, 0, 255)};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 50; ++x)
            pic.setPixel(x, y, colours[x / 10]);
    return {pic};
}

// The caller gets the creation reference and has to release it; a button given the holder adds its
// own.
UcpBitmapContainer* SolidContainer(int w, int h, TColor c) {
    auto* holder = new UcpBitmapContainer;
    holder->Bitmap()->SetSize(w, h);
    holder->Bitmap()->Canvas()->Brush()->SetColor(c);
    holder->Bitmap()->Canvas()->FillRect(TRect(0, 0, w, h));
    return holder;
}

} // namespace

TEST_F(ScButtonTest, PressAndReleaseOverTheButtonClicks) {
    layouts.MouseMove(none, 30, 30);
    layouts.MouseDown(mbLeft, none, 30, 30);
    // Position and shift state differ from the press on purpose: the click has to carry the values
    // of the release, (31, 32) with Ctrl.
    layouts.MouseUp(mbLeft, TShiftState{ssCtrl}, 31, 32);
    // Capture is taken before the press is reported and given up only after the click.
    EXPECT_EQ(host.Log, (std::vector<std::string>{"ev:MouseEnter", "ev:MouseMove", "SetCapture",
                                                  "ev:MouseDown", "ev:MouseUp", "ev:Click",
                                                  "ReleaseCapture"}));
    const Ev& click = host.Events.back();
    EXPECT_EQ(click.Control(), button);
    EXPECT_EQ(click.Button(), mbLeft);
    EXPECT_TRUE(click.Shift().Contains(ssCtrl));
    EXPECT_EQ(click.X(), 31);
    EXPECT_EQ(click.Y(), 32);
    // The right button clicks too.
    host.Events.clear();
    // No move is needed first, as the pointer is still over the button from the earlier one.
    layouts.MouseDown(mbRight, none, 30, 30);
    layouts.MouseUp(mbRight, none, 30, 30);
    EXPECT_EQ(Kinds({Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick}),
              (std::vector<Ev::EventKind>{Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick}));
    EXPECT_EQ(host.Events.back().Button(), mbRight);
}

TEST_F(ScButtonTest, ReleaseOutsideTheButtonDoesNotClick) {
    layouts.MouseMove(none, 30, 30);
    layouts.MouseDown(mbLeft, none, 30, 30);
    layouts.MouseMove(none, 80, 80);
    // The button still gets this release because it holds the capture, but the pointer has left
    // it, so no click follows.
    layouts.MouseUp(mbLeft, none, 80, 80);
    EXPECT_EQ(Kinds({Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick, Ev::ekMouseLeave}),
              (std::vector<Ev::EventKind>{Ev::ekMouseDown, Ev::ekMouseLeave, Ev::ekMouseUp}));
    EXPECT_FALSE(layouts.Captured());
    // A release over the button without a press on it is no click either.
    host.Events.clear();
    // This press lands in the item's area but beside the button, so the later release reaches the
    // button as a plain mouse up.
    layouts.MouseDown(mbLeft, none, 80, 80);
    layouts.MouseMove(none, 30, 30);
    layouts.MouseUp(mbLeft, none, 30, 30);
    EXPECT_EQ(Kinds({Ev::ekMouseUp, Ev::ekClick}), std::vector<Ev::EventKind>{Ev::ekMouseUp});
}

TEST_F(ScButtonTest, DoubleClickArrivesAsASecondPress) {
    layouts.MouseMove(none, 30, 30);
    layouts.MouseDown(mbLeft, none, 30, 30);
    layouts.MouseUp(mbLeft, none, 30, 30);
    layouts.MouseDblClick(mbLeft, none, 30, 30);
    layouts.MouseUp(mbLeft, none, 30, 30);
    // ekDblClick is in the filter to prove it is absent: the double click comes through as a
    // second mouse down, and its release clicks again.
    EXPECT_EQ(Kinds({Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick, Ev::ekDblClick}),
              (std::vector<Ev::EventKind>{Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick,
                                          Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick}));
}

TEST_F(ScButtonTest, ADisabledButtonReportsPressesButNoClick) {
    button->SetEnabled(false);
    layouts.MouseMove(none, 30, 30);
    layouts.MouseDown(mbLeft, none, 30, 30);
    layouts.MouseUp(mbLeft, none, 30, 30);
    EXPECT_EQ(Kinds({Ev::ekMouseDown, Ev::ekMouseUp, Ev::ekClick}),
              (std::vector<Ev::EventKind>{Ev::ekMouseDown, Ev::ekMouseUp}));
    button->SetEnabled(true);
    host.Events.clear();
    // Enabling takes effect at once, with no new move onto the button.
    layouts.MouseDown(mbLeft, none, 30, 30);
    layouts.MouseUp(mbLeft, none, 30, 30);
    EXPECT_EQ(Kinds({Ev::ekClick}).size(), 1u);
}

TEST_F(ScButtonTest, PaintsTheSkinFaceOfEachState) {
    RegisterUcpSkinData();
    TspSkinData skin{nullptr};
    skin.LoadFromFolder(MakeSkin("button", ButtonSkin(), ButtonPictures()).string());
    layouts.SetSkinData(&skin);
    layouts.SetSkinDataName("buttons");
    ASSERT_NE(button->BackgroundPainter().Record(), nullptr);

    // The steps build on each other and must run in this order. For example, "pressed, pointer
    // back" gives blue only because the button is still held from two steps before.
    struct Step {
        const char* what;
        std::function<void()> act;
        TColor face;
    } steps[] = {
        {"plain", [] {}, kRed},
        {"hovered", [&] { layouts.MouseMove(none, 30, 30); }, kGreen},
        {"pressed", [&] { layouts.MouseDown(mbLeft, none, 30, 30); }, kBlue},
        {"pressed, pointer off", [&] { layouts.MouseMove(none, 80, 80); }, kRed},
        {"pressed, pointer back", [&] { layouts.MouseMove(none, 25, 25); }, kBlue},
        {"released", [&] { layouts.MouseUp(mbLeft, none, 25, 25); }, kGreen},
        {"left", [&] { layouts.MouseLeave(); }, kRed},
        {"disabled", [&] { button->SetEnabled(false); }, kYellow},
        {"disabled and hovered", [&] { layouts.MouseMove(none, 30, 30); }, kYellow},
    };
    // Moving to another layout's list and back follows the skin; away from layouts the
    // painters hold no skin.
    UcpSubControl* out = layouts.GetLayout(0)->Extract(0);
    // Extract hands over the button without destroying it, so it can be examined here and added
    // again below.
    EXPECT_EQ(button->BackgroundPainter().SkinData(), nullptr);
    EXPECT_EQ(button->IconPainter().Record(), nullptr);
    layouts.GetLayout(0)->Add(out);
    ASSERT_NE(button->BackgroundPainter().Record(), nullptr);
    EXPECT_EQ(button->IconPainter().SkinDataName(), "buttons");

    for (const Step& s : steps) {
        s.act();
        Paint();
        // The centre and two opposite corners show that the face fills the whole rectangle; x = 19
        // and x = 60 show that it stops there, the right edge being exclusive.
        EXPECT_EQ(At(40, 30), s.face) << s.what;
        EXPECT_EQ(At(20, 20), s.face) << s.what;
        EXPECT_EQ(At(59, 39), s.face) << s.what;
        EXPECT_EQ(At(19, 30), clWhite) << s.what;
        EXPECT_EQ(At(60, 30), clWhite) << s.what;
    }

    // A skin icon, centred: content 36 x 16 from (22,22), icon 6 x 6 plus spacing 3.
    button->SetEnabled(true);
    // The last step left the button hovered; without this the face would be the green one instead
    // of red.
    layouts.MouseLeave();
    button->SetIconName("Star");
    Paint();
    // The spacing counts even with no caption. left = 22 + 27 / 2 = 35 and top = 22 + 5 = 27, so
    // the icon covers 35 to 40 across and 27 to 32 down.
    const int left = 22 + (36 - 9) / 2, top = 22 + (16 - 6) / 2;
    EXPECT_EQ(At(left, top), kMagenta);
    EXPECT_EQ(At(left + 5, top + 5), kMagenta);
    EXPECT_EQ(At(left - 1, top), kRed);
    EXPECT_EQ(At(left + 6, top + 6), kRed);
}

TEST_F(ScButtonTest, WithoutTheSkinEntryAGreyFaceWithABlackOutline) {
    RegisterUcpSkinData();
    TspSkinData skin{nullptr};
    skin.LoadFromFolder(MakeSkin("button", ButtonSkin(), ButtonPictures()).string());
    layouts.SetSkinData(&skin);
    layouts.SetSkinDataName("buttons");
    // No entry in the skin matches this prefix, so the first pass has a skin but no face in it.
    button->SetSkinPrefix("Missing");
    for (int pass = 0; pass < 2; ++pass) {
        Paint();
        EXPECT_EQ(At(40, 30), kGrey);
        EXPECT_EQ(At(20, 20), clBlack);
        EXPECT_EQ(At(59, 39), clBlack);
        EXPECT_EQ(At(40, 20), clBlack);
        EXPECT_EQ(At(60, 40), clWhite);
        // Makes the second pass run with no skin, which has to give the same picture.
        layouts.SetSkinData(nullptr); // no skin at all
    }
}

TEST_F(ScButtonTest, IconPlacementFollowsTheAlignment) {
    // Grey face: content (21,21)-(59,39), 38 x 18; a 10 x 10 icon plus spacing 3 is 13 wide.
    UcpBitmapContainer* holder = SolidContainer(10, 10, kRed);
    button->SetGraphicContainer(holder);
    struct {
        TAlignment align;
        int left;
    } cases[] = {{taCenter, 21 + (38 - 13) / 2}, {taLeftJustify, 21}, {taRightJustify, 21 + 25}};
    // The icon starts at 33, 21 and 46 in turn. Vertically it is centred, 21 + (18 - 10) / 2 = 25,
    // so its last row is 34.
    for (const auto& c : cases) {
        button->SetAlignment(c.align);
        Paint();
        EXPECT_EQ(At(c.left, 25), kRed) << c.align;
        EXPECT_EQ(At(c.left + 9, 34), kRed) << c.align;
        if (c.left > 21) { // the outline is left of the content
            EXPECT_EQ(At(c.left - 1, 25), kGrey) << c.align;
        }
        // The pixel just past the icon is grey for right alignment too: the icon ends at 55 and
        // the spacing takes 56 to 58.
        EXPECT_EQ(At(c.left + 10, 34), kGrey) << c.align;
    }
    // A content wider than the button starts at its left edge whatever the alignment.
    button->SetGraphicContainer(nullptr);
    // The button has just given up its reference, so this drops the last one before the variable
    // is reused.
    holder->Release();
    // 40 plus the spacing is 43, more than the 38 available.
    holder = SolidContainer(40, 10, kBlue);
    button->SetGraphicContainer(holder);
    holder->Release();
    button->SetAlignment(taRightJustify);
    Paint();
    EXPECT_EQ(At(21, 25), kBlue);
}

TEST_F(ScButtonTest, TheCaptionStaysInsideTheButton) {
    button->SetCaption("A caption far wider than forty pixels of button");
    Paint();
    int ink = 0;
    // The loops cover 21 to 38 and 21 to 58, inside the outline; its black pixels would otherwise
    // count as ink.
    for (int y = 21; y < 39; ++y)
        for (int x = 21; x < 59; ++x)
            ink += At(x, y) != kGrey;
    EXPECT_GT(ink, 0);
    // Checks the full height to the right of the button, where a caption that was not clipped
    // would run on.
    for (int y = 0; y < 100; ++y)
        for (int x = 60; x < 100; ++x)
            ASSERT_EQ(At(x, y), clWhite) << x << "," << y;

    // An icon that fills the content leaves no room for the caption.
    UcpBitmapContainer* holder = SolidContainer(38, 18, kGreen);
    // 38 x 18 is exactly the content area, so any pixel that isn't green would be caption ink.
    button->SetGraphicContainer(holder);
    holder->Release();
    Paint();
    for (int y = 21; y < 39; ++y)
        for (int x = 21; x < 59; ++x)
            ASSERT_EQ(At(x, y), kGreen) << x << "," << y;
}

TEST(ScButton, HoldsAReferenceToItsPicture) {
    UcpBitmapContainer* holder = new UcpBitmapContainer;
    {
        UcpScButton a, b;
        a.SetGraphicContainer(holder);
        // Setting the same holder again must not add a reference: creation, a and b make 3.
        a.SetGraphicContainer(holder);
        b.SetGraphicContainer(holder);
        EXPECT_EQ(holder->RefCount(), 3);
        b.SetGraphicContainer(nullptr);
        EXPECT_EQ(holder->RefCount(), 2);
        // The other tests rely on these defaults: both buttons capture and click, and a double
        // click arrives as a press.
        EXPECT_TRUE(a.CaptureOnLeftButton && a.CaptureOnRightButton);
        EXPECT_FALSE(a.HandleDblClick);
        EXPECT_EQ(a.SkinPrefix(), "DefaultButton");
    }
    // Destroying a released its reference; b had already let go, so only the creation reference is
    // left.
    EXPECT_EQ(holder->RefCount(), 1);
    // The button may outlive the creator's reference.
    auto* button = new UcpScButton;
    button->SetGraphicContainer(holder);
    // Release returns the count that remains, here the button's own reference.
    EXPECT_EQ(holder->Release(), 1);
    delete button; // frees the holder (ASan watches)
}
