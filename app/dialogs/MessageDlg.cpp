/*
 * Shows a skinned modal message box and returns the modal result that ended it. The two entry
 * functions build a dialog on the stack frame's behalf, set the text, the kind and the buttons in
 * that order, and then block in ShowModal. Setting the text or the kind can make the text area ask
 * for more room, which edMsgResizeRequest answers by growing the form. The check box and the
 * countdown are set before that, because the layout reserves the check box's height and FormShow
 * starts the timer from countdown_. A button, Escape and a run-out countdown end the dialog
 * through SetModalResult.
 */
#include "app/dialogs/MessageDlg.h"

#include <algorithm>

#include <QPainter>
#include <cmath>

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageText.h"
#include "components/kivcontrols/KivFormShadow.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Picture.h"

// Shared by all dialogs of this class. While it is empty, FormShow queues nothing.
std::function<void(TFormMessageDlg*)> TFormMessageDlg::ShowHook;

namespace {

// One possible button. The bit is a position, not a mask, so it goes through MsgBtn before it is
// tested; the English text serves when the language store has none for the key.
struct ButtonInfo {
    int bit;
    const char* key;
    const char* english;
    int result;
};

// The order of ShowMessageDlg.
const ButtonInfo kShortOrder[] = {
    {mbOK, "IDS_1", "OK", mrOk},
    {mbYes, "IDS_2", "Yes", mrYes},
    {mbYesToAll, "IDS_3", "Yes to all", mrYesToAll},
    {mbNo, "IDS_4", "No", mrNo},
    {mbNoToAll, "IDS_5", "No to all", mrNoToAll},
    {mbCancel, "IDS_6", "Cancel", mrCancel},
    {mbAbort, "IDS_7", "Abort", mrAbort},
    {mbRetry, "IDS_8", "Retry...", mrRetry},
    {mbIgnore, "IDS_9", "Ignore", mrIgnore},
    {mbHelp, "IDS_10", "Help", mrMsgHelp},
    {mbAll, "IDS_11", "All", mrAll},
};

// The order of ShowMessageDlgEx: Cancel comes last.
const ButtonInfo kLongOrder[] = {
    {mbOK, "IDS_1", "OK", mrOk},
    {mbYes, "IDS_2", "Yes", mrYes},
    {mbYesToAll, "IDS_3", "Yes to all", mrYesToAll},
    {mbNo, "IDS_4", "No", mrNo},
    {mbNoToAll, "IDS_5", "No to all", mrNoToAll},
    {kMsgBtnSave, "IDS_18", "Save", mrMsgSave},
    {kMsgBtnSaveAll, "IDS_19", "Save all", mrMsgSaveAll},
    {kMsgBtnSaveAs, "IDS_20", "Save as...", mrMsgSaveAs},
    {kMsgBtnNotSave, "IDS_21", "Not save", mrMsgNotSave},
    {kMsgBtnOpen, "IDS_22", "Open", mrMsgOpen},
    {kMsgBtnOpenFolder, "IDS_23", "Open folder", mrMsgOpenFolder},
    {mbAbort, "IDS_7", "Abort", mrAbort},
    {mbRetry, "IDS_25", "Retry", mrRetry},
    {mbIgnore, "IDS_9", "Ignore", mrIgnore},
    {mbHelp, "IDS_10", "Help", mrMsgHelp},
    {mbAll, "IDS_11", "All", mrAll},
    {mbCancel, "IDS_6", "Cancel", mrCancel},
};

struct KindInfo {
    const char* key;
    const char* english;
};
// Indexed directly by the kind value, so the entries must stay in the order of kMsgWarning (0) to
// kMsgConfirmation (3). UpdateCaption relies on exactly these four.
const KindInfo kKinds[] = {{"IDS_33", "Warning"},
                           {"IDS_34", "Error"},
                           {"IDS_35", "Information"},
                           {"IDS_36", "Confirmation"}};

// The kinds' pictures, drawn once: a triangle with "!", a cross, an "i" and a "?".
QImage KindPicture(uint8_t kind) {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; the corners outside the shape
    // then let the panel show through.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(28);
    p.setFont(f);
    QColor fill;
    QString mark;
    switch (kind) {
    case kMsgWarning: {
        const QPointF tri[] = {{24, 3}, {46, 44}, {2, 44}};
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
        p.setBrush(QColor(0xFF, 0xC8, 0x20));
        p.drawPolygon(tri, 3);
        p.setPen(Qt::black);
        // The mark is centred in a box from y 12 to 46, so its middle is at 29 instead of 24. That
        // puts it in the wide lower part of the triangle.
        p.drawText(QRect(0, 12, 48, 34), Qt::AlignCenter, QStringLiteral("!"));
        return img;
    }
    case kMsgError:
        fill = QColor(0xD0, 0x20, 0x20);
        mark = QStringLiteral("\u00D7");
        break;
    case kMsgInformation:
        fill = QColor(0x20, 0x60, 0xD0);
        mark = QStringLiteral("i");
        break;
    // Confirmation is drawn here, as would be a kind without a case of its own.
    default:
        fill = QColor(0x20, 0x80, 0x40);
        mark = QStringLiteral("?");
        break;
    }
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(3, 3, 42, 42));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, mark);
    return img;
}

// Creates one picture hidden at the left edge. Its top of 0 is provisional: PlacePictures centres
// it and SetKind decides whether it shows.
TImage* MakeKindImage(TFormMessageDlg* form, TWinControl* parent, const char* name, uint8_t kind) {
    auto* img = vcl::MakeChild<TImage>(form, parent, name, 7, 0, 48, 48);
    TBitmap bmp;
    bmp.SetImage(KindPicture(kind));
    img->Picture()->Assign(&bmp);
    img->SetTransparent(true);
    img->SetVisible(false);
    return img;
}

} // namespace

// The list exists from the start, so a caller can add captions without creating it. Constructor
// and destructor are defined here because the header only declares TStringList, and unique_ptr
// needs the full type to delete it.
tagTKivMsgDlgParams::tagTKivMsgDlgParams() : ExtraButtons(std::make_unique<TStringList>()) {}
tagTKivMsgDlgParams::~tagTKivMsgDlgParams() = default;

TFormMessageDlg::TFormMessageDlg(TComponent* AOwner) : TForm(AOwner) {
    TspSkinData* skin = appdlg::SkinData();
    const TspSkinColors colors = spskin::ColorsOf(skin);
    SetBorderStyle(bsDialog);
    // With no active form there is nothing to centre on, so the screen is used.
    SetPosition(Screen->ActiveForm() ? poOwnerFormCenter : poScreenCenter);
    // The form must see keys before the focused button does, or FormShortCut would miss Escape.
    SetKeyPreview(true);
    SetClientWidth(307);
    SetClientHeight(136);
    Constraints()->SetMinWidth(280);
    Constraints()->SetMaxWidth(640);
    Constraints()->SetMinHeight(140);
    Constraints()->SetMaxHeight(480);

    // Must come before the check box caption and UpdateCaption, which both read their texts from
    // it.
    siLang1 = CreateFormLang(this, "TFormMessageDlg", "siLang1");
    for (const auto& b : kLongOrder)
        siLang1->AddString(b.key, b.english);
    // The short order has its own Retry text under this key, while the long order uses IDS_25, so
    // the loop above does not register it.
    siLang1->AddString("IDS_8", "Retry...");
    for (const auto& k : kKinds)
        siLang1->AddString(k.key, k.english);
    siLang1->AddString("IDS_0", "Don't show this message again");

    pnlBtns = vcl::MakeChild<TspSkinPanel>(this, this, "pnlBtns");
    pnlBtns->SetHeight(42);
    pnlBtns->SetAlign(alBottom);
    pnlBtns->SetSkinData(skin);
    pnlBtns->OnResize = [this](TObject* s) { pnlBtnsResize(s); };

    Bevel = vcl::MakeChild<TspSkinBevel>(this, this, "Bevel");
    Bevel->SetShape(bsTopLine);
    Bevel->SetHeight(2);
    Bevel->SetAlign(alBottom);
    Bevel->SetSkinData(skin);

    // Takes what the two bottom-aligned controls leave: 136 - 42 - 2 = 92 pixels at the initial
    // client height. The controls placed on it below compute their bounds from its size, so it has
    // to be aligned first.
    pnlMain = vcl::MakeChild<TPanel>(this, this, "pnlMain");
    pnlMain->SetBevelOuter(bvNone);
    pnlMain->SetAlign(alClient);
    pnlMain->SetColor(colors.cWindow);
    pnlMain->OnResize = [this](TObject* s) { pnlMainResize(s); };

    imgWarning = MakeKindImage(this, pnlMain, "imgWarning", kMsgWarning);
    imgError = MakeKindImage(this, pnlMain, "imgError", kMsgError);
    imgInformation = MakeKindImage(this, pnlMain, "imgInformation", kMsgInformation);
    imgConfirmation = MakeKindImage(this, pnlMain, "imgConfirmation", kMsgConfirmation);

    chbCheck = vcl::MakeChild<TspSkinCheckBox>(this, pnlMain, "chbCheck");
    chbCheck->SetSkinData(skin);
    chbCheck->SetCaption(siLang1->GetText("IDS_0"));
    // Starts at the text's left edge of 64 and leaves 14 on the right, hence the 78. The bottom
    // anchor keeps it at the lower edge when the form grows.
    chbCheck->SetBounds(64, pnlMain->Height() - 22, pnlMain->Width() - 78, 20);
    chbCheck->SetAnchors({akLeft, akRight, akBottom});
    chbCheck->SetVisible(false);

    edMsg = vcl::MakeChild<TMessageText>(this, pnlMain, "edMsg");
    edMsg->SetColor(colors.cWindow);
    edMsg->Font()->SetColor(colors.cBtnText);
    edMsg->SetBounds(64, 8, pnlMain->Width() - 64 - 14, 20);
    edMsg->SetAnchors({akLeft, akTop, akRight});
    edMsg->OnEnter = [this](TObject* s) { edMsgEnter(s); };
    edMsg->OnLinkClick = [this](TObject* s, const std::string& l) { edMsgLinkClick(s, l); };
    // Bound after SetBounds, so the initial placement does not trigger a resize request before
    // there is a text.
    edMsg->OnResizeRequest = [this](TObject* s, const TRect& r) { edMsgResizeRequest(s, r); };

    DynamicSkinForm = new TspDynamicSkinForm(this);
    DynamicSkinForm->SetName("DynamicSkinForm");
    DynamicSkinForm->SystemMenu = false;
    DynamicSkinForm->MinimizeButton = false;
    DynamicSkinForm->MaximizeButton = false;
    // Without a close button the user answers with one of the buttons or with Escape.
    DynamicSkinForm->CloseButton = false;
    DynamicSkinForm->SizeAble = false;
    DynamicSkinForm->SetSkinData(skin);

    Timer = new TTimer(this);
    Timer->SetName("Timer");
    // Stays off until FormShow, so that time spent building the dialog does not count.
    Timer->SetEnabled(false);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };

    FormShadow = new TKivFormShadow(this);
    FormShadow->SetName("FormShadow");
    FormShadow->SetSkinDataName("FormNoShadow");
    FormShadow->SetAlpha(255);
    FormShadow->SetSkinData(skin);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormShortCut(s, k, sh); };
    UpdateCaption();
}

TFormMessageDlg::~TFormMessageDlg() {
    // Expires the weak pointers held by queued calls before the rest of the form is torn down.
    alive_.reset();
}

// Returns null for kMsgCustom and for unknown values. SetKind takes null to mean that no picture
// is shown and the text may use the space.
TImage* TFormMessageDlg::KindImage() const {
    switch (kind_) {
    case kMsgWarning:
        return imgWarning;
    case kMsgError:
        return imgError;
    case kMsgInformation:
        return imgInformation;
    case kMsgConfirmation:
        return imgConfirmation;
    default:
        return nullptr;
    }
}

void TFormMessageDlg::SetMessageText(const std::string& text) {
    edMsg->SetText(text);
    // The line count reflects the layout after SetText, including growth made by
    // edMsgResizeRequest; longer texts keep that size.
    if (edMsg->LineCount() == 1) {
        // Fit the dialog to one line, keeping its proportions.
        const int d = edMsg->ClientWidth() - (Canvas()->TextWidth(text) + kSpacing);
        // d is the unused width beside the text. With d = 63 the form becomes 63 narrower and 63 /
        // 1.96875 = 32 lower. A negative d enlarges it instead, and the form's constraints still
        // limit the result.
        SetBounds(Left(), Top(), Width() - d,
                  Height() - static_cast<int>(std::lround(d / kProportion)));
    }
}

void TFormMessageDlg::SetKind(uint8_t kind) {
    // Stored first, because KindImage and UpdateCaption below both read it.
    kind_ = kind;
    for (TImage* img : {imgWarning, imgError, imgInformation, imgConfirmation})
        img->SetVisible(img == KindImage());
    // Without a picture the text has margins of 14 on both sides; with one it starts at 64, clear
    // of the picture that ends at 7 + 48 = 55. A changed width makes the text wrap anew and
    // request its height, so this call can also resize the form.
    if (!KindImage())
        edMsg->SetBounds(14, edMsg->Top(), pnlMain->Width() - 28, edMsg->Height());
    else
        edMsg->SetBounds(64, edMsg->Top(), pnlMain->Width() - 64 - 14, edMsg->Height());
    PlacePictures();
    UpdateCaption();
}

// Sets the starting value and shows it in the caption; the timer is started by FormShow. A value
// of 0 or less means no countdown.
void TFormMessageDlg::SetCountdown(int seconds) {
    countdown_ = seconds;
    UpdateCaption();
}

void TFormMessageDlg::UpdateCaption() {
    std::string caption;
    // Kinds 0 to 3 have a title in kKinds; others take the application's title. A warning with ten
    // seconds left reads "Warning (10)".
    if (kind_ < 4)
        caption = siLang1->GetTextOrDefault(kKinds[kind_].key, kKinds[kind_].english);
    else
        caption = Application->Title();
    if (countdown_ > 0)
        caption += " (" + std::to_string(countdown_) + ")";
    SetCaption(caption);
}

// Collects captions and results first, then creates the controls, so that standard and extra
// buttons share one index for defaultButton. It appends to buttons_ without clearing it, so it is
// meant to be called once per dialog.
void TFormMessageDlg::CreateButtons(uint32_t buttons, bool extendedOrder, const TStrings* extra,
                                    int defaultButton) {
    struct Made {
        std::string caption;
        int result;
    };
    std::vector<Made> list;
    if (extendedOrder) {
        // The table, not the bit number, decides the order: Cancel is listed last here although
        // its bit is lower than that of Save.
        for (const auto& b : kLongOrder)
            if (buttons & MsgBtn(b.bit))
                list.push_back({siLang1->GetTextOrDefault(b.key, b.english), b.result});
    } else {
        for (const auto& b : kShortOrder)
            if (buttons & MsgBtn(b.bit))
                list.push_back({siLang1->GetTextOrDefault(b.key, b.english), b.result});
    }
    // Extra buttons answer by position, so the second one gives mrMsgExtra + 1 = 21.
    if (extra)
        for (int i = 0; i < extra->Count(); ++i)
            list.push_back({extra->Strings(i), mrMsgExtra + i});

    for (const Made& m : list) {
        auto* btn = new TspSkinButton(this);
        btn->SetParent(pnlBtns);
        btn->SetCaption(m.caption);
        btn->SetTag(m.result);
        btn->SetBounds(0, (pnlBtns->Height() - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
        btn->SetSkinDataName("resizebutton");
        btn->SetSkinData(appdlg::SkinData());
        btn->SetTabStop(true);
        // The result travels in the button's Tag; setting it as the modal result ends ShowModal.
        btn->OnClick = [this, btn](TObject*) { SetModalResult(static_cast<int>(btn->Tag())); };
        buttons_.push_back(btn);
    }
    if (!buttons_.empty()) {
        // An index outside the list falls back to the first button: 5 with two buttons gives 0.
        const int index = defaultButton >= 0 && defaultButton < static_cast<int>(buttons_.size())
                              ? defaultButton
                              : 0;
        buttons_[index]->SetDefault(true);
        SetActiveControl(buttons_[index]);
    }
    // A caption longer than the standard width widens its button (skin margins included).
    int needed = kSpacing;
    // Four buttons of standard width need 7 + 4 * 87 = 355, more than the initial 307, so the form
    // is widened. Two need 181 and fit.
    for (TspSkinButton* b : buttons_) {
        b->SetWidth(TAppCaptionFitting::ButtonWidth(b, kButtonWidth));
        needed += b->Width() + kSpacing;
    }
    if (ClientWidth() < needed)
        SetClientWidth(needed);
    // Called directly because the form may not have changed its width, in which case no resize
    // event would place the new buttons.
    pnlBtnsResize(pnlBtns);
}

// Centres the row. Two buttons of 80 in a width of 307 make a block of 181 including outer gaps,
// so they start at (307 - 181) / 2 + 7 = 70 and at 157, leaving 70 on the right.
void TFormMessageDlg::pnlBtnsResize(TObject*) {
    int block = kSpacing;
    for (TspSkinButton* b : buttons_)
        block += b->Width() + kSpacing;
    int left = (ClientWidth() - block) / 2 + kSpacing;
    for (TspSkinButton* b : buttons_) {
        b->SetBounds(left, (pnlBtns->Height() - kButtonHeight) / 2, b->Width(), kButtonHeight);
        left += b->Width() + kSpacing;
    }
}

// Moves hidden pictures too, so whichever one SetKind shows is already centred. In a panel 92 high
// the top is 22.
void TFormMessageDlg::PlacePictures() {
    for (TImage* img : {imgWarning, imgError, imgInformation, imgConfirmation})
        img->SetTop((pnlMain->Height() - img->Height()) / 2);
}

void TFormMessageDlg::pnlMainResize(TObject*) {
    PlacePictures();
}

// Gives the text its full height, grows the form if the panel is too low, and centres the text
// above the check box. Growing may widen the text area through its anchors; that nested request is
// held back by requesting_, and the loop in TMessageText::RequestResize asks again with the new
// width.
void TFormMessageDlg::edMsgResizeRequest(TObject*, const TRect& Rect) {
    edMsg->SetBounds(Rect.left, Rect.top, Rect.Width(), Rect.Height());
    const int c = chbCheck->Visible() ? chbCheck->Height() : 0;
    const int h = edMsg->Height();
    const int free = pnlMain->Height() - c;
    // The text needs 20 pixels of air. A text 100 high in a panel of 92 without a check box lacks
    // 100 + 20 - 92 = 28.
    const int grow = h + 20 - free;
    if (grow > 0) {
        // Grow the whole lack at once (in halves the text would stay cut); the width keeps
        // the proportion.
        const int newHeight = Height() + grow;
        // The width never shrinks here. A new height of 192 asks for at least 378.
        const int newWidth =
            std::max(Width(), static_cast<int>(std::lround(newHeight * kProportion)));
        SetBounds(Left(), Top(), newWidth, newHeight);
    }
    // Never negative, so a text taller than the panel still shows its beginning.
    edMsg->SetTop(std::max(0, (pnlMain->Height() - c - edMsg->Height()) / 2));
}

// Hands the focus on to the panel, so the read-only text does not keep it.
void TFormMessageDlg::edMsgEnter(TObject*) {
    pnlMain->SetFocus();
}

void TFormMessageDlg::edMsgLinkClick(TObject*, const std::string& Link) {
    // The shell's answer is not checked: a link it cannot open is ignored.
    appdlg::ShellOpen(Link);
}

void TFormMessageDlg::FormShow(TObject*) {
    if (countdown_ > 0)
        Timer->SetEnabled(true);
    edMsg->Invalidate();
    // Queued instead of called at once, because OnShow comes before the modal loop is running. The
    // hook is tested again later since it may have been cleared meanwhile, and the alive test
    // comes first so that a freed dialog is not touched.
    if (ShowHook)
        vcl::msgq::QueueOnThread(MainThreadID(), [this, alive = std::weak_ptr<bool>(alive_)] {
            // The dialog may have been answered and freed before this runs.
            if (!alive.expired() && Modal() && ShowHook)
                ShowHook(this);
        });
}

void TFormMessageDlg::FormClose(TObject*, TCloseAction&) {
    // A button may answer before the countdown ends; no tick should follow.
    Timer->SetEnabled(false);
}

void TFormMessageDlg::FormShortCut(TObject*, WORD& Key, TShiftState) {
    // Works even when the set has no Cancel button, so callers must be ready for mrCancel.
    // Clearing the key keeps it from being handled further.
    if (Key == VK_ESCAPE) {
        Key = 0;
        SetModalResult(mrCancel);
    }
}

// From 3 the caption shows 2, then 1, and the third tick closes the dialog. The result is
// mrCancel, the same as for Escape, so a caller cannot tell a timeout from a refusal.
void TFormMessageDlg::TimerTimer(TObject*) {
    --countdown_;
    if (countdown_ <= 0) {
        Timer->SetEnabled(false);
        countdown_ = 0;
        UpdateCaption();
        SetModalResult(mrCancel);
        return;
    }
    UpdateCaption();
}

// Uses the short order, which has none of the program's own buttons such as Save; those need
// ShowMessageDlgEx.
int ShowMessageDlg(const std::string& text, uint8_t kind, uint16_t buttons) {
    std::unique_ptr<TFormMessageDlg> dlg(new TFormMessageDlg(nullptr));
    dlg->SetMessageText(text);
    dlg->SetKind(kind);
    dlg->CreateButtons(buttons, false, nullptr, 0);
    return dlg->ShowModal();
}

// Options may be null, which means no check box, no countdown, no extra buttons and the first
// button as default.
int ShowMessageDlgEx(const std::string& text, uint8_t kind, uint32_t buttons,
                     tagTKivMsgDlgParams* options) {
    std::unique_ptr<TFormMessageDlg> dlg(new TFormMessageDlg(nullptr));
    if (options) {
        if (options->ShowCheckBox) {
            if (!options->CheckBoxCaption.empty())
                dlg->chbCheck->SetCaption(options->CheckBoxCaption);
            dlg->chbCheck->SetChecked(options->Checked);
            // Must be visible before the text is set, as edMsgResizeRequest reserves its height
            // only then.
            dlg->chbCheck->SetVisible(true);
        }
        if (options->AutoClose)
            dlg->SetCountdown(options->Seconds);
    }
    dlg->SetMessageText(text);
    dlg->SetKind(kind);
    dlg->CreateButtons(buttons, true, options ? options->ExtraButtons.get() : nullptr,
                       options ? options->DefaultButton : 0);
    const int result = dlg->ShowModal();
    // Read while the dialog still exists. It is written back whatever the answer was, Cancel
    // included.
    if (options && options->ShowCheckBox)
        options->Checked = dlg->chbCheck->Checked();
    return result;
}
