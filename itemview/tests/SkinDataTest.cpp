/*
 * Checks how UcpSkinData reads named rectangles and font settings from an INI section, looks them
 * up, writes them back, and builds a premultiplied picture from a skin picture and its mask. Most
 * tests fill a TMemIniFile, load a record from it and, where saving matters, save to a second file
 * and load that into another record. The last two write a real skin folder and load it through
 * TspSkinData. There RegisterUcpSkinData has to run before LoadFromFolder, because records are
 * created by keyword during loading.
 */
#include <gtest/gtest.h>

#include "itemview/UcpSkinData.h"
#include "itemview/tests/ItemViewTestEnv.h"
#include "itemview/tests/SkinFixture.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/IniFiles.h"

namespace {

// Pads count names with x to exactly width characters and joins them with single spaces, so the
// length is count x width + count - 1: 300 names of 9 give 2999. The width must have room for "r"
// and the largest number; resize would otherwise cut digits off and produce duplicate names.
std::string NameList(int count, int width) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        std::string n = "r" + std::to_string(i);
        n.resize(static_cast<size_t>(width), 'x');
        if (!s.empty())
            s += ' ';
        s += n;
    }
    return s;
}

} // namespace

TEST(UcpSkinData, NewRecordHasTheDocumentedDefaults) {
    UcpSkinData d("items");
    EXPECT_EQ(d.FontName, "Arial");
    EXPECT_EQ(d.FontHeight, 12);
    EXPECT_EQ(d.FontColor, 0);
    EXPECT_FALSE(d.RgbaSupport);
    EXPECT_EQ(d.RectCount(), 0);
    // An unknown name gives an empty rectangle instead of an error, and null skin data gives a
    // null DC.
    EXPECT_EQ(d.GetRect("anything"), TRect());
    EXPECT_EQ(d.GetRgbaHdc(nullptr), nullptr);
}

TEST(UcpSkinData, LoadsJoinedNamesSortsThemAndLooksUpCaseInsensitively) {
    TMemIniFile ini("");
    // The pieces are joined without a separator: "mid" and "dle" become one name, while the blanks
    // before "mid" keep it apart from Alpha. Repeated blanks produce no empty names.
    ini.WriteString("items", "RectNames", "  zeta Alpha");
    ini.WriteString("items", "RectNames1", "   mid");
    ini.WriteString("items", "RectNames2", "dle  .Client ");
    ini.WriteString("items", "RectNames4", "ignored"); // after a missing key
    ini.WriteString("items", "zeta", "1,1,2,2");
    ini.WriteString("items", "Alpha", "3,3,4,4");
    ini.WriteString("items", "Alpha.Client", "0,0,1,1");
    ini.WriteString("items", "middle", "5,5,6,6");
    ini.WriteString("items", ".Client", "7,7,8,8");
    ini.WriteString("items", "FontName", "Sans");
    ini.WriteString("items", "FontHeight", "9");
    ini.WriteString("items", "RgbaSupport", "2"); // only 1 is true
    UcpSkinData d("items");
    d.LoadFromFile(&ini);
    EXPECT_EQ(d.FontName, "Sans");
    EXPECT_EQ(d.FontHeight, 9);
    EXPECT_FALSE(d.RgbaSupport);
    // Alpha.Client is missing from the name list, so it is read as the client area of Alpha and
    // adds no entry. The bare .Client is listed and counts as a name of its own; its dot sorts it
    // before the letters.
    ASSERT_EQ(d.RectCount(), 4);
    EXPECT_EQ(d.RectInfo(0).Name, ".Client");
    EXPECT_EQ(d.RectInfo(1).Name, "Alpha");
    EXPECT_EQ(d.RectInfo(2).Name, "middle");
    EXPECT_EQ(d.RectInfo(3).Name, "zeta");

    // A longer name ending in exactly ".Client" asks for the client area of the name before it.
    // The front part is matched without regard to case, the suffix with it: "alpha.Client" is
    // found, "Alpha.client" is not.
    struct Case {
        const char* name;
        TRect expected;
    } cases[] = {
        {"ALPHA", {3, 3, 4, 4}},
        {"Alpha.Client", {0, 0, 1, 1}},
        {"alpha.Client", {0, 0, 1, 1}},
        {"Alpha.client", {}},      // lower-case suffix: a plain name, unknown
        {".Client", {7, 7, 8, 8}}, // seven characters: looked up unchanged
        {"MIDDLE", {5, 5, 6, 6}},
        {"Zeta", {1, 1, 2, 2}},
        {"ignored", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.GetRect(c.name), c.expected) << c.name;
}

TEST(UcpSkinData, LookupFindsEveryEntryOfListsOfAnySize) {
    // Runs through odd and even sizes and both sides of the powers of two up to 16, where a search
    // in a sorted list is most easily off by one.
    for (int n = 1; n <= 17; ++n) {
        UcpSkinData d("items");
        TMemIniFile ini("");
        std::string names;
        // Names go in from highest to lowest, so lookups depend on loading having sorted them.
        for (int i = n - 1; i >= 0; --i) {
            // Starting at 100 keeps the numbers three digits long, so text order equals number
            // order; n9 and n10 would sort the other way round.
            const std::string name = "n" + std::to_string(100 + i);
            names += name + " ";
            ini.WriteString("items", name, std::to_string(i) + ",0,0,0");
        }
        ini.WriteString("items", "RectNames", names);
        d.LoadFromFile(&ini);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(d.GetRect("N" + std::to_string(100 + i)).left, i) << n << " " << i;
        // These two sort before the first and after the last entry, so a miss is tried at both
        // ends for every size.
        EXPECT_EQ(d.GetRect("n099"), TRect());
        EXPECT_EQ(d.GetRect("n999"), TRect());
    }
}

TEST(UcpSkinData, LongNameListsAreSavedInPiecesAndReadBack) {
    // A list longer than 2047 characters is cut by length, even inside a name, as the single name
    // of 2048 shows. With 4095 characters, 2048 remain after the first piece, so at least two
    // numbered keys must follow.
    struct Case {
        int count, width;
        size_t total;
        bool split;
    } cases[] = {
        {300, 9, 2999, true},   // 300 names of 9 plus 299 spaces
        {1, 2047, 2047, false}, // exactly 2047: whole
        {1, 2048, 2048, true},
        {2, 2047, 4095, true},
    };
    for (const Case& c : cases) {
        UcpSkinData d("items");
        TMemIniFile in("");
        const std::string list = NameList(c.count, c.width);
        ASSERT_EQ(list.size(), c.total);
        in.WriteString("items", "RectNames", list);
        d.LoadFromFile(&in);
        ASSERT_EQ(d.RectCount(), c.count);

        TMemIniFile out("");
        d.SaveToFile(&out);
        const std::string first = out.ReadString("items", "RectNames", "");
        EXPECT_EQ(first.size(), std::min<size_t>(c.total, 2047));
        EXPECT_EQ(out.ReadString("items", "RectNames1", "").empty(), !c.split);
        std::string joined = first;
        // Stops at the first missing or empty key, the same rule by which loading ends the list.
        for (int i = 1;; ++i) {
            const std::string more = out.ReadString("items", "RectNames" + std::to_string(i), "");
            if (more.empty())
                break;
            EXPECT_LE(more.size(), 2047u);
            joined += more;
        }
        // The saved text must be the names in list order with one space between them, even where a
        // cut falls inside a name.
        std::string inListOrder;
        for (int i = 0; i < d.RectCount(); ++i)
            inListOrder += (i ? " " : "") + d.RectInfo(i).Name;
        EXPECT_EQ(joined, inListOrder);

        UcpSkinData back("items");
        back.LoadFromFile(&out);
        ASSERT_EQ(back.RectCount(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(back.RectInfo(i).Name, d.RectInfo(i).Name);
    }
    // The 3000-character case of the format: 2047 + 953.
    UcpSkinData d("items");
    TMemIniFile in(""), out("");
    // The "z" lengthens the last name instead of adding one, which brings 2999 to 3000.
    const std::string list = NameList(300, 9) + "z";
    ASSERT_EQ(list.size(), 3000u);
    in.WriteString("items", "RectNames", list);
    d.LoadFromFile(&in);
    d.SaveToFile(&out);
    EXPECT_EQ(out.ReadString("items", "RectNames", "").size(), 2047u);
    EXPECT_EQ(out.ReadString("items", "RectNames1", "").size(), 953u);
}

TEST(UcpSkinData, SaveWritesFontsAndRectanglesThatLoadBack) {
    UcpSkinData d("items");
    d.FontName = "Serif";
    d.FontHeight = 20;
    d.FontStyle = TFontStyles{fsBold};
    d.FontColor = 0x123456;
    d.RgbaSupport = true;
    // AddRect keeps the order of the calls, so b is saved ahead of a; loading sorts them again.
    // The second rectangle is the client area, found later as "B.Client".
    d.AddRect("b", TRect(1, 2, 3, 4), TRect(0, 0, 1, 1));
    d.AddRect("a", TRect(5, 6, 7, 8), TRect(1, 1, 2, 2));
    TMemIniFile out("");
    d.SaveToFile(&out);
    EXPECT_EQ(out.ReadString("items", "RectNames", ""), "b a"); // list order
    UcpSkinData back("items");
    back.LoadFromFile(&out);
    EXPECT_EQ(back.FontName, "Serif");
    EXPECT_EQ(back.FontHeight, 20);
    EXPECT_TRUE(back.FontStyle.Contains(fsBold));
    EXPECT_EQ(back.FontColor, 0x123456);
    EXPECT_TRUE(back.RgbaSupport);
    EXPECT_EQ(back.GetRect("a"), TRect(5, 6, 7, 8));
    EXPECT_EQ(back.GetRect("B.Client"), TRect(0, 0, 1, 1));
    back.ClearRects();
    EXPECT_EQ(back.RectCount(), 0);
}

TEST(UcpSkinData, ReadingASkinCreatesTheRecordByKeyword) {
    RegisterUcpSkinData();
    const auto dir =
        itemviewtest::MakeSkin("keyword", itemviewtest::SkinText(""), itemviewtest::Pictures());
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    auto* rec = sd.FindRecord<UcpSkinData>("items");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetRect("frame.Client"), TRect(10, 10, 20, 20));
    // The skin does have a btn record, but of another class, so the typed search answers null.
    EXPECT_EQ(sd.FindRecord<UcpSkinData>("btn"), nullptr);
}

TEST(UcpSkinData, RgbaPictureNeedsSupportAMaskAndEqualSizes) {
    RegisterUcpSkinData();
    // The index refers to the fixture's three pictures: 1 is a mask of 60 x 30 like picture 0, 2
    // is 4 x 4, and 9 is past the end.
    struct Case {
        const char* keys;
        bool built;
    } cases[] = {
        {"RgbaSupport=1\nmaskpictureindex=1\n", true},
        {"RgbaSupport=0\nmaskpictureindex=1\n", false},
        {"RgbaSupport=1\nmaskpictureindex=-1\n", false},
        {"RgbaSupport=1\nmaskpictureindex=2\n", false}, // sizes differ
        {"RgbaSupport=1\nmaskpictureindex=9\n", false}, // no such picture
    };
    // Gives each case a folder of its own, since MakeSkin empties a folder whose name it meets
    // again.
    int n = 0;
    for (const Case& c : cases) {
        const auto dir = itemviewtest::MakeSkin(
            "rgba" + std::to_string(n++), itemviewtest::SkinText(c.keys), itemviewtest::Pictures());
        TspSkinData sd(nullptr);
        sd.LoadFromFolder(dir.string());
        auto* rec = sd.FindRecord<UcpSkinData>("items");
        ASSERT_NE(rec, nullptr);
        HDC dc = rec->GetRgbaHdc(&sd);
        EXPECT_EQ(dc != nullptr, c.built) << c.keys;
        if (!dc)
            continue;
        EXPECT_EQ(rec->GetRgbaHdc(&sd), dc); // built once
        // Red 255 under a mask of 128: 255 x 128 >> 8 = 127, alpha 128.
        const QImage& img = rec->RgbaBitmap()->Image();
        // This pixel lies in a red corner of picture 0. The bytes run blue, green, red, alpha, so
        // red is px[2].
        const uint8_t* px = img.constScanLine(0);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 0);
        EXPECT_EQ(px[2], 127);
        EXPECT_EQ(px[3], 128);
    }
}
