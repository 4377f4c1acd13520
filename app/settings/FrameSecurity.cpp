/*
 * Collects the passwords and restrictions for a PDF and writes them as one XML element. The enable
 * box switches the other controls on and off and decides whether Validate checks anything.
 * Validate is the gate before a run, while GetSecurityXml reads the edits as they stand, without
 * checking them. A change of language lays the restriction boxes out anew, which can change the
 * height the frame needs; the owner learns of it through OnLayout.
 */
#include "app/settings/FrameSecurity.h"

#include <algorithm>

#include "app/dialogs/CaptionFitting.h"
#include "app/documents/FrameParts.h"
#include "app/settings/FrameWatermark.h"
#include "app/settings/SettingsHooks.h"
#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"

namespace {

// Wide enough for the placeholder texts in the program's font; the frame is 300 wide.
TspSkinEdit* PasswordEdit(TFrame* owner, const char* name, int l, int w, int t,
                          const char* placeholder) {
    // This helper takes left, width, top, whereas MakeChild takes left, top, width.
    auto* e = vcl::MakeChild<TspSkinEdit>(owner, owner, name, l, t, w, 21);
    e->SetPasswordChar('*');
    e->SetDefaultText(placeholder);
    return e;
}

std::u16string Blanks(size_t n) {
    return std::u16string(n, u' ');
}

} // namespace

TFrameSecurity::TFrameSecurity(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameSecurity", "TFrameSecurity", 300, 112);
    siLang->AddString("errNoOwnerPass", "The owner password cannot be empty!");
    siLang->AddString("warnPassLenght",
                      "The password cannot be longer than 32 characters! Continue?");

    chSecurityEnabled =
        vcl::MakeChild<TspSkinCheckBox>(this, this, "chSecurityEnabled", 8, 4, 200, 20);
    chSecurityEnabled->SetCaption("Permissions");
    lblOwner = vcl::MakeChild<TspSkinStdLabel>(this, this, "lblOwner", 8, 32, 50, 16);
    lblOwner->SetCaption("Owner");
    txtOwnerPass = PasswordEdit(this, "txtOwnerPass", 50, 113, 30, "<Enter Password>");
    txtOwnerPassConfirm =
        PasswordEdit(this, "txtOwnerPassConfirm", 167, 129, 30, "<Confirm Password>");
    lblUser = vcl::MakeChild<TspSkinStdLabel>(this, this, "lblUser", 8, 58, 50, 16);
    lblUser->SetCaption("User");
    txtUserPass = PasswordEdit(this, "txtUserPass", 50, 113, 56, "<Enter Password>");
    txtUserPassConfirm =
        PasswordEdit(this, "txtUserPassConfirm", 167, 129, 56, "<Confirm Password>");
    lblRestrict = vcl::MakeChild<TspSkinStdLabel>(this, this, "lblRestrict", 8, 86, 50, 16);
    lblRestrict->SetCaption("Restrict:");
    chAllowEdit = vcl::MakeChild<TspSkinCheckBox>(this, this, "chAllowEdit", 56, 84, 62, 20);
    chAllowEdit->SetCaption("Editing");
    chAllowPrint = vcl::MakeChild<TspSkinCheckBox>(this, this, "chAllowPrint", 118, 84, 66, 20);
    chAllowPrint->SetCaption("Printing");
    chAllowCopy = vcl::MakeChild<TspSkinCheckBox>(this, this, "chAllowCopy", 184, 84, 114, 20);
    chAllowCopy->SetCaption("Content copying");

    chSecurityEnabled->OnClick = [this](TObject* s) { chSecurityEnabled_Click(s); };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    // Runs the handler assigned just above, so the boxes are laid out and neededHeight_ is
    // computed before the frame is first shown.
    siLang->ChangeLanguage();
    // Called directly to bring the controls in line with the box, as no click has happened yet.
    chSecurityEnabled_Click(chSecurityEnabled);
}

void TFrameSecurity::chSecurityEnabled_Click(TObject*) {
    const bool on = chSecurityEnabled->Checked();
    for (TControl* c : std::initializer_list<TControl*>{
             lblOwner, txtOwnerPass, txtOwnerPassConfirm, lblUser, txtUserPass, txtUserPassConfirm,
             lblRestrict, chAllowEdit, chAllowPrint, chAllowCopy})
        c->SetEnabled(on);
}

// The rights follow "Restrict:", each as wide as its caption, going on to a second row when
// the first is full.
void TFrameSecurity::LayoutRights() {
    // The boxes start at 56 or, if the label is wider, 4 behind its end: at left 8 and width 60
    // that gives 72.
    const int first = std::max(56, lblRestrict->Left() + lblRestrict->Width() + 4);
    int left = first, top = lblRestrict->Top() - 2;
    for (TspSkinCheckBox* box : {chAllowEdit, chAllowPrint, chAllowCopy}) {
        const int width = TAppCaptionFitting::CheckBoxWidth(box);
        // The first test keeps a box on the row it has just started even when it is wider than the
        // frame; without it, such a box would leave an empty row behind.
        if (left > first && left + width > Width()) {
            left = first;
            top += 24;
        }
        box->SetBounds(left, top, width, box->Height());
        left += width + 2;
    }
    // With the label at 86, one row gives 84 + 20 + 8 = 112, the usual height; a second row starts
    // at 108 and gives 136.
    neededHeight_ = std::max(112, top + chAllowCopy->Height() + 8);
}

void TFrameSecurity::siLang_ChangeLanguage(TObject*) {
    TAppCaptionFitting::FitAfterLabel(lblOwner, txtOwnerPass, 50);
    TAppCaptionFitting::FitAfterLabel(lblUser, txtUserPass, 50);
    LayoutRights();
    // Called after LayoutRights so that the listener reads the new NeededHeight. During
    // construction nobody has set it yet, hence the test.
    if (OnLayout)
        OnLayout(this);
    const std::string enter = siLang->GetTextOrDefault("sEnterPassword", "<Enter Password>");
    const std::string confirm = siLang->GetTextOrDefault("sConfirmPassword", "<Confirm Password>");
    txtOwnerPass->SetDefaultText(enter);
    txtUserPass->SetDefaultText(enter);
    txtOwnerPassConfirm->SetDefaultText(confirm);
    txtUserPassConfirm->SetDefaultText(confirm);
}

// Does not look at chSecurityEnabled, so the caller decides whether the element is wanted. Both
// passwords are escaped because they stand inside attribute values, where a quote would end the
// value early.
std::u16string TFrameSecurity::GetSecurityXml() const {
    const std::string user = txtUserPass->Text();
    // "0" for a restricted right, "1" for a kept one; no user password restricts nothing.
    auto right = [&](const TspSkinCheckBox* box) -> std::u16string {
        if (user.empty())
            return u"0";
        return box->Checked() ? u"0" : u"1";
    };
    std::u16string x = u"<PDFOptions><Encryption>";
    x += Blanks(36);
    x += u"<OwnerPassword value=\"";
    x += TFrameWatermark::EscapeXml(std::u16string_view(text::Utf8ToUtf16(txtOwnerPass->Text())));
    x += u"\"/>";
    x += Blanks(36);
    x += u"<UserPassword value=\"";
    x += TFrameWatermark::EscapeXml(std::u16string_view(text::Utf8ToUtf16(user)));
    x += u"\"";
    // These blanks also separate the value attribute from print, so at least one has to stay.
    x += Blanks(41);
    x += u"print=\" " + right(chAllowPrint) + u"\"";
    x += u" modify=\"" + right(chAllowEdit) + u"\"";
    x += u" copy=\"" + right(chAllowCopy) + u"\"/>";
    x += Blanks(32) + u"</Encryption>" + Blanks(28) + u"</PDFOptions>";
    return x;
}

// An unticked box passes without any check. An empty owner password stops the run, while an
// overlong password only raises a question that the user may accept.
bool TFrameSecurity::Validate() {
    if (!chSecurityEnabled->Checked())
        return true;
    auto refocus = [](TspSkinEdit* e) {
        if (e->CanFocus())
            e->SetFocus();
    };
    if (txtOwnerPass->Text().empty()) {
        settings::ShowMessageDlg(siLang->GetText("errNoOwnerPass"), mtWarning,
                                 TMsgDlgButtons{mbOK});
        refocus(txtOwnerPass);
        return false;
    }
    TspSkinEdit* tooLong = nullptr;
    // Counts characters rather than UTF-8 bytes: 32 accented letters pass even though they take 64
    // bytes. The owner password is looked at first, and a single question is asked even if both
    // are too long.
    if (text::CodePointCount(txtOwnerPass->Text()) > kMaxPasswordLength)
        tooLong = txtOwnerPass;
    else if (text::CodePointCount(txtUserPass->Text()) > kMaxPasswordLength)
        tooLong = txtUserPass;
    if (!tooLong)
        return true;
    // On OK the long password stays as typed; nothing is shortened here.
    if (settings::ShowMessageDlg(siLang->GetText("warnPassLenght"), mtConfirmation,
                                 TMsgDlgButtons{mbOK, mbCancel}) == mrOk)
        return true;
    refocus(tooLong);
    return false;
}
