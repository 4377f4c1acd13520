/*
 * Loads small skin texts into TspSkinData and checks the records, pictures and menu items that
 * result. Skins come from folders built by skintest, from in-memory files, from a stored skin list
 * and from the Folio skin. Several tests then save the records to a TMemIniFile and read that into
 * a second TspSkinData, so reading and writing are held against each other. Others make a load
 * fail and check that the earlier skin stays in place and that clients hear nothing. Keyword
 * registration outlives a single TspSkinData, so the test that adds a keyword must also remove it.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "platform/skin/SkinData.h"
#include "platform/skin/SkinImage.h"
#include "platform/skin/tests/SkinTestUtil.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Of the eight listed entries only 0, 2, 3, 5 and 7 create records, so list positions run behind
// entry numbers: entry 5 lands at position 3 and entry 7 at position 4. Entries 0 and 7
// deliberately share the name button with different keywords. The [button] section holds the odd
// values that the reader tests look at, such as a negative coordinate, a repeated key and a flag
// of 2. Changing a line here affects three tests.
const char* kSkin = R"([PICTURES]
count=1
0=pic0.png

[SKINCONTROLS]
count=8
0=button:button
1=nothing:nosuchkeyword
2=label:label
3=:bevel
4=Button:Button
5=panel:panel
6=two:colons:panel
7=button:edit

[button]
pictureindex=0
skinrect=-5,10,20,30
lefttoppoint=2,2
FontHeight=9
fontheight=20
fontstyle=fsitalic,fsbold
fontcolor=0xFF000013
activefontcolor=-16777197
stretchtype=spsthorz
leftstretch=1
topstretch=2

[LABEL]
fontcolor=not a number

[]
lightcolor=255
)";

// Counts notifications instead of acting on them, so a test can tell a load that replaced the skin
// from one that failed.
class Client : public TspSkinClient {
public:
    void SkinDataChanged(TspSkinData*) override { ++changes; }
    void SkinDataFreed(TspSkinData*) override { ++freed; }
    int changes = 0, freed = 0;
};

TEST(SkinDataTest, ReadingCreatesTheNamedRecordsInOrderByKeyword) {
    const auto dir = skintest::MakeSkinFolder("order", kSkin);
    TspSkinData sd(nullptr);
    // Empty() is checked on both sides of the load because it reports whether a skin is loaded,
    // which CountsAndMissingEntries separates from having no controls.
    EXPECT_TRUE(sd.Empty());
    sd.LoadFromFolder(dir.string());
    EXPECT_FALSE(sd.Empty());
    // Unknown and wrongly cased keywords and a value with two colons create nothing.
    ASSERT_EQ(sd.CtrlCount(), 5);
    EXPECT_NE(dynamic_cast<TspDataSkinButtonControl*>(sd.CtrlList()[0]), nullptr);
    EXPECT_NE(dynamic_cast<TspDataSkinLabelControl*>(sd.CtrlList()[1]), nullptr);
    EXPECT_NE(dynamic_cast<TspDataSkinBevel*>(sd.CtrlList()[2]), nullptr);
    // Entry 3 has nothing before its colon. That still makes a record, one whose name is empty.
    EXPECT_EQ(sd.CtrlList()[2]->IDName, "");
    EXPECT_NE(dynamic_cast<TspDataSkinPanelControl*>(sd.CtrlList()[3]), nullptr);
    EXPECT_NE(dynamic_cast<TspDataSkinEditControl*>(sd.CtrlList()[4]), nullptr);
    // Lookups are exact and find the first of equal names.
    EXPECT_EQ(sd.GetControlIndex("button"), 0);
    // Entry 4 spells the name this way but created no record, and the lower-case record does not
    // match it.
    EXPECT_EQ(sd.GetControlIndex("Button"), -1);
    EXPECT_EQ(sd.GetControlIndex("panel"), 3);
    EXPECT_EQ(sd.GetControlIndex("two"), -1);
    // A control takes a record only of its own record class.
    EXPECT_NE(sd.FindRecord<TspDataSkinButtonControl>("button"), nullptr);
    // An edit record named button does exist, at position 4. The lookup stops at the first record
    // of that name, finds a button class there and answers null instead of searching on.
    EXPECT_EQ(sd.FindRecord<TspDataSkinEditControl>("button"), nullptr);
    // The requested class may be a base of the record's class, so callers that need just the
    // common fields can ask for the base.
    EXPECT_NE(sd.FindRecord<TspDataSkinCustomControl>("label"), nullptr);
    EXPECT_EQ(sd.FindRecord<TspDataSkinControl>("nothing"), nullptr);
    // The empty-named section fills the empty-named record.
    EXPECT_EQ(static_cast<TspDataSkinBevel*>(sd.CtrlList()[2])->LightColor, 255);
    EXPECT_EQ(sd.PictureCount(), 1);
    EXPECT_EQ(sd.Picture(0).width(), 60);
    // One picture is loaded, so index 1 is one past the end. It gives a null picture, not an
    // exception.
    EXPECT_TRUE(sd.Picture(1).isNull());
}

TEST(SkinDataTest, ValueReadersFollowTheirRules) {
    const auto dir = skintest::MakeSkinFolder("values", kSkin);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    auto* b = sd.FindRecord<TspDataSkinButtonControl>("button");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->SkinRect, TRect(5, 10, 20, 30)); // the minus sign does not count
    EXPECT_EQ(b->LTPoint, TPoint(2, 2));
    // The skin has no key for this point, so it keeps the default (0, 0).
    EXPECT_EQ(b->RTPoint, TPoint(0, 0));
    EXPECT_EQ(b->FontHeight, 9); // sections and keys ignore case; the first key wins
    EXPECT_TRUE(b->FontStyle.Contains(fsBold));
    EXPECT_TRUE(b->FontStyle.Contains(fsItalic));
    EXPECT_FALSE(b->FontStyle.Contains(fsUnderline));
    // The skin writes this colour in hexadecimal and the active one in signed decimal. Both are
    // the same 32 bits: 0xFF000013 is 4278190099, and less 4294967296 that is -16777197.
    EXPECT_EQ(b->FontColor, static_cast<TColor>(0xFF000013)); // system colour 19
    EXPECT_EQ(b->ActiveFontColor, static_cast<TColor>(0xFF000013));
    EXPECT_EQ(b->StretchType, spstHorz);
    EXPECT_TRUE(b->LeftStretch);
    EXPECT_FALSE(b->TopStretch); // only 1 is true
    EXPECT_EQ(b->FontName, "Arial");
    // Picture 0 is a real picture, so a missing mask key has to give -1 and not 0.
    EXPECT_EQ(b->MaskPictureIndex, -1);
    auto* l = sd.FindRecord<TspDataSkinLabelControl>("label");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->FontColor, 0); // not a number: the default

    TMemIniFile out("");
    b->SaveToFile(&out);
    // Saving writes the parsed values and not the original text. The styles were read as italic,
    // bold and come out in a fixed order; the hexadecimal colour becomes signed decimal,
    // topstretch=2 was read as false and becomes 0, and -5 has lost its sign.
    EXPECT_EQ(out.ReadString("button", "fontstyle", ""), "fsbold,fsitalic");
    EXPECT_EQ(out.ReadString("button", "fontcolor", ""), "-16777197");
    EXPECT_EQ(out.ReadString("button", "topstretch", ""), "0");
    EXPECT_EQ(out.ReadString("button", "skinrect", ""), "5,10,20,30");
}

TEST(SkinDataTest, RectangleAndPointTextForms) {
    // When ok is false the parser must throw, and rect is not looked at.
    struct Case {
        const char* text;
        bool ok;
        TRect rect;
    };
    // The minus sign is skipped and a fifth number is ignored, but four numbers are required. An
    // empty field, as in 1,2,,4, is an error and does not count as zero. 99999999999 has digits
    // only, yet it is too large for a 32-bit integer and also throws.
    const Case cases[] = {
        {"1,2,3,4", true, TRect(1, 2, 3, 4)},
        {" 1 , 2 ,3,4 ", true, TRect(1, 2, 3, 4)},
        {"-1,-2,-3,-4", true, TRect(1, 2, 3, 4)},
        {"1,2,3,4,5", true, TRect(1, 2, 3, 4)},
        {"1,2,3", false, {}},
        {"1,2,,4", false, {}},
        {"", false, {}},
        {"a,b,c,d", false, {}},
        {"99999999999,1,2,3", false, {}},
    };
    for (const Case& c : cases) {
        if (c.ok)
            EXPECT_EQ(StrToSkinRect(c.text), c.rect) << c.text;
        else
            EXPECT_THROW(StrToSkinRect(c.text), EConvertError) << c.text;
    }
    // Points follow the rectangle rules with two numbers: the sign of -8 is dropped, and a single
    // number throws.
    EXPECT_EQ(StrToSkinPoint("7,-8"), TPoint(7, 8));
    EXPECT_THROW(StrToSkinPoint("7"), EConvertError);
    // A blank separates the words here, while kSkin uses a comma; both are accepted. The output
    // again has its own order and always a comma between these two words.
    EXPECT_EQ(FontStylesToStr(StrToFontStyles("fsstrikeout fsunderline")),
              "fsunderline,fsstrikeout");
    EXPECT_TRUE(StrToFontStyles("FSBOLD").Empty()); // words are matched as written
}

TEST(SkinDataTest, BadRectangleAbortsTheLoadAndKeepsTheOldSkin) {
    const auto good = skintest::MakeSkinFolder("good", kSkin);
    // Entry 0 is valid and the section of entry 1 has a rectangle of three numbers, so the failure
    // can come after part of the new list is built. That part must not reach the loaded skin.
    const auto bad = skintest::MakeSkinFolder(
        "bad", "[SKINCONTROLS]\ncount=2\n0=a:panel\n1=b:button\n[b]\nskinrect=1,2,3\n", 0);
    TspSkinData sd(nullptr);
    Client client;
    sd.AddClient(&client);
    sd.LoadFromFolder(good.string());
    EXPECT_EQ(client.changes, 1);
    EXPECT_THROW(sd.LoadFromFolder(bad.string()), EConvertError);
    // Still 1: clients are told of a change only when a load succeeds, so none of them redraws for
    // a skin that was refused.
    EXPECT_EQ(client.changes, 1);
    EXPECT_FALSE(sd.Empty());
    EXPECT_EQ(sd.CtrlCount(), 5);
    EXPECT_EQ(sd.GetControlIndex("button"), 0);
    EXPECT_EQ(sd.PictureCount(), 1);
    // Missing files are reported by name.
    const auto nopic =
        skintest::MakeSkinFolder("nopic", "[PICTURES]\ncount=2\n0=pic0.png\n1=gone.png\n");
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand, and ADD_FAILURE
    // covers a load that does not throw. pic0.png is present, which means the message has to name
    // the second picture.
    try {
        sd.LoadFromFolder(nopic.string());
        ADD_FAILURE();
    } catch (const ESkinError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.png is missing"), std::string::npos) << e.what();
    }
    // A missing folder and bytes that are no archive raise ESkinError, while a malformed value
    // raises EConvertError. Callers that want to survive a bad skin have to expect both. The 9 is
    // the length of the text.
    EXPECT_THROW(sd.LoadFromFolder("/nonexistent/skin"), ESkinError);
    EXPECT_THROW(sd.LoadFromArchive("not a zip", 9), ESkinError);
    EXPECT_EQ(sd.CtrlCount(), 5);
    sd.ClearSkin();
    EXPECT_TRUE(sd.Empty());
    // One change from the good load and one from ClearSkin; the four failed loads added nothing.
    EXPECT_EQ(client.changes, 2);
    // client is declared after sd and so is destroyed first. Without this call the destructor of
    // sd would notify an object that no longer exists.
    sd.RemoveClient(&client);
}

TEST(SkinDataTest, CountsAndMissingEntries) {
    // The text promises two billion entries and holds two, with number 1 missing. Reading must
    // neither loop over the whole count nor stop at the gap.
    const auto dir = skintest::MakeSkinFolder(
        "counts", "[SKINCONTROLS]\ncount=2000000000\n0=a:panel\n2=c:label\n", 0);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string()); // a huge count with few entries reads quickly
    EXPECT_EQ(sd.CtrlCount(), 2);
    // The gap closes up: entry 2 becomes position 1.
    EXPECT_EQ(sd.GetControlIndex("c"), 1);
    // A negative count reads as zero, so the entry that is present is ignored.
    const auto none = skintest::MakeSkinFolder("none", "[SKINCONTROLS]\ncount=-3\n0=a:panel\n", 0);
    sd.LoadFromFolder(none.string());
    EXPECT_EQ(sd.CtrlCount(), 0);
    // A skin is loaded although it has no controls.
    EXPECT_FALSE(sd.Empty());
}

// A program record that plugs into the reader, as the program's own records do.
class TTestShadowSkinData : public TspDataSkinCustomControl {
public:
    using TspDataSkinCustomControl::TspDataSkinCustomControl;
    // The base call reads the common fields from the section named by IDName, then the extra key
    // is read from the same section. A missing key gives -1.
    void LoadFromFile(TCustomIniFile* F) override {
        TspDataSkinCustomControl::LoadFromFile(F);
        FormImageIndex = F->ReadInteger(IDName, "FormImageIndex", -1);
    }
    // Must write the same key that LoadFromFile reads, or the value is lost when a saved skin is
    // read again.
    void SaveToFile(TCustomIniFile* F) override {
        TspDataSkinCustomControl::SaveToFile(F);
        F->WriteInteger(IDName, "FormImageIndex", FormImageIndex);
    }
    int FormImageIndex = -1;
};
// Never registered, so it has no keyword of its own and the writer has to use that of its base
// class.
class TTestSpecialPanel : public TspDataSkinPanelControl {
public:
    using TspDataSkinPanelControl::TspDataSkinPanelControl;
};

TEST(SkinDataTest, ProgramRecordsPlugInAndWriteBackUnderTheirKeyword) {
    // Keywords are looked up while a skin is read, so registration has to come before the load. It
    // is not tied to one TspSkinData: back, further down, recognises the keyword too.
    RegisterSkinRecordClass<TTestShadowSkinData>(18, 17, "formshadow");
    const auto dir = skintest::MakeSkinFolder(
        "plug",
        "[SKINCONTROLS]\ncount=3\n0=FormShadow:formshadow\n1=x:FormShadow\n2=p:panel\n"
        "[FormShadow]\nFormImageIndex=4\npictureindex=0\nstray=1\n",
        0);
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(dir.string());
    // Entry 1 uses the keyword in the wrong case and is dropped. Registered keywords are matched
    // as strictly as the built-in ones.
    ASSERT_EQ(sd.CtrlCount(), 2);
    auto* s = sd.FindRecord<TTestShadowSkinData>("FormShadow");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FormImageIndex, 4);
    // A record of a class derived from a pack class is written with the pack's keyword.
    sd.AddCtrl(new TTestSpecialPanel("special"));
    TMemIniFile out("");
    sd.WriteCtrls(&out);
    // Two records read plus the one added. The keys are numbered anew from 0, so the added record
    // gets key 2.
    EXPECT_EQ(out.ReadString("SKINCONTROLS", "count", ""), "3");
    EXPECT_EQ(out.ReadString("SKINCONTROLS", "0", ""), "FormShadow:formshadow");
    EXPECT_EQ(out.ReadString("SKINCONTROLS", "2", ""), "special:panel");
    EXPECT_EQ(out.ReadString("FormShadow", "stray", "gone"), "gone"); // saving erases first
    // Reading the written text gives the same classes in the same order.
    TspSkinData back(nullptr);
    back.ReadCtrls(&out);
    ASSERT_EQ(back.CtrlCount(), 3);
    EXPECT_NE(dynamic_cast<TTestShadowSkinData*>(back.CtrlList()[0]), nullptr);
    EXPECT_EQ(static_cast<TTestShadowSkinData*>(back.CtrlList()[0])->FormImageIndex, 4);
    // The text holds just the keyword panel, so the special record comes back as a panel record
    // and not as TTestSpecialPanel.
    EXPECT_NE(dynamic_cast<TspDataSkinPanelControl*>(back.CtrlList()[2]), nullptr);
    // Undoes the registration so that tests running later in this process do not see the keyword.
    UnregisterSkinKeyword("formshadow");
}

TEST(SkinDataTest, StoredSkinByIndexFallsBackToTheDefault) {
    // Each skin has a single panel with its own name, so the name that can be found tells which
    // skin is loaded.
    const auto a = skintest::MakeSkinFolder("list_a", "[SKINCONTROLS]\ncount=1\n0=a:panel\n", 0);
    const auto b = skintest::MakeSkinFolder("list_b", "[SKINCONTROLS]\ncount=1\n0=b:panel\n", 0);
    TspCompressedSkinList list(nullptr);
    auto* sa = new TspCompressedStoredSkin(nullptr);
    sa->SetFolder(a.string());
    auto* sb = new TspCompressedStoredSkin(nullptr);
    sb->SetFolder(b.string());
    list.Add("A", sa);
    list.Add("Empty", new TspCompressedStoredSkin(nullptr));
    list.Add("B", sb);
    list.SetDefaultIndex(2);
    TspSkinData sd(nullptr);
    sd.SetSkinList(&list);
    // Setting the index loads the skin at once; no separate load call follows.
    sd.SetSkinIndex(0);
    EXPECT_EQ(sd.GetControlIndex("a"), 0);
    sd.SetSkinIndex(1); // a stored skin without data
    EXPECT_EQ(sd.GetControlIndex("b"), 0);
    // Goes back to the first skin, otherwise b would still be loaded from the step before and the
    // next check would pass even if index 11 did nothing.
    sd.SetSkinIndex(0);
    sd.SetSkinIndex(11); // outside the list
    EXPECT_EQ(sd.GetControlIndex("b"), 0);
    // The index stays as it was set; the fallback to entry 2 does not overwrite it.
    EXPECT_EQ(sd.SkinIndex(), 11);
}

TEST(SkinDataTest, OurSkinWritesBackWhatItRead) {
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(std::string(FOLIOPORT_SKINS_DIR) + "/Folio");
    // Guards against a nearly empty skin, with which the loop below would prove little.
    ASSERT_GT(sd.CtrlCount(), 10);
    TMemIniFile out("");
    sd.SaveToCustomIniFile(&out);
    TspSkinData back(nullptr);
    back.ReadCtrls(&out);
    // The loop uses one index for both lists, so a difference in length has to end the test here.
    ASSERT_EQ(back.CtrlCount(), sd.CtrlCount());
    for (int i = 0; i < sd.CtrlCount(); ++i) {
        const TspDataSkinControl* a = sd.CtrlList()[i];
        const TspDataSkinControl* b = back.CtrlList()[i];
        EXPECT_EQ(a->IDName, b->IDName);
        // typeid on the dereferenced pointers compares the actual classes, so a record that came
        // back as its base class would fail.
        EXPECT_EQ(typeid(*a), typeid(*b)) << a->IDName;
        EXPECT_EQ(a->SkinRect, b->SkinRect) << a->IDName;
        EXPECT_EQ(SkinRecordKeyword(a), SkinRecordKeyword(b));
    }
    auto* s1 = sd.FindRecord<TspDataSkinScrollBarControl>("vscrollbar");
    // `back` only read a list (no skin loaded), so records are taken from the list directly.
    auto* s2 = dynamic_cast<TspDataSkinScrollBarControl*>(
        back.CtrlList()[back.GetControlIndex("vscrollbar")]);
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->ThumbRect, s2->ThumbRect);
    EXPECT_EQ(s1->ThumbOffset2, s2->ThumbOffset2);
    EXPECT_EQ(s1->GlyphColor, s2->GlyphColor);
    EXPECT_EQ(s1->StretchEffect, s2->StretchEffect);
    auto* g =
        dynamic_cast<TspDataSkinGaugeControl*>(back.CtrlList()[back.GetControlIndex("gauge")]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ProgressArea, TRect(114, 152, 150, 162));
    EXPECT_TRUE(g->ProgressStretch);
    EXPECT_EQ(out.ReadString("PICTURES", "0", ""), "controls.png");
    // Colours are written in decimal, here 16184563.
    EXPECT_EQ(out.ReadString("SKINCOLORS", "cBtnFace", ""), std::to_string(0xF6F4F3));
}

TEST(SkinDataTest, MenuItemEntriesComeAndGoWithTheirSkin) {
    TspSkinData sd(nullptr);
    sd.LoadFromFolder(std::string(FOLIOPORT_SKINS_DIR) + "/Folio");
    ASSERT_EQ(sd.MenuItemCount(), 1);
    const TspDataSkinMenuItem* m = sd.FindMenuItem("menuitem");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sd.FindMenuItem("MenuItem"), nullptr); // names compare exactly
    EXPECT_EQ(m->ItemRect, TRect(30, 0, 72, 24));
    EXPECT_EQ(m->ImageRect, TRect(6, 4, 22, 20));
    EXPECT_EQ(m->DividerRect, TRect(80, 72, 160, 79));
    EXPECT_FALSE(m->FixedItemRect);
    EXPECT_EQ(sd.GetControlIndex("menuitem"), -1); // not a control of the list

    // A malformed value in a menu item stops the load; the old entries stay.
    const std::string png = SolidColorPng(8, 8, qRgb(0, 0, 0));
    // The rectangle has two numbers instead of four.
    EXPECT_THROW(sd.LoadFromSource(*OpenSkinFiles(
                     {{"skin.ini", "[SKINMENUITEMS]\ncount=1\n0=m\n[m]\nitemrect=1,2\n"}})),
                 EConvertError);
    // Compares addresses: the failed load has to leave the same entry object, not an equal one
    // built again.
    EXPECT_EQ(sd.FindMenuItem("menuitem"), m);
    // A skin without them has none; a cleared skin answers none.
    sd.LoadFromSource(
        *OpenSkinFiles({{"SKIN.INI", "[PICTURES]\ncount=1\n0=p.png\n"}, {"p.png", png}}));
    EXPECT_EQ(sd.MenuItemCount(), 0);
    EXPECT_EQ(sd.PictureCount(), 1); // files named without case
    // Loads the menu item once more, so that ClearSkin has something to remove.
    sd.LoadFromFolder(std::string(FOLIOPORT_SKINS_DIR) + "/Folio");
    sd.ClearSkin();
    EXPECT_EQ(sd.FindMenuItem("menuitem"), nullptr);
}

TEST(SkinDataTest, FreedSkinDataTellsItsClients) {
    Client client;
    {
        // The inner block ends the life of sd while client still exists and is still registered.
        TspSkinData sd(nullptr);
        sd.AddClient(&client);
    }
    EXPECT_EQ(client.freed, 1);
}

} // namespace
