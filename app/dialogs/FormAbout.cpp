/*
 * Builds the about box in code and runs a document viewer in it. SetDocuments stores the paths
 * beforehand; FormShow then fills the version line, enables the buttons whose files exist and
 * starts the credits or else the licence. The two document buttons switch the same viewer between
 * the files, and closing pauses it. A language change sets the version line again and lays out the
 * button row from its right edge.
 */
#include "app/dialogs/FormAbout.h"

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/DialogEnv.h"
#include "components/KivShell.h"
#include "components/kivcontrols/KivDocumentView.h"
#include "components/kivcontrols/KivFormShadow.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"

std::string TFormAbout::VersionFile;
std::function<void(TFormAbout*)> TFormAbout::ShowHook;

namespace {

// Serves both as the text registered under IDS_8 and as the fallback in MailNoteText, so the two
// cannot differ.
const char kMailNote[] =
    "Please do not change the subject of your e-mail, as it was generated automatically to help "
    "our support staff categorize your letter according to the subject used in order to answer "
    "it as soon as possible.";

bool IsFile(const std::string& path) {
    // Only the answer 1 counts as a file; any other value is treated as missing.
    return !path.empty() && KIVUTILS::FileExists(path) == 1;
}

// The lefts passed in are 86 apart: 80 for the button and 6 for the gap, the same gap
// LangChangeLanguage keeps. The anchors hold the row at the lower right corner.
TspSkinButton* MakeButton(TFormAbout* form, const char* name, const char* caption, int left,
                          TspSkinData* skin) {
    auto* b = vcl::MakeChild<TspSkinButton>(form, form, name);
    b->SetCaption(caption);
    b->SetBounds(left, 222, 80, 23);
    b->SetSkinDataName("resizebutton");
    b->SetSkinData(skin);
    b->SetAnchors({akRight, akBottom});
    return b;
}

} // namespace

TFormAbout::TFormAbout(TComponent* AOwner) : TForm(AOwner) {
    TspSkinData* skin = appdlg::SkinData();
    SetCaption("About");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(448);
    SetClientHeight(255);

    Lang = CreateFormLang(this, "TFormAbout", "Lang");
    Lang->AddString("IDS_8", kMailNote);
    Lang->AddString("btnLicense.Caption", "License");
    Lang->AddString("btnCredits.Caption", "Credits");
    Lang->AddString("btnClose.Caption", "Close");

    Panel = vcl::MakeChild<TspSkinPanel>(this, this, "Panel", 2, 8, 438, 164);
    Panel->SetSkinDataName("flatpanel");
    Panel->SetSkinData(skin);

    KivDocumentView = vcl::MakeChild<TKivDocumentView>(this, Panel, "KivDocumentView");
    KivDocumentView->SetAlign(alClient);
    KivDocumentView->SetScrollSpeed(37);
    KivDocumentView->SetMaxStep(37);

    labCopyright = vcl::MakeChild<TspSkinStdLabel>(this, this, "labCopyright", 8, 180, 432, 16);
    labCopyright->SetAnchors({akLeft, akRight, akBottom});
    labCopyright->SetSkinDataName("stdlabel");
    labCopyright->SetSkinData(skin);

    Bevel = vcl::MakeChild<TspSkinBevel>(this, this, "Bevel");
    Bevel->SetShape(bsTopLine);
    Bevel->SetBounds(2, 210, 444, 2);
    Bevel->SetSkinData(skin);

    btnLicense = MakeButton(this, "btnLicense", "License", 188, skin);
    btnCredits = MakeButton(this, "btnCredits", "Credits", 274, skin);
    btnClose = MakeButton(this, "btnClose", "Close", 360, skin);
    // Return and Escape both close the box.
    btnClose->SetDefault(true);
    btnClose->SetCancel(true);
    btnLicense->OnClick = [this](TObject* s) { btnLicenseClick(s); };
    btnCredits->OnClick = [this](TObject* s) { btnCreditsClick(s); };
    btnClose->OnClick = [this](TObject* s) { btnCloseClick(s); };

    DynamicSkinForm = new TspDynamicSkinForm(this);
    DynamicSkinForm->SetName("DynamicSkinForm");
    DynamicSkinForm->SetSkinData(skin);
    FormShadow = new TKivFormShadow(this);
    FormShadow->SetName("FormShadow");
    FormShadow->SetSkinDataName("FormNoShadow");
    FormShadow->SetAlpha(255);
    FormShadow->SetSkinData(skin);

    Lang->OnChangeLanguage = [this](TObject* s) { LangChangeLanguage(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnMouseWheel = [this](TObject* s, TShiftState sh, int d, TPoint p, bool& h) {
        FormMouseWheel(s, sh, d, p, h);
    };
    // LangChangeLanguage uses the label and the buttons, so the language is applied only now that
    // they exist and the handler is set.
    Lang->ChangeLanguage();
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::SetDocuments(const std::string& credits, const std::string& license) {
    // A path that is empty or names no file leaves the earlier one in place, so a document once
    // set can be replaced but not cleared.
    if (credits != credits_ && IsFile(credits))
        credits_ = credits;
    if (license != license_ && IsFile(license))
        license_ = license;
}

std::string TFormAbout::MailNoteText() const {
    return Lang->GetTextOrDefault("IDS_8", kMailNote);
}

std::string TFormAbout::CopyrightText() const {
    const std::string file = VersionFile.empty() ? Application->ExeName() : VersionFile;
    std::string version = KIVUTILS::GetVersionInfo(file, "FileVersion");
    if (version.empty())
        version = "0.0.0.0";
    std::string line = KIVUTILS::GetVersionInfo(file, "ProductName");
    line += (line.empty() ? "" : " ") + version;
    const std::string copyright = KIVUTILS::GetVersionInfo(file, "LegalCopyright");
    if (!copyright.empty())
        line += "  " + copyright;
    return line;
}

void TFormAbout::UpdateTexts() {
    labCopyright->SetCaption(CopyrightText());
}

void TFormAbout::UpdateButtons() {
    // The files are looked up again, since one that SetDocuments accepted may have been deleted
    // before the box is shown.
    btnCredits->SetEnabled(IsFile(credits_));
    btnLicense->SetEnabled(IsFile(license_));
}

void TFormAbout::ShowDocument(const std::string& path) {
    KivDocumentView->FileName = path;
    KivDocumentView->Execute();
}

void TFormAbout::FormShow(TObject*) {
    UpdateTexts();
    UpdateButtons();
    // Credits win when both files exist. With neither, the viewer is disabled and nothing is
    // loaded.
    if (btnCredits->Enabled()) {
        KivDocumentView->SetEnabled(true);
        ShowDocument(credits_);
    } else if (btnLicense->Enabled()) {
        KivDocumentView->SetEnabled(true);
        ShowDocument(license_);
    } else {
        KivDocumentView->SetEnabled(false);
    }
    // Queued so that it runs from the message loop after this handler has returned. Both
    // conditions are tested again there, as the box may be hidden or the hook cleared by then.
    if (ShowHook)
        vcl::msgq::QueueOnThread(MainThreadID(), [this] {
            if (Visible() && ShowHook)
                ShowHook(this);
        });
}

// Pauses a viewer that is in use, or enables one that FormShow left disabled, provided there is a
// path. Stop then ends the current document before the new one is loaded.
void TFormAbout::btnCreditsClick(TObject*) {
    if (KivDocumentView->Enabled() || credits_.empty())
        KivDocumentView->Pause();
    else
        KivDocumentView->SetEnabled(true);
    KivDocumentView->Stop();
    ShowDocument(credits_);
}

// Takes the same steps as btnCreditsClick for the licence; a change to one belongs in both.
void TFormAbout::btnLicenseClick(TObject*) {
    if (KivDocumentView->Enabled() || license_.empty())
        KivDocumentView->Pause();
    else
        KivDocumentView->SetEnabled(true);
    KivDocumentView->Stop();
    ShowDocument(license_);
}

void TFormAbout::btnCloseClick(TObject*) {
    Close();
}

void TFormAbout::FormClose(TObject*, TCloseAction&) {
    if (KivDocumentView->Running())
        KivDocumentView->Pause();
}

void TFormAbout::FormMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
    KivDocumentView->UpdateScrollSpeedOnMouseWheel(WheelDelta);
    // Marks the event as dealt with, so the wheel only changes the scroll speed.
    Handled = true;
}

void TFormAbout::LangChangeLanguage(TObject*) {
    UpdateTexts();
    // The buttons keep their right edge and grow to the left for longer captions.
    int right = btnClose->Left() + btnClose->Width();
    // Goes from right to left. Close ends at 440, so with a width of 100 it starts at 340 and
    // Credits ends at 334, after the gap of 6. Widths are worked out anew with a floor of 80, so a
    // button also shrinks again for a shorter caption.
    for (TspSkinButton* b : {btnClose, btnCredits, btnLicense}) {
        const int width = TAppCaptionFitting::ButtonWidth(b, 80);
        b->SetBounds(right - width, b->Top(), width, b->Height());
        right -= width + 6;
    }
}
