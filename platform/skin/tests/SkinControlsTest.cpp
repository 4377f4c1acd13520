/*
 * Exercises the skinned controls from code: input goes in as window messages through Perform or as
 * QTest clicks, and the outcome is read back as property values, event counts and sampled pixels.
 * Tests that need an embedded skin create a Skins object, whose data is handed to controls with
 * SetSkinData. Rendered pictures come either from a control's own RenderImage or from Grab, which
 * photographs a live window. Colours are then compared exactly, or through Near where edges and
 * gradients make exact values unreliable.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <tuple>

#include "platform/skin/SkinControls.h"
#include "platform/skin/tests/SkinTestUtil.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

namespace {

// googletest runs SetUp once, before the first test, and takes ownership of the registered object,
// so nothing here deletes it. Registration happens while globals are initialised, ahead of any
// control being made.
class SkinTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};
::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new SkinTestEnvironment);

// Takes red in the high byte, so 0x2F6FEB becomes red 47, green 111, blue 235. TColor values hold
// red in the low byte and must not be passed here.
QRgb Rgb(int hex) {
    return qRgb((hex >> 16) & 255, (hex >> 8) & 255, hex & 255);
}

// Within a few levels per channel (anti-aliasing and gradients).
::testing::AssertionResult Near(QRgb got, QRgb want, int tol = 10) {
    // Each channel is judged on its own and alpha is ignored. With the usual tolerance of 10, red
    // 0xF3 matches 0xFD but not 0xFE.
    if (std::abs(qRed(got) - qRed(want)) <= tol && std::abs(qGreen(got) - qGreen(want)) <= tol &&
        std::abs(qBlue(got) - qBlue(want)) <= tol)
        return ::testing::AssertionSuccess();
    // Both colours go into the message, because a bare false would not tell which shade was found.
    return ::testing::AssertionFailure() << QColor(got).name().toStdString() << " is not near "
                                         << QColor(want).name().toStdString();
}

// Pending messages are handled first, so that changes made just before the call are in the
// picture. RGB32 has no transparency, so two pixels of the result can be compared with == on
// colour alone. The control needs a Peer.
QImage Grab(TWinControl* c) {
    Application->ProcessMessages();
    return c->Peer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Folio's palette (resources/skins/make_skins.py).
constexpr int kFace = 0xF3F4F6, kAccent = 0x2F6FEB, kWindow = 0xFFFFFF, kTrack = 0xEEF0F2,
              kThumb = 0xC3C8CF, kPanel = 0xF7F8FA, kPanelBorder = 0xDDE1E6, kTab = 0xE9ECEF,
              kDuskBtn = 0x2E3238, kDuskFace = 0x23262B;

// A data object already set to the default skin, together with the list it selects from. The list
// is made without an owner, so this struct has to delete it. Controls bound to the data should be
// declared after it, so that they are destroyed first.
struct Skins {
    TspSkinData data{nullptr};
    TspCompressedSkinList* list = CreateStoredSkinList(nullptr);
    Skins() {
        // The list goes in before the index, because the index selects from it.
        data.SetSkinList(list);
        data.SetSkinIndex(kDefaultStoredSkinIndex);
    }
    ~Skins() {
        // The data member is destroyed only after this body has run, so it has to let go of the
        // list before the list is deleted.
        data.SetSkinList(nullptr);
        delete list;
    }
};

TEST(SkinControlsTest, OurSkinsAreEmbeddedAndSelectedByIndex) {
    Skins s;
    EXPECT_FALSE(s.data.Empty());
    // The slot keeps its display name: index 4 is called "iPhone" although the skin loaded into it
    // is SKIN_FOLIO.
    EXPECT_EQ(s.data.SkinName(), "iPhone");
    EXPECT_GE(s.data.GetControlIndex("button"), 0);
    EXPECT_EQ(s.data.GetControlIndex("FormNoShadow"), -1);
    // The same colour as kFace, 0xF3F4F6, with its bytes reversed, since TColor keeps blue in the
    // high byte.
    EXPECT_EQ(s.data.SkinColors.cBtnFace, static_cast<TColor>(0xF6F4F3));
    s.data.SetSkinIndex(6);
    EXPECT_EQ(s.data.SkinName(), "Metal");
    // kDuskFace, 0x23262B, in the reversed TColor order.
    EXPECT_EQ(s.data.SkinColors.cBtnFace, static_cast<TColor>(0x2B2623));
    s.data.SetSkinIndex(0); // no skin of its own: the default one
    EXPECT_EQ(s.data.SkinName(), "iPhone");
    // An index below the range falls back to the default just as an empty slot does.
    s.data.SetSkinIndex(-3);
    EXPECT_EQ(s.data.SkinName(), "iPhone");
}

// A program control that takes only records with a picture, as the program's controls narrow
// their record class.
class PictureOnlyControl : public TspSkinControl {
public:
    using TspSkinControl::TspSkinControl;

protected:
    // The base class picks the record first and this override may only reject it. Pointer and
    // index are cleared together, so that SkinRecord() and SkinIndex() agree that nothing was
    // taken.
    void GetSkinData() override {
        TspSkinControl::GetSkinData();
        if (FSD && FSD->PictureIndex < 0) {
            FSD = nullptr;
            FIndex = -1;
        }
    }
};

TEST(SkinControlsTest, ControlTakesOnlyARecordOfItsClass) {
    Skins s;
    TspSkinButton b(nullptr);
    b.SetBounds(0, 0, 80, 30);
    b.SetSkinData(&s.data);
    ASSERT_NE(b.SkinRecord(), nullptr);
    const QImage skinned = b.RenderImage();
    // The sample is at mid-width in the lower half of the 80 by 30 button, away from its border.
    EXPECT_TRUE(Near(skinned.pixel(40, 22), Rgb(0xF4F5F7), 6)); // the piece's lower face

    b.SetSkinDataName("label"); // a label record: not a button's
    // The entry exists in the skin but is of another class, and it is refused in the same way as a
    // name that is not there at all.
    EXPECT_EQ(b.SkinRecord(), nullptr);
    EXPECT_EQ(b.SkinIndex(), -1);
    const QImage fallback = b.RenderImage();
    EXPECT_TRUE(Near(fallback.pixel(40, 22), Rgb(kFace), 2)); // built-in face in skin colours
    b.SetSkinDataName("nosuchentry");
    EXPECT_EQ(b.SkinRecord(), nullptr);

    PictureOnlyControl c(nullptr);
    c.SetSkinData(&s.data);
    c.SetSkinDataName("panel");
    // The panel entry passes the narrowed check, which shows that the refusal below comes from the
    // missing picture and not from the control turning everything down.
    EXPECT_NE(c.SkinRecord(), nullptr);
    c.SetSkinDataName("label"); // a record without a picture
    EXPECT_EQ(c.SkinRecord(), nullptr);
    EXPECT_EQ(c.SkinIndex(), -1);
}

TEST(SkinControlsTest, MissingEntryDrawsTheBuiltInDefault) {
    // This skin has colours but no control entries. The values are in TColor order: 0x000000FF is
    // red and 0x0000FF00 is green.
    const auto dir = skintest::MakeSkinFolder("bare",
                                              "[SKINCOLORS]\ncHighLight=0x000000FF\n"
                                              "cWindow=0x0000FF00\n",
                                              0);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    TspSkinGauge g(nullptr);
    g.SetBounds(0, 0, 100, 16);
    g.SetSkinData(&sd);
    g.SetValue(50);
    EXPECT_EQ(g.SkinRecord(), nullptr);
    const QImage img = g.RenderImage();
    // The mask drops alpha, and QRgb has red in the high byte, so the red highlight reads
    // 0xFF0000. At value 50 on a width of 100, x 10 lies in the filled half and x 80 in the empty
    // one.
    EXPECT_EQ(img.pixel(10, 8) & 0xFFFFFF, 0xFF0000u); // filled part: the skin's highlight
    EXPECT_EQ(img.pixel(80, 8) & 0xFFFFFF, 0x00FF00u); // the rest: the skin's window colour
    // Without any skin data the system colours draw it.
    TspSkinScrollBar bar(nullptr);
    bar.SetBounds(0, 0, 120, 16);
    const QImage plain = bar.RenderImage();
    EXPECT_FALSE(plain.isNull());
    EXPECT_TRUE(Near(plain.pixel(60, 2), spskin::ToQColor(clBtnFace).rgb(), 12));
}

TEST(SkinControlsTest, ScrollBarReportsEveryPositionChange) {
    TspSkinScrollBar bar(nullptr);
    bar.SetBounds(0, 0, 200, 16);
    std::vector<int> changes;
    bar.OnChange = [&](TObject*) { changes.push_back(bar.Position()); };
    bar.SetParams(10, 0, 100);
    bar.SetPosition(10);  // unchanged: no event
    bar.SetPosition(500); // clamped to the end
    bar.SetPageSize(20);  // the end moves in: 100 - 19
    // Moving to 10 reports once and repeating it does not. 500 is cut to 100, and a page of 20
    // then leaves 100 - 20 + 1 = 81 as the last position, which counts as a change as well.
    EXPECT_EQ(changes, (std::vector<int>{10, 100, 81}));
    // The thumb follows the position; the arrow buttons step by SmallChange.
    const TRect thumb = bar.ThumbBounds();
    // At the last position the thumb touches the right arrow button, which takes the final 16
    // pixels, so its right edge is at 184.
    EXPECT_EQ(thumb.right, 200 - 16);
    std::vector<TScrollCode> codes;
    bar.OnScroll = [&](TObject*, TScrollCode c, int&) { codes.push_back(c); };
    bar.SmallChange = 5;
    // The message packs y into the high word and x into the low one; (8, 8) is inside the left
    // arrow button.
    bar.Perform(WM_LBUTTONDOWN, MK_LBUTTON, (8 << 16) | 8);
    bar.Perform(WM_LBUTTONUP, 0, (8 << 16) | 8);
    // One small step back from the clamped position: 81 - 5 = 76.
    EXPECT_EQ(bar.Position(), 76);
    // Fatal on purpose: front() and back() below need codes to look at. The press delivers
    // scLineUp and the release ends the sequence with scEndScroll.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), scLineUp);
    EXPECT_EQ(codes.back(), scEndScroll);
}

TEST(SkinControlsTest, ButtonsAndBoxesAnswerClicks) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* ok = new TspSkinButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    auto* r1 = new TspSkinRadioButton(&form);
    r1->SetParent(&form);
    auto* r2 = new TspSkinRadioButton(&form);
    r2->SetParent(&form);
    r1->SetChecked(true);
    r2->SetChecked(true);
    // Both radio buttons have the form as parent, so checking the second unchecks the first with
    // no group number involved.
    EXPECT_FALSE(r1->Checked());
    auto* g1 = new TspSkinButton(&form);
    g1->SetParent(&form);
    g1->GroupIndex = 7;
    auto* g2 = new TspSkinButton(&form);
    g2->SetParent(&form);
    g2->GroupIndex = 7;
    g1->Click();
    g2->Click();
    // Two buttons with the same non-zero GroupIndex exclude each other: the second click presses
    // g2 and releases g1.
    EXPECT_FALSE(g1->Down());
    EXPECT_TRUE(g2->Down());
    auto* box = new TspSkinCheckBox(&form);
    box->SetParent(&form);
    int toggles = 0;
    box->OnClick = [&](TObject*) { ++toggles; };
    form.Show();
    QTest::mouseClick(ok->Peer(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(box->Peer(), Qt::LeftButton, {}, QPoint(5, 5));
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    // The clicked button hands its own modal result to the form, here without the form being shown
    // modally.
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_TRUE(box->Checked());
    // The click both toggles the box and raises OnClick, and the event must come once, not once
    // for each effect.
    EXPECT_EQ(toggles, 1);
}

TEST(SkinControlsTest, RollButtonRollsThePanelOrLeavesItToItsHandler) {
    TspSkinExPanel panel(nullptr);
    panel.SetBounds(0, 0, 200, 100);
    const auto clickRollButton = [&] {
        // The point is 10 pixels in from the right edge and 10 down, which is in the caption. The
        // caption stays when the panel is rolled up, so the same click also unrolls it.
        const LPARAM at = (10 << 16) | (panel.Width() - 10);
        panel.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
        panel.Perform(WM_LBUTTONUP, 0, at);
    };
    clickRollButton();
    EXPECT_TRUE(panel.RollState());
    EXPECT_EQ(panel.Height(), panel.CaptionHeight());
    clickRollButton();
    EXPECT_FALSE(panel.RollState());
    // Rolling up must remember the full height, since the height property holds just the caption
    // height in the meantime.
    EXPECT_EQ(panel.Height(), 100);
    // A bound handler rolls the panel itself, once.
    int clicks = 0;
    panel.OnClickRollButton = [&](TObject*) {
        ++clicks;
        // If the panel toggled as well, the two changes would cancel out and RollState() would end
        // false, which the last check would catch.
        panel.SetRollState(!panel.RollState());
    };
    clickRollButton();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(panel.RollState());
}

TEST(SkinControlsTest, FormSkinnerRaisesItsWindowStateEvents) {
    TspDynamicSkinForm skinner(nullptr);
    std::string events;
    skinner.OnMaximize = [&](TObject*) { events += "M"; };
    skinner.OnMinimize = [&](TObject*) { events += "m"; };
    skinner.OnRestore = [&](TObject*) { events += "R"; };
    // The first SIZE_RESTORED is silent because the skinner starts out restored. Then come M, a
    // silent repeat, R, another silent repeat, m and R, which gives "MRmR".
    for (WPARAM kind : {SIZE_RESTORED, SIZE_MAXIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED, SIZE_RESTORED,
                        SIZE_MINIMIZED, SIZE_RESTORED})
        skinner.WindowSized(kind);
    EXPECT_EQ(events, "MRmR") << "only changes of state count";
}

TEST(SkinControlsTest, TabsAndComboChangeByCodeAndInput) {
    TspSkinTabControl tabs(nullptr);
    tabs.Tabs()->Add("First");
    tabs.Tabs()->Add("Second");
    tabs.Tabs()->Add("Third");
    // Adding the first tab to an empty control selects it.
    EXPECT_EQ(tabs.TabIndex(), 0);
    int changes = 0;
    tabs.OnChange = [&](TObject*) { ++changes; };
    bool allow = false;
    // The handler reads allow by reference, so one handler first refuses and later permits the
    // change.
    tabs.OnChanging = [&](TObject*, bool& a) { a = allow; };
    tabs.SetTabIndex(2);
    EXPECT_EQ(tabs.TabIndex(), 0); // vetoed
    allow = true;
    const TRect second = tabs.TabRect(1);
    // Pressing is enough to change the tab; no button-up message is sent.
    tabs.Perform(WM_LBUTTONDOWN, MK_LBUTTON, ((second.top + 5) << 16) | (second.left + 5));
    EXPECT_EQ(tabs.TabIndex(), 1);
    // The vetoed attempt raised no OnChange, so the click accounts for the single event.
    EXPECT_EQ(changes, 1);
    // A fixed width gives every tab that width, whatever its caption.
    tabs.SetTabWidth(72);
    EXPECT_EQ(tabs.TabRect(0).Width(), 72);
    // Two tabs of 72 lie between the left edges of the first and the third.
    EXPECT_EQ(tabs.TabRect(2).left, tabs.TabRect(0).left + 144);
    // A strip narrower than its tabs scrolls the selected tab into view.
    tabs.SetBounds(0, 0, 100, 60);
    // Three tabs of 72 need 216 pixels and the strip has 100, so the third is visible only if the
    // strip scrolls.
    tabs.SetTabIndex(2);
    EXPECT_LE(tabs.TabRect(2).right, 100);
    EXPECT_GE(tabs.TabRect(2).left, 0);
    // Hit testing has to use the same scroll offset as TabRect, or a click would select a tab
    // other than the one drawn there.
    EXPECT_EQ(tabs.IndexOfTabAt(tabs.TabRect(2).left + 5, 5), 2);
    tabs.SetTabIndex(0);
    EXPECT_GE(tabs.TabRect(0).left, 0);
    tabs.SetBounds(0, 0, 300, 120);
    // Zero returns to widths taken from the captions, so "First" and "Second" differ again.
    tabs.SetTabWidth(0);
    EXPECT_NE(tabs.TabRect(0).Width(), tabs.TabRect(1).Width());
    // The handler refuses to close tab 0 and lets the others go, so the count stays at 3 and then
    // drops to 2.
    tabs.OnTabClose = [](TObject*, int i, bool& can) { can = i != 0; };
    tabs.CloseTab(0);
    EXPECT_EQ(tabs.Tabs()->Count(), 3);
    tabs.CloseTab(2);
    EXPECT_EQ(tabs.Tabs()->Count(), 2);

    TspSkinComboBox combo(nullptr);
    combo.Items()->Add("No Compression");
    combo.Items()->Add("Lzw");
    int comboChanges = 0;
    combo.OnChange = [&](TObject*) { ++comboChanges; };
    // The hook answers in place of the pop-up list with the index that was chosen. It is static,
    // shared by all combo boxes, so it must be cleared after use or it would answer in later
    // tests.
    TspSkinComboBox::ListHook = [](TspSkinComboBox*) { return 1; };
    combo.DropDown();
    TspSkinComboBox::ListHook = nullptr;
    EXPECT_EQ(combo.Text(), "Lzw");
    combo.SetItemIndex(1);
    combo.SetItemIndex(7); // outside: none
    EXPECT_EQ(combo.ItemIndex(), -1);
    // The choice of item 1 counts once, setting 1 again does not count, and the fall to -1 counts
    // as the second change.
    EXPECT_EQ(comboChanges, 2);
}

TEST(SkinControlsTest, PopupsPicturesAndDialogButtons) {
    Skins s;
    // Colour button: the dialog answers through the hook; the swatch shows the colour.
    TspSkinColorButton color(nullptr);
    color.SetBounds(0, 0, 60, 24);
    color.SetSkinData(&s.data);
    TspSkinColorButton::ColorDialogHook = [](TspSkinColorButton*, TColor& c) {
        c = 0x0000FF; // red
        return true;
    };
    color.Perform(WM_LBUTTONDOWN, MK_LBUTTON, (5 << 16) | 30);
    color.Perform(WM_LBUTTONUP, 0, (5 << 16) | 30);
    TspSkinColorButton::ColorDialogHook = nullptr;
    EXPECT_EQ(color.ColorValue(), 0x0000FF);
    // The dialog's red is 0x0000FF as a TColor and 0xFF0000 as a QRgb pixel.
    EXPECT_EQ(color.RenderImage().pixel(10, 12) & 0xFFFFFF, 0xFF0000u);

    TspSkinFontComboBox fonts(nullptr);
    EXPECT_GT(fonts.Items()->Count(), 0);

    // Hint window in the skin's hint colours.
    TspSkinHint hint(nullptr);
    hint.SetSkinData(&s.data);
    hint.ActivateHint(TPoint(10, 10), "Document: Report.docx");
    EXPECT_TRUE(hint.IsVisible());
    ASSERT_TRUE(hint.HintWindow()->Peer());
    EXPECT_TRUE(hint.HintWindow()->Peer()->isVisible()); // on screen, not only flagged
    const QImage tip = hint.HintWindow()->RenderImage();
    // The sample sits near the lower left corner, where the background shows beside the text, and
    // it is measured from the bottom because the hint's height depends on its content.
    EXPECT_TRUE(Near(tip.pixel(2, tip.height() - 3), Rgb(kPanel), 2));
    hint.HideHint();
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_FALSE(hint.HintWindow()->Peer()->isVisible());

    // Popup menu: the class library's hook answers; the close event follows.
    TspSkinPopupMenu menu(nullptr);
    menu.SetSkinData(&s.data);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("Close All");
    menu.Items()->Add(item);
    int clicked = 0, closed = 0;
    item->OnClick = [&](TObject*) { ++clicked; };
    menu.OnMenuClose = [&](TObject*) { ++closed; };
    // The previous hook is kept and put back after the call, as the hook is global. Returning the
    // item makes the menu behave as if the user had picked it.
    auto old = vcl::SetPopupHook([&](TPopupMenu*, int, int) { return item; });
    menu.Popup(5, 5);
    vcl::SetPopupHook(old);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(closed, 1);
    // The style sheet writes the skin's accent, kAccent, in lower-case hex.
    EXPECT_NE(menu.MenuStyleSheet().find("#2f6feb"), std::string::npos);

    // PNG pictures keep their alpha through the image list.
    QImage rgba(20, 20, QImage::Format_ARGB32);
    rgba.fill(qRgba(0, 128, 0, 100));
    TspPngImage png;
    png.SetImage(rgba);
    const std::vector<uint8_t> bytes = png.SaveToBytes();
    TspPngImage back;
    back.LoadFromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(back.Width(), 20);
    EXPECT_EQ(qAlpha(back.ToImage().pixel(3, 3)), 100);
    // A failed load throws and leaves the earlier picture in place, so the width is still 20.
    EXPECT_THROW(back.LoadFromBytes("nope", 4), EInvalidGraphic);
    EXPECT_EQ(back.Width(), 20);
    TspPngImageList list(nullptr);
    list.SetWidth(20);
    list.SetHeight(20);
    EXPECT_EQ(list.AddPng(&back), 0);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(3, 3)), 100);
}

TEST(SkinControlsTest, MenuOpensAtItsAlignedPointInsideTheScreen) {
    struct Case {
        int x, y;
        TspPopupAlignment a;
        TRect expect;
    };
    const TRect screen(0, 0, 800, 600);
    const Case cases[] = {
        {100, 50, spaLeft, TRect(100, 50, 300, 150)},
        {700, 50, spaRight, TRect(500, 50, 700, 150)},
        {400, 50, spaCenter, TRect(300, 50, 500, 150)},
        {750, 50, spaLeft, TRect(600, 50, 800, 150)},   // kept on the screen's right
        {100, 50, spaRight, TRect(0, 50, 200, 150)},    // and left
        {100, 550, spaLeft, TRect(100, 450, 300, 550)}, // no room below: opens upwards
    };
    for (const Case& c : cases) {
        // The point is the menu's left edge, right edge or middle by alignment: for a 200 wide
        // menu, spaRight at 700 starts at 500 and spaCenter at 400 starts at 300. Results past the
        // screen are then shifted, so 750 with spaLeft becomes 600.
        const TRect r = spskin::MenuRectAt(c.x, c.y, 200, 100, c.a, screen);
        EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom),
                  std::tuple(c.expect.left, c.expect.top, c.expect.right, c.expect.bottom))
            << c.x << "," << c.y << " alignment " << c.a;
    }
    // A menu taller than the room above and below stays on the screen.
    EXPECT_EQ(spskin::MenuRectAt(10, 300, 50, 500, spaLeft, screen).top, 100);
}

// The files menu of the main window: pictures from the image list, the checked document drawn
// by its owner, the menu-item entry adjusted while the menu is open and put back after.
TEST(SkinControlsTest, PopupMenuDrawsItemsFromTheMenuItemEntry) {
    Skins s;
    TspSkinPopupMenu menu(nullptr);
    menu.SetSkinData(&s.data);
    TspDataSkinMenuItem* rec = menu.MenuItemRecord();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->IDName, "menuitem");
    TCustomImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.AddImage(red);
    menu.Images = &images;
    auto add = [&](const char* caption, int image) {
        auto* item = new TMenuItem(&menu);
        item->SetCaption(caption);
        item->ImageIndex = image;
        menu.Items()->Add(item);
        return item;
    };
    TMenuItem* report = add("Report.docx", 0);
    add("-", -1);
    TMenuItem* book = add("Book.fb2", -1);
    TMenuItem* notes = add("Notes.txt", -1);
    notes->SetEnabled(false);
    // The handler paints only a narrow strip, from 2 to 12 pixels in; the owner-drawn sample below
    // is taken 6 pixels in, inside it.
    menu.SetItemDrawHandler(book, [](TMenuItem*, TCanvas* c, const TRect& r, bool) {
        c->Brush()->SetColor(clLime);
        c->FillRect(TRect(r.left + 2, r.top + 2, r.left + 12, r.bottom - 2));
    });
    EXPECT_TRUE(menu.HasItemDrawHandler(book));

    // Kept by value, because the popup handler empties the rectangle in the shared record and the
    // close handler has to restore it.
    const TRect saved = rec->ActiveSkinRect;
    int popups = 0, closes = 0;
    menu.OnPopup = [&](TObject*) {
        ++popups;
        rec->ActiveSkinRect = TRect(); // highlighted items fall back to the colour table
    };
    menu.OnMenuClose = [&](TObject*) {
        ++closes;
        rec->ActiveSkinRect = saved;
    };
    menu.PopupAligned(700, 40, spaRight);
    // PopupAligned returns with the menu still open, so the live QMenu can be examined here.
    QMenu* q = menu.ActiveMenu();
    ASSERT_NE(q, nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(popups, 1);
    // QRect::right() is the last pixel inside, one less than the edge, hence the + 1 to compare
    // with the alignment point.
    EXPECT_EQ(q->geometry().right() + 1, 700);
    EXPECT_EQ(q->geometry().top(), 40);
    ASSERT_EQ(q->actions().size(), 4);
    EXPECT_EQ(spskin::MenuItemOf(q->actions()[0]), report);
    EXPECT_TRUE(q->actions()[1]->isSeparator());

    // Highlights the item without moving a mouse, so the picture does not depend on where the
    // pointer is.
    q->setActiveAction(q->actions()[0]);
    const QImage shot = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect first = q->actionGeometry(q->actions()[0]);
    const QRect line = q->actionGeometry(q->actions()[1]);
    const QRect owner = q->actionGeometry(q->actions()[2]);
    const QRect third = q->actionGeometry(q->actions()[3]);
    // The point falls inside the 16 by 16 red picture; the samples near the right edge of an item
    // avoid both picture and caption.
    EXPECT_TRUE(Near(shot.pixel(first.left() + 14, first.top() + 12), Rgb(0xFF0000), 2))
        << "picture in the entry's image rectangle";
    EXPECT_TRUE(Near(shot.pixel(first.right() - 4, first.top() + 3), Rgb(kAccent), 2))
        << "highlight from the colour table while the entry is adjusted";
    EXPECT_EQ(first.height(), 24) << "item as high as the entry's piece";
    EXPECT_TRUE(Near(shot.pixel(line.center().x(), line.top() + 3), Rgb(kPanelBorder), 2))
        << "separator piece";
    EXPECT_TRUE(Near(shot.pixel(owner.left() + 6, owner.center().y()), Rgb(0x00FF00), 2))
        << "owner-drawn item";
    EXPECT_TRUE(Near(shot.pixel(third.right() - 4, third.top() + 3), Rgb(kWindow), 2))
        << "plain item piece";

    // The message loop runs before the counts are read, so that the close event has been
    // delivered.
    q->close();
    Application->ProcessMessages();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(rec->ActiveSkinRect.left, saved.left);

    // Highlight from the entry's own piece once it is back.
    menu.OnPopup = nullptr;
    menu.Popup(10, 10);
    q = menu.ActiveMenu();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->geometry().topLeft(), QPoint(10, 10));
    q->setActiveAction(q->actions()[0]);
    const QImage again = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
    again.save(QString(std::getenv("FOLIOPORT_SCREENSHOT_DIR")
                           ? std::getenv("FOLIOPORT_SCREENSHOT_DIR")
                           : ".") +
               "/skin_popup_menu.png");
    // The rectangle from the first opening is reused: it is relative to the menu, and the items
    // have not changed.
    EXPECT_TRUE(Near(again.pixel(first.right() - 6, first.top() + 8), Rgb(0xEAF1FE), 3))
        << "highlighted piece";
    q->close();

    delete book; // a freed item leaves its handler
    EXPECT_FALSE(menu.HasItemDrawHandler(book));
}

TEST(SkinControlsTest, MenuItemEntryByEitherNameAlsoInTheMainMenu) {
    TspSkinData none(nullptr);
    EXPECT_EQ(spskin::FindMenuItemRecord(&none), nullptr);
    Skins s;
    TMemIniFile ini("");
    // Writing the loaded skin to an ini in memory gives a complete skin text to alter, so the
    // second skin differs in just the entry's name.
    s.data.SaveToCustomIniFile(&ini);
    EXPECT_EQ(ini.ReadString("SKINMENUITEMS", "0", ""), "menuitem");
    // The whole section goes before it is rewritten, so the old lower-case entry cannot be what
    // the lookup finds.
    ini.EraseSection("SKINMENUITEMS");
    ini.WriteInteger("SKINMENUITEMS", "count", 1);
    ini.WriteString("SKINMENUITEMS", "0", "MENUITEM");
    TStringList lines;
    ini.GetStrings(&lines);
    // A plain white picture is enough, as this skin is examined by its records and not by its
    // looks.
    const std::string png = SolidColorPng(240, 230, qRgb(255, 255, 255));
    TspSkinData upper(nullptr);
    upper.LoadFromSource(*OpenSkinFiles({{"skin.ini", lines.Text()}, {"controls.png", png}}));
    ASSERT_NE(spskin::FindMenuItemRecord(&upper), nullptr); // the upper-case name answers too
    EXPECT_EQ(spskin::FindMenuItemRecord(&upper)->ItemRect.left, 30);

    // The main menu's drop-downs carry the items' pictures and draw from the entry.
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    TspSkinMainMenu main(&form);
    auto* file = new TMenuItem(&main);
    file->SetCaption("&File");
    main.Items()->Add(file);
    auto* open = new TMenuItem(&main);
    open->SetCaption("&Open...");
    file->Add(open);
    // The skin is set before the menu is attached, so the first drop-down is already built with
    // it.
    main.SetSkinData(&s.data);
    main.AttachTo(&form);
    ASSERT_NE(main.MenuBar(), nullptr);
    QMenu* drop = main.MenuBar()->actions().value(0)->menu();
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->actions().size(), 1);
    EXPECT_EQ(spskin::MenuItemOf(drop->actions()[0]), open);
    // While the entry draws the drop-downs, the sheet must carry no QMenu rules; they return once
    // the entry is gone.
    EXPECT_EQ(main.MenuBarStyleSheet().find("QMenu {"), std::string::npos);
    auto* save = new TMenuItem(&main); // an item change rebuilds the drop-down, still skinned
    save->SetCaption("&Save");
    file->Add(save);
    // The pointer is fetched again because the rebuild may have replaced the QMenu it pointed to.
    drop = main.MenuBar()->actions().value(0)->menu();
    ASSERT_EQ(drop->actions().size(), 2);
    EXPECT_EQ(spskin::MenuItemOf(drop->actions()[1]), save);
    EXPECT_EQ(drop->actionGeometry(drop->actions()[1]).height(), 24);

    // Without an entry the colour table styles the menus.
    main.SetSkinData(&upper);
    // Clearing the data under a bound menu makes the record lookup give null, and the style sheet
    // asked for next already reflects that.
    upper.ClearSkin();
    EXPECT_EQ(spskin::FindMenuItemRecord(&upper), nullptr);
    EXPECT_NE(main.MenuBarStyleSheet().find("QMenu {"), std::string::npos);
}

// A tool button of our skin has no face at rest or disabled, so it draws its image and nothing
// else there. A caption that has no room beside the image (an action's, on a small image
// button) is left out and the image centred; one that fits still shows.
TEST(SkinControlsTest, ImageSpeedButtonDrawsNoCutCaption) {
    Skins s;
    TForm form(nullptr);
    form.SetBounds(0, 0, 260, 60);
    auto* panel = new TspSkinPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 260, 60);
    panel->SetSkinData(&s.data);
    TImageList images(&form);
    images.SetWidth(24);
    images.SetHeight(24);
    QImage glyph(24, 24, QImage::Format_ARGB32);
    // Only a 12 by 12 block in the middle is opaque, so the rest of the image rectangle shows
    // whatever lies behind it.
    glyph.fill(Qt::transparent);
    for (int y = 6; y < 18; ++y)
        for (int x = 6; x < 18; ++x)
            glyph.setPixel(x, y, qRgb(0x40, 0x48, 0x58));
    images.AddImage(glyph);
    auto* button = new TspSkinSpeedButton(&form);
    button->SetParent(panel);
    button->SetSkinDataName("toolbutton");
    button->SetSkinData(&s.data);
    button->ImageList = &images;
    button->ImageIndex = 0;
    form.Show();

    struct Case {
        const char* caption;
        bool enabled;
    } cases[] = {{"Previous Page", false}, {"Previous Page", true}, {"", false}, {"", true}};
    for (const Case& c : cases) {
        button->SetBounds(40, 15, 33, 30);
        button->SetCaption(c.caption);
        button->SetEnabled(c.enabled);
        const QImage shot = Grab(panel);
        // Taken from the bare panel left of the button, which starts at x 40. This works as the
        // reference because the button has no face in these states.
        const QRgb background = shot.pixel(20, 30);
        // The centred place for a 24 pixel image in a 33 by 30 button: 4 pixels in and 3 down, so
        // it starts at (44, 18).
        const QRect image(40 + (33 - 24) / 2, 15 + (30 - 24) / 2, 24, 24);
        QPoint stray(-1, -1);
        // Keeps the first pixel outside the image rectangle that differs from the panel; x stays
        // -1 when there is none.
        for (int y = 15; y < 45; ++y)
            for (int x = 40; x < 73; ++x)
                if (stray.x() < 0 && !image.contains(x, y) && shot.pixel(x, y) != background)
                    stray = QPoint(x, y);
        EXPECT_LT(stray.x(), 0) << "drawn at (" << stray.x() << ", " << stray.y() << "), "
                                << "'" << c.caption << "', enabled " << c.enabled;
        // The image itself is drawn, greyed when disabled.
        const QRgb mid = shot.pixel(image.center());
        EXPECT_NE(mid, background) << "'" << c.caption << "', enabled " << c.enabled;
        // The glyph colour has a grey value of about 71, below 0x80 (128), so the enabled image
        // stays dark while the disabled one has to come out lighter than that.
        EXPECT_EQ(qGray(mid) > 0x80, !c.enabled);
    }

    // Room enough: the image goes left and the caption beside it.
    button->SetBounds(40, 15, 120, 30);
    button->SetCaption("Page");
    button->SetEnabled(true);
    const QImage wide = Grab(panel);
    const QRgb background = wide.pixel(20, 30);
    // The search starts at x 70, beyond an image that begins 4 pixels in and ends before x 68, so
    // a pixel found there belongs to the caption.
    bool text = false;
    for (int y = 15; y < 45; ++y)
        for (int x = 40 + 30; x < 160; ++x)
            text = text || wide.pixel(x, y) != background;
    EXPECT_TRUE(text);
    EXPECT_NE(wide.pixel(40 + 4 + 12, 30), background) << "image at the left";
}

// Every skinned standard control on one form in our skin; the pixels that matter are sampled,
// and the picture is kept beside the test for people to look at.
TEST(SkinControlsTest, FormWithEverySkinnedControl) {
    Skins s;
    TForm form(nullptr);
    form.SetBounds(0, 0, 560, 380);
    auto* skinForm = new TspDynamicSkinForm(&form);
    skinForm->SetSkinData(&s.data);
    // Parents, places and skins a control, then returns it with its own type so that its
    // particular properties can be set. Each control is created with the form as owner, which
    // frees it.
    auto place = [&](auto* c, int l, int t, int w, int h) {
        c->SetParent(&form);
        c->SetBounds(l, t, w, h);
        c->SetSkinData(&s.data);
        return c;
    };
    auto* panel = place(new TspSkinPanel(&form), 10, 10, 250, 60);
    panel->SetCaption("Output Format");
    auto* ex = place(new TspSkinExPanel(&form), 270, 10, 280, 80);
    ex->SetCaption("Format Settings");
    auto* button = place(new TspSkinButton(&form), 10, 80, 100, 28);
    button->SetCaption("Convert Now!");
    auto* speed = place(new TspSkinSpeedButton(&form), 120, 80, 28, 28);
    speed->SetCaption("+");
    auto* edit = place(new TspSkinEdit(&form), 10, 120, 200, 24);
    edit->SetText("/home/user/Converted");
    auto* numeric = place(new TspSkinNumericEdit(&form), 220, 120, 60, 24);
    numeric->SetValue(42);
    auto* combo = place(new TspSkinComboBox(&form), 10, 155, 200, 24);
    combo->Items()->Add("Lzw");
    combo->SetItemIndex(0);
    auto* check = place(new TspSkinCheckBox(&form), 10, 190, 200, 20);
    check->SetCaption("Don't show this message again");
    check->SetChecked(true);
    auto* radio = place(new TspSkinRadioButton(&form), 10, 215, 200, 20);
    radio->SetCaption("Portrait");
    radio->SetChecked(true);
    auto* hbar = place(new TspSkinScrollBar(&form), 10, 245, 250, 14);
    hbar->SetParams(30, 0, 100);
    hbar->SetPageSize(20);
    auto* vbar = place(new TspSkinScrollBar(&form), 530, 100, 14, 200);
    vbar->SetKind(sbVertical);
    vbar->SetPageSize(50);
    auto* gauge = place(new TspSkinGauge(&form), 10, 270, 250, 14);
    gauge->SetValue(60);
    auto* label = place(new TspSkinLabel(&form), 10, 295, 120, 18);
    label->SetCaption("Output Directory:");
    auto* std = place(new TspSkinStdLabel(&form), 140, 295, 120, 18);
    std->SetCaption("Password:");
    auto* bevel = place(new TspSkinBevel(&form), 10, 320, 250, 2);
    bevel->SetShape(bsTopLine);
    auto* group = place(new TspSkinGroupBox(&form), 290, 100, 220, 80);
    group->SetCaption("Security");
    auto* tabs = place(new TspSkinTabControl(&form), 290, 190, 220, 120);
    tabs->Tabs()->Add("Report.docx");
    tabs->Tabs()->Add("Book.fb2");
    tabs->ShowCloseButtons = true;
    form.Show();
    // One picture serves the checks that follow, so the coordinates are those of the form and not
    // of the single controls.
    const QImage shot = Grab(&form);
    if (const char* dir = std::getenv("FOLIOPORT_SCREENSHOT_DIR"))
        shot.save(QString(dir) + "/skin_controls.png");
    else
        shot.save("skin_controls.png");

    EXPECT_TRUE(Near(shot.pixel(5, 370), Rgb(kFace), 2)) << "form face";
    EXPECT_TRUE(Near(shot.pixel(30, 20), Rgb(kPanel), 2)) << "panel body";
    EXPECT_TRUE(Near(shot.pixel(10, 40), Rgb(kPanelBorder), 12)) << "panel border";
    // Near the lower left corner of the button at (10, 80), clear of the centred caption.
    EXPECT_TRUE(Near(shot.pixel(14, 103), Rgb(0xF4F5F7), 8)) << "button face";
    EXPECT_TRUE(Near(shot.pixel(123, 83), Rgb(kFace), 2)) << "speed button, flat until hovered";
    EXPECT_TRUE(Near(shot.pixel(205, 132), Rgb(kWindow), 2)) << "edit field";
    EXPECT_TRUE(Near(shot.pixel(20, 175), Rgb(kWindow), 2)) << "combo field";
    EXPECT_TRUE(Near(shot.pixel(13, 203), Rgb(kAccent), 20)) << "checked box";
    EXPECT_TRUE(Near(shot.pixel(10 + 8, 215 + 10), Rgb(kAccent), 30)) << "chosen radio";
    // x 200 is to the right of the thumb, which stands at position 30 of 0 to 100.
    EXPECT_TRUE(Near(shot.pixel(200, 246), Rgb(kTrack), 2)) << "scroll track";
    // ThumbBounds is relative to the bar, so this sample comes from the bar's own picture and
    // needs no offset.
    EXPECT_TRUE(Near(hbar->RenderImage().pixel(hbar->ThumbBounds().left + 10, 7), Rgb(kThumb), 6))
        << "scroll thumb";
    EXPECT_TRUE(Near(shot.pixel(537, 250), Rgb(kTrack), 2)) << "vertical track";
    // At 60 the filled part of the 250 wide gauge ends near x 160, so x 60 is inside it and x 250
    // is not.
    EXPECT_TRUE(Near(shot.pixel(60, 277), Rgb(kAccent), 40)) << "gauge filled";
    EXPECT_TRUE(Near(shot.pixel(250, 277), Rgb(kTrack), 2)) << "gauge empty";
    EXPECT_TRUE(Near(shot.pixel(100, 320), Rgb(kPanelBorder), 2)) << "bevel line";
    const TRect active = tabs->TabRect(0);
    // Tab rectangles are relative to the tab control, so its place on the form, (290, 190), is
    // added.
    EXPECT_TRUE(Near(shot.pixel(290 + active.left + 8, 190 + 2), Rgb(kAccent), 20)) << "active tab";
    const TRect other = tabs->TabRect(1);
    EXPECT_TRUE(Near(shot.pixel(290 + other.left + 5, 190 + 22), Rgb(kTab), 4)) << "other tab";
    EXPECT_TRUE(Near(shot.pixel(400, 290), Rgb(kWindow), 2)) << "tab page";

    // A new skin reaches every bound control: the same places repaint in the dark skin.
    s.data.SetSkinIndex(6);
    const QImage dark = Grab(&form);
    dark.save(QString(std::getenv("FOLIOPORT_SCREENSHOT_DIR")
                          ? std::getenv("FOLIOPORT_SCREENSHOT_DIR")
                          : ".") +
              "/skin_controls_dark.png");
    EXPECT_TRUE(Near(dark.pixel(5, 370), Rgb(kDuskFace), 2)) << "form face, dark";
    EXPECT_TRUE(Near(dark.pixel(14, 103), Rgb(kDuskBtn), 8)) << "button face, dark";
    // Near fails as soon as one channel is off by more than 40, so these two checks ask for a
    // clear departure from the light colours and name no exact dark shade.
    EXPECT_FALSE(Near(dark.pixel(30, 20), Rgb(kPanel), 40)) << "panel body, dark";
    EXPECT_FALSE(Near(dark.pixel(205, 132), Rgb(kWindow), 40)) << "edit field, dark";
}

} // namespace
