#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/lang/SiLang.h"

namespace fs = std::filesystem;

namespace {

const char* kTwoLanguages = R"(; test file
[Languages]
1=English
2=Russian
3=German
Default=1

[TfrmMain]
greeting=Hello
onlyEnglish=Only in English
multi=first\nsecond\\third
greeting=ignored duplicate

[TfrmMain:German]
greeting=Hallo
)";

class FormOwner : public TComponent {
public:
    FormOwner() : TComponent(nullptr) {}
};

TEST(LangFileTest, ParsesSectionsLanguagesAndEscapes) {
    const lang::LangFileData d = lang::ParseLangFile(kTwoLanguages);
    ASSERT_EQ(d.Languages.size(), 3u);
    EXPECT_EQ(d.Languages[2], "German");
    EXPECT_EQ(d.DefaultLanguage, 1);
    const auto& en = d.Sections.at("TfrmMain").at(1);
    EXPECT_EQ(en.at("greeting"), "Hello"); // the first key wins
    EXPECT_EQ(en.at("multi"), "first\nsecond\\third");
    EXPECT_EQ(d.Sections.at("TfrmMain").at(3).at("greeting"), "Hallo");
    // What we write reads back to the same data.
    const lang::LangFileData back = lang::ParseLangFile(lang::FormatLangFile(d));
    EXPECT_EQ(back.Sections, d.Sections);
    EXPECT_EQ(back.Languages, d.Languages);
}

TEST(LangFileTest, DamagedTextGivesAClearErrorWithTheLine) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"[F]\nno equals sign here\n", "x.sil:2: expected key=value"},
        {"key=before section\n", "x.sil:1: key \"key\" stands before any section"},
        {"[F\nk=v\n", "x.sil:1: a section header lacks"},
        {"[Languages]\n1=English\n[F:Klingon]\nk=v\n", "x.sil:4: section [F:Klingon]"},
        {"[Languages]\n1=English\n3=German\n", "skips language 2"},
        {"[F]\nk=\xC3\x28\n", "x.sil:2: the text is not valid UTF-8"},
        {"[Languages]\nDefault=Latin\n1=English\n", "x.sil:2: the default language"},
    };
    for (const Case& c : cases) {
        try {
            lang::ParseLangFile(c.text, "x.sil");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ELangFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos)
                << e.what() << " / expected " << c.expect;
        }
    }
}

TEST(SiLangTest, LookupOrderCurrentThenDefaultThenCaller) {
    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromText(kTwoLanguages);
    FormOwner owner;
    auto* l = new TsiLang(&owner);
    l->SetSection("TfrmMain");
    l->SetLangDispatcher(&disp);
    l->AddString("storedOnly", "stored English");
    l->AddString("storedOnly", "gespeichert", 3);
    l->AddString("greeting", "stored hello");

    EXPECT_EQ(l->GetText("greeting"), "Hello"); // the file wins over the stored text
    disp.SetActiveLanguage(3);
    EXPECT_EQ(l->GetText("greeting"), "Hallo");
    EXPECT_EQ(l->GetText("onlyEnglish"), "Only in English"); // default language
    EXPECT_EQ(l->GetText("storedOnly"), "gespeichert");
    EXPECT_EQ(l->GetTextOrDefault("nowhere", "caller's"), "caller's");
    disp.SetActiveLanguage(2); // Russian: nothing in the file, nothing stored
    EXPECT_EQ(l->GetText("storedOnly"), "stored English");
    EXPECT_EQ(l->GetText("nowhere"), "");
}

TEST(SiLangTest, LanguageChangeRunsEveryHandlerOnce) {
    TsiLangDispatcher disp(nullptr);
    EXPECT_EQ(disp.NumOfLanguages(), 7);
    EXPECT_EQ(disp.LangNames()[6], "Hungarian");
    FormOwner a, b;
    auto* la = new TsiLang(&a);
    auto* lb = new TsiLang(&b);
    la->SetLangDispatcher(&disp);
    lb->SetLangDispatcher(&disp);
    int calls = 0;
    std::string seen;
    la->OnChangeLanguage = [&](TObject*) { ++calls; };
    lb->OnChangeLanguage = [&](TObject* s) {
        ++calls;
        seen = std::to_string(static_cast<TsiLang*>(s)->ActiveLanguage());
    };
    disp.SetActiveLanguage(4);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "4");
    disp.SetActiveLanguage(4); // unchanged: nothing runs
    disp.SetActiveLanguage(8); // outside the seven: ignored
    EXPECT_EQ(calls, 2);
    delete la; // a freed component leaves the dispatcher
    disp.SetActiveLanguage(1);
    EXPECT_EQ(calls, 3);
}

TEST(SiLangTest, DamagedFileKeepsTheTextsInPlace) {
    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromText(kTwoLanguages);
    disp.SetActiveLanguage(3);
    FormOwner owner;
    auto* l = new TsiLang(&owner);
    l->SetSection("TfrmMain");
    l->SetLangDispatcher(&disp);

    const fs::path bad = fs::temp_directory_path() / "folioport_lang_bad.sil";
    std::ofstream(bad) << "[Languages]\n1=English\n[TfrmMain]\ngreeting=Broken\nthis is no key\n";
    EXPECT_THROW(disp.LoadAllFromFile(bad.string()), ELangFileError);
    EXPECT_THROW(disp.LoadAllFromFile((fs::temp_directory_path() / "no_such.sil").string()),
                 ELangFileError);
    EXPECT_EQ(disp.NumOfLanguages(), 3);
    EXPECT_EQ(disp.ActiveLanguage(), 3);
    EXPECT_EQ(l->GetText("greeting"), "Hallo");
    fs::remove(bad);
}

TEST(SiLangTest, FindsTheFileBesideTheProgramSilFirst) {
    const fs::path dir = fs::temp_directory_path() / "folioport_lang_find";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string program = (dir / "Folioport").string();
    EXPECT_EQ(lang::FindLanguageFile(program), "");
    std::ofstream(dir / "Folioport.lczd") << "";
    EXPECT_EQ(lang::FindLanguageFile(program), (dir / "Folioport.lczd").string());
    std::ofstream(dir / "Folioport.sil") << "";
    EXPECT_EQ(lang::FindLanguageFile(program + ".exe"), (dir / "Folioport.sil").string());
    fs::remove_all(dir);
}

TEST(SiLangTest, OurEnglishFileLoadsWithTheQuotedTexts) {
    const char* path = FOLIOPORT_LANG_FILE;
    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromFile(path);
    EXPECT_EQ(disp.NumOfLanguages(), 7);
    FormOwner owner;
    auto* l = new TsiLang(&owner);
    l->SetLangDispatcher(&disp);
    l->SetSection("TfrmMain");
    EXPECT_EQ(l->GetText("capNoteStatus2"), "Note: 0 files opened");
    disp.SetActiveLanguage(4); // French falls back to English
    EXPECT_EQ(l->GetText("btnStartConvert"), "Convert Now!");
    l->SetSection("TFrameDocumentPreview");
    EXPECT_EQ(l->GetText("sDocState1"), "<b>Document is opening</b>\nPlease wait...");
}

} // namespace

#ifdef FOLIOPORT_HAVE_VCL_GRAPHICS
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

TEST(SiLangTest, CaptionsAndHintsFollowTheLanguageExceptExcluded) {
    Application->Initialize();
    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromText("[Languages]\n1=English\n2=German\n"
                         "[TfrmAbout]\nlblTitle.Caption=About\nlblSite.Caption=Site\n"
                         "lblTitle.Hint=Program\n"
                         "[TfrmAbout:German]\nlblTitle.Caption=Info\nlblSite.Caption=Seite\n");
    TComponent owner(nullptr);
    auto* title = new TLabel(&owner);
    title->SetName("lblTitle");
    auto* site = new TLabel(&owner);
    site->SetName("lblSite");
    site->SetCaption("www");
    auto* l = new TsiLang(&owner);
    l->SetSection("TfrmAbout");
    l->ExcludeComponent("lblSite");
    l->SetLangDispatcher(&disp);
    disp.SetActiveLanguage(2);
    EXPECT_EQ(title->Caption(), "Info");
    EXPECT_EQ(title->Hint(), "Program"); // from the default language
    EXPECT_EQ(site->Caption(), "www");
}

} // namespace
#endif
