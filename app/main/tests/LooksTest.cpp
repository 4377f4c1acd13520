// Every form and frame of the program, built in each language and each of our skins: no text
// left in English in a translation, no caption cut off, and text readable on its background.
#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FormAbout.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/SecurityForm.h"
#include "app/main/AppDataModule.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#include "app/main/Splash.h"
#include "app/settings/ControlExpander.h"
#include "app/settings/FrameAdditional.h"
#include "app/shell/AppKeys.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "components/KivRegistry.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr int kLanguages = 7;

// A private store and home, the language file of the sources and the skin data module.
class LooksEnvironment : public ::testing::Environment {
public:
    // The variables are set before Application starts and before the first registry write, so that
    // everything the tests store lands below root and goes with it in TearDown.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "app-looks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "home");
        ::setenv("FOLIOPORT_REGISTRY", (root / "registry").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        // No outside services: the forms are built all the same.
        ::setenv("FOLIOPORT_MODULES", (root / "no-modules").c_str(), 1);
        Application->Initialize();
        // The address is on this machine, so a version check made by a form does not leave it.
        KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey)
            .WriteString("VersionURL", "http://127.0.0.1:9/version.txt");
        const std::string lang = FOLIOPORT_LANG_FILE_PATH;
        // The last four characters, a dot and a three-letter extension, are cut off, because the
        // constructor is given the path without them.
        LanguageData = new TLanguageData(Application, lang.substr(0, lang.size() - 4));
        SkinData = new TSkinData(Application);
        appdlg::SetSkinData(SkinData->GlobalSkinData);
    }
    void TearDown() override {
        // The dialogs let go of the skin data before it is deleted; the folder goes last, once the
        // objects that were set up on it are gone.
        appdlg::SetSkinData(nullptr);
        delete SkinData;
        SkinData = nullptr;
        delete LanguageData;
        LanguageData = nullptr;
        fs::remove_all(root);
    }
    static inline fs::path root;
};

::testing::Environment* const kLooksEnv = ::testing::AddGlobalTestEnvironment(new LooksEnvironment);

// The program's forms as start-up makes them, and the dialogs it shows.
struct Forms {
    // Builds one full set in the language and skin active at this moment, so a test has to choose
    // both before it declares a Forms. The two flags are program-wide and are set anew for each
    // set, so nothing left by an earlier one carries over.
    Forms() {
        ApplicationClosing = false;
        ExpanderRunFlag = true;
        module = new TAppDataModule(Application, {});
        main = new TfrmMain(Application);
        main->Show();
        PumpFor(50);
        dialog = new TFormMessageDlg(nullptr);
        dialog->SetKind(kMsgConfirmation);
        dialog->SetMessageText("?");
        // Five buttons at once, so that one dialog puts all their captions before the text, fit
        // and contrast checks.
        dialog->CreateButtons(MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) |
                                  MsgBtn(kMsgBtnOpenFolder) | MsgBtn(mbHelp),
                              true, nullptr, 0);
        // Shown by hand, because the checks pass over controls that are not visible.
        dialog->chbCheck->SetVisible(true);
        security = new TfrmCheckSecurity(nullptr);
        about = new TFormAbout(nullptr);
        splash = new TSplashForm(nullptr);
    }
    // Deletes in the reverse order of creation. The main form first gets its close handlers called
    // directly, as a closing window would, and what they put in `can` and `action` is ignored: the
    // form is deleted in any case.
    ~Forms() {
        delete splash;
        delete about;
        delete security;
        delete dialog;
        bool can = true;
        main->Form_CloseQuery(main, can);
        TCloseAction action = caFree;
        main->Form_Close(main, action);
        delete main;
        delete module;
    }
    // The data module is no window, but the components it owns are walked like those of the forms.
    std::vector<TComponent*> Roots() const {
        return {module, main, dialog, security, about, splash};
    }
    static void PumpFor(int ms) {
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        while (GetTickCount() - start < static_cast<DWORD>(ms)) {
            Application->ProcessMessages();
            Sleep(1);
        }
    }

    TAppDataModule* module = nullptr;
    TfrmMain* main = nullptr;
    TFormMessageDlg* dialog = nullptr;
    TfrmCheckSecurity* security = nullptr;
    TFormAbout* about = nullptr;
    TSplashForm* splash = nullptr;
};

// Languages count from 1 here, while LangNames() is indexed from 0; hence the "language - 1" in
// the tests.
void SetLanguage(int language) {
    LanguageData->LangDispatcher->SetActiveLanguage(language);
}

// Joins the names from the outermost owner down to the component, with the class name standing in
// for an empty name. The tests use the result as a key to find the same control again in another
// set of forms, so it must not depend on language or skin.
std::string PathOf(TComponent* c) {
    std::string path = c->Name().empty() ? c->ClassName() : c->Name();
    for (TComponent* o = c->Owner(); o && o != Application; o = o->Owner())
        path = (o->Name().empty() ? o->ClassName() : o->Name()) + "." + path;
    return path;
}

// Menu items are keyed by position, not by name: the third entry of the first submenu becomes
// "path/0/2.Caption". Hidden items and separators are left out but still use up their index, so
// the keys of the items after them do not shift. Everything below a hidden item is left out with
// it.
void AddMenuTexts(TMenuItem* item, const std::string& path,
                  std::map<std::string, std::string>& out) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (!child->Visible() || child->Caption() == "-")
            continue;
        const std::string at = path + "/" + std::to_string(i);
        out[at + ".Caption"] = child->Caption();
        if (!child->Hint.empty())
            out[at + ".Hint"] = child->Hint;
        AddMenuTexts(child, at, out);
    }
}

// Every text a user can see on the forms: captions and hints of the controls shown (each
// control as its own visibility says: the option frames take turns), menu items, list items,
// the prompts of empty fields.
std::map<std::string, std::string> VisibleTexts(const Forms& forms) {
    std::map<std::string, std::string> out;
    std::vector<TComponent*> stack = forms.Roots();
    while (!stack.empty()) {
        TComponent* c = stack.back();
        stack.pop_back();
        // The owned components go on the stack before the visibility check, so those of a hidden
        // control are still visited and judged by themselves.
        for (int i = 0; i < c->ComponentCount(); ++i)
            stack.push_back(c->Components(i));
        const std::string path = PathOf(c);
        if (auto* control = dynamic_cast<TControl*>(c)) {
            if (!control->Visible())
                continue;
            // The caption of an edit is its content, not a text of the program.
            if (!dynamic_cast<TCustomEdit*>(control) && !control->Caption().empty())
                out[path + ".Caption"] = control->Caption();
            if (!control->Hint().empty())
                out[path + ".Hint"] = control->Hint();
            if (auto* edit = dynamic_cast<TspSkinCustomEdit*>(control))
                if (!edit->DefaultText().empty())
                    out[path + ".DefaultText"] = edit->DefaultText();
            // The installed fonts are listed by their own names.
            auto* combo = dynamic_cast<TspSkinComboBox*>(control);
            if (combo && combo->Name() != "ComboBoxFontName")
                for (int k = 0; k < combo->Items()->Count(); ++k)
                    out[path + ".Items/" + std::to_string(k)] = combo->Items()->Strings(k);
        } else if (auto* menu = dynamic_cast<TMenu*>(c)) {
            AddMenuTexts(menu->Items(), path, out);
        }
    }
    return out;
}

// Names that stay as they are in every language.
bool IsName(const std::string& word) {
    static const std::set<std::string> names = {
        "PDF", "DOC",  "DOCX",   "RTF",    "ODT",       "TXT",       "HTML",
        "MHT", "EPUB", "FB2",    "MOBI",   "JPEG",      "TIFF",      "GIF",
        "PNG", "XPS",  "DJVU",   "OK",     "Dravemont", "Paperwick", "Ruv",
        "Lzw", "Rle",  "CCITT3", "CCITT4", "ANSI",      "Unicode",   "UTF"};
    return names.count(word) > 0;
}

// Words spelt as in English that are the language's own.
bool IsSameWord(const std::string& language, const std::string& word) {
    static const std::map<std::string, std::set<std::string>> same = {
        {"German", {"Information", "Text", "Zoom"}},
        {"French", {"Confirmation", "Document", "Information", "Page", "Zoom"}},
        {"Spanish", {"Error", "No", "Zoom"}},
        {"Italian", {"File", "No", "Password", "Zoom"}}};
    const auto it = same.find(language);
    return it != same.end() && it->second.count(word) > 0;
}

// Whether a translation must differ from the English text: it holds a word (two or more
// letters) that is neither a name nor a word of the language spelt the same.
bool NeedsTranslation(const std::string& english, const std::string& language) {
    std::string word;
    bool needs = false;
    auto flush = [&] {
        // The cast matters: isalpha is undefined for negative values, which the bytes of UTF-8
        // text can be where char is signed.
        const auto letters = std::count_if(word.begin(), word.end(), [](char ch) {
            return std::isalpha(static_cast<unsigned char>(ch));
        });
        if (letters >= 2 && !IsName(word) && !IsSameWord(language, word))
            needs = true;
        word.clear();
    };
    // The added space ends the last word, which would otherwise never be flushed.
    for (const char ch : english + " ") {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            word += ch;
        else
            flush();
    }
    return needs;
}

// Collects the English texts first, in a block of their own so that those forms are gone before
// the next set is built. Each other language then gets a fresh set, and its texts are compared key
// by key with the English ones.
TEST(Looks, EveryLanguageTranslatesEveryVisibleText) {
    std::map<std::string, std::string> english;
    {
        SetLanguage(1);
        Forms forms;
        english = VisibleTexts(forms);
    }
    // Guards against a walk that finds next to nothing, with which the comparisons below would
    // pass without testing anything.
    ASSERT_GT(english.size(), 50u);
    for (int language = 2; language <= kLanguages; ++language) {
        SetLanguage(language);
        Forms forms;
        const std::map<std::string, std::string> texts = VisibleTexts(forms);
        const std::string name = LanguageData->LangDispatcher->LangNames()[language - 1];
        for (const auto& [where, text] : texts) {
            const auto it = english.find(where);
            // A key found in one language only is not compared, since there is no English text to
            // hold it against.
            if (it != english.end() && NeedsTranslation(it->second, name)) {
                EXPECT_NE(text, it->second) << name << ": " << where;
            }
        }
    }
    SetLanguage(1);
}

// Compares two ways to the same state: forms built in language 2, and forms built in language 1
// and then switched while they are open. A caption set only at construction shows up as a
// difference.
TEST(Looks, TheRunningWindowFollowsALanguageChange) {
    SetLanguage(1);
    std::map<std::string, std::string> fresh;
    {
        SetLanguage(2);
        Forms forms;
        fresh = VisibleTexts(forms);
        SetLanguage(1);
    }
    Forms forms;
    SetLanguage(2);
    const std::map<std::string, std::string> switched = VisibleTexts(forms);
    for (const auto& [where, text] : fresh) {
        // A message dialog is made for each message, in the language of the moment.
        if (where.rfind("TFormMessageDlg.", 0) == 0)
            continue;
        // Only texts present in both sets are compared; one that is missing after the switch is no
        // failure here.
        const auto it = switched.find(where);
        if (it != switched.end()) {
            EXPECT_EQ(it->second, text) << where;
        }
    }
    SetLanguage(1);
}

// ---- fit

std::string WithoutAccelerator(std::string s) {
    // After an erase the next character has moved to i and the loop steps over it. "&File" becomes
    // "File"; in "A&&B" the second "&" is the one stepped over, which leaves "A&B".
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '&')
            s.erase(i, 1); // "&&" keeps one
    return s;
}

// Captions wider than the room their control gives them, with the two widths.
std::vector<std::string> ClippedCaptions(const Forms& forms) {
    // A control can be reported up to three ways: its caption is wider than its room, it runs into
    // a neighbour, or it passes the right edge of its parent. The kinds of control without a
    // branch below, labels that wrap and buttons showing an image leave the loop before all three
    // checks.
    std::vector<std::string> out;
    std::vector<TComponent*> stack = forms.Roots();
    while (!stack.empty()) {
        TComponent* c = stack.back();
        stack.pop_back();
        for (int i = 0; i < c->ComponentCount(); ++i)
            stack.push_back(c->Components(i));
        auto* control = dynamic_cast<TControl*>(c);
        if (!control || !control->Visible() || control->Caption().empty())
            continue;
        int need = 0, room = 0;
        if (auto* b = dynamic_cast<TspSkinButton*>(control)) {
            if (b->ImageList && b->ImageIndex >= 0)
                continue;
            // The margins are the constants of TAppCaptionFitting, so the test measures with the
            // same room that class defines.
            need = b->CaptionWidth();
            room = b->Width() - 2 * TAppCaptionFitting::kButtonCaptionMargin;
        } else if (auto* s = dynamic_cast<TspSkinSpeedButton*>(control)) {
            if (s->ImageList && s->ImageIndex >= 0)
                continue; // the image alone stands in for a caption without room
            need = s->CaptionWidth();
            room = s->Width() - 4;
        } else if (auto* box = dynamic_cast<TspSkinCheckRadioBox*>(control)) {
            need = box->CaptionWidth();
            room = box->Width() - TAppCaptionFitting::kCheckGlyphRoom;
        } else if (auto* l = dynamic_cast<TCustomLabel*>(control); l && !l->WordWrap()) {
            // A label that sizes itself can only run into its neighbours (below).
            need = QFontMetrics(l->Font()->ToQFont())
                       .horizontalAdvance(QString::fromStdString(WithoutAccelerator(l->Caption())));
            // With its room set equal to its need, a self-sizing label cannot fail the width
            // check; the two checks on its position still apply.
            room = l->AutoSize() ? need : l->Width();
        } else {
            continue;
        }
        if (need > room)
            out.push_back(PathOf(control) + " \"" + control->Caption() + "\" needs " +
                          std::to_string(need) + ", has " + std::to_string(room));
        // A control running into the next one on its row is covered there.
        if (TWinControl* parent = control->Parent()) {
            for (int i = 0; i < parent->ControlCount(); ++i) {
                TControl* next = parent->Controls(i);
                // The rows overlap only when they share at least one pixel line. A control at top
                // 10 with height 20 shares its row with one at top 25, but not with one at top 30.
                const bool sameRow = next->Top() < control->Top() + control->Height() &&
                                     control->Top() < next->Top() + next->Height();
                // Only a neighbour that starts further right counts. For a control at left 10 with
                // width 50, one starting at 59 is run into and one starting at 60 just fits.
                if (next != control && next->Visible() && sameRow &&
                    next->Left() > control->Left() &&
                    next->Left() < control->Left() + control->Width())
                    out.push_back(PathOf(control) + " \"" + control->Caption() + "\" runs into " +
                                  PathOf(next) + " (" +
                                  std::to_string(control->Left() + control->Width()) + " > " +
                                  std::to_string(next->Left()) + ")");
            }
        }
        // A control reaching past its parent's edge is cut there.
        if (TWinControl* parent = control->Parent();
            parent && control->Left() + control->Width() > parent->ClientWidth())
            out.push_back(PathOf(control) + " \"" + control->Caption() + "\" ends at " +
                          std::to_string(control->Left() + control->Width()) + ", its parent at " +
                          std::to_string(parent->ClientWidth()));
    }
    return out;
}

// Builds the forms anew for each language, English included, and reports each finding as a failure
// of its own, so one run lists all captions that do not fit.
TEST(Looks, EveryCaptionFitsItsControlInEveryLanguage) {
    for (int language = 1; language <= kLanguages; ++language) {
        SetLanguage(language);
        Forms forms;
        const std::string name = LanguageData->LangDispatcher->LangNames()[language - 1];
        for (const std::string& clipped : ClippedCaptions(forms))
            ADD_FAILURE() << name << ": " << clipped;
    }
    SetLanguage(1);
}

// ---- contrast

double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Ordering by max and min makes the arguments interchangeable. White and black give 1.05 / 0.05 =
// 21, and two equal colours give 1.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in a part of the picture: its most frequent colour is what lies
// behind the text, the pixel that stands out most from it is the body of a letter.
double TextContrast(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    // Clipping keeps the pixel reads inside the picture. An area wholly outside leaves nothing to
    // count, and the answer 0 then fails the readability limit instead of passing unseen.
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    if (counts.empty())
        return 0;
    QRgb background = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[background])
            background = colour;
    // Contrast cannot be lower than 1, which is also the answer for an area of a single colour: a
    // caption that is not drawn is reported like an unreadable one.
    double best = 1;
    for (const auto& [colour, n] : counts)
        best = std::max(best, Contrast(colour, background));
    return best;
}

// Where a control is in the form's picture.
QPoint OriginIn(TControl* c, TWinControl* form) {
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Peer())
        return w->Peer()->mapTo(form->Peer(), QPoint(0, 0));
    TWinControl* parent = c->Parent();
    return (parent ? OriginIn(parent, form) : QPoint()) + QPoint(c->Left(), c->Top());
}

// Visible, and inside each parent's client area (a folded panel keeps its children visible).
bool Shown(TControl* c) {
    for (; c; c = c->Parent()) {
        if (!c->Visible())
            return false;
        // The same test is made at each level up to the form. In a panel folded to client height 0
        // a child at top 0 is already outside, since 0 >= 0.
        if (TWinControl* parent = c->Parent();
            parent && (c->Top() >= parent->ClientHeight() || c->Left() >= parent->ClientWidth() ||
                       c->Top() + c->Height() <= 0 || c->Height() <= 0))
            return false;
    }
    return true;
}

// The part of a control that holds its caption, or an empty rectangle when it shows none.
QRect TextArea(TControl* c) {
    const QRect all(0, 0, c->Width(), c->Height());
    // Disabled controls are not measured, and an edit's content is not a caption.
    if (!c->Enabled() || c->Caption().empty() || dynamic_cast<TCustomEdit*>(c))
        return {};
    if (dynamic_cast<TCustomLabel*>(c))
        return all;
    // The border is kept out of the measurement, where its lines could pass for letters: 80 by 25
    // pixels leave 70 by 15.
    if (dynamic_cast<TspSkinButton*>(c) || dynamic_cast<TspSkinSpeedButton*>(c))
        return all.adjusted(5, 5, -5, -5);
    // Leaves out the box or dot at the left, which could stand out more than the caption does.
    if (dynamic_cast<TspSkinCheckRadioBox*>(c))
        return all.adjusted(20, 0, 0, 0);
    // Only the header strip holds the caption. A panel 200 wide with a caption height of 24 gives
    // an area of 172 by 20, short of the right end of the header.
    if (auto* roll = dynamic_cast<TspSkinExPanel*>(c))
        return QRect(4, 2, c->Width() - 28, roll->CaptionHeight() - 4);
    return {};
}

struct Unreadable {
    std::string where;
    double contrast;
};

// Takes one picture of the whole form and measures each shown caption in it, so the form must be
// in its final state before the call. The areas come relative to their control and are moved to
// form coordinates first.
std::vector<Unreadable> UnreadableTexts(TWinControl* form) {
    std::vector<Unreadable> out;
    const QImage shot = Render(form);
    std::vector<TComponent*> stack{form};
    while (!stack.empty()) {
        TComponent* c = stack.back();
        stack.pop_back();
        for (int i = 0; i < c->ComponentCount(); ++i)
            stack.push_back(c->Components(i));
        auto* control = dynamic_cast<TControl*>(c);
        if (!control || !Shown(control))
            continue;
        const QRect area = TextArea(control);
        if (area.isEmpty())
            continue;
        const double contrast = TextContrast(shot, area.translated(OriginIn(control, form)));
        // Grey 0x767676 on white, about 4.54, just passes; 0x777777, about 4.48, is reported.
        if (contrast < 4.5)
            out.push_back({PathOf(control) + " \"" + control->Caption() + "\"", contrast});
    }
    return out;
}

// For each of the program's own skins, measures the main form once per target format, then the
// dialogs, then the file tabs. The skin is selected before the forms are built, so they are made
// in it.
TEST(Looks, EverySkinShowsEveryTextReadably) {
    SetLanguage(1);
    for (int skin : OwnStoredSkinIndexes()) {
        ASSERT_TRUE(SkinData->SelectSkin(skin)) << SkinData->LoadError();
        const std::string name = SkinData->GlobalSkinData->SkinName();
        Forms forms;
        // A file's tab, as the strip draws it.
        forms.main->tabFiles->Tabs()->Add("report.pdf");
        forms.main->tabFiles->SetTabIndex(0);
        // A second tab beside the selected one, so that both looks of a tab are measured.
        forms.main->tabFiles->Tabs()->Add("notes.docx");
        forms.PumpFor(20);
        // Each target shows its own option panels, once the settings are opened.
        if (forms.main->FrameAdditional->PanelSettings->RollState())
            forms.main->FrameAdditional_PanelSettings_ClickRollButton(nullptr);
        for (const int16_t target : {fcJPEG, fcTIFF, fcTXT, fcPDF}) {
            forms.main->SelectOutputFormat(target);
            // Gives the panels time to change over before the picture is taken.
            forms.PumpFor(300);
            for (const Unreadable& u : UnreadableTexts(forms.main))
                ADD_FAILURE() << name << " " << target << ": " << u.where << " contrast "
                              << u.contrast;
        }
        // The splash form is built with the others but not measured.
        for (TWinControl* form :
             std::initializer_list<TWinControl*>{forms.dialog, forms.security, forms.about}) {
            form->Show();
            forms.PumpFor(20);
            for (const Unreadable& u : UnreadableTexts(form))
                ADD_FAILURE() << name << ": " << u.where << " contrast " << u.contrast;
        }
        // The strip gets a picture of its own, so the tab rectangles need no conversion to form
        // coordinates.
        const QImage strip = Render(forms.main->tabFiles);
        for (int i = 0; i < 2; ++i) {
            const TRect t = forms.main->tabFiles->TabRect(i);
            // Takes the middle of the tab only: one of 120 by 28 pixels leaves 72 by 20 for the
            // text, without the edges.
            const QRect text(t.left + 24, t.top + 4, t.Width() - 48, t.Height() - 8);
            EXPECT_GE(TextContrast(strip, text), 4.5) << name << ": tab " << i;
        }
    }
    // The skin data outlives the test, so the default skin is put back for whatever runs next.
    SkinData->SelectSkin(kDefaultStoredSkinIndex);
}

} // namespace
