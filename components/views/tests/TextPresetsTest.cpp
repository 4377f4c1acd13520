// The preset file (round trip, styles, elements only, C-locale numbers, damaged files) and
// the byte-exact preview script.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

#include "components/views/TextPresets.h"

namespace {

using namespace TextListView;

// Two categories that between them hold what a round trip could lose: markup characters in names,
// a fractional font size, a custom flag, and one preset with every setting at its default beside
// one with many changed.
std::vector<Category> Sample() {
    Category a;
    a.Name = "Basic & \"quoted\"";
    TextPreset p;
    p.Name = "Big <one>";
    p.Settings.Font.Name = "DejaVu Sans";
    // The fraction is above one half, so reading back 12 proves the size is cut off, where
    // rounding would give 13.
    p.Settings.Font.Size = 12.7;
    p.Settings.Font.Bold = 1;
    p.Settings.Brush.TexturePath = "/tmp/t.png";
    p.Settings.Shadow.DistanceX = 0.125;
    p.Settings.Edge.Dist = 0.05;
    p.Settings.Animation = {3, 4, 0.25, 0.75};
    a.Presets.push_back(p);
    a.Presets.push_back(TextPreset{"Second", {}});
    Category b;
    b.Name = "Mine";
    b.Custom = 1;
    b.Presets.push_back(TextPreset{"Own", {}});
    return {a, b};
}

TEST(TextPresets, RoundTripAndStyles) {
    const auto cats = Sample();
    std::vector<Category> back;
    ASSERT_TRUE(ReadPresets(WritePresets(cats, viewGeneral), viewGeneral, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Name, cats[0].Name);
    EXPECT_EQ(back[1].Custom, 1);
    ASSERT_EQ(back[0].Presets.size(), 2u);
    // This reference points into back, so it may be used only until the next ReadPresets call
    // replaces the contents.
    const Text::Settings& s = back[0].Presets[0].Settings;
    EXPECT_EQ(back[0].Presets[0].Name, "Big <one>");
    EXPECT_EQ(s.Font.Name, "DejaVu Sans");
    EXPECT_EQ(s.Font.Size, 12.0); // written as the whole number 12
    EXPECT_EQ(s.Font.Bold, 1);
    EXPECT_EQ(s.Brush.TexturePath, "/tmp/t.png");
    EXPECT_EQ(s.Shadow.DistanceX, 0.125);
    // 0.05 has no exact binary form, yet the comparison is exact: the text must lead back to the
    // very same double.
    EXPECT_EQ(s.Edge.Dist, 0.05);
    EXPECT_EQ(s.Animation.StartId, 3);
    EXPECT_EQ(s.Animation.FadeOut, 0.75);

    // Draw-only files carry no animation; read in the general style the defaults stay.
    const std::string drawOnly = WritePresets(cats, viewDrawOnly);
    EXPECT_EQ(drawOnly.find("<animation"), std::string::npos);
    ASSERT_TRUE(ReadPresets(drawOnly, viewGeneral, back));
    const Text::Animation& an = back[0].Presets[0].Settings.Animation;
    EXPECT_EQ(an.StartId, 0);
    // The sample's own fades are 0.25 and 0.75, so 0.3 and 0.7 can only be the defaults.
    EXPECT_EQ(an.FadeIn, 0.3);
    EXPECT_EQ(an.FadeOut, 0.7);
    // Animation-only files carry nothing else; a draw-only read zeroes the ids.
    const std::string animOnly = WritePresets(cats, viewAnimationOnly);
    EXPECT_EQ(animOnly.find("<font"), std::string::npos);
    // The input is the general file, which does hold the start id 3, so the 0 comes from the
    // reading style. The shadow distance shows that the other parts are still read.
    ASSERT_TRUE(ReadPresets(WritePresets(cats, viewGeneral), viewDrawOnly, back));
    EXPECT_EQ(back[0].Presets[0].Settings.Animation.StartId, 0);
    EXPECT_EQ(back[0].Presets[0].Settings.Shadow.DistanceX, 0.125);
}

TEST(TextPresets, OnlyElementsCountAndMissingPartsFallBack) {
    const char* file = R"(<?xml version="1.0"?>
<textpresets>
  <!-- a comment -->
  <category name="One" type="1">
    <?note skip?>
    <item name="A">
      <font size="20" bold="257" aligned-vertical="x"/>
      <shadow distancex="0.5junk"/>
    </item>
    text between items
    <item/>
  </category>
  <anything/>
</textpresets>)";
    std::vector<Category> cats;
    ASSERT_TRUE(ReadPresets(file, viewGeneral, cats));
    // The two are the category element and the empty "anything" element; the XML comment between
    // the tags adds none.
    ASSERT_EQ(cats.size(), 2u); // any element is a category, nothing else is
    EXPECT_EQ(cats[0].Name, "One");
    EXPECT_EQ(cats[1].Name, "");
    // The named item and the empty one count; the processing instruction and the loose text
    // between them are passed over.
    ASSERT_EQ(cats[0].Presets.size(), 2u);
    const Text::Settings& s = cats[0].Presets[0].Settings;
    EXPECT_EQ(s.Font.Name, ""); // a font element without a name
    EXPECT_EQ(s.Font.Size, 20.0);
    EXPECT_EQ(s.Font.Bold, 1);          // the low byte of 257
    EXPECT_EQ(s.Font.AlignVertical, 1); // unreadable: left as it was
    // The number is read up to the first character that cannot belong to it, so the trailing
    // letters do no harm.
    EXPECT_EQ(s.Shadow.DistanceX, 0.5);
    // The item has no brush element, so the brush keeps its default type.
    EXPECT_EQ(s.Brush.Type, 1000);
    EXPECT_EQ(cats[0].Presets[1].Name, "");
    // An item without any font element also ends with an empty font name, not with the default
    // "Arial" that a fresh Settings has in the script test below.
    EXPECT_EQ(cats[0].Presets[1].Settings.Font.Name, "");

    // On entry cats still holds the two categories read above, so the first pass also shows that a
    // failed read empties the list and does not leave old contents behind.
    for (const char* damaged : {"", "<textpresets><category>", "not xml", "<a><b></a>"}) {
        EXPECT_FALSE(ReadPresets(damaged, viewGeneral, cats)) << damaged;
        EXPECT_TRUE(cats.empty());
    }
}

// A decimal comma for the C++ streams, whatever C locales the machine has.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(TextPresets, NumbersUseTheCLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because later setlocale calls may overwrite the string that the query
    // returned.
    const std::string keep = previous ? previous : "C";
    // Takes the first of these locales that is installed. With none, the C side stays as it was
    // and only the stream locale below puts the comma to the test.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    // The locale object owns the new facet and deletes it. Streams pick up the global locale when
    // they are constructed, so this reaches those made from here on.
    const std::locale oldGlobal =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const auto cats = Sample();
    const std::string text = WritePresets(cats, viewGeneral);
    std::vector<Category> back;
    // Results are only stored while the comma is in force and checked after the locales are
    // restored; an ASSERT that failed in between would return early and leave the comma to the
    // tests that follow.
    const bool read = ReadPresets(text, viewGeneral, back);
    const std::string lf = FormatLf(0.35);
    const std::string script = BuildPreviewScript(Text::Settings(), "T", 0.35, 1.5, 10, 10);
    // The C++ locale goes back first, since setting a named global locale also sets the C locale;
    // LC_NUMERIC is then put back on top of that.
    std::locale::global(oldGlobal);
    std::setlocale(LC_NUMERIC, keep.c_str());
    EXPECT_NE(text.find("distancex=\"0.125\""), std::string::npos);
    EXPECT_EQ(lf, "0.350000");
    // 10 times the scale 1.5 is 15, written without a decimal part.
    EXPECT_NE(script.find("width=\"15\""), std::string::npos);
    EXPECT_EQ(script.find(','), std::string::npos);
    ASSERT_TRUE(read);
    EXPECT_EQ(back[0].Presets[0].Settings.Shadow.DistanceX, 0.125);
}

TEST(TextPresets, FilesSaveThroughATemporaryAndLoad) {
    const auto dir = std::filesystem::temp_directory_path() / "textpresets-test";
    // Remains of an earlier run would upset the file count at the end. It also means the "deep"
    // folder does not exist, so SavePresets has to create it.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "deep" / "presets.xml").string();
    ASSERT_TRUE(SavePresets(path, Sample(), viewGeneral));
    std::vector<Category> back;
    ASSERT_TRUE(LoadPresets(path, viewGeneral, back));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_FALSE(SavePresets("presets.xml", Sample(), viewGeneral)); // no folder part
    EXPECT_FALSE(SavePresets("", Sample(), viewGeneral));
    { std::ofstream(dir / "broken.xml") << "<textpresets><category"; }
    // back still holds two categories from the good load, so finding it empty shows that a failed
    // load clears it.
    EXPECT_FALSE(LoadPresets((dir / "broken.xml").string(), viewGeneral, back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(LoadPresets((dir / "missing.xml").string(), viewGeneral, back));
    // Only regular files are counted, not the "deep" folder: the two expected are presets.xml and
    // broken.xml.
    size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u); // no temporary left behind
    std::filesystem::remove_all(dir);
}

TEST(TextPresets, PreviewScriptIsByteExact) {
    Text::Settings s;
    // The double nearest 0.3 lies just below it. Times 100 it would round to 30 in double
    // precision, but extended precision keeps 29.99... and truncation makes that 29.
    EXPECT_EQ(FadeInPercent(0.3), 29); // extended-precision truncation
    // Fade-out is measured back from the end. The double for 0.7 is slightly low, so the remainder
    // is slightly above 30 percent and truncates to 30.
    EXPECT_EQ(FadeOutPercent(0.7), 30);
    EXPECT_EQ(BuildPreviewScript(s, "Text", 0.35, 1.0, 120, 60),
              "<transforms><ImagePaint-DrawAnimatedText metric=\"3\" rect-left=\"0.01\" "
              "rect-top=\"0.01\" rect-right=\"0.99\" rect-bottom=\"0.99\" animation-fadein=\"0\" "
              "animation-state=\"3\" animation-fadeout=\"0\" text=\"Text\" font-name=\"Arial\" "
              "font-size=\"0.350000\" font-bold=\"0\" font-italic=\"0\" font-underline=\"0\" "
              "font-strikeout=\"0\" font-stringalignmentvertical=\"1\" "
              "font-stringalignmenthorizontal=\"1\" brush-type=\"1000\" brush-color1=\"355\" "
              "brush-color2=\"65536\" brush-alpha1=\"255\" brush-alpha2=\"255\" "
              "brush-texturepath=\"\" brush-texturealpha=\"255\" brush-texturemode=\"1\" "
              "shadow-visible=\"1\" shadow-distancex=\"0.020000\" shadow-distancey=\"0.020000\" "
              "shadow-blursize=\"0.005000\" shadow-color=\"0\" shadow-alpha=\"120\" "
              "edge-visible=\"1\" edge-dist=\"0.030000\" edge-color=\"65536\" "
              "edge-alpha=\"255\"> <timeline type=\"1\" begin=\"0\" end=\"100\" fadein=\"29\" "
              "fadeout=\"30\" completeness=\"1.0\"/> </ImagePaint-DrawAnimatedText>"
              "</transforms>");
    // Quarters are exact in binary, so both percentages come out as a plain 25, with no loss to
    // truncation.
    s.Animation.FadeIn = 0.25;
    s.Animation.FadeOut = 0.75;
    // A scale this close to 1 counts as no scaling, so no resize element is written; 1.002 below
    // is enough to get one.
    std::string x = BuildPreviewScript(s, "Text", 0.35, 1.0005, 120, 60);
    EXPECT_NE(x.find("fadein=\"25\" fadeout=\"25\""), std::string::npos);
    EXPECT_EQ(x.find("TransformResize"), std::string::npos);
    x = BuildPreviewScript(s, "a \"b\" & c", 0.35, 1.002, 120, 60);
    // An rfind limited to position 0 is a test for the start of the string. The sizes are 120 and
    // 60 times 1.002.
    EXPECT_EQ(x.rfind("<transforms><ImageTransform-TransformResize width=\"120.24\" "
                      "height=\"60.12\" type=\"1\"/><ImagePaint",
                      0),
              0u);
    // After the drawing a second resize brings the picture back to the requested 120 x 60.
    EXPECT_NE(x.find("</ImagePaint-DrawAnimatedText><ImageTransform-TransformResize "
                     "width=\"120\" height=\"60\" type=\"257\"/></transforms>"),
              std::string::npos);
    EXPECT_NE(x.find("text=\"a &quot;b&quot; &amp; c\""), std::string::npos);
}

} // namespace
