// The control list of a skin: the program's keywords among the skin pack's, how entries become
// records, how the list is written back, and how a bad record stops a skin load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "components/skinrecords/KivSkinControls.h"
#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/skinrecords/tests/SkinRecordsTestUtil.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/SysUtils.h"

using skinrecordstest::IniFromText;
using skinrecordstest::SectionMap;

namespace {

// Stands in for the item-view library's record, which lives a layer above.
class TTestUcpSkinData : public TspDataSkinControl {
public:
    using TspDataSkinControl::TspDataSkinControl;
};

// The keyword table is shared by the whole process, so the extra keyword is added once before the
// first test and removed after the last. Tests that expect "ucpskindata" to make a record depend
// on this.
class SkinControlListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kivskin::RegisterUcpSkinDataKeyword<TTestUcpSkinData>(); }
    static void TearDownTestSuite() { UnregisterSkinKeyword(kivskin::kUcpSkinDataKeyword); }

    // The ini object is gone when this returns; the tests look only at the records that ReadCtrls
    // built from it.
    static std::unique_ptr<TspSkinData> Read(const std::string& text) {
        auto ini = IniFromText(text);
        auto sd = std::make_unique<TspSkinData>(nullptr);
        sd->ReadCtrls(ini.get());
        return sd;
    }
};

std::vector<std::string> Keywords(const std::vector<TspSkinKeyword>& rows) {
    std::vector<std::string> out;
    for (const TspSkinKeyword& r : rows)
        out.push_back(r.Keyword);
    return out;
}

// The pack's 33 keywords in read order. The last three, treeview, listview and richedit, have to
// stay at the end, because the write-order check cuts them off by position.
const std::vector<std::string> kPackKeywords = {
    "slider",      "bevel",      "panel",     "expanel",        "menubutton",
    "button",      "checkradio", "gauge",     "splitter",       "trackbar",
    "label",       "stdlabel",   "bitlabel",  "frameregulator", "framegauge",
    "animate",     "updown",     "switch",    "grid",           "tab",
    "mainmenubar", "controlbar", "memo",      "edit",           "checklistbox",
    "listbox",     "combobox",   "scrollbar", "spinedit",       "scrollbox",
    "treeview",    "listview",   "richedit"};

} // namespace

TEST_F(SkinControlListTest, ProgramKeywordsSitAroundThePacksInBothOrders) {
    // 19 program keywords stand before the pack's and 11 after them, 63 in all. The order is part
    // of the expectation, not just the set.
    std::vector<std::string> read = {
        "timeline",         "envelope",    "maskspin",     "traffgraphic",
        "storyboard",       "videodevice", "relationTV",   "diskinfoview",
        "thumbnailbrowser", "multytrim",   "edittrackbar", "diskinfo",
        "scaleslider3",     "scaleslider", "selection",    "audioselection",
        "groupline",        "formshadow",  "line"};
    read.insert(read.end(), kPackKeywords.begin(), kPackKeywords.end());
    for (const char* k : {"boundlessslider", "exttreeview", "kivslider", "ruvslider",
                          "panellistview", "simplediagram", "quorvtabcontrol", "quorvtreeview",
                          "treecombobox", "audiotransformdisplay", "ucpskindata"})
        read.push_back(k);
    std::vector<TspSkinKeyword> rows = SkinKeywordsInReadOrder();
    EXPECT_EQ(Keywords(rows), read);

    // Writing tests every class before the classes it derives from.
    std::vector<std::string> write = {
        "timeline",     "envelope",   "maskspin",     "traffgraphic",     "storyboard",
        "videodevice",  "relationTV", "diskinfoview", "thumbnailbrowser", "multytrim",
        "edittrackbar", "diskinfo",   "scaleslider3", "scaleslider",      "audioselection",
        "groupline",    "formshadow", "line",         "selection"};
    // Leaves out the pack's last three so that "exttreeview" can be put in front of "treeview". In
    // the first block "selection" has likewise moved behind "audioselection", "groupline" and
    // "line", whose records derive from it; tested earlier, it would claim them.
    write.insert(write.end(), kPackKeywords.begin(), kPackKeywords.end() - 3);
    for (const char* k :
         {"exttreeview", "treeview", "listview", "richedit", "boundlessslider", "kivslider",
          "ruvslider", "panellistview", "simplediagram", "quorvtabcontrol", "quorvtreeview",
          "treecombobox", "audiotransformdisplay", "ucpskindata"})
        write.push_back(k);
    // The rows arrive in read order, and a stable sort keeps that order among rows with equal
    // write positions.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.WritePosition < b.WritePosition;
    });
    EXPECT_EQ(Keywords(rows), write);
}

// Goes from keyword to record and back to keyword. A derived record tested too late on writing
// would come back under its base's keyword and fail here.
TEST_F(SkinControlListTest, EveryProgramRecordIsWrittenUnderTheKeywordThatMadeIt) {
    for (const kivskin::KeywordPositions& k : kivskin::kSystemKeywords) {
        SCOPED_TRACE(k.Keyword);
        std::unique_ptr<TspDataSkinControl> rec(CreateSkinRecordByKeyword(k.Keyword, "x"));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(SkinRecordKeyword(rec.get()), k.Keyword);
    }
    // The strip's class has no keyword of its own and is reported under "panel".
    TActionButtonSkinData strip("s");
    EXPECT_EQ(SkinRecordKeyword(&strip), "panel");
}

TEST_F(SkinControlListTest, AllThirtyRecordsComeBackFromWriteThenRead) {
    TspSkinData sd(nullptr);
    int n = 0;
    for (const kivskin::KeywordPositions& k : kivskin::kSystemKeywords) {
        TspDataSkinControl* rec = CreateSkinRecordByKeyword(k.Keyword, "E" + std::to_string(n));
        // Gives each record a number of its own, which also forms its name. After the round trip,
        // two swapped or mixed-up records would show a wrong PictureIndex even if their classes
        // agreed.
        rec->PictureIndex = n++;
        sd.AddCtrl(rec);
    }
    TMemIniFile ini("");
    sd.WriteCtrls(&ini);
    EXPECT_EQ(ini.ReadString("SKINCONTROLS", "count", ""), "30");
    // Position 6 counts from 0, so it is the seventh entry, with name and keyword joined by a
    // colon.
    EXPECT_EQ(ini.ReadString("SKINCONTROLS", "6", ""), "E6:relationTV");

    TspSkinData back(nullptr);
    back.ReadCtrls(&ini);
    ASSERT_EQ(back.CtrlCount(), 30);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(kivskin::kSystemKeywords[i].Keyword);
        const TspDataSkinControl* a = sd.CtrlList()[i];
        const TspDataSkinControl* b = back.CtrlList()[i];
        // typeid of the dereferenced pointers compares the classes of the actual objects, so a
        // record that came back as its base class fails.
        EXPECT_EQ(typeid(*a), typeid(*b));
        EXPECT_EQ(b->IDName, a->IDName);
        EXPECT_EQ(b->PictureIndex, i);
    }
}

TEST_F(SkinControlListTest, EntriesThatMakeNoRecordAreSkipped) {
    // The unknown keyword in the middle leaves no gap: entry 2 of the text becomes control 1. The
    // later index checks rely on this closing up.
    auto sd = Read("[SKINCONTROLS]\ncount=3\n0=Items:ucpskindata\n1=Odd:nosuchkeyword\n"
                   "2=FormShadow:formshadow\n[FormShadow]\nFormImageIndex=4\n");
    ASSERT_EQ(sd->CtrlCount(), 2);
    EXPECT_NE(dynamic_cast<TTestUcpSkinData*>(sd->CtrlList()[0]), nullptr);
    auto* shadow = dynamic_cast<TKivFormShadowSkinData*>(sd->CtrlList()[1]);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->FormImageIndex, 4);
    EXPECT_EQ(sd->GetControlIndex("FormShadow"), 1);
    // A skipped entry's name is not kept either, so looking it up gives -1.
    EXPECT_EQ(sd->GetControlIndex("Odd"), -1);

    struct Case {
        const char* Text;
        int Records;
    };
    // The count limits which positions are read: with 0, a negative number or no count at all, a
    // valid entry at position 0 makes no record. Within the count, an unusable entry costs only
    // itself, so "Timeline" fails while "timeline" beside it still loads.
    const Case cases[] = {
        {"count=2\n0=a:line\n", 1},       // a position below count is missing
        {"count=1\n0=a:line:extra\n", 0}, // the keyword is all after the first colon
        {"count=1\n0=noColon\n", 0},      // no colon: no name, no keyword
        {"count=2\n0=a:FormShadow\n1=b:relationtv\n", 0}, // keywords are case-sensitive
        {"count=1\n0=a:relationTV\n", 1},
        {"count=2\n0=a:Timeline\n1=b:timeline\n", 1},
        {"count=0\n0=a:line\n", 0},
        {"count=-3\n0=a:line\n", 0},
        {"0=a:line\n", 0}, // no count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Read(std::string("[SKINCONTROLS]\n") + c.Text)->CtrlCount(), c.Records);
    }
}

TEST_F(SkinControlListTest, AnEntryWithAnEmptyNameReadsTheEmptySection) {
    // A colon in first place still separates name from keyword, unlike an entry with no colon at
    // all, which makes no record.
    auto sd = Read("[SKINCONTROLS]\ncount=1\n0=:line\n[]\nDrawOffset=5\n");
    ASSERT_EQ(sd->CtrlCount(), 1);
    auto* line = dynamic_cast<TKivLineSkinData*>(sd->CtrlList()[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->IDName, "");
    EXPECT_EQ(line->DrawOffset, 5);
}

TEST_F(SkinControlListTest, NamesAreMatchedExactlyAndTheFirstWins) {
    // Three entries, two spellings, one section. All three become records, since a repeated name
    // is not rejected.
    auto sd = Read("[SKINCONTROLS]\ncount=3\n0=Shadow:formshadow\n1=shadow:formshadow\n"
                   "2=Shadow:formshadow\n[Shadow]\nLeftSpacing=3\n");
    ASSERT_EQ(sd->CtrlCount(), 3);
    // Section names ignore case, so all three read the same section.
    for (TspDataSkinControl* r : sd->CtrlList())
        EXPECT_EQ(static_cast<TKivFormShadowSkinData*>(r)->LeftSpacing, 3);
    // Lookup by name is case-sensitive, unlike the section lookup: "Shadow" finds the first of its
    // two records, "shadow" finds record 1, and "SHADOW" matches none.
    EXPECT_EQ(sd->GetControlIndex("Shadow"), 0);
    EXPECT_EQ(sd->GetControlIndex("shadow"), 1);
    EXPECT_EQ(sd->GetControlIndex("SHADOW"), -1);

    // On writing, the later record of a name rewrites the section the earlier one wrote.
    static_cast<TKivFormShadowSkinData*>(sd->CtrlList()[0])->TopSpacing = 11;
    static_cast<TKivFormShadowSkinData*>(sd->CtrlList()[2])->RightSpacing = 22;
    TMemIniFile out("");
    sd->WriteCtrls(&out);
    // The 11 was set on record 0 only. Record 2 writes the same section last with its own
    // TopSpacing of 0 and RightSpacing of 22, so those two values remain.
    EXPECT_EQ(out.ReadString("Shadow", "TopSpacing", ""), "0");
    EXPECT_EQ(out.ReadString("Shadow", "RightSpacing", ""), "22");
}

// Only the keyword is stored, not the class, so the strip's own type is lost on the way. What the
// panel record also reads, such as the font height of 20, survives.
TEST_F(SkinControlListTest, AnActionButtonStripComesBackAsAPanel) {
    TspSkinData sd(nullptr);
    auto* strip = new TActionButtonSkinData("Strip");
    strip->FontHeight = 20;
    sd.AddCtrl(strip);
    TMemIniFile ini("");
    sd.WriteCtrls(&ini);
    EXPECT_EQ(ini.ReadString("SKINCONTROLS", "0", ""), "Strip:panel");
    TspSkinData back(nullptr);
    back.ReadCtrls(&ini);
    ASSERT_EQ(back.CtrlCount(), 1);
    EXPECT_EQ(typeid(*back.CtrlList()[0]), typeid(TspDataSkinPanelControl));
    EXPECT_EQ(static_cast<TspDataSkinPanelControl*>(back.CtrlList()[0])->FontHeight, 20);
}

namespace {

// Writes the text as skin.ini into a folder of its own under the temp directory. Leftovers of an
// earlier run are deleted first, so the folder holds nothing else.
std::filesystem::path SkinFolder(const std::string& name, const std::string& ini) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("folioport_skinrecords_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a caller loads the folder.
    std::ofstream(dir / "skin.ini") << ini;
    return dir;
}

} // namespace

// A malformed rectangle in any record ends the load; the skin loaded before stays in place.
TEST_F(SkinControlListTest, AMalformedRectangleAbortsTheSkinLoad) {
    // The state that must survive: FormImageIndex 2 and a timeline record "T".
    const std::string good = "[SKINCONTROLS]\ncount=2\n0=FormShadow:formshadow\n1=T:timeline\n"
                             "[FormShadow]\nFormImageIndex=2\n[T]\nCursorColor=255\n";
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(SkinFolder("good", good).string());
    ASSERT_EQ(sd.CtrlCount(), 2);

    // The order matters. FormShadow with index 7 comes before the faulty record "L", whose
    // rectangle has three numbers instead of four. If records were put in place as they were read,
    // the 7 would already have replaced the 2 when the error came.
    const std::string bad = "[SKINCONTROLS]\ncount=3\n0=FormShadow:formshadow\n1=L:line\n"
                            "2=T:timeline\n[FormShadow]\nFormImageIndex=7\n[L]\n"
                            "HeaderRect=1,2,3\n";
    EXPECT_THROW(sd.LoadFromFolder(SkinFolder("bad", bad).string()), EConvertError);
    // The count is still 2, not 3 and not 0: the failed load neither added its records nor cleared
    // the old ones.
    ASSERT_EQ(sd.CtrlCount(), 2);
    EXPECT_FALSE(sd.Empty());
    auto* shadow = sd.FindRecord<TKivFormShadowSkinData>("FormShadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->FormImageIndex, 2);
    // "L" occurs only in the failed skin, so finding it would mean that part of that skin had been
    // kept.
    EXPECT_EQ(sd.FindRecord<TKivLineSkinData>("L"), nullptr);
    // A control of another record class finds nothing under that name.
    EXPECT_EQ(sd.FindRecord<TKivLineSkinData>("T"), nullptr);
    // Shows that the null result just before came from the requested class, not from a lost
    // record.
    ASSERT_NE(sd.FindRecord<TKivTimelineSkinData>("T"), nullptr);
}
