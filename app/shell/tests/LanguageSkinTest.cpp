/*
 * Checks how the language and skin modules start from the machine settings, and what they fall
 * back to when a setting or file is missing or damaged. Each test writes its settings first and
 * then builds a TLanguageData or TSkinData, which reads them while it is being constructed.
 * Language texts are compared with the real language file, so rewording them there does not break
 * the tests. The skin tests also follow a change into the registry and back through a second
 * module.
 */
#include "app/shell/AppKeys.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "app/shell/tests/ShellTestEnv.h"

#include "components/KivRegistry.h"

#include <set>

namespace {

// The two literals are joined at compile time, so the macro has to expand to a quoted string.
const std::string kRealLangFile = FOLIOPORT_SOURCE_DIR "/resources/lang/Folioport.sil";

void SetMachineInt(const char* key, const char* name, int value) {
    KivRegistry(HKEY_LOCAL_MACHINE, key).WriteInteger(name, value);
}

class LanguageDataTest : public ShellTest {
protected:
    // A program beside a copy of our language file, with one section only English has.
    std::string ProgramWithRealFile(const std::string& ext = ".sil") {
        std::ifstream in(kRealLangFile, std::ios::binary);
        // The extra parentheses keep this line from being read as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text += "\n[TShellProbe]\nonlyEnglish=Only in English\n";
        MakeFile("bin/Folioport" + ext, text);
        // The path has no extension and no program is created there; the module looks for the
        // language file beside it.
        return Path("bin/Folioport");
    }
    // Reads the expected text from the shipped file. A missing section, language or key makes at()
    // throw, so the test fails instead of comparing empty texts.
    std::string RealText(const std::string& section, int language, const std::string& key) {
        const auto data = lang::LoadLangFile(kRealLangFile);
        return data.Sections.at(section).at(language).at(key);
    }
};

TEST_F(LanguageDataTest, CurLangSelectsTheLanguageAndTextsFollowIt) {
    // The setting counts from 0 and the dispatcher from 1, so 3 selects language 4.
    SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, 3);
    TLanguageData module(nullptr, ProgramWithRealFile());
    EXPECT_EQ(module.LangDispatcher->NumOfLanguages(), 7);
    EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 4); // French
    EXPECT_EQ(TsiLangDispatcher::Global(), module.LangDispatcher);
    EXPECT_EQ(module.Lang->GetText("Cancel"), RealText("TLanguageData", 4, "Cancel"));
    // Makes sure the text is really translated; the comparison above alone would not notice a file
    // whose French entry is still English.
    EXPECT_NE(module.Lang->GetText("Cancel"), "Cancel");

    // A form's translation component attached to the dispatcher follows each switch.
    TComponent form(nullptr);
    TsiLang formLang(&form);
    formLang.SetSection("TAppDataModule");
    formLang.SetLangDispatcher(module.LangDispatcher);
    // The handler is attached after the component has joined the dispatcher, so only the switch
    // below is counted.
    int reloads = 0;
    formLang.OnChangeLanguage = [&](TObject*) { ++reloads; };
    EXPECT_EQ(formLang.GetText("errPrint1"), RealText("TAppDataModule", 4, "errPrint1"));
    module.LangDispatcher->SetActiveLanguage(2);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(formLang.GetText("errPrint1"), RealText("TAppDataModule", 2, "errPrint1"));
    EXPECT_EQ(module.Lang->GetText("Yes"), RealText("TLanguageData", 2, "Yes"));

    // A text only the default language has stands in for the missing one.
    TsiLang probe(&form);
    probe.SetSection("TShellProbe");
    probe.SetLangDispatcher(module.LangDispatcher);
    EXPECT_EQ(probe.GetText("onlyEnglish"), "Only in English");
    // A key nobody has gives the caller's default.
    EXPECT_EQ(probe.GetTextOrDefault("nowhere", "fallback"), "fallback");
}

TEST_F(LanguageDataTest, CurLangOutsideTheFileStartsInTheFirstLanguage) {
    const std::string program = ProgramWithRealFile();
    // The file has seven languages, so 0 to 6 are valid. 7 would mean language 8 and -1 language
    // 0; each such value gives language 1 and not the nearest valid one.
    for (int curLang : {7, 8, 99, -1, -100}) {
        SCOPED_TRACE(curLang);
        SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, curLang);
        TLanguageData module(nullptr, program);
        EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 1);
        EXPECT_EQ(module.Lang->GetText("Cancel"), RealText("TLanguageData", 1, "Cancel"));
    }
    // The last language is reachable.
    SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, 6);
    TLanguageData module(nullptr, program);
    EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 7);
}

TEST_F(LanguageDataTest, TheLczdFileStandsInForAMissingSilFile) {
    SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, 2);
    TLanguageData module(nullptr, ProgramWithRealFile(".lczd"));
    EXPECT_EQ(module.LanguageFile(), Path("bin/Folioport.lczd"));
    EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 3);
}

TEST_F(LanguageDataTest, NoOrDamagedLanguageFileStartsInEnglishWithStoredTexts) {
    SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, 3);
    {
        // A missing file is no error: LoadError stays empty and the texts built into the program
        // are used.
        TLanguageData module(nullptr, Path("bin/Folioport"));
        EXPECT_TRUE(module.LanguageFile().empty());
        EXPECT_TRUE(module.LoadError().empty());
        EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 1);
        EXPECT_EQ(module.Lang->GetText("NoToAll"), "N&o to All");
    }
    // The line without an equals sign damages the file. The module still starts in English, but
    // LoadError now names the file.
    MakeFile("bad/Folioport.sil", "[Languages]\n1=English\n[TLanguageData]\nno equals sign\n");
    TLanguageData module(nullptr, Path("bad/Folioport"));
    EXPECT_NE(module.LoadError().find("Folioport.sil"), std::string::npos) << module.LoadError();
    EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 1);
    EXPECT_EQ(module.Lang->GetText("Cancel"), "Cancel");
}

TEST_F(LanguageDataTest, AWrongTypedSettingCountsAsMissing) {
    // If the text "3" were converted to a number, language 4 would be active; the first language
    // shows that it is ignored.
    KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).WriteString(appshell::kValueCurLang, "3");
    TLanguageData module(nullptr, ProgramWithRealFile());
    EXPECT_EQ(module.LangDispatcher->ActiveLanguage(), 1);
}

using SkinDataTest = ShellTest;

TEST_F(SkinDataTest, WithoutSettingsTheDefaultStoredSkinIsUsed) {
    TSkinData module(nullptr);
    EXPECT_EQ(module.GlobalSkinData->SkinIndex(), 4);
    EXPECT_FALSE(module.GlobalSkinData->Empty()) << module.LoadError();
    EXPECT_EQ(module.GlobalSkinData->SkinList(), module.GlobalSkinList);
    // The list has eleven slots, but not each of them holds a skin, so an index within Count() can
    // still be unusable.
    EXPECT_EQ(module.GlobalSkinList->Count(), 11);
    EXPECT_EQ(module.GlobalSkinList->Names(4), "iPhone");
    EXPECT_EQ(module.GlobalSkinData->ResourceStrData, nullptr);
}

TEST_F(SkinDataTest, ASkinChangeIsStoredUnderBothKeysAndRestoredAtTheNextStart) {
    std::string firstSkin, changedSkin;
    {
        TSkinData module(nullptr);
        firstSkin = module.GlobalSkinData->SkinName();
        // Slot 5 holds no skin, so the next one after 4 is 6.
        const int next = appshell::NextSkinIndex(4);
        ASSERT_EQ(next, 6);
        EXPECT_TRUE(module.ChangeSkin(next));
        EXPECT_EQ(module.GlobalSkinData->SkinIndex(), 6);
        changedSkin = module.GlobalSkinData->SkinName();
    }
    EXPECT_NE(firstSkin, changedSkin); // slot 6 holds a skin of its own
    // The default of -1 is not a slot, so a value that was never written cannot pass for a stored
    // one.
    EXPECT_EQ(KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).ReadInteger("CurSkin", -1), 6);
    EXPECT_EQ(KivRegistry(HKEY_LOCAL_MACHINE, appshell::kComponentsKey).ReadInteger("CurSkin", -1),
              6);

    // The first module is gone by now, so the skin can only have come from the registry.
    TSkinData restored(nullptr);
    EXPECT_EQ(restored.GlobalSkinData->SkinIndex(), 6);
    EXPECT_EQ(restored.GlobalSkinData->SkinName(), changedSkin);
}

TEST_F(SkinDataTest, AStoredIndexWithoutASkinFallsBackToTheDefaultSkin) {
    std::string defaultSkin;
    {
        TSkinData module(nullptr);
        defaultSkin = module.GlobalSkinData->SkinName();
    }
    // 0, 5 and 10 are slots without a skin, while 11, 42 and -3 lie outside the list; both kinds
    // must end at the default.
    for (int index : {0, 5, 10, 11, 42, -3}) {
        SCOPED_TRACE(index);
        SetMachineInt(appshell::kAppKey, appshell::kValueCurSkin, index);
        TSkinData module(nullptr);
        EXPECT_EQ(module.GlobalSkinData->SkinIndex(), kDefaultStoredSkinIndex);
        EXPECT_FALSE(module.GlobalSkinData->Empty());
        EXPECT_EQ(module.GlobalSkinData->SkinName(), defaultSkin);
        // A change from there goes on to the next skin that exists.
        EXPECT_EQ(appshell::NextSkinIndex(module.GlobalSkinData->SkinIndex()), 6);
    }
}

TEST_F(SkinDataTest, TheLanguageGivesTheSkinTextsTheirCharacterSet) {
    // A charset of 0 is a real value and still needs resource strings, so -1 marks the languages
    // without them. Settings 7 and 8 are beyond the seven languages of the language file, yet they
    // choose a charset here: this module goes by the number alone.
    const struct {
        int curLang;
        int charset; // -1: no resource strings
    } cases[] = {{0, -1}, {1, 204}, {2, -1}, {5, -1}, {6, 238}, {7, 0}, {8, 162}, {9, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curLang);
        SetMachineInt(appshell::kAppKey, appshell::kValueCurLang, c.curLang);
        // A new module is built for each row, because the language setting is taken in at
        // construction.
        TSkinData module(nullptr);
        if (c.charset < 0) {
            EXPECT_EQ(module.GlobalSkinData->ResourceStrData, nullptr);
        } else {
            ASSERT_EQ(module.GlobalSkinData->ResourceStrData, module.GlobalResourceData);
            EXPECT_EQ(module.GlobalResourceData->Charset, c.charset);
            EXPECT_EQ(module.GlobalResourceData->GetResStr("MI_MINCAPTION"), "Mi&nimize");
        }
    }
}

TEST(SkinIndexTest, ChangeSkinGoesRoundTheSkinsThatExist) {
    EXPECT_EQ(OwnStoredSkinIndexes(), (std::vector<int>{4, 6}));
    // From 4 and 6 the step leads to the other skin; an index that holds none leads to 4, whether
    // it lies inside the list or not.
    const std::pair<int, int> cases[] = {{4, 6}, {6, 4}, {0, 4}, {5, 4}, {10, 4}, {11, 4}, {-1, 4}};
    for (const auto& [current, next] : cases)
        EXPECT_EQ(appshell::NextSkinIndex(current), next) << current;
    // Going round from the default visits every skin once and comes back.
    std::set<std::string> seen;
    TspSkinData skin(nullptr);
    skin.SetSkinList(CreateStoredSkinList(&skin));
    int index = kDefaultStoredSkinIndex;
    // The body runs before the test because the walk starts at the index that also ends it.
    // insert() reports false for a name already seen, so two slots with the same skin would be
    // noticed.
    do {
        skin.SetSkinIndex(index);
        EXPECT_TRUE(seen.insert(skin.SkinName()).second) << index;
        index = appshell::NextSkinIndex(index);
    } while (index != kDefaultStoredSkinIndex);
    // Matches the two indexes that OwnStoredSkinIndexes returned above.
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
