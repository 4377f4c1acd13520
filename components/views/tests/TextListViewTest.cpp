// The text preset list view: the category/preset index API keeping the items in step, loading
// and saving, and previews rendered by the registered image-transform engine.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "components/views/TextListView.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace TextListView;

TextPreset P(const std::string& name) {
    TextPreset p;
    p.Name = name;
    return p;
}

std::string Captions(TTextListView& v) {
    std::string s;
    for (int i = 0; i < v.Items()->Count(); ++i)
        s += (i ? "," : "") + v.Items()->Item(i)->Caption();
    return s;
}

struct TextView : ::testing::Test {
    TForm form{nullptr};
    TTextListView* v = nullptr;
    TImageList large{nullptr};
    void SetUp() override {
        v = new TTextListView(&form);
        v->SetParent(&form);
        v->SetBounds(0, 0, 400, 300);
        Category a, b;
        a.Name = "A";
        a.Presets = {P("a0"), P("a1")};
        b.Name = "B";
        b.Presets = {P("b0")};
        v->Categories() = {a, b};
    }
    void Background() {
        large.SetWidth(120);
        large.SetHeight(60);
        QImage white(120, 60, QImage::Format_ARGB32);
        white.fill(Qt::white);
        large.AddImage(white);
        v->SetLargeImages(&large);
    }
};

TEST_F(TextView, IndexApi) {
    EXPECT_EQ(v->GetCategoryName(-1), "All");
    EXPECT_EQ(v->GetCategoryName(1), "B");
    EXPECT_EQ(v->GetCategoryName(2), "");
    EXPECT_TRUE(v->IsCustomCategory(-1));
    EXPECT_FALSE(v->IsCustomCategory(0));
    EXPECT_FALSE(v->IsCustomCategory(9));
    EXPECT_EQ(v->GetEffectsCount(-1), 3);
    EXPECT_EQ(v->GetEffectsCount(0), 2);
    EXPECT_EQ(v->GetEffectsCount(2), -1);
    EXPECT_EQ(v->GetEffectName(-1, 2), "b0"); // global index
    EXPECT_EQ(v->GetEffectName(0, 2), "");    // one past the category's end
    EXPECT_EQ(v->GetEffectName(0, -1), "");
    EXPECT_EQ(v->GetEffectInfo(5, 0).Font.Name, "Arial");

    v->Fill(-1);
    EXPECT_EQ(Captions(*v), "a0,a1,b0");
    EXPECT_EQ(static_cast<TTextListItem*>(v->Items()->Item(2))->CategoryIndex, 1);
    // A user preset with no custom category makes "Untitled" last; a second one joins it.
    EXPECT_TRUE(v->AddPreset(-1, P("u0")));
    EXPECT_TRUE(v->AddPreset(-1, P("u1")));
    ASSERT_EQ(v->GetCategoriesCount(), 3);
    EXPECT_EQ(v->GetCategoryName(2), "Untitled");
    EXPECT_TRUE(v->IsCustomCategory(2));
    EXPECT_EQ(Captions(*v), "a0,a1,b0,u0,u1");
    EXPECT_TRUE(v->AddPreset(0, P("a2")));
    EXPECT_EQ(Captions(*v), "a0,a1,a2,b0,u0,u1");
    EXPECT_EQ(v->ItemIndex(), 2);
    EXPECT_FALSE(v->AddPreset(7, P("x")));

    EXPECT_TRUE(v->DeletePreset(-1, 3)); // b0, by its global index
    EXPECT_EQ(Captions(*v), "a0,a1,a2,u0,u1");
    EXPECT_EQ(v->GetEffectsCount(1), 0);
    // Indexes outside the categories or their presets are refused and change nothing.
    EXPECT_FALSE(v->DeletePreset(0, 3));
    EXPECT_FALSE(v->DeletePreset(9, 0));
    EXPECT_FALSE(v->DeletePreset(-1, 99));
    EXPECT_FALSE(v->RenamePreset(0, 5, "n"));
    EXPECT_FALSE(v->RenamePreset(0, 0, ""));
    EXPECT_TRUE(v->RenamePreset(-1, 4, "renamed"));
    EXPECT_EQ(v->GetEffectName(2, 1), "renamed");
    EXPECT_EQ(v->Items()->Item(4)->Caption(), "u1"); // the caption is not changed
    EXPECT_EQ(Captions(*v), "a0,a1,a2,u0,u1");

    // With another single category shown the items stay as they are.
    v->Fill(2);
    EXPECT_EQ(Captions(*v), "u0,renamed");
    EXPECT_TRUE(v->DeletePreset(0, 0));
    EXPECT_TRUE(v->AddPreset(0, P("z")));
    EXPECT_EQ(Captions(*v), "u0,renamed");
    v->Fill(7);
    EXPECT_EQ(v->Items()->Count(), 0);
}

TEST_F(TextView, SaveAndLoad) {
    const auto dir = std::filesystem::temp_directory_path() / "textlistview-test";
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(v->Save()); // no path
    v->SavePresetPath = (dir / "p.xml").string();
    ASSERT_TRUE(v->Save());
    v->Fill(-1);
    v->LoadPresetPath = (dir / "p.xml").string();
    v->Categories().clear();
    ASSERT_TRUE(v->Load());
    EXPECT_EQ(v->Items()->Count(), 0); // Load clears; Fill shows
    EXPECT_EQ(v->GetEffectsCount(-1), 3);
    v->LoadPresetPath = (dir / "none.xml").string();
    EXPECT_FALSE(v->Load());
    EXPECT_EQ(v->GetCategoriesCount(), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(TextView, PreviewsComeFromTheEngine) {
    ASSERT_NE(v->TransformObject(), nullptr);
    // Without a background picture no preview is made.
    v->Fill(-1);
    auto* item = static_cast<TTextListItem*>(v->Items()->Item(0));
    EXPECT_FALSE(item->MediaFrame);
    Background();
    v->ShowText = "WWW";
    v->TextViewStyle = viewDrawOnly;
    item->Settings.Brush.Color1 = 0x0000FF; // red
    item->Progress = 0.9;
    item->UpdateImage();
    EXPECT_EQ(item->Progress, 0.4); // draw-only previews always show one position
    ASSERT_TRUE(item->MediaFrame);
    EXPECT_NE(item->LastScript().find("fadein=\"29\""), std::string::npos);
    const QImage img = v->RenderImage();
    const TRect icon = item->DisplayRect(drIcon);
    int red = 0;
    for (int y = icon.top; y < icon.bottom; ++y)
        for (int x = icon.left; x < icon.right; ++x) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_GT(red, 20);
    // Hover animation wraps from above 1.2 to -0.2.
    v->TextViewStyle = viewGeneral;
    item->Progress = 1.195;
    item->UpdateProgress();
    EXPECT_EQ(item->Progress, -0.2);
    // An engine that is gone leaves previews empty, without failing.
    v->SetTransformObject(nullptr);
    item->UpdateImage();
    EXPECT_FALSE(item->MediaFrame);
}

} // namespace
