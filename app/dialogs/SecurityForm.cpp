/*
 * Opens a document through an office-file object and asks for its password while the open answers
 * KIV_E_PASSWORD. CheckDocument drives the exchange: it tries the file without a question first,
 * then shows one form in a loop, hands over the typed text and opens again. SetMode picks the text
 * and the visible controls for the round, and mode_ remembers it so that a language change can
 * show the same question again in the new language. The form closes through the modal results of
 * its two buttons, which CheckDocument reads.
 */
#include "app/dialogs/SecurityForm.h"

#include <QLineEdit>
#include <QPainter>

#include "app/dialogs/DialogEnv.h"
#include "components/KivStrings.h"
#include "components/graphicpanel/KivRichEdit.h"
#include "platform/com/ComPtr.h"
#include "platform/com/FailedCall.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/text/Text.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Picture.h"
#include "services/interfaces/OfficeFile.h"

std::function<void(TfrmCheckSecurity*)> TfrmCheckSecurity::ShowHook;

namespace {

// Both bits must be set: a document answering 4 gives 4 & 12 = 4, which differs from 12, so the
// notice is shown.
constexpr LONG kRequiredPermissions = 4 | 8;

// A padlock.
QImage LockPicture() {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of an ellipse
    // whose middle lies at y = 4 + 13 = 17, where the two straight legs start.
    p.drawArc(QRectF(13, 4, 22, 26), 0, 180 * 16);
    p.drawLine(QPointF(13, 17), QPointF(13, 22));
    p.drawLine(QPointF(35, 17), QPointF(35, 22));
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    p.setBrush(QColor(0xE8, 0xB0, 0x20));
    // Drawn after the legs so that the body covers their ends: it starts at y = 21 and they reach
    // down to 22.
    p.drawRoundedRect(QRectF(7, 21, 34, 24), 3, 3);
    p.setBrush(QColor(0x40, 0x30, 0x00));
    p.drawEllipse(QRectF(21, 28, 6, 6));
    return img;
}

// Overwrites a secret before its memory goes back.
template <typename S> void Wipe(S& s) {
    // The fill has to come before clear(), which sets the size to 0 and would leave nothing to
    // overwrite.
    std::fill(s.begin(), s.end(), typename S::value_type{});
    s.clear();
}

void WipeEdit(TspSkinEdit* edit) {
    if (QLineEdit* e = edit->LineEdit()) {
        QString t = e->text();
        t.fill(QChar(0));
        e->clear();
    }
}

// Owns a BSTR made from the UTF-16 text and overwrites its characters before freeing it. The value
// is null when the allocation fails, hence the test in the destructor.
struct BstrHolder {
    BSTR value = nullptr;
    explicit BstrHolder(const std::u16string& s)
        : value(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    ~BstrHolder() {
        if (value) {
            std::fill(value, value + SysStringLen(value), u'\0');
            SysFreeString(value);
        }
    }
};

} // namespace

TfrmCheckSecurity::TfrmCheckSecurity(TComponent* AOwner) : TForm(AOwner) {
    TspSkinData* skin = appdlg::SkinData();
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetCaption("Security");
    SetClientWidth(356);
    SetClientHeight(180);

    siLang = CreateFormLang(this, "TfrmCheckSecurity", "siLang");
    siLang->AddString("LabelPassword.Caption", "Password:");
    siLang->AddString("btnOK.Caption", "OK");
    siLang->AddString("btnCancel.Caption", "Cancel");

    SkinForm = new TspDynamicSkinForm(this);
    SkinForm->SetName("SkinForm");
    SkinForm->MinimizeButton = false;
    SkinForm->MaximizeButton = false;
    SkinForm->SizeAble = false;
    SkinForm->Draggable = false;
    SkinForm->SetSkinData(skin);

    spSkinBevel1 = vcl::MakeChild<TspSkinBevel>(this, this, "spSkinBevel1");
    spSkinBevel1->SetShape(bsTopLine);
    spSkinBevel1->SetBounds(0, 0, 356, 2);
    spSkinBevel1->SetSkinData(skin);

    Image1 = vcl::MakeChild<TImage>(this, this, "Image1", 12, 16, 48, 48);
    TBitmap bmp;
    bmp.SetImage(LockPicture());
    Image1->Picture()->Assign(&bmp);
    Image1->SetTransparent(true);

    reDescription = vcl::MakeChild<TKivRichEdit>(this, this, "reDescription", 72, 14, 272, 64);
    reDescription->SetVisible(false);

    LabelDescription = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelDescription");
    LabelDescription->SetWordWrap(true);
    LabelDescription->SetSkinData(skin);
    // The hidden reDescription lends its place to this label, so it has to be created first.
    LabelDescription->SetBounds(reDescription->Left(), reDescription->Top(), reDescription->Width(),
                                reDescription->Height());

    LabelPassword = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelPassword", 72, 90, 80, 16);
    LabelPassword->SetSkinData(skin);

    EditPassword = vcl::MakeChild<TspSkinEdit>(this, this, "EditPassword", 156, 87, 188, 21);
    EditPassword->SetPasswordChar('*');
    EditPassword->SetSkinData(skin);
    EditPassword->SetTabOrder(0);

    btnOK = vcl::MakeChild<TspSkinButton>(this, this, "btnOK", 180, 144, 80, 23);
    btnOK->SetModalResult(mrOk);
    btnOK->SetDefault(true);
    btnOK->SetSkinData(skin);

    btnCancel = vcl::MakeChild<TspSkinButton>(this, this, "btnCancel", 266, 144, 80, 23);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    btnCancel->SetSkinData(skin);

    // Attached after the controls exist, because the handler reaches SetMode, which uses the
    // labels, the edit and btnOK.
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    siLang->ChangeLanguage();
    OnShow = [this](TObject*) {
        if (ShowHook)
            vcl::msgq::QueueOnThread(MainThreadID(), [this] {
                // Tested again because the queued call runs later, when the form may have left its
                // modal loop or the hook may have been emptied.
                if (Modal() && ShowHook)
                    ShowHook(this);
            });
    };
}

TfrmCheckSecurity::~TfrmCheckSecurity() {
    WipeEdit(EditPassword);
}

void TfrmCheckSecurity::LoadTexts() {
    startPassword_ = siLang->GetText("StartPassword");
    warnWrongPass_ = siLang->GetText("warnWrongPass");
    SetCaption(siLang->GetTextOrDefault("capSecurity", "Security"));
    EditPassword->SetDefaultText(siLang->GetTextOrDefault("hintPassword", "Enter Password Here"));
}

void TfrmCheckSecurity::siLang_ChangeLanguage(TObject*) {
    // The cached texts are reloaded first, since SetMode builds the captions of modes 1 and 2 from
    // them.
    LoadTexts();
    SetMode(mode_);
}

// Values other than 1 and 2 show the permissions text, but 3 alone hides the password row and
// moves the focus to btnOK.
void TfrmCheckSecurity::SetMode(int mode) {
    mode_ = mode;
    switch (mode) {
    case 1:
        LabelDescription->SetCaption(
            KIVUTILS::FormatString(startPassword_, ExtractFileName(filePath_)));
        break;
    case 2:
        LabelDescription->SetCaption(warnWrongPass_);
        break;
    default:
        LabelDescription->SetCaption(siLang->GetTextOrDefault(
            "warnPermissions", "The document has restricted permissions!"));
        break;
    }
    const bool askPassword = mode != 3;
    LabelPassword->SetVisible(askPassword);
    EditPassword->SetVisible(askPassword);
    if (askPassword)
        SetActiveControl(EditPassword);
    else
        SetActiveControl(btnOK);
}

bool TfrmCheckSecurity::CheckDocument(IUnknown* officeFile, const std::string& path,
                                      long* openResult) {
    long ignored = 0;
    long& outcome = openResult ? *openResult : ignored;
    // Set before the first early return, so that a null object or one without the interface
    // reports E_FAIL.
    outcome = E_FAIL;
    if (!officeFile)
        return false;
    com::ComPtr<IKivOfficeFile> file;
    if (FAILED(officeFile->QueryInterface(IID_IKivOfficeFile, reinterpret_cast<void**>(&file))) ||
        !file)
        return false;
    const std::u16string widePath = text::Utf8ToUtf16(path);
    BstrHolder bpath(widePath);
    HRESULT hr = file->OpenFile(bpath.value, nullptr);
    outcome = hr;
    // S_OK is compared exactly, so another success code such as S_FALSE does not count as open. A
    // file that opens here returns without the permissions check further down.
    if (hr == S_OK)
        return true;
    if (hr != KIV_E_PASSWORD)
        return false;

    TComponent* owner = Application->MainForm() ? static_cast<TComponent*>(Application->MainForm())
                                                : static_cast<TComponent*>(Application);
    std::unique_ptr<TfrmCheckSecurity> dlg(new TfrmCheckSecurity(owner));
    dlg->filePath_ = path;
    dlg->SetMode(1);
    bool result = false;
    // A wrong password followed by the right one runs as mode 1, KIV_E_PASSWORD, mode 2, S_OK, and
    // leaves with result true. An error of another kind also ends the loop, with result false and
    // that code in outcome.
    for (;;) {
        if (dlg->ShowModal() != mrOk) {
            outcome = E_ABORT;
            result = false;
            break;
        }
        if (Application->MainForm())
            Application->MainForm()->Repaint();
        {
            // The inner block ends before the file is opened again, so the BSTR copy is already
            // overwritten and freed by then.
            std::string typed = dlg->EditPassword->Text();
            std::u16string wide = text::Utf8ToUtf16(typed);
            Wipe(typed);
            BstrHolder password(wide);
            Wipe(wide);
            file->set_Password(password.value);
        }
        hr = file->OpenFile(bpath.value, nullptr);
        outcome = hr;
        if (hr != KIV_E_PASSWORD) {
            result = hr == S_OK;
            break;
        }
        dlg->SetMode(2);
    }
    if (result) {
        LONG permissions = 0;
        // A failed call throws here, and the unique_ptr frees the form on the way out.
        com::CheckCall(file->get_Permissions(&permissions), "IKivOfficeFile::get_Permissions");
        if ((permissions & kRequiredPermissions) != kRequiredPermissions) {
            file->get_Permissions(&permissions);
            dlg->SetMode(3);
            // Refusing the notice returns false while outcome still holds S_OK, so openResult
            // alone does not tell whether the document may be used.
            result = dlg->ShowModal() == mrOk;
        }
    }
    return result;
}
