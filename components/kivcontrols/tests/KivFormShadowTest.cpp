/*
 * Checks the shadow window of a form: its place, its pixels, the event hooks shared between
 * shadows and the pictures read from a skin. The fixture shows a real borderless form, and each
 * shadow is owned by its form and freed with it. Tests hand over small pictures or a skin, then
 * move, resize, minimize or hide the form through its Qt widget and compare what the shadow
 * reports. After each test the forms are deleted and the shared hooks must be gone.
 */
#include "components/kivcontrols/KivFormShadow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>

#include "components/kivcontrols/tests/KivTestEnv.h"
#include "platform/skin/SkinData.h"

namespace {

// A 20 x 20 shadow picture: colour (B, G, R) everywhere, alpha rows given by `alphaOfRow`.
struct Pictures {
    TBitmap colour{20, 20};
    TBitmap alpha{20, 20};
    template <class F> Pictures(uint8_t b, uint8_t g, uint8_t r, F alphaOfRow) {
        for (int y = 0; y < 20; ++y) {
            uint8_t* c = colour.ScanLine(y);
            uint8_t* a = alpha.ScanLine(y);
            for (int x = 0; x < 20; ++x) {
                // A pixel is four bytes in the order B, G, R, A.
                c[x * 4] = b, c[x * 4 + 1] = g, c[x * 4 + 2] = r, c[x * 4 + 3] = 255;
                const uint8_t v = alphaOfRow(y);
                // The alpha value is written to all three colour channels as a grey, so it reads
                // the same whichever channel is used; the picture's own fourth byte stays opaque.
                a[x * 4] = a[x * 4 + 1] = a[x * 4 + 2] = v, a[x * 4 + 3] = 255;
            }
        }
    }
};

class FormShadowTest : public ::testing::Test {
protected:
    void SetUp() override { form_ = MakeForm(100, 100); }
    void TearDown() override {
        // Deleting null does nothing, so tests without a second form, or which have deleted their
        // own, need no special case. The hook count is static and would leak into later tests,
        // hence the checks after the shadows have gone with their forms.
        delete second_;
        delete form_;
        EXPECT_EQ(TKivFormShadow::HookRefCount(), 0);
        EXPECT_FALSE(TKivFormShadow::HooksInstalled());
    }
    static TForm* MakeForm(int x, int y) {
        auto* f = new TForm(nullptr);
        f->SetBorderStyle(bsNone);
        f->SetBounds(x, y, 200, 150);
        f->Show();
        return f;
    }
    TKivFormShadow* AddShadow(TForm* form) {
        auto* s = new TKivFormShadow(form);
        Pictures p(0, 0, 0, [](int) { return 128; });
        // The four distances differ, so a mix-up of two edges shows as a wrong rectangle.
        s->SetShadowParam(&p.colour, &p.alpha, TPoint(5, 5), TPoint(15, 15), 4, 3, 8, 9);
        return s;
    }
    static TRect Grown(const TRect& r) {
        // Must use the same 4, 3, 8 and 9 that AddShadow passes.
        return TRect(r.left - 4, r.top - 3, r.right + 8, r.bottom + 9);
    }
    TRect FormRect(TForm* f) const {
        const QRect g = f->Peer()->frameGeometry();
        // QRect's right() and bottom() name the last pixel inside, while TRect's name the first
        // one outside: a form at x = 100 with width 200 gives 299 and needs 300.
        return TRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    }

    TForm* form_ = nullptr;
    TForm* second_ = nullptr;
};

} // namespace

TEST_F(FormShadowTest, ShadowSurroundsTheFormAndFollowsIt) {
    TKivFormShadow* shadow = AddShadow(form_);
    ASSERT_TRUE(shadow->Initialized());
    ASSERT_TRUE(shadow->FormHandled());
    ASSERT_TRUE(shadow->ShadowVisible());
    EXPECT_EQ(shadow->ShadowRect(), Grown(FormRect(form_)));
    EXPECT_TRUE(shadow->ShadowWindow()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(shadow->ShadowWindow()->windowFlags() & Qt::WindowTransparentForInput);

    // A move only moves the shadow.
    const int renders = shadow->RenderCount();
    form_->Peer()->move(300, 220);
    EXPECT_EQ(shadow->ShadowRect(), Grown(FormRect(form_)));
    // The form's size is unchanged, so the window is moved with the picture it already has.
    EXPECT_EQ(shadow->RenderCount(), renders);

    // A new size renders the picture again at that size.
    form_->Peer()->resize(260, 180);
    EXPECT_EQ(shadow->RenderCount(), renders + 1);
    EXPECT_EQ(shadow->ShadowRect(), Grown(FormRect(form_)));
    // The picture grows by both distances: 4 + 8 = 12 in width and 3 + 9 = 12 in height.
    EXPECT_EQ(shadow->ShadowImage().size(), QSize(260 + 12, 180 + 12));
}

TEST_F(FormShadowTest, PictureIsPremultipliedAndStretchedInNineParts) {
    TKivFormShadow* shadow = new TKivFormShadow(form_);
    shadow->SetHideOpaquePixels(false);
    // Distinct alpha per row: the corners must keep their own rows.
    Pictures p(200, 100, 50, [](int y) { return static_cast<uint8_t>(10 + y * 10); });
    // The distances are zero, so the shadow is exactly as large as the form and picture
    // coordinates are form coordinates.
    shadow->SetShadowParam(&p.colour, &p.alpha, TPoint(3, 2), TPoint(16, 14), 0, 0, 0, 0);
    const QImage img = shadow->ShadowImage();
    ASSERT_EQ(img.size(), QSize(200, 150));
    auto alphaAt = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
    // Top corner rows 0..2 as they are, then row 3 repeated, and the bottom distance
    // (20 - 14 = 6) of rows at the bottom.
    EXPECT_EQ(alphaAt(0, 0), 10);
    EXPECT_EQ(alphaAt(0, 2), 30);
    EXPECT_EQ(alphaAt(100, 3), 40);
    EXPECT_EQ(alphaAt(100, 100), 40);
    // The last six rows, 144 to 149, take source rows 14 to 19. Row 149 uses row 19, 10 + 190 =
    // 200, and row 145 uses row 15, 10 + 150 = 160.
    EXPECT_EQ(alphaAt(199, 149), 200);
    EXPECT_EQ(alphaAt(199, 145), 160);
    // Premultiplied colour: c * a / 256 (pixel() answers it back unpremultiplied, so read
    // the bytes).
    const uint8_t* row = img.constScanLine(149);
    // Integer division cuts the fraction: 40000 / 256 gives 156, and the next two give 78 and 39.
    EXPECT_EQ(row[0], 200 * 200 / 256);
    EXPECT_EQ(row[1], 100 * 200 / 256);
    EXPECT_EQ(row[2], 50 * 200 / 256);
    EXPECT_EQ(row[3], 200);
}

TEST_F(FormShadowTest, OpaqueAlphaPixelsBecomeHolesAndAlphaScales) {
    TKivFormShadow* shadow = new TKivFormShadow(form_);
    // The top ten rows are fully opaque and the others are not, so one picture covers both the
    // hole and the ordinary case.
    Pictures p(0, 0, 255, [](int y) { return y < 10 ? 255 : 100; });
    shadow->SetShadowParam(&p.colour, &p.alpha, TPoint(5, 5), TPoint(15, 15), 0, 0, 0, 0);
    // Buffer rows are bottom-up: row 19 is the picture's top row.
    auto pixel = [&](int bottomUpRow) {
        // Fetched anew at each call, because the setters below build the buffer again. It has the
        // size of the source picture, 20 pixels a row, so row 19 starts at byte 19 x 80 = 1520.
        const auto& d = shadow->ShadowData();
        const uint8_t* px = d.data() + static_cast<size_t>(bottomUpRow) * 20 * 4;
        return std::vector<int>{px[0], px[1], px[2], px[3]};
    };
    // An opaque pixel becomes zero in all four bytes, colour included, since the buffer is
    // premultiplied.
    EXPECT_EQ(pixel(19), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(0), (std::vector<int>{0, 0, 255 * 100 / 256, 100}));

    shadow->SetHideOpaquePixels(false);
    // With the holes off the pixel is scaled like the others: 255 * 255 / 256 gives 254 for red,
    // while its alpha stays 255.
    EXPECT_EQ(pixel(19), (std::vector<int>{0, 0, 255 * 255 / 256, 255}));

    shadow->SetAlpha(128);
    // The overall alpha scales each pixel's own: 100 becomes 50 and 255 becomes 127.
    EXPECT_EQ(pixel(0)[3], 100 * 128 / 256);
    EXPECT_EQ(pixel(19)[3], 255 * 128 / 256);

    // Pictures of different sizes are refused: no buffer, no shadow.
    TBitmap small(10, 10);
    shadow->SetShadowParam(&p.colour, &small, TPoint(), TPoint(), 0, 0, 0, 0);
    EXPECT_TRUE(shadow->ShadowData().empty());
    EXPECT_FALSE(shadow->ShadowVisible());
}

TEST_F(FormShadowTest, HooksAreSharedAndRemovedWithTheLast) {
    EXPECT_FALSE(TKivFormShadow::HooksInstalled());
    TKivFormShadow* first = AddShadow(form_);
    EXPECT_TRUE(TKivFormShadow::HooksInstalled());
    EXPECT_EQ(TKivFormShadow::HookRefCount(), 1);

    second_ = MakeForm(400, 300);
    TKivFormShadow* second = AddShadow(second_);
    EXPECT_EQ(TKivFormShadow::HookRefCount(), 2);

    // Disabling destroys this shadow's window and gives up its share of the hooks. They must stay,
    // because the second shadow still depends on them.
    first->SetEnabled(false);
    EXPECT_FALSE(first->Initialized());
    EXPECT_EQ(first->ShadowWindow(), nullptr);
    EXPECT_TRUE(TKivFormShadow::HooksInstalled());
    EXPECT_EQ(TKivFormShadow::HookRefCount(), 1);
    // The other shadow still follows its form.
    second_->Peer()->move(420, 310);
    EXPECT_EQ(second->ShadowRect(), Grown(FormRect(second_)));

    second->SetEnabled(false);
    EXPECT_FALSE(TKivFormShadow::HooksInstalled());
    EXPECT_EQ(TKivFormShadow::HookRefCount(), 0);

    // No pictures are handed over again, so the custom ones have to survive the time the shadow
    // was disabled.
    first->SetEnabled(true);
    EXPECT_TRUE(TKivFormShadow::HooksInstalled());
    EXPECT_TRUE(first->ShadowVisible());
    EXPECT_EQ(first->ShadowRect(), Grown(FormRect(form_)));
}

TEST_F(FormShadowTest, MinimizingHidesAndRestoringShowsTheShadow) {
    TKivFormShadow* shadow = AddShadow(form_);
    ASSERT_TRUE(shadow->ShadowVisible());
    form_->Peer()->showMinimized();
    EXPECT_FALSE(shadow->ShadowVisible());
    form_->Peer()->showNormal();
    EXPECT_TRUE(shadow->ShadowVisible());
    form_->Peer()->showMaximized();
    // A maximized form loses its shadow at once, as a minimized one does; hiding the form, further
    // down, waits for the timer.
    EXPECT_FALSE(shadow->ShadowVisible());
    form_->Peer()->showNormal();

    // Hiding the form takes the shadow away on the delayed update.
    form_->Peer()->hide();
    EXPECT_TRUE(shadow->UpdateTimer()->Enabled());
    // Calls the timer's handler directly instead of waiting. It takes the shadow away and turns
    // the timer off, so the update runs once.
    shadow->UpdateTimer()->OnTimer(shadow->UpdateTimer());
    EXPECT_FALSE(shadow->ShadowVisible());
    EXPECT_FALSE(shadow->UpdateTimer()->Enabled());
}

TEST_F(FormShadowTest, NoSkinEntryMeansNoShadow) {
    TspSkinData skin(nullptr);
    auto* shadow = new TKivFormShadow(form_);
    shadow->SetSkinData(&skin);
    shadow->SetSkinDataName("FormNoShadow");
    // Without a matching skin entry the shadow is still initialized; it just has nothing to show,
    // and the move below must not bring it up.
    EXPECT_TRUE(shadow->Initialized());
    EXPECT_TRUE(shadow->ShadowData().empty());
    EXPECT_FALSE(shadow->ShadowVisible());
    form_->Peer()->move(10, 10);
    EXPECT_FALSE(shadow->ShadowVisible());
    // The skin is a local that ends with this test, while the shadow lives until TearDown, so the
    // link has to be cut first.
    shadow->SetSkinData(nullptr);
}

TEST_F(FormShadowTest, TheFormGoingAwayUnlinksTheShadow) {
    TKivFormShadow* shadow = AddShadow(form_);
    ASSERT_TRUE(shadow->FormHandled());
    delete form_; // owns the shadow
    // Keeps TearDown from deleting the form twice. The shadow pointer is dangling by now, so the
    // check below uses a static method.
    form_ = nullptr;
    EXPECT_EQ(TKivFormShadow::HookRefCount(), 0);
}

TEST_F(FormShadowTest, ReadsItsPicturesFromTheSkin) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage alpha(30, 30, QImage::Format_RGB32);
    alpha.fill(QColor(0, 0, 0));
    // The grey square covers 5 to 24 in both directions, which is the skinrect 5,5,25,25 written
    // below. The black border has alpha 0 and would show up if the rectangle were ignored.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha.setPixel(5 + x, 5 + y, qRgb(60, 60, 60));
    QImage colour(20, 20, QImage::Format_RGB32);
    colour.fill(QColor(0, 0, 255));
    ASSERT_TRUE(alpha.save(dir.filePath("alpha.png")));
    ASSERT_TRUE(colour.save(dir.filePath("colour.png")));
    // pictureindex selects picture 0, the alpha source that skinrect cuts from, and FormImageIndex
    // selects picture 1, the colours. The cut and the colour picture are both 20 x 20, as the
    // shadow requires.
    std::ofstream(dir.filePath("skin.ini").toStdString())
        << "[PICTURES]\ncount=2\n0=alpha.png\n1=colour.png\n"
        << "[SKINCONTROLS]\ncount=1\n0=FormShadow:formshadow\n"
        << "[FormShadow]\npictureindex=0\nskinrect=5,5,25,25\nlefttoppoint=5,5\n"
        << "rightbottompoint=15,15\nFormImageIndex=1\nLeftSpacing=6\nTopSpacing=6\n"
        << "RightSpacing=6\nBottomSpacing=6\n";
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.path().toStdString());
    ASSERT_GE(skin.GetControlIndex("FormShadow"), 0);

    auto* shadow = new TKivFormShadow(form_);
    // No entry name is set, so this also checks that the default name finds the FormShadow record.
    shadow->SetSkinData(&skin);
    ASSERT_EQ(shadow->ShadowData().size(), 20u * 20u * 4u);
    EXPECT_TRUE(shadow->ShadowVisible());
    const TRect f = FormRect(form_);
    EXPECT_EQ(shadow->ShadowRect(), TRect(f.left - 6, f.top - 6, f.right + 6, f.bottom + 6));
    const uint8_t* px = shadow->ShadowImage().constScanLine(0);
    EXPECT_EQ(px[3], 60);
    EXPECT_EQ(px[0], 255 * 60 / 256);

    // The same shadow under a skin without the entry shows nothing.
    shadow->SetSkinDataName("FormNoShadow");
    EXPECT_TRUE(shadow->ShadowData().empty());
    EXPECT_FALSE(shadow->ShadowVisible());
    // Detaches the local skin before it is destroyed, as the shadow lives on until TearDown.
    shadow->SetSkinData(nullptr);
}
