/*
 * Lets the user design a text watermark and writes it as a drawing element, either for a run or
 * scaled for the preview. Both forms come from ElementXml, which reads the controls at the moment
 * of the call, so there is no separate copy of the settings to keep current. The direction is an
 * index shared by the menu, the button's arrow and the list of points. The size box is checked in
 * three places: per key, per change of text, and finally on Enter or when the focus leaves, where
 * the value is brought into 8 to 500. Slider and number edit mirror each other under a common
 * flag.
 */
#include "app/settings/FrameWatermark.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "app/dialogs/CaptionFitting.h"
#include "app/documents/EscapeXml.h"
#include "app/documents/FrameParts.h"
#include "app/settings/SettingsHooks.h"
#include "platform/text/Text.h"
#include "platform/vcl/SysUtils.h"

namespace {

// The directions' item names, and what the user sees of them: the way the text runs.
const char* const kAlignCaptions[] = {"LB_RT", "LT_RB", "Center", "CTB"};
const char* const kAlignGlyphs[] = {"\u2197", "\u2198", "\u2192", "\u2193"};
// Start x, start y, end x, end y on a grid of 0 to 10 with y growing downward. Row 0 runs from (0,
// 10), lower left, to (10, 0), upper right, like its arrow. The three tables share one index and
// must keep the same order.
const int kAlignPoints[4][4] = {{0, 10, 10, 0}, {0, 0, 10, 10}, {0, 5, 10, 5}, {5, 0, 5, 10}};

std::u16string W(const std::string& s) {
    return text::Utf8ToUtf16(s);
}

// name="value" and the separator that follows it.
void Attr(std::u16string& out, const char* name, const std::u16string& value, bool last = false) {
    // The value is inserted as it is, so user text has to be escaped by the caller. With `last`
    // set, the element is closed instead of a blank being left for the next attribute.
    out += W(name);
    out += u"=\"";
    out += value;
    out += last ? u"\"/>" : u"\" ";
}
void Attr(std::u16string& out, const char* name, const std::string& value, bool last = false) {
    Attr(out, name, W(value), last);
}

// Null when the peer is not a Qt combo box or is not editable, so callers test the result.
QLineEdit* SizeLineEdit(TComboBox* combo) {
    auto* qc = qobject_cast<QComboBox*>(combo->Peer());
    return qc ? qc->lineEdit() : nullptr;
}

// Typed keys reach the combo's line edit, not the combo: the size box's key and exit
// handlers see them here.
class SizeBoxFilter : public QObject {
public:
    SizeBoxFilter(TFrameWatermark* frame, QObject* parent) : QObject(parent), frame_(frame) {}

protected:
    // Returning true swallows the event; false lets the line edit handle it as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            const QString t = ke->text();
            // Keys without text, such as the arrows, and Ctrl shortcuts such as copy and paste go
            // through unchecked.
            if (t.isEmpty() || (ke->modifiers() & Qt::ControlModifier))
                return false;
            char16_t key = t.at(0).unicode();
            // Of the control characters, only backspace (8) and Enter (13) go to the handler; Tab
            // and Escape keep their usual effect.
            if (key < 0x20 && key != 8 && key != 13)
                return false;
            // The key is passed by reference: the handler sets it to 0 to refuse or consume it,
            // and the return value below follows from that.
            frame_->ComboBoxFontSize_KeyPress(frame_->ComboBoxFontSize, key);
            return key == 0;
        }
        if (e->type() == QEvent::FocusOut)
            frame_->ComboBoxFontSize_Exit(frame_->ComboBoxFontSize);
        return false;
    }

private:
    TFrameWatermark* frame_;
};

} // namespace

TFrameWatermark::TFrameWatermark(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameWatermark", "TFrameWatermark", 300, 142);

    chWatemarkEnabled =
        vcl::MakeChild<TspSkinCheckBox>(this, this, "chWatemarkEnabled", 8, 4, 200, 20);
    chWatemarkEnabled->SetCaption("Watermark");
    LabelText = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelText", 8, 30, 50, 16);
    LabelText->SetCaption("Text:");
    EditText = vcl::MakeChild<TspSkinEdit>(this, this, "EditText", 60, 28, 232, 21);
    EditText->SetText("WATERMARK TEXT");
    EditText->SetDefaultText("<Add watermark text>");
    LabelFont = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelFont", 8, 56, 50, 16);
    LabelFont->SetCaption("Font:");
    ComboBoxFontName =
        vcl::MakeChild<TspSkinFontComboBox>(this, this, "ComboBoxFontName", 60, 54, 150, 21);
    ComboBoxFontSize = vcl::MakeChild<TComboBox>(this, this, "ComboBoxFontSize", 214, 54, 78, 21);
    ComboBoxFontSize->SetStyle(csDropDown);
    // Gives 25 entries, 8 to 200 in steps of 8; other sizes are typed in.
    for (int s = 8; s <= 200; s += 8)
        ComboBoxFontSize->Items()->Add(std::to_string(s));
    ComboBoxFontSize->SetText("8");

    // Each row holds the address of a member pointer, so the loop below creates the button and
    // fills the member in one go.
    struct StyleButton {
        TspSkinSpeedButton** button;
        const char* name;
        const char* caption;
        const char* hint;
    } styles[] = {{&ButtonBold, "ButtonBold", "B", "Bold"},
                  {&ButtonItalic, "ButtonItalic", "I", "Italic"},
                  {&ButtonUnderline, "ButtonUnderline", "U", "Underline"},
                  {&ButtonStrikeOut, "ButtonStrikeOut", "S", "Strikeout"}};
    int x = 60;
    int group = 1;
    for (auto& s : styles) {
        *s.button = vcl::MakeChild<TspSkinSpeedButton>(this, this, s.name, x, 80, 24, 24);
        (*s.button)->SetCaption(s.caption);
        (*s.button)->SetHint(s.hint);
        (*s.button)->SetShowHint(true);
        // A group of its own lets each one toggle up and down.
        (*s.button)->GroupIndex = group++;
        (*s.button)->AllowAllUp = true;
        x += 26;
    }
    ButtonColor = vcl::MakeChild<TspSkinColorButton>(this, this, "ButtonColor", 168, 80, 40, 24);
    ButtonColor->SetColorValue(0);
    ButtonAligned = vcl::MakeChild<TspSkinButton>(this, this, "ButtonAligned", 214, 80, 78, 24);
    ButtonAligned->SetCaption(kAlignGlyphs[0]);
    MenuAligned2 = new TspSkinPopupMenu(this);
    MenuAligned2->SetName("MenuAligned2");
    // An item's position in the menu is its direction index: MenuAligned2_Click passes MenuIndex
    // on to SetAlignIndex. Items must therefore be added in table order, with nothing in between.
    for (size_t i = 0; i < std::size(kAlignCaptions); ++i) {
        auto* item = new TMenuItem(MenuAligned2);
        item->SetName(kAlignCaptions[i]);
        item->SetCaption(kAlignGlyphs[i]);
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->OnClick = [this](TObject* s) { MenuAligned2_Click(s); };
        MenuAligned2->Items()->Add(item);
    }
    ButtonAligned->OnClick = [this](TObject* s) { ButtonAligned_Click(s); };

    LabelAlphaIn = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelAlphaIn", 8, 112, 50, 16);
    LabelAlphaIn->SetCaption("Opacity:");
    SliderAlphaIn = vcl::MakeChild<TTrackBar>(this, this, "SliderAlphaIn", 60, 108, 170, 24);
    SliderAlphaIn->SetMin(0);
    SliderAlphaIn->SetMax(100);
    SliderAlphaIn->SetPosition(100);
    EditAlphaIn = vcl::MakeChild<TspSkinNumericEdit>(this, this, "EditAlphaIn", 236, 110, 56, 21);
    EditAlphaIn->ValueType = vtInteger;
    EditAlphaIn->MinValue = 0;
    EditAlphaIn->MaxValue = 100;
    EditAlphaIn->SetValue(100);

    for (int i = 0; i < 4; ++i) {
        // Owned by the frame through aligns_ and deleted in Shutdown.
        auto* a = new _tagTextAlign;
        a->P1 = TPoint(kAlignPoints[i][0], kAlignPoints[i][1]);
        a->P2 = TPoint(kAlignPoints[i][2], kAlignPoints[i][3]);
        aligns_.push_back(a);
    }
    // Needs the menu items and the button, as it marks the one and captions the other.
    SetAlignIndex(0);
    MenuAligned2->Items()->Items(0)->SetChecked(true);

    // The handlers are attached after the starting values are set, so those assignments do not run
    // them.
    chWatemarkEnabled->OnClick = [this](TObject* s) { chWatemarkEnabled_Click(s); };
    SliderAlphaIn->OnChange = [this](TObject* s) { SliderAlphaIn_Change(s); };
    EditAlphaIn->OnChange = [this](TObject* s) { EditAlphaInChange(s); };
    ComboBoxFontSize->OnChange = [this](TObject* s) { ComboBoxFontSize_Change(s); };
    // The filter is a child of the line edit, and Qt deletes it together with its parent.
    if (QLineEdit* le = SizeLineEdit(ComboBoxFontSize))
        le->installEventFilter(new SizeBoxFilter(this, le));
    ComboBoxFontSize->OnDropDown = [this](TObject* s) { ComboBoxFontSize_DropDown(s); };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    chWatemarkEnabled_Click(chWatemarkEnabled);
    siLang->ChangeLanguage();
}

TFrameWatermark::~TFrameWatermark() {
    Shutdown();
}

// May be called before the destructor: the list is emptied, so the second call finds nothing to
// delete. From then on ElementXml has no direction and writes no direction points.
void TFrameWatermark::Shutdown() {
    for (auto* a : aligns_)
        delete a;
    aligns_.clear();
}

std::u16string TFrameWatermark::EscapeXml(std::u16string_view text) {
    // The leading :: picks the free function; without it the call would find this class's own
    // overloads and recurse.
    return ::EscapeXml(text);
}

std::string TFrameWatermark::EscapeXml(std::string_view text) {
    return ::EscapeXml(text);
}

// Scales to 0 to 255 and rounds to the nearest whole number: 40 of 100 gives 102, 50 of 100 gives
// 127.5 and so 128. A maximum of 0 returns the value unscaled, which avoids dividing by zero.
int TFrameWatermark::ScaleAlpha(int value, int maximum) {
    if (maximum == 0)
        return value;
    return static_cast<int>(std::floor(static_cast<double>(value) / maximum * 255.0 + 0.5));
}

// Text that is not a number counts as 0 and so ends up at 8: "" gives 8, "700" gives 500, "96"
// stays 96.
int TFrameWatermark::ClampFontSize(const std::string& text) {
    int v = StrToIntDef(Trim(text), 0);
    return v < 8 ? 8 : v > 500 ? 500 : v;
}

void TFrameWatermark::SetAlignIndex(int index) {
    // An index outside the table is ignored and the current direction stays.
    if (index < 0 || index >= static_cast<int>(std::size(kAlignCaptions)))
        return;
    alignIndex_ = index;
    MenuAligned2->Items()->Items(index)->SetChecked(true);
    ButtonAligned->SetCaption(kAlignGlyphs[index]);
    // Told last, so that a listener asking for the XML already gets the new direction.
    if (OnAlignChange)
        OnAlignChange(this);
}

void TFrameWatermark::MenuAligned2_Click(TObject* Sender) {
    if (auto* item = dynamic_cast<TMenuItem*>(Sender))
        SetAlignIndex(item->MenuIndex());
}

// Escaped for use in the XML, or unescaped as the user typed it.
std::u16string TFrameWatermark::GetText(bool escape) const {
    std::u16string t = W(EditText->Text());
    return escape ? EscapeXml(std::u16string_view(t)) : t;
}

// Writes the same element for both uses. The preview scales the font size, adds the page rectangle
// and divides the direction points by 10; page size and scale have no effect otherwise.
std::u16string TFrameWatermark::ElementXml(bool preview, int pageWidth, int pageHeight,
                                           double scale) const {
    const std::string sizeText = ComboBoxFontSize->Text();
    std::string size;
    if (preview) {
        // An emptied size box previews at the default size rather than at nothing.
        int n = StrToIntDef(Trim(sizeText), 96);
        // For example, size 96 at scale 0.5 is written as 48.
        size = FloatToStr(scale * n);
    } else {
        size = sizeText;
    }
    // Null once Shutdown has emptied the list; the uses below allow for that.
    const _tagTextAlign* align =
        alignIndex_ < static_cast<int>(aligns_.size()) ? aligns_[alignIndex_] : nullptr;
    // A pressed button is written as -1, a released one as 0.
    auto down = [](const TspSkinSpeedButton* b) { return std::string(b->Down() ? "-1" : "0"); };

    std::u16string x = u"<ImagePaint-DrawAnimatedText ";
    Attr(x, "metric", "0");
    Attr(x, "text", GetText(true));
    Attr(x, "text-typeeffects", "0");
    Attr(x, "text-fillmode", "0");
    Attr(x, "font-name", ComboBoxFontName->FontName());
    Attr(x, "font-size", size);
    Attr(x, "brush-color1", IntToStr(ButtonColor->ColorValue()));
    Attr(x, "font-bold", down(ButtonBold));
    Attr(x, "font-italic", down(ButtonItalic));
    Attr(x, "font-underline", down(ButtonUnderline));
    Attr(x, "font-strikeout", down(ButtonStrikeOut));
    // A negative Angle means that the direction is given by points: the angle is then written as 0
    // and the text-dir attributes follow further down.
    Attr(x, "font-angle", IntToStr(align && align->Angle >= 0 ? align->Angle : 0));
    Attr(x, "brush-alpha1", IntToStr(ScaleAlpha(SliderAlphaIn->Position(), SliderAlphaIn->Max())));
    if (preview) {
        Attr(x, "rect-left", "0");
        Attr(x, "rect-top", "0");
        Attr(x, "rect-right", IntToStr(pageWidth));
        Attr(x, "rect-bottom", IntToStr(pageHeight));
    }
    Attr(x, "font-stringalignmenthorizontal", "1");
    Attr(x, "font-stringalignmentvertical", "1");
    Attr(x, "text-simpleline", "1");
    if (align && align->Angle < 0) {
        // The preview gets fractions of the grid, the run gets the grid numbers: 5 becomes 0.5 or
        // stays 5.
        auto point = [preview](int v) { return preview ? FloatToStr(v * 0.1) : IntToStr(v); };
        Attr(x, "text-dir-x1", point(align->P1.x));
        Attr(x, "text-dir-y1", point(align->P1.y));
        Attr(x, "text-dir-x2", point(align->P2.x));
        Attr(x, "text-dir-y2", point(align->P2.y));
    }
    static const char* const kTail[][2] = {{"aligntype", "4"},
                                           {"marginhorizontal", "0"},
                                           {"marginvertical", "0"},
                                           {"animation-state", "3"},
                                           {"brush-color2", "65536"},
                                           {"brush-alpha2", "255"},
                                           {"brush-texturealpha", "255"},
                                           {"brush-texturepath", ""},
                                           {"brush-texturemode", "1"},
                                           {"brush-rectable", "0"},
                                           {"brush-rect-left", "0"},
                                           {"brush-rect-top", "0"},
                                           {"brush-rect-width", "0"},
                                           {"brush-rect-height", "0"},
                                           {"shadow-blursize", "1"},
                                           {"edge-color", "16777215"},
                                           {"brush-type", "0"},
                                           {"edge-visible", "-1"},
                                           {"shadow-color", "32768"},
                                           {"shadow-distancex", "8"},
                                           {"shadow-distancey", "4"},
                                           {"edge-dist", "5"},
                                           {"edge-alpha", "128"},
                                           {"shadow-alpha", "128"},
                                           {"shadow-visible", "0"}};
    const size_t n = std::size(kTail);
    // The last row closes the element, so this table has to remain the final part and must not be
    // empty.
    for (size_t i = 0; i < n; ++i)
        Attr(x, kTail[i][0], std::string(kTail[i][1]), i + 1 == n);
    return x;
}

std::u16string TFrameWatermark::GetWatermarkXml() const {
    // The zeros and the scale of 1.0 only fill the parameters, which are read for a preview alone.
    return u"<WaterMarks>" + ElementXml(false, 0, 0, 1.0) + u"</WaterMarks>";
}

std::u16string TFrameWatermark::GetPreviewWatermarkXml(int pageWidth, int pageHeight,
                                                       double scale) const {
    return ElementXml(true, pageWidth, pageHeight, scale);
}

void TFrameWatermark::SetDefaults() {
    ComboBoxFontName->SetFontName("Arial");
    // Where Arial is not installed, the family that stands in for it; a watermark must not go
    // out with an empty font name.
    if (ComboBoxFontName->ItemIndex() < 0)
        ComboBoxFontName->SetFontName(QFontInfo(QFont("Arial")).family().toStdString());
    if (ComboBoxFontName->ItemIndex() < 0 && ComboBoxFontName->Items()->Count() > 0)
        ComboBoxFontName->SetItemIndex(0);
    ComboBoxFontSize->SetText("96");
    SliderAlphaIn->SetPosition(40);
    // Set here as well, so that both controls agree whatever handler the slider's OnChange holds.
    EditAlphaIn->SetValue(40);
}

void TFrameWatermark::chWatemarkEnabled_Click(TObject*) {
    const bool on = chWatemarkEnabled->Checked();
    for (TControl* c : std::initializer_list<TControl*>{
             LabelText, EditText, LabelFont, ComboBoxFontName, ComboBoxFontSize, ButtonBold,
             ButtonItalic, ButtonUnderline, ButtonStrikeOut, ButtonColor, ButtonAligned,
             SliderAlphaIn, EditAlphaIn, LabelAlphaIn})
        c->SetEnabled(on);
}

// Setting the edit triggers EditAlphaInChange, which sees mirroring_ and returns at once. Both
// handlers share the flag, so a change travels one way and never comes back.
void TFrameWatermark::SliderAlphaIn_Change(TObject*) {
    if (mirroring_)
        return;
    mirroring_ = true;
    if (static_cast<int>(EditAlphaIn->Value()) != SliderAlphaIn->Position())
        EditAlphaIn->SetValue(SliderAlphaIn->Position());
    mirroring_ = false;
}

void TFrameWatermark::EditAlphaInChange(TObject*) {
    if (mirroring_)
        return;
    mirroring_ = true;
    // The slider takes whole numbers, so a fraction is dropped before comparing.
    const int v = static_cast<int>(EditAlphaIn->Value());
    if (v != SliderAlphaIn->Position())
        SliderAlphaIn->SetPosition(v);
    mirroring_ = false;
}

// Corrects the text while it is being edited: "1234" becomes 500, "abc" becomes 8, "007" becomes
// 7. An empty box stays empty and small numbers stay as they are, so that typing 24 can pass
// through 2; the lower limit is applied on Enter or exit.
void TFrameWatermark::ComboBoxFontSize_Change(TObject*) {
    const std::string t = Trim(ComboBoxFontSize->Text());
    std::string fixed = t;
    if (text::CodePointCount(t) > 3)
        fixed = "500";
    else if (!t.empty())
        fixed = IntToStr(StrToIntDef(t, 8));
    // Written only when it differs, since SetText can run this handler again; the second pass then
    // finds nothing to correct.
    if (fixed != ComboBoxFontSize->Text())
        ComboBoxFontSize->SetText(fixed);
}

// Decides on one typed character before it reaches the text. Leaving Key alone lets it through,
// while setting it to 0 makes SizeBoxFilter swallow it.
void TFrameWatermark::ComboBoxFontSize_KeyPress(TObject*, char16_t& Key) {
    QLineEdit* le = SizeLineEdit(ComboBoxFontSize);
    if (Key == 13) {
        ComboBoxFontSize->SetText(IntToStr(ClampFontSize(ComboBoxFontSize->Text())));
        // Selects the whole number, which has at most three digits after clamping, so the next
        // digit typed replaces it.
        if (le)
            le->setSelection(0, 3);
        Key = 0;
        return;
    }
    if (Key == 8 || Key == u'.')
        return;
    if (Key >= u'0' && Key <= u'9') {
        // The text as it would stand after the key replaced the selection.
        std::u16string t = W(ComboBoxFontSize->Text());
        size_t selStart = t.size(), selLen = 0;
        if (le && le->hasSelectedText()) {
            selStart = static_cast<size_t>(le->selectionStart());
            selLen = static_cast<size_t>(le->selectedText().size());
        } else if (le) {
            selStart = static_cast<size_t>(le->cursorPosition());
        }
        // Kept within the text, because replace throws for a start position behind the end.
        selStart = std::min(selStart, t.size());
        t.replace(selStart, std::min(selLen, t.size() - selStart), 1, Key);
        // With "120" and "20" selected, a 5 gives "15" and passes; with the cursor at the end and
        // no selection it would give "1205", which is refused below.
        if (t.size() <= 3)
            return;
    }
    // Reached by a digit that would make the text too long and by characters that are not
    // accepted.
    Key = 0;
    settings::Beep();
}

void TFrameWatermark::ComboBoxFontSize_Exit(TObject*) {
    // Also turns an emptied box into 8, so a number is left standing once the focus has gone.
    ComboBoxFontSize->SetText(IntToStr(ClampFontSize(ComboBoxFontSize->Text())));
}

void TFrameWatermark::ComboBoxFontSize_DropDown(TObject*) {
    const std::string t = ComboBoxFontSize->Text();
    const int i = ComboBoxFontSize->ItemIndex();
    // Matches the list's selection to the typed text before the list opens. The index is tested
    // first because the item lookup needs a valid one.
    if (i < 0 || (*ComboBoxFontSize->Items())[i] != t)
        ComboBoxFontSize->SetItemIndex(ComboBoxFontSize->Items()->IndexOf(t));
    if (QLineEdit* le = SizeLineEdit(ComboBoxFontSize))
        le->setSelection(0, 3);
}

void TFrameWatermark::ButtonAligned_Click(TObject*) {
    // The direction menu drops below the button.
    const TPoint p = ButtonAligned->ClientToScreen(TPoint(0, ButtonAligned->Height() + 2));
    MenuAligned2->Popup(p.x, p.y);
}

// Refits the rows to the new label widths and puts the language's start text into the edit,
// replacing what stood there. The constructor reaches this too, through ChangeLanguage.
void TFrameWatermark::siLang_ChangeLanguage(TObject*) {
    TAppCaptionFitting::FitAfterLabel(LabelFont, ComboBoxFontName, 60);
    TAppCaptionFitting::FitAfterLabel(LabelAlphaIn, SliderAlphaIn, 60);
    EditText->SetText(siLang->GetTextOrDefault("sStartText", "WATERMARK TEXT"));
    EditText->SetDefaultText(siLang->GetTextOrDefault("sDefaultText", "<Add watermark text>"));
}
