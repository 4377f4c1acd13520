// The colour scheme editor on a form over a fresh registry store.
#include "components/colorlinks/KivColorLinks.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives each test its own registry directory, form and control. The dialogs are answered by
// handlers, so a test never waits for a user, and what they showed is kept for the checks.
class ColorLinks : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X's, so it needs a string it may modify.
        std::string t = (fs::temp_directory_path() / "colorlinks-XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        // Set before the control is built, so that it meets the empty store from its first
        // registry access on.
        setenv("FOLIOPORT_REGISTRY", dir_.c_str(), 1);
        form_ = new TForm(nullptr);
        links_ = new TKivColorLinks(form_);
        links_->SetParent(form_);
        // Every modal form answers through what it is shown for.
        links_->MessageForm->OnShow = [this](TObject*) {
            messages_.push_back(links_->MessageLabel->Caption());
            links_->MessageForm->SetModalResult(mrOk);
        };
        // answer_ is read when the question is shown, so a test can change the reply between two
        // saves.
        links_->QuestionForm->OnShow = [this](TObject*) {
            ++questions_;
            links_->QuestionForm->SetModalResult(answer_);
        };
        // Replaces the colour dialog: it is accepted at once with whatever chosen_ holds at that
        // moment.
        vcl::SetDialogHook([this](const DialogRequest&, DialogAnswer& a) {
            a.accepted = true;
            a.color = chosen_;
            return true;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed first. Deleting the form destroys
        // links_, which the form owns, while the registry directory still exists.
        vcl::SetDialogHook(nullptr);
        delete form_;
        fs::remove_all(dir_);
        unsetenv("FOLIOPORT_REGISTRY");
    }
    std::vector<std::string> Presets() const {
        std::vector<std::string> v;
        for (int i = 0; i < links_->PresetCombo->Items()->Count(); ++i)
            v.push_back(links_->PresetCombo->Items()->Strings(i));
        return v;
    }
    // Goes straight to SaveClick, so the name checks run without SaveForm being opened.
    void SaveAs(const std::string& name) {
        links_->NameEdit->SetText(name);
        links_->SaveClick();
    }
    TColor At(int x, int y) { return links_->Preview->Picture()->Bitmap()->Canvas()->Pixels(x, y); }

    fs::path dir_;
    TForm* form_ = nullptr;
    TKivColorLinks* links_ = nullptr;
    std::vector<std::string> messages_;
    int questions_ = 0;
    TModalResult answer_ = mrOk;
    TColor chosen_ = 0x0000FF;
};

TEST_F(ColorLinks, AFreshStoreGetsTheDefaultSchemeFirst) {
    links_->SetRegistryPath("SOFTWARE\\Test\\Colors");
    EXPECT_EQ(Presets(), std::vector<std::string>{"Default Color Scheme"});
    EXPECT_EQ(links_->PresetIndex, 0);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Test\\Colors\\Default Color Scheme", false));
    EXPECT_EQ(reg.ReadInteger("DigWaveform"), 0xABF01C);
    EXPECT_EQ(reg.ReadInteger("MarkerBorder"), 0xFFBC24);
    EXPECT_EQ(links_->ListView->Items()->Count(), 14);

    // Root keys other than the two accepted names are ignored.
    links_->SetRootKey("HKEY_CLASSES_ROOT");
    EXPECT_EQ(links_->RootKey(), "HKEY_CURRENT_USER");
}

TEST_F(ColorLinks, SavingRefusesBadNamesAndAsksBeforeOverwriting) {
    links_->SetRegistryPath("SOFTWARE\\Test\\Colors");
    // Spaces alone count as an empty name.
    SaveAs("   ");
    SaveAs("Default Color Scheme");
    SaveAs("a\\b");
    EXPECT_EQ(messages_, (std::vector<std::string>{"Preset name can't be empty",
                                                   "The Default Preset cannot be overwritten.",
                                                   "A preset name cannot contain \"\\\"."}));
    // A new name is stored without a question: the counter reaches 1 only with the second save
    // below.
    SaveAs("Night");
    EXPECT_EQ(Presets(), (std::vector<std::string>{"Default Color Scheme", "Night"}));
    EXPECT_EQ(links_->PresetIndex, 1);
    // Cancel still counts as a question asked; the counter tells that the save got as far as the
    // overwrite check.
    answer_ = mrCancel;
    SaveAs("Night");
    EXPECT_EQ(questions_, 1);
    answer_ = mrOk;
    SaveAs("Night");
    EXPECT_EQ(questions_, 2);

    // The default cannot be deleted; another one can, and its colours stay on show.
    links_->PresetCombo->SetItemIndex(0);
    links_->DeleteClick();
    EXPECT_EQ(messages_.back(), "The default color scheme can not be deleted.");
    links_->ListView->SetItemIndex(4);
    links_->ChangeColorClick(); // Background -> red
    SaveAs("Red");
    // The list is now default, Night, Red, so index 2 is the preset just saved.
    links_->PresetCombo->SetItemIndex(2);
    links_->DeleteClick();
    EXPECT_EQ(Presets(), (std::vector<std::string>{"Default Color Scheme", "Night"}));
    EXPECT_EQ(links_->PresetIndex, 0);
    // PresetIndex went back to 0, yet the red of the deleted preset is still the current
    // background.
    EXPECT_EQ(links_->ElementColors[4], TColor(0x0000FF));

    // A fresh control over the same store lists the default first again.
    TKivColorLinks again(form_);
    again.SetRegistryPath("SOFTWARE\\Test\\Colors");
    EXPECT_EQ(again.PresetCombo->Items()->Strings(0), "Default Color Scheme");
    EXPECT_EQ(again.PresetCombo->Items()->Count(), 2);
}

TEST_F(ColorLinks, ChangingAColourRedrawsSwatchAndPreviewAtOnce) {
    links_->SetRegistryPath("SOFTWARE\\Test\\Colors");
    EXPECT_EQ(At(20, 40), TColor(0)); // background
    links_->ListView->SetItemIndex(4);
    chosen_ = 0x203040;
    links_->ChangeColorClick();
    // An edited colour detaches the control from the preset it was loaded from.
    EXPECT_EQ(links_->PresetIndex, -1);
    EXPECT_EQ(At(20, 40), TColor(0x203040));
    // TColor stores blue in the high byte and qRgb takes red first, so 0x203040 becomes qRgb(0x40,
    // 0x30, 0x20). The mask drops the alpha byte.
    EXPECT_EQ(links_->Swatches->Image(4).pixel(7, 7) & 0xFFFFFF, qRgb(0x40, 0x30, 0x20) & 0xFFFFFF);
    // Choosing a preset reads its colours back.
    SaveAs("Other");
    EXPECT_EQ(links_->PresetCombo->ItemIndex(), 1);
    // Selecting through the combo alone must load the preset: the default still has black, so the
    // change above was not written into it.
    links_->PresetCombo->SetItemIndex(0);
    EXPECT_EQ(links_->ElementColors[4], TColor(0));
    // Nothing selected: the button does nothing.
    links_->ListView->ClearSelection();
    chosen_ = 0x111111;
    links_->ChangeColorClick();
    EXPECT_EQ(links_->ElementColors[4], TColor(0));
}

TEST_F(ColorLinks, BlendAndSelectionHighlight) {
    TBitmap b(4, 1);
    // 0x000064 is red 100 with green and blue 0, which lets one pixel check two different blends.
    b.Canvas()->Brush()->SetColor(TColor(0x000064));
    b.Canvas()->FillRect(TRect(0, 0, 4, 1));
    TKivColorLinks::BlendRect(b.Canvas(), 100, clWhite, 0, 0, 2, 1);
    // 100 * (1 - 100/255) + 255 * 100/255 = 160.78 -> 160; 0 -> 100.
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), TColor(0x6464A0));
    // Column 3 lies outside the blended rectangle, which ends at 2, and keeps its colour.
    EXPECT_EQ(b.Canvas()->Pixels(3, 0), TColor(0x000064));

    // In the preview the selection (x from W/2) is white at 100 over black: grey 100.
    links_->SetRegistryPath("SOFTWARE\\Test\\Colors");
    // Integer arithmetic: x = 964 / 8 + 3 = 123 and y = 92 + 40 = 132, a point inside the
    // selection.
    const int x = 241 * 4 / 8 + 3, y = 185 / 2 + 40;
    EXPECT_EQ(At(x, y) & 0xFF, 100u);
}

} // namespace
