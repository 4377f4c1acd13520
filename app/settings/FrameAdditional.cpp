/*
 * Shows the extra options that fit the chosen output format and turns them into the XML for the
 * conversion. SetTarget stores the format code and shows the matching panels, and ResizeToPanels
 * fits the outer panel around them. GetOptionsXml later reads the controls for that same code.
 * Changes to the watermark controls go through handlers here that post a redraw notice, so the
 * page view can follow them.
 */
#include "app/settings/FrameAdditional.h"

#include "app/documents/FrameParts.h"
#include "platform/text/Text.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Format code and the key of its description; the last entry answers every other code.
struct Description {
    int code;
    const char* key;
};
constexpr Description kDescriptions[16] = {
    {513, "DescFormatPDF"},   {66, "DescFormatDOC"},   {65, "DescFormatDOCX"},
    {70, "DescFormatHTM"},    {71, "DescFormatMHT"},   {67, "DescFormatODT"},
    {68, "DescFormatRTF"},    {69, "DescFormatTXT"},   {1025, "DescFormatJPG"},
    {1026, "DescFormatTIFF"}, {1028, "DescFormatGIF"}, {1029, "DescFormatPNG"},
    {72, "DescFormatEPUB"},   {73, "DescFormatFB2"},   {74, "DescFormatMOBI"},
    {-1, "DescFormatUnknown"}};

// The large top coordinate places a new panel below those already docked, which gives the stacking
// order the constructor relies on.
TspSkinPanel* OptionPanel(TFrameAdditional* owner, TWinControl* parent, const char* name,
                          int height) {
    auto* p =
        vcl::MakeChild<TspSkinPanel>(owner, parent, name, 0, 10000, parent->ClientWidth(), height);
    p->SetAlign(alTop);
    return p;
}

// The order of the items matters: the option XML is derived from the selected index, not from the
// text.
TspSkinComboBox* ChoiceCombo(TFrameAdditional* owner, TWinControl* parent, const char* name,
                             std::initializer_list<const char*> items) {
    auto* c = vcl::MakeChild<TspSkinComboBox>(owner, parent, name, 96, 11, 150, 21);
    for (const char* i : items)
        c->Items()->Add(i);
    return c;
}

TspSkinStdLabel* Label(TFrameAdditional* owner, TWinControl* parent, const char* name,
                       const char* caption) {
    auto* l = vcl::MakeChild<TspSkinStdLabel>(owner, parent, name, 8, 14, 84, 16);
    l->SetCaption(caption);
    return l;
}

} // namespace

TFrameAdditional::TFrameAdditional(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameAdditional", "TFrameAdditional", 300, 420);

    PanelSettings =
        vcl::MakeChild<TspSkinExPanel>(this, this, "PanelSettings", 0, 0, Width(), Height());
    PanelSettings->SetAlign(alTop);
    PanelSettings->SetCaption("Additional");
    PanelSettings->ShowRollButton = true;
    PanelSettings->SetCaptionHeight(21);

    // Top-aligned panels stack in the order they are made.
    PanelJpegAdditional = OptionPanel(this, PanelSettings, "PanelJpegAdditional", 42);
    FrameJPEGAdditional = new TFrameJPEGAdditional(this);
    FrameJPEGAdditional->SetParent(PanelJpegAdditional);
    FrameJPEGAdditional->SetAlign(alClient);

    PanelTIFFAdditional = OptionPanel(this, PanelSettings, "PanelTIFFAdditional", 44);
    LabelCompression = Label(this, PanelTIFFAdditional, "LabelCompression", "Compression:");
    cmbTIFFCompression = ChoiceCombo(this, PanelTIFFAdditional, "cmbTIFFCompression",
                                     {"No Compression", "Lzw", "Rle", "CCITT3", "CCITT4"});

    PanelWatermark = OptionPanel(this, PanelSettings, "PanelWatermark", 142);
    FrameWatermark = new TFrameWatermark(this);
    FrameWatermark->SetParent(PanelWatermark);
    FrameWatermark->SetAlign(alClient);

    // Created before its panel because the panel's initial height comes from NeededHeight().
    FrameSecurity = new TFrameSecurity(this);
    PanelPDFAdditional =
        OptionPanel(this, PanelSettings, "PanelPDFAdditional", FrameSecurity->NeededHeight());
    FrameSecurity->SetParent(PanelPDFAdditional);
    FrameSecurity->SetAlign(alClient);
    // The security frame can change the height it needs, so its panel follows first and the outer
    // panel is then summed again.
    FrameSecurity->OnLayout = [this](TObject*) {
        PanelPDFAdditional->SetHeight(FrameSecurity->NeededHeight());
        ResizeToPanels();
    };

    PanelTXTAdditional = OptionPanel(this, PanelSettings, "PanelTXTAdditional", 44);
    LabelEncoding = Label(this, PanelTXTAdditional, "LabelEncoding", "Encoding:");
    cmbTextEncoding =
        ChoiceCombo(this, PanelTXTAdditional, "cmbTextEncoding", {"ANSI", "Unicode", "UTF-8"});

    // These assignments route the watermark frame's events through this frame. Where the watermark
    // frame has work of its own to do, the handler here calls it before posting the notice.
    TFrameWatermark* w = FrameWatermark;
    w->chWatemarkEnabled->OnClick = [this](TObject* s) {
        FrameWatermark_chWatemarkEnabled_Click(s);
    };
    w->SliderAlphaIn->OnChange = [this](TObject* s) { FrameWatermark_SliderAlphaIn_Change(s); };
    w->SliderAlphaIn->OnMouseUp = [this](TObject* s, TMouseButton, TShiftState, int, int) {
        FrameWatermark_SliderAlphaIn_Changed(s);
    };
    w->EditText->OnChange = [this](TObject* s) { FrameWatermark_EditText_Change(s); };
    w->ComboBoxFontName->OnChange = [this](TObject* s) {
        FrameWatermark_ComboBoxFontName_Change(s);
    };
    w->ComboBoxFontSize->OnChange = [this](TObject* s) {
        FrameWatermark_ComboBoxFontSize_Change(s);
    };
    // The style buttons and the alignment share one handler, since it only has to announce a
    // change.
    for (TspSkinSpeedButton* b :
         {w->ButtonBold, w->ButtonItalic, w->ButtonUnderline, w->ButtonStrikeOut})
        b->OnClick = [this](TObject* s) { FrameWatermark_ButtonBold_Click(s); };
    w->OnAlignChange = [this](TObject* s) { FrameWatermark_ButtonBold_Click(s); };
    w->ButtonColor->OnChangeColor = [this](TObject* s) {
        FrameWatermark_ButtonColor_ChangeColor(s);
    };
    // The panel folds itself on a click of its roll button; opening shows the target's panels.
    PanelSettings->OnChangeRollState = [this](TObject*) {
        // While folded, ResizeToPanels leaves the height alone, so the stored target is applied
        // again on opening.
        if (!PanelSettings->RollState())
            SetTarget(target_);
    };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    siLang->ChangeLanguage();
    // Code 0 has no options, so the frame starts with all option panels hidden. This must come
    // last, as SetTarget uses every panel made above.
    SetTarget(0);
}

TFrameAdditional::~TFrameAdditional() {
    document_ = nullptr;
}

// Maps a format code to the bit set of panels shown for it. For example, 1025 (JPG) gives
// watermark and JPEG, 69 (TXT) gives text only, and an unlisted code gives 0, no panel.
unsigned TFrameAdditional::PanelSet(int target) {
    switch (target) {
    case 513:
        return kWatermark | kSecurity;
    case 1025:
        return kWatermark | kJpeg;
    case 1026:
        return kWatermark | kTiff;
    case 1028:
    case 1029:
        return kWatermark;
    case 69:
        return kText;
    default:
        return 0;
    }
}

// Tells which options are written, as opposed to which panels are shown. The two differ for 72, 73
// and 74: these show no panel, yet use the set of 513.
unsigned TFrameAdditional::OptionsSet(int target) {
    // Books are written through PDF and carry its watermark and security.
    if (target == 72 || target == 73 || target == 74)
        return PanelSet(513);
    return PanelSet(target);
}

// Applies a format code: hides all panels, shows those in its set, then fits the height. The
// closing notice is needed because a new target can turn the watermark on or off without a click
// on its controls.
void TFrameAdditional::SetTarget(int16_t target) {
    for (TspSkinPanel* p : {PanelJpegAdditional, PanelTIFFAdditional, PanelWatermark,
                            PanelPDFAdditional, PanelTXTAdditional})
        p->SetVisible(false);
    target_ = target;
    const unsigned set = PanelSet(target);
    PanelWatermark->SetVisible(set & kWatermark);
    PanelPDFAdditional->SetVisible(set & kSecurity);
    PanelJpegAdditional->SetVisible(set & kJpeg);
    PanelTIFFAdditional->SetVisible(set & kTiff);
    PanelTXTAdditional->SetVisible(set & kText);
    // Re-docking puts the security panel back at the top of the stack.
    PanelPDFAdditional->SetAlign(alNone);
    PanelPDFAdditional->SetTop(0);
    PanelPDFAdditional->SetAlign(alTop);
    ResizeToPanels();
    NotifyWatermarkChanged();
}

void TFrameAdditional::ResizeToPanels() {
    if (PanelSettings->RollState())
        return; // stays folded until opened
    int h = 0;
    for (TspSkinPanel* p : {PanelJpegAdditional, PanelTIFFAdditional, PanelWatermark,
                            PanelPDFAdditional, PanelTXTAdditional})
        if (p->Visible())
            h += p->Height();
    // The difference between outer and client height is the caption and border, which must be
    // added to the sum. For 1025 at the initial heights the panels take 142 + 42 = 184 pixels,
    // plus that difference.
    const int chrome = PanelSettings->Height() - PanelSettings->ClientHeight();
    PanelSettings->SetHeight(h + chrome);
}

std::u16string TFrameAdditional::GetTiffOptionsXml() const {
    // With nothing selected the index is -1, which is raised to 0, "No Compression". Other indexes
    // are written as they are, so CCITT4 gives 4.
    const int c = std::max(0, cmbTIFFCompression->ItemIndex());
    return u"<TIFFOptions>" + std::u16string(28, u' ') + u"<Compression>" +
           text::Utf8ToUtf16(IntToStr(c)) + u"</Compression>" + std::u16string(22, u' ') +
           u"</TIFFOptions>";
}

std::u16string TFrameAdditional::GetTextOptionsXml() const {
    // The service numbers the encodings the other way round from the list.
    const int i = cmbTextEncoding->ItemIndex();
    // UTF-8 (index 2) is written as 0, Unicode as 1, and ANSI as 2; no selection also counts as
    // ANSI.
    const char16_t* e = i == 2 ? u"0" : i == 1 ? u"1" : u"2";
    return u"<TXTOptions>" + std::u16string(28, u' ') + u"<Encoding>" + e + u"</Encoding>" +
           std::u16string(24, u' ') + u"</TXTOptions>";
}

// Joins the watermark, if ticked, with at most one format-specific block. For 513 with both boxes
// ticked that is the watermark followed by the security XML; with neither ticked the result is an
// empty string, without an Options element.
std::u16string TFrameAdditional::GetOptionsXml() const {
    std::u16string content;
    const unsigned set = OptionsSet(target_);
    if ((set & kWatermark) && FrameWatermark->chWatemarkEnabled->Checked())
        content += FrameWatermark->GetWatermarkXml();
    if (set) {
        // An unticked security box falls through to the tests below, which then fail too, because
        // no set combines security with JPEG, TIFF or text.
        if ((set & kSecurity) && FrameSecurity->chSecurityEnabled->Checked())
            content += FrameSecurity->GetSecurityXml();
        else if (set & kJpeg)
            content += FrameJPEGAdditional->GetOptionsXml();
        else if (set & kTiff)
            content += GetTiffOptionsXml();
        else if (set & kText)
            content += GetTextOptionsXml();
    }
    if (content.empty())
        return {};
    return u"<Options>" + content + u"</Options>";
}

std::string TFrameAdditional::GetFormatDescription(int16_t code) const {
    // Read at each call: the main window asks during a change of language, before or after
    // this frame has heard of it.
    size_t i = 0;
    // Stops at the final entry without comparing its code, so the index stays in range and an
    // unknown code gets "DescFormatUnknown".
    while (i + 1 < std::size(kDescriptions) && kDescriptions[i].code != code)
        ++i;
    return siLang->GetText(kDescriptions[i].key);
}

// Goes by PanelSet, not OptionsSet, so it answers false for the book formats even when the box is
// ticked and GetOptionsXml would include the watermark.
bool TFrameAdditional::IsWatermarkActive() const {
    return (PanelSet(target_) & kWatermark) && FrameWatermark->chWatemarkEnabled->Checked();
}

void TFrameAdditional::SetDefaults() {
    FrameWatermark->SetDefaults();
    // Index 2 is UTF-8, which GetTextOptionsXml writes as 0.
    cmbTextEncoding->SetItemIndex(2);
    cmbTIFFCompression->SetItemIndex(0);
}

void TFrameAdditional::Shutdown() {
    FrameWatermark->Shutdown();
    document_ = nullptr;
}

void TFrameAdditional::SetDocument(IUnknown* officeFile) {
    document_ = officeFile;
}

// Posts the notice that the watermark may look different. Without a PostNotify it does nothing.
void TFrameAdditional::NotifyWatermarkChanged() {
    if (PostNotify)
        PostNotify(kMsgRedrawPage, static_cast<WPARAM>(kWatermarkChanged), 0);
}

// The watermark frame's own handler runs first, so that its controls are up to date before the
// notice goes out.
void TFrameAdditional::FrameWatermark_chWatemarkEnabled_Click(TObject* Sender) {
    FrameWatermark->chWatemarkEnabled_Click(Sender);
    FrameWatermark->Repaint();
    NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_SliderAlphaIn_Change(TObject* Sender) {
    FrameWatermark->SliderAlphaIn_Change(Sender);
    FrameWatermark->Repaint();
    NotifyWatermarkChanged();
}

// Runs when the mouse button is released on the slider and posts once more for the final position.
void TFrameAdditional::FrameWatermark_SliderAlphaIn_Changed(TObject*) {
    NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_EditText_Change(TObject*) {
    NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_ComboBoxFontName_Change(TObject*) {
    NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_ComboBoxFontSize_Change(TObject* Sender) {
    FrameWatermark->ComboBoxFontSize_Change(Sender);
    // The size box can be empty while a new number is being typed; no redraw is asked for until it
    // holds text again.
    if (!FrameWatermark->ComboBoxFontSize->Text().empty())
        NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_ButtonBold_Click(TObject*) {
    NotifyWatermarkChanged();
}

void TFrameAdditional::FrameWatermark_ButtonColor_ChangeColor(TObject*) {
    NotifyWatermarkChanged();
}

void TFrameAdditional::PanelSettings_ClickRollButton(TObject*) {
    // Opening runs SetTarget through the panel's roll-state event.
    PanelSettings->SetRollState(!PanelSettings->RollState());
}

// Replaces the text of entry 0 in place, so the indexes that GetTiffOptionsXml writes keep their
// meaning in every language.
void TFrameAdditional::siLang_ChangeLanguage(TObject*) {
    // The other compressions are known by their names.
    cmbTIFFCompression->Items()->SetString(
        0, siLang->GetTextOrDefault("sNoCompression", "No Compression"));
}
