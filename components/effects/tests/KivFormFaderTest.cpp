// The form fader on a real form: alpha steps, placement, pictures and pixels.
#include "components/effects/KivFormFader.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FormFader : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(50, 50, 400, 300);
        panel_ = new TPanel(form_);
        panel_->SetParent(form_);
        panel_->SetBounds(20, 30, 200, 100);
        panel_->SetColor(clWhite);
        fader_ = new TKivFormFader(form_);
    }
    void TearDown() override { delete form_; }
    // Lets the real fade timer tick until `ticks` alpha changes were seen.
    bool TickFor(int ticks) {
        int seen = 0, last = fader_->FadeForm->AlphaBlendValue();
        return PumpUntil([&] {
            const int now = fader_->FadeForm ? fader_->FadeForm->AlphaBlendValue() : last;
            if (now != last) {
                ++seen;
                last = now;
            }
            return seen >= ticks;
        });
    }

    // Runs the fade timer's ticks until it stops; answers the alpha after each tick.
    std::vector<int> Run(int limit = 100) {
        std::vector<int> seen;
        while (fader_->FadeTimer->Enabled() && limit-- > 0) {
            fader_->FadeTimer->OnTimer(fader_->FadeTimer);
            seen.push_back(fader_->FadeForm->AlphaBlendValue());
        }
        return seen;
    }

    TForm* form_ = nullptr;
    TPanel* panel_ = nullptr;
    TKivFormFader* fader_ = nullptr;
};

TEST_F(FormFader, NothingHappensWithoutAControlOrOutsideAForm) {
    fader_->Show();
    fader_->Hide();
    EXPECT_EQ(fader_->FadeForm, nullptr);
    fader_->SetOwner(nullptr);
    EXPECT_EQ(fader_->FadeForm, nullptr);

    TPanel loose(nullptr);
    loose.SetBounds(0, 0, 80, 60);
    fader_->SetOwner(&loose);
    EXPECT_EQ(fader_->LastWidth, 80);
    EXPECT_EQ(fader_->OwnerForm, nullptr);
    EXPECT_EQ(fader_->OwnerObserver->Target(), nullptr);
    fader_->SetOwner(nullptr);
}

TEST_F(FormFader, FadesInAndOutInFifteenStepsAndStopsAtTheSixteenthTick) {
    fader_->SetOwner(panel_);
    fader_->Show();
    std::vector<int> in;
    for (int i = 1; i <= 15; ++i)
        in.push_back(12 * i);
    in.push_back(180); // the stopping tick keeps the last value
    EXPECT_EQ(Run(), in);
    EXPECT_TRUE(fader_->FadeForm->Visible());

    fader_->Hide();
    std::vector<int> out;
    for (int i = 14; i >= 0; --i)
        out.push_back(12 * i);
    out.push_back(0);
    EXPECT_EQ(Run(), out);
    EXPECT_FALSE(fader_->FadeForm->Visible());

    // Blur aims at 254 and clips the last step; an uneven time adds a clipped tick.
    fader_->FadeEffect = enBlur;
    fader_->FadeTime = 310;
    fader_->Show();
    std::vector<int> blur = Run();
    ASSERT_EQ(blur.size(), 17u);
    EXPECT_EQ(blur[0], 16);
    EXPECT_EQ(blur[14], 254);
    EXPECT_EQ(blur[15], 254);

    // Shorter than one tick: one step, no division by zero.
    fader_->FadeEffect = enBlend;
    fader_->FadeTime = 5;
    fader_->Show();
    EXPECT_EQ(Run(), (std::vector<int>{180, 180}));
}

TEST_F(FormFader, TheVeilCoversTheControlAndFollowsIt) {
    fader_->SetOwner(panel_);
    fader_->Show();
    TKivFadeVeil* veil = fader_->FadeForm;
    EXPECT_EQ(veil->BoundsRect(), panel_->BoundsRect());

    panel_->SetBounds(40, 50, 150, 80);
    EXPECT_EQ(veil->BoundsRect(), panel_->BoundsRect());

    // While hiding, sizes are not followed.
    fader_->Hide();
    panel_->SetBounds(40, 50, 100, 60);
    EXPECT_EQ(veil->Width(), 150);
}

TEST_F(FormFader, TheVeilDarkensWhatItCovers) {
    form_->Show();
    fader_->SetOwner(panel_);
    fader_->Show();
    Run();
    const QImage shot = Grab(form_->Peer());
    const QRgb inside = At(shot, 120, 80);
    // White under black at 180 of 255.
    EXPECT_NEAR(qRed(inside), 255 - 180, 3);
    EXPECT_EQ(qRed(inside), qBlue(inside));
    const QRgb outside = At(shot, 300, 250);
    EXPECT_GT(qRed(outside), 150);
}

TEST_F(FormFader, TextureAndSnapshotPictures) {
    fader_->FadeEffect = enTexture;
    fader_->SetOwner(panel_);
    fader_->Show();
    ASSERT_FALSE(fader_->FadeForm->Picture().isNull());
    EXPECT_EQ(fader_->FadeForm->Picture().size(), QSize(200, 100));
    panel_->SetBounds(20, 30, 240, 120);
    EXPECT_EQ(fader_->FadeForm->Picture().size(), QSize(240, 120)); // re-tiled
    // The tile repeats every 40 pixels.
    const QImage& t = fader_->FadeForm->Picture();
    EXPECT_EQ(t.pixel(3, 5), t.pixel(43, 45));

    fader_->Hide();
    Run();
    fader_->FadeEffect = enBlur;
    form_->Show();
    fader_->Show();
    const QImage& blur = fader_->FadeForm->Picture();
    ASSERT_EQ(blur.size(), QSize(240, 120));
    // Each in-place pass settles a flat field at 4/5 of it (x = (3x + 4v) / 8); then 70 %.
    EXPECT_NEAR(qRed(blur.pixel(120, 60)), 255 * 0.8 * 0.8 * 0.7, 3);
}

TEST_F(FormFader, AFormDestroyedWhileItFadesInOrOutTakesTheFaderAlong) {
    for (bool fadingIn : {true, false}) {
        SCOPED_TRACE(fadingIn ? "fading in" : "fading out");
        if (!form_)
            SetUp();
        form_->Show();
        fader_->SetOwner(panel_);
        fader_->Show();
        if (!fadingIn) {
            Run();
            fader_->Hide();
        }
        ASSERT_TRUE(TickFor(2)); // the real timer is running
        ASSERT_TRUE(fader_->FadeTimer->Enabled());
        delete form_; // owns the fader, its timer, the veil and the panel
        form_ = nullptr;
        PumpUntil([] { return false; }, 100); // ticks that were due find nothing
    }
}

TEST_F(FormFader, TheControlOrTheFaderGoingMidFadeLeavesTheFormWorking) {
    form_->Show();
    fader_->SetOwner(panel_);
    fader_->Show();
    ASSERT_TRUE(TickFor(2));
    delete panel_; // the veiled control goes: the fade stops where it is
    panel_ = nullptr;
    EXPECT_EQ(fader_->Owner(), nullptr);
    EXPECT_FALSE(fader_->FadeTimer->Enabled());
    PumpUntil([] { return false; }, 60);
    form_->SetBounds(60, 60, 420, 320); // the form's hooks still find a live fader

    auto* other = new TPanel(form_);
    other->SetParent(form_);
    other->SetBounds(10, 10, 100, 100);
    other->SetColor(clWhite);
    fader_->SetOwner(other);
    fader_->Show();
    ASSERT_TRUE(TickFor(2));
    delete fader_; // the fader goes while its veil is half drawn
    fader_ = nullptr;
    PumpUntil([] { return false; }, 60);
    other->SetBounds(20, 20, 120, 120); // the form and control lost their observers
    form_->SetBounds(70, 70, 400, 300);
    EXPECT_EQ(At(Grab(form_->Peer()), 80, 80), Rgb(clWhite)); // no veil left over it
}

TEST(FormFaderBlur, RunsOverRowEndsAndDarkens) {
    std::vector<unsigned char> buf(8 * 4, 80);
    TKivFormFader::BlurAndDarken(buf, 8, 1);
    const std::vector<unsigned char> firstBytes = {buf[0], buf[12], buf[16], buf[20]};
    // Pixels 3 and 4 take seven samples over eight; all bytes end at 70 %.
    EXPECT_EQ(firstBytes, (std::vector<unsigned char>{56, 49, 47, 56}));
}

} // namespace
