/*
 * Tests the rich label from text to pixels and clicks. Text set on the label is split into lines
 * and drawn into a cached bitmap, and the link rectangles that hit testing, hovering and clicking
 * rely on belong to that drawing. Tests that need them therefore call GenerateBitmap before
 * sending mouse messages. Opened links go to a replaced hook that only records them, and the skin
 * tests write a small skin folder to check fonts and background.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "components/graphicpanel/KivRichEdit.h"
#include "platform/skin/tests/SkinTestUtil.h"
#include "platform/vcl/Forms.h"

namespace {

// Packs x into the low word and y into the high word, as the mouse messages expect.
LPARAM At(int x, int y) {
    return static_cast<LPARAM>((y << 16) | (x & 0xFFFF));
}

struct LineCase {
    const char* name;
    const char* text;
    int width;
    // Expected lines with their markup still in them, since splitting does not strip tags.
    std::vector<std::string> lines;
};

class RichEditLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(RichEditLines, WrapAtBlanks) {
    const LineCase& c = GetParam();
    TKivRichEdit label(nullptr);
    label.SetBounds(0, 0, c.width, 200);
    label.SetText(c.text);
    label.GenerateBitmap();
    std::vector<std::string> got;
    for (const auto& l : label.CreateStringList())
        got.push_back(l.Text);
    EXPECT_EQ(got, c.lines);
}

// A width of 5 is too narrow for two words, so those rows break at every blank and the blank
// itself is dropped; 1000 leaves only the break tag to split a line. That tag stays at the end of
// the line it closes. It starts no new line when nothing, or just one character, follows it.
const LineCase kLines[] = {
    {"Fits", "one two three", 1000, {"one two three"}},
    {"WordPerLine", "one two three", 5, {"one", "two", "three"}},
    {"NoBlankIsOneLine",
     "averyveryverylongwordwithoutblank",
     5,
     {"averyveryverylongwordwithoutblank"}},
    {"Break", "ab<br>cd ef", 1000, {"ab<br>", "cd ef"}},
    {"BreakAtTheEnd", "ab cd<br>", 1000, {"ab cd<br>"}},
    {"BreakBeforeOneChar", "ab cd<br>e", 1000, {"ab cd<br>e"}},
    {"TagsStayWithTheirWords", "<b>one<~b> two", 5, {"<b>one<~b>", "two"}},
};

INSTANTIATE_TEST_SUITE_P(Table, RichEditLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A label covering a lime host, so any pixel the label leaves transparent shows up as pure lime.
class RichEditHost : public ::testing::Test {
protected:
    void SetUp() override {
        host.SetBounds(0, 0, 300, 120);
        host.SetColor(clLime);
        label.SetParent(&host);
        label.SetBounds(0, 0, 300, 120);
        // Records the targets instead of opening them. The hook is static and thus shared by every
        // label.
        TKivRichEdit::OpenLinkHook = [this](const std::string& t) { opened.push_back(t); };
    }
    // The hook's lambda holds this fixture's address, so it must not outlive the test.
    void TearDown() override { TKivRichEdit::OpenLinkHook = nullptr; }
    // RGB32 pixels read back with full alpha, which lets them be compared with qRgb values
    // directly.
    QImage Grab() { return host.Peer()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The centre of the n-th hit rectangle.
    TPoint Centre(int n) {
        // Throws when there is no such rectangle, so the text must have been drawn before this is
        // called.
        const TRect r = label.LinkRects().at(n).Rect;
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Press and release take separate points, so a test can let go over another link or beside it.
    void Click(TPoint down, TPoint up) {
        label.Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(down.x, down.y));
        label.Perform(WM_LBUTTONUP, 0, At(up.x, up.y));
    }
    // Declared before the label, so the label is destroyed first, while its parent still exists.
    TCustomControl host{nullptr};
    TKivRichEdit label{nullptr};
    std::vector<std::string> opened;
};

// Counts matching pixels over the whole image, because the exact glyph positions depend on the
// font in use.
int CountPixels(const QImage& img, const std::function<bool(QRgb)>& pred) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST_F(RichEditHost, DrawsColoursAndLeavesWhiteTransparent) {
    // Colours are decimal TColor values with red in the low byte: 255 is pure red, 0 black, and
    // 16777215 below is white.
    label.SetText("<c=255>WWW<c=0> MMM");
    const QImage img = Grab();
    EXPECT_GT(CountPixels(img, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80; }), 10);
    EXPECT_GT(CountPixels(img, [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80; }), 10);
    EXPECT_EQ(img.pixel(290, 110), qRgb(0, 255, 0)); // the host shows through
    // White text is the bitmap's transparent colour: nothing but the host is seen.
    label.SetText("<c=16777215>WWW MMM");
    const QImage white = Grab();
    EXPECT_EQ(CountPixels(white, [](QRgb c) { return c != qRgb(0, 255, 0); }), 0);
}

TEST_F(RichEditHost, LinkWrappedOverTwoLinesHasTwoRectangles) {
    // Too narrow for two words, so the blank inside the link becomes a line break and each half
    // gets its own rectangle.
    label.SetBounds(0, 0, 5, 120);
    label.SetText("x <l=http://example.com/>aa bb<~l> y");
    label.GenerateBitmap();
    ASSERT_EQ(label.Links().size(), 1u);
    EXPECT_EQ(label.LinkTarget(0), "http://example.com/");
    EXPECT_EQ(label.LinkText(0), "aa bb");
    ASSERT_EQ(label.LinkRects().size(), 2u);
    // Both rectangles must lead back to the same link, index 0.
    EXPECT_EQ(label.HitTest(Centre(0).x, Centre(0).y), 0);
    EXPECT_EQ(label.HitTest(Centre(1).x, Centre(1).y), 0);
    EXPECT_LT(label.LinkRects()[0].Rect.bottom, label.LinkRects()[1].Rect.bottom);
}

TEST_F(RichEditHost, ClicksOpenOnlyWhenPressAndReleaseMeetOnOneLink) {
    label.SetText("<l=http://a/>first<~l> and <l=http://b/>second<~l>");
    // Nothing has been painted yet, so the rectangles have to be made by hand.
    label.GenerateBitmap();
    ASSERT_EQ(label.LinkRects().size(), 2u);
    Click(Centre(0), Centre(0));
    EXPECT_EQ(opened, std::vector<std::string>{"http://a/"});
    Click(Centre(0), Centre(1));        // across links
    Click(Centre(1), TPoint(290, 110)); // off every link
    EXPECT_EQ(opened.size(), 1u);

    std::string clickedText;
    label.OnLinkClick = [&](TObject*, const std::string&, const std::string& text, bool& d) {
        clickedText = text;
        // Clearing the flag tells the label not to open the target, so the count below stays at 1
        // although the click was reported.
        d = false;
    };
    Click(Centre(1), Centre(1));
    EXPECT_EQ(clickedText, "second");
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RichEditHost, HoverSwitchesCursorEventsAndFont) {
    label.SetText("<l=http://a/>link<~l> text");
    label.GenerateBitmap();
    std::vector<std::string> events;
    label.OnLinkEnter = [&](TObject*, const std::string& l, const std::string&) {
        events.push_back("enter " + l);
    };
    label.OnLinkLeave = [&](TObject*, const std::string& l, const std::string&) {
        events.push_back("leave " + l);
    };
    // Taken before any move, because hovering drops the bitmap.
    const TPoint on = Centre(0);
    label.Perform(WM_MOUSEMOVE, 0, At(on.x, on.y));
    EXPECT_EQ(label.HoverLink(), 0);
    EXPECT_EQ(label.Cursor(), crHandPoint);
    EXPECT_EQ(label.TextBitmap(), nullptr); // dropped for the hover look
    // The hovered link is drawn in the active (red) colour.
    const QImage hover = Grab();
    EXPECT_GT(CountPixels(hover, [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 80; }), 5);
    // The link is left in two ways, first by moving off it and later by the mouse leaving the
    // label; both must raise the leave event.
    label.Perform(WM_MOUSEMOVE, 0, At(290, 110));
    EXPECT_EQ(label.HoverLink(), -1);
    EXPECT_EQ(label.Cursor(), crDefault);
    label.Perform(WM_MOUSEMOVE, 0, At(on.x, on.y));
    label.Perform(CM_MOUSELEAVE);
    EXPECT_EQ(label.HoverLink(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"enter http://a/", "leave http://a/",
                                                "enter http://a/", "leave http://a/"}));
}

TEST_F(RichEditHost, MalformedMarkupDrawsWithoutHanging) {
    // Lone brackets, unclosed, stray, nested and empty tags: each must come to an end and still
    // yield a bitmap.
    for (const char* text : {"<", "a < b", "<l=x", "<~l> stray", "<l=a><l=b>x<~l>", "<c=zz>q",
                             "<<b>>", "<br>", "x<br>y", "<l=>"}) {
        label.SetText(text);
        label.GenerateBitmap();
        EXPECT_NE(label.TextBitmap(), nullptr) << text;
    }
    label.SetText("<c=zz>q");
    label.GenerateBitmap();
    // An unreadable colour value leaves the text colour at its default of 0.
    EXPECT_EQ(label.TextFont().Color, 0);
}

TEST_F(RichEditHost, UnclosedBoldCarriesIntoTheNextDrawingUntilNewText) {
    label.SetText("<b>bold");
    label.GenerateBitmap();
    EXPECT_TRUE(label.TextFont().Style.Contains(fsBold));
    // Drawing changes the text font in place and does not reset it, so the bold of the first run
    // is still set when the second one starts.
    label.GenerateBitmap();
    EXPECT_TRUE(label.TextFont().Style.Contains(fsBold));
    label.SetText("plain");
    // Read without drawing again: setting the text alone restores the font.
    EXPECT_FALSE(label.TextFont().Style.Contains(fsBold));
}

TEST_F(RichEditHost, AutoSizeTakesTheWholeTextSize) {
    label.SetText("<b>Hello<~b> world");
    label.SetAutoSize(true);
    // Loose limits, as the real size depends on the font. The label started at 300 by 120, so a
    // height under 60 proves that it shrank.
    EXPECT_GT(label.Width(), 20);
    EXPECT_GT(label.Height(), 5);
    EXPECT_LT(label.Height(), 60);
}

TEST(RichEditSkin, OpaqueLabelDrawsTheSkinBackground) {
    const auto dir = skintest::MakeSkinFolder(
        "richedit_bg",
        "[PICTURES]\ncount=1\n0=pic0.png\n[SKINCONTROLS]\ncount=1\n0=label:label\n"
        "[label]\npictureindex=0\nskinrect=0,0,60,40\nclientrect=10,10,50,30\n"
        "lefttoppoint=10,10\nrighttoppoint=50,10\nleftbottompoint=10,30\n"
        "rightbottompoint=50,30\n",
        1);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    TCustomControl host(nullptr);
    host.SetBounds(0, 0, 100, 50);
    host.SetColor(clLime);
    TKivRichEdit label(nullptr);
    label.SetParent(&host);
    label.SetBounds(0, 0, 100, 50);
    label.SetSkinData(&sd);
    label.SetText("x");
    // The probe point 95, 45 lies far from the single letter, so it shows background only: the
    // skin picture when opaque, the host's lime when transparent.
    label.SetTransparent(false);
    // MakeSkinFolder fills its first picture with (0, 100, 200).
    EXPECT_EQ(host.Peer()->grab().toImage().pixel(95, 45) | 0xFF000000u, qRgb(0, 100, 200));
    label.SetTransparent(true);
    EXPECT_EQ(host.Peer()->grab().toImage().pixel(95, 45) | 0xFF000000u, qRgb(0, 255, 0));
    label.SetSkinData(nullptr);
}

TEST(RichEditSkin, FontsComeFromTheSkinEntries) {
    const auto dir = skintest::MakeSkinFolder("richedit",
                                              "[SKINCONTROLS]\ncount=2\n0=label:label\n"
                                              "1=stdlabel:stdlabel\n"
                                              "[label]\nfontheight=20\nfontcolor=128\n"
                                              "[stdlabel]\nfontcolor=32768\nactivefontcolor=65535\n"
                                              "fontstyle=fsunderline\n",
                                              0);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    TKivRichEdit label(nullptr);
    // Built-in values before a skin is set; 0xFF0000 is blue, as a TColor keeps blue in the high
    // byte.
    EXPECT_EQ(label.TextFont().Height, 14);
    EXPECT_EQ(label.LinkNormalFont().Color, 0xFF0000);
    label.SetSkinData(&sd);
    EXPECT_EQ(label.TextFont().Height, 20);
    // The text takes its font from the skin's label entry, and links take theirs from stdlabel,
    // the default link entry.
    EXPECT_EQ(label.TextFont().Color, 128);
    EXPECT_EQ(label.LinkNormalFont().Color, 32768);
    EXPECT_EQ(label.LinkActiveFont().Color, 65535);
    EXPECT_TRUE(label.LinkNormalFont().Style.Contains(fsUnderline));
    // A link entry the skin lacks keeps the built-in colours.
    label.SetText("x");
    // The 32768 read from the former entry must not linger once the name points to nothing.
    label.SetSkinDataNameLink("nosuchentry");
    label.SetText("y");
    EXPECT_EQ(label.LinkNormalFont().Color, 0xFF0000);
    label.SetSkinData(nullptr);
}

} // namespace
