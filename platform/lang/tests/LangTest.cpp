/*
 * Exercises the parser and writer on small texts, the lookup order and broadcasts of the
 * dispatcher, and the translation of real labels, menu items and actions. A second group checks
 * the language file named by the FOLIOPORT_LANG_FILE macro, which the build has to define as a
 * path string. For that, Invariants reduces a text to the parts a translation must keep, and
 * TranslationFaults compares these lists language by language. TsiLang objects are made with new
 * and belong to their owner component, so the tests do not delete them except where removal itself
 * is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/lang/SiLang.h"

namespace fs = std::filesystem;

namespace {

// A raw string, so "\n" and "\\" reach the parser as written and are unescaped there. Russian is
// in the table but has no section, which lets the tests see the fallback to the default language.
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

// A root component with no owner, whose job in the tests is to own TsiLang objects.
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
    // The expected literal holds a real line feed and a single backslash.
    EXPECT_EQ(en.at("multi"), "first\nsecond\\third");
    // German is language 3 because of its place in the table, not because of the order of the
    // sections.
    EXPECT_EQ(d.Sections.at("TfrmMain").at(3).at("greeting"), "Hallo");
    // What we write reads back to the same data.
    const lang::LangFileData back = lang::ParseLangFile(lang::FormatLangFile(d));
    EXPECT_EQ(back.Sections, d.Sections);
    EXPECT_EQ(back.Languages, d.Languages);
}

TEST(LangFileTest, DamagedTextGivesAClearErrorWithTheLine) {
    // expect is a part of the message, not the whole of it, so wording after that part may change
    // freely.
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
            // Reached only when nothing was thrown; the loop still goes on to the other cases.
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
    // The first text goes to language 1, the default argument of AddString.
    l->AddString("storedOnly", "stored English");
    l->AddString("storedOnly", "gespeichert", 3);
    l->AddString("greeting", "stored hello");

    EXPECT_EQ(l->GetText("greeting"), "Hello"); // the file wins over the stored text
    disp.SetActiveLanguage(3);
    EXPECT_EQ(l->GetText("greeting"), "Hallo");
    EXPECT_EQ(l->GetText("onlyEnglish"), "Only in English"); // default language
    // The stored German text is tried before the default language, so "stored English" is not
    // reached.
    EXPECT_EQ(l->GetText("storedOnly"), "gespeichert");
    EXPECT_EQ(l->GetTextOrDefault("nowhere", "caller's"), "caller's");
    disp.SetActiveLanguage(2); // Russian: nothing in the file, nothing stored
    EXPECT_EQ(l->GetText("storedOnly"), "stored English");
    EXPECT_EQ(l->GetText("nowhere"), "");
}

TEST(SiLangTest, LanguageChangeRunsEveryHandlerOnce) {
    TsiLangDispatcher disp(nullptr);
    // These seven come from the constructor; nothing has been loaded yet.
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
        // The cast is valid because ChangeLanguage passes the TsiLang itself as the sender.
        seen = std::to_string(static_cast<TsiLang*>(s)->ActiveLanguage());
    };
    // One change reaches both components, so calls goes from 0 to 2.
    disp.SetActiveLanguage(4);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "4");
    disp.SetActiveLanguage(4); // unchanged: nothing runs
    disp.SetActiveLanguage(8); // outside the seven: ignored
    EXPECT_EQ(calls, 2);
    delete la; // a freed component leaves the dispatcher
    // Only lb is still attached, so calls rises from 2 to 3. A pointer to la left in the list
    // would be used after its release here.
    disp.SetActiveLanguage(1);
    EXPECT_EQ(calls, 3);
}

// Before the language module makes the program's dispatcher a form's component stands alone
// and answers its stored texts; after it, it reads the file's section.
TEST(SiLangTest, FormLangFollowsTheProgramDispatcherWhenThereIsOne) {
    // The global dispatcher is shared by the whole test process, so its old value is kept and put
    // back at the end.
    TsiLangDispatcher* const before = TsiLangDispatcher::Global();
    TsiLangDispatcher::SetGlobal(nullptr);
    FormOwner owner;
    // Made while the global is null, so it has no dispatcher and keeps none even after one is set
    // below.
    TsiLang* alone = CreateFormLang(&owner, "TfrmMain", "siLang");
    alone->AddString("greeting", "stored hello");
    EXPECT_EQ(alone->Name(), "siLang");
    EXPECT_EQ(alone->Owner(), &owner);
    EXPECT_EQ(owner.FindComponent("siLang"), alone);
    EXPECT_EQ(alone->LangDispatcher(), nullptr);
    EXPECT_EQ(alone->GetText("greeting"), "stored hello");

    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromText(kTwoLanguages);
    TsiLangDispatcher::SetGlobal(&disp);
    TsiLang* bound = CreateFormLang(&owner, "TfrmMain", "siLang1");
    EXPECT_EQ(bound->LangDispatcher(), &disp);
    EXPECT_EQ(bound->Section(), "TfrmMain");
    disp.SetActiveLanguage(3);
    EXPECT_EQ(bound->GetText("greeting"), "Hallo");
    // Restored while disp is still alive; its destructor then finds another global and leaves that
    // value alone.
    TsiLangDispatcher::SetGlobal(before);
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
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. The damage sits on the last line, after a valid table and greeting, to show that
    // the earlier lines are not applied either.
    std::ofstream(bad) << "[Languages]\n1=English\n[TfrmMain]\ngreeting=Broken\nthis is no key\n";
    EXPECT_THROW(disp.LoadAllFromFile(bad.string()), ELangFileError);
    EXPECT_THROW(disp.LoadAllFromFile((fs::temp_directory_path() / "no_such.sil").string()),
                 ELangFileError);
    // The damaged file lists one language, so a count of 3 shows that the old table stayed.
    EXPECT_EQ(disp.NumOfLanguages(), 3);
    EXPECT_EQ(disp.ActiveLanguage(), 3);
    EXPECT_EQ(l->GetText("greeting"), "Hallo");
    fs::remove(bad);
}

TEST(SiLangTest, FindsTheFileBesideTheProgramSilFirst) {
    const fs::path dir = fs::temp_directory_path() / "folioport_lang_find";
    // Clears what an interrupted earlier run may have left; a remaining .sil file would break the
    // first expectation.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string program = (dir / "Folioport").string();
    EXPECT_EQ(lang::FindLanguageFile(program), "");
    // An empty file is enough, because the search tests existence and does not read.
    std::ofstream(dir / "Folioport.lczd") << "";
    EXPECT_EQ(lang::FindLanguageFile(program), (dir / "Folioport.lczd").string());
    std::ofstream(dir / "Folioport.sil") << "";
    // Checks two rules at once: ".exe" is replaced rather than extended, and ".sil" wins although
    // ".lczd" exists as well.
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
    // No language has been chosen yet, so this reads language 1, where a dispatcher starts.
    EXPECT_EQ(l->GetText("capNoteStatus2"), "Note: 0 files opened");
    disp.SetActiveLanguage(4);
    EXPECT_EQ(l->GetText("btnStartConvert"), "Convertir !");
    // The section name is looked up anew for each text, so one component can be pointed at another
    // form.
    l->SetSection("TFrameDocumentPreview");
    disp.SetActiveLanguage(1);
    EXPECT_EQ(l->GetText("sDocState1"), "<b>Document is opening</b>\nPlease wait...");
}

// What a translation must carry over from the English text unchanged: placeholders ("%1",
// "%d", a lone "%" sign), line breaks, markup tags, and whether there is an accelerator.
std::vector<std::string> Invariants(const std::string& text) {
    std::vector<std::string> out;
    int accelerators = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Digits are taken first, then a single letter, then a second "%", the latter two only
            // if nothing was taken before. So "%12" stays whole, "%d" and "%%" are two characters,
            // and "% " gives a lone "%".
            size_t j = i + 1;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            if (j == i + 1 && j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])))
                ++j;
            if (j == i + 1 && j < text.size() && text[j] == '%')
                ++j;
            out.push_back(text.substr(i, j - i));
            // The loop's own increment then lands on j, the first character after the placeholder.
            i = j - 1;
        } else if (c == '\n') {
            out.push_back("line break");
        } else if (c == '<') {
            // Markup such as <b> and </b>; a bracketed phrase is text.
            size_t j = i + 1 + (i + 1 < text.size() && text[i + 1] == '/');
            // Marks where the tag's name begins, so that "<>" and "</>" with no name are not taken
            // for tags.
            const size_t name = j;
            while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j])))
                ++j;
            // The name must run straight to the closing bracket: "<b>" is recorded, while "<Add
            // text>" stops at the space and is passed over as text.
            if (j > name && j < text.size() && text[j] == '>') {
                out.push_back(text.substr(i, j - i + 1));
                i = j;
            }
        } else if (c == '&') {
            // A doubled "&" is a literal ampersand; skipping its second half keeps that from being
            // counted as an accelerator.
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
            else
                ++accelerators;
        }
    }
    // Sorting lets a translation change the order: "%2 ... %1" gives the same list as "%1 ... %2",
    // while a repeated or dropped placeholder still shows.
    std::sort(out.begin(), out.end());
    // Added after the sort, so it stays last. Only the count matters, since the letter may differ:
    // "&Yes" and "&Oui" both give "accelerator x1".
    if (accelerators)
        out.push_back("accelerator x" + std::to_string(accelerators));
    return out;
}

// Used for fault messages; an empty list reads "[]", and the separator is left out before the
// first item.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += (s.empty() ? "" : ", ") + x;
    return "[" + s + "]";
}

// Every fault of the file's translations: a key of the first language's section missing or
// empty in another language, a key only a translation has, a placeholder, break, tag or
// accelerator that differs.
std::vector<std::string> TranslationFaults(const lang::LangFileData& d) {
    std::vector<std::string> faults;
    // Faults come in a fixed order the test below depends on: forms by name, languages by number,
    // then the first language's keys sorted, then the surplus keys.
    for (const auto& [form, languages] : d.Sections) {
        const auto english = languages.find(1);
        for (int lang = 2; lang <= static_cast<int>(d.Languages.size()); ++lang) {
            const std::string where = "[" + form + ":" + d.Languages[lang - 1] + "] ";
            const auto it = languages.find(lang);
            // Takes the place of a section that does not exist, so each key of the first language
            // is reported as untranslated. It is static because texts keeps a reference to it.
            static const lang::KeyTexts none;
            const lang::KeyTexts& texts = it == languages.end() ? none : it->second;
            if (english == languages.end()) {
                // One fault per translated language is enough here, as there are no first-language
                // keys to compare with.
                if (it != languages.end())
                    faults.push_back(where + "translates a form the first language lacks");
                continue;
            }
            for (const auto& [key, text] : english->second) {
                const auto t = texts.find(key);
                if (t == texts.end() || t->second.empty()) {
                    faults.push_back(where + key + " is not translated");
                    continue;
                }
                // The lists are compared as a whole, so a placeholder used twice must also appear
                // twice in the translation.
                if (Invariants(t->second) != Invariants(text))
                    faults.push_back(where + key + " has " + Joined(Invariants(t->second)) +
                                     ", the original " + Joined(Invariants(text)));
            }
            for (const auto& [key, text] : texts)
                if (!english->second.count(key))
                    faults.push_back(where + key + " is not a key of the original");
        }
    }
    return faults;
}

TEST(LangFileTest, TranslationCheckFindsEachKindOfFault) {
    // German carries the faults: a wrong placeholder and a lost line break in limit, an unclosed
    // tag, no accelerator, an empty text and a surplus key. French swaps %1 and %2 in limit, which
    // must pass, and lacks ok. The hint in angle brackets is no tag and must pass in both.
    const lang::LangFileData d = lang::ParseLangFile(R"([Languages]
1=English
2=German
3=French
[F]
limit=Only the first %1 of %2 files.\nContinue?
state=<b>Busy</b> %1 %
hint=<Add text>
yes=&Yes
ok=OK
[F:German]
limit=Nur die ersten %1 von %3 Dateien. Weiter?
state=<b>Beschäftigt %1 %
hint=<Text eingeben>
yes=Ja
ok=
okay=OK
[F:French]
limit=Seuls les %2 premiers fichiers sur %1.\nContinuer ?
state=<b>Occupé</b> %1 %
hint=<Ajouter du texte>
yes=&Oui
[G:French]
x=y
)");
    // Within a list "%" sorts before "%1" and "</b>" before "<b>". The surplus key okay follows
    // yes because surplus keys are gathered in a second loop.
    const std::vector<std::string> expect = {
        "[F:German] limit has [%1, %3], the original [%1, %2, line break]",
        "[F:German] ok is not translated",
        "[F:German] state has [%, %1, <b>], the original [%, %1, </b>, <b>]",
        "[F:German] yes has [], the original [accelerator x1]",
        "[F:German] okay is not a key of the original",
        "[F:French] ok is not translated",
        "[G:French] translates a form the first language lacks",
    };
    // Comparing the whole list also proves that no other fault is reported.
    EXPECT_EQ(TranslationFaults(d), expect);
}

TEST(LangFileTest, OurFileTranslatesEveryTextIntoEveryLanguage) {
    const lang::LangFileData d = lang::LoadLangFile(FOLIOPORT_LANG_FILE);
    ASSERT_EQ(d.Languages.size(), 7u);
    ASSERT_FALSE(d.Sections.empty());
    // Requires a section for every language of every form, so a form left out of one language
    // fails under its name.
    for (const auto& [form, languages] : d.Sections)
        EXPECT_EQ(languages.size(), d.Languages.size()) << form;
    // Each fault becomes a failure of its own, so one run lists them all.
    for (const std::string& fault : TranslationFaults(d))
        ADD_FAILURE() << fault;
}

} // namespace

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

TEST(SiLangTest, CaptionsAndHintsFollowTheLanguageExceptExcluded) {
    Application->Initialize();
    TsiLangDispatcher disp(nullptr);
    // lblTitle.Hint has no German text, which forces the fallback checked at the end.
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
    // The file has captions for lblSite in both languages, so only this exclusion keeps "www" in
    // place.
    l->ExcludeComponent("lblSite");
    l->SetLangDispatcher(&disp);
    // Attaching changed no caption; this switch triggers the first translation.
    disp.SetActiveLanguage(2);
    EXPECT_EQ(title->Caption(), "Info");
    EXPECT_EQ(title->Hint(), "Program"); // from the default language
    EXPECT_EQ(site->Caption(), "www");
}

TEST(SiLangTest, MenuItemsAndActionsFollowTheLanguage) {
    Application->Initialize();
    TsiLangDispatcher disp(nullptr);
    disp.LoadAllFromText("[Languages]\n1=English\n2=German\n"
                         "[TMain]\nmnuFile.Caption=File\nactOpen.Caption=Open\n"
                         "[TMain:German]\nmnuFile.Caption=Datei\nactOpen.Caption=Öffnen\n"
                         "actOpen.Hint=Öffnet eine Datei\n");
    TComponent owner(nullptr);
    // Neither class is reached as a control here: menu items and actions have branches of their
    // own in TranslateOwned.
    auto* file = new TMenuItem(&owner);
    file->SetName("mnuFile");
    auto* open = new TAction(&owner);
    open->SetName("actOpen");
    auto* l = new TsiLang(&owner);
    l->SetSection("TMain");
    l->SetLangDispatcher(&disp);
    disp.SetActiveLanguage(2);
    EXPECT_EQ(file->Caption(), "Datei");
    EXPECT_EQ(open->Caption(), "Öffnen");
    EXPECT_EQ(open->Hint(), "Öffnet eine Datei");
    // Going back reads the captions from the file again; earlier ones are not remembered anywhere.
    disp.SetActiveLanguage(1);
    EXPECT_EQ(file->Caption(), "File");
}

TEST(SiLangTest, ItemsOfOwnedMenusFollowButFramesKeepTheirOwnTexts) {
    Application->Initialize();
    TsiLangDispatcher disp(nullptr);
    // The main section has a wrong caption, "Falsch", for the frame's label. It would show up if
    // the main component translated inside the frame.
    disp.LoadAllFromText("[Languages]\n1=English\n2=German\n"
                         "[TMain]\nppiZoom.Caption=Zoom\nlblName.Caption=Name\n"
                         "[TMain:German]\nppiZoom.Caption=Vergrößerung\nlblName.Caption=Falsch\n"
                         "[TFrame]\nlblName.Caption=Name\n"
                         "[TFrame:German]\nlblName.Caption=Bezeichnung\n");
    TComponent owner(nullptr);
    auto* popup = new TPopupMenu(&owner);
    // Owned by the popup and not by the form, so it is reached only through the recursion in
    // TranslateOwned.
    auto* zoom = new TMenuItem(popup);
    zoom->SetName("ppiZoom");
    auto* frame = new TComponent(&owner);
    auto* name = new TLabel(frame);
    name->SetName("lblName");
    // This component inside the frame is what makes OwnsTranslation true and stops the form's walk
    // there.
    auto* frameTexts = new TsiLang(frame);
    frameTexts->SetSection("TFrame");
    frameTexts->SetLangDispatcher(&disp);
    // Attached after the frame's component and therefore called after it, so a wrong walk into the
    // frame would overwrite the right caption and be noticed.
    auto* l = new TsiLang(&owner);
    l->SetSection("TMain");
    l->SetLangDispatcher(&disp);
    disp.SetActiveLanguage(2);
    EXPECT_EQ(zoom->Caption(), "Vergrößerung");
    EXPECT_EQ(name->Caption(), "Bezeichnung");
}

} // namespace
