/*
 * Builds the JPEG quality panel and writes its value as an XML element. The slider and the number
 * edit, both running from 0 to 100, push their values into each other through their change
 * handlers, and the slider's position is the one that reaches the XML.
 */
#include "app/settings/FrameJPEGAdditional.h"

#include "app/dialogs/CaptionFitting.h"
#include "app/documents/FrameParts.h"
#include "platform/text/Text.h"
#include "platform/vcl/SysUtils.h"

TFrameJPEGAdditional::TFrameJPEGAdditional(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameJPEGAdditional", "TFrameJPEGAdditional", 300, 42);
    LabelQuality = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelQuality", 8, 12, 50, 16);
    LabelQuality->SetCaption("Quality:");
    SliderJpegQuality = vcl::MakeChild<TTrackBar>(this, this, "SliderJpegQuality", 60, 8, 170, 24);
    SliderJpegQuality->SetMin(0);
    SliderJpegQuality->SetMax(100);
    SliderJpegQuality->SetPosition(100);
    EditJpegQuality =
        vcl::MakeChild<TspSkinNumericEdit>(this, this, "EditJpegQuality", 236, 10, 56, 21);
    EditJpegQuality->ValueType = vtInteger;
    EditJpegQuality->Increment = 1;
    EditJpegQuality->MinValue = 0;
    EditJpegQuality->MaxValue = 100;
    EditJpegQuality->SetValue(100);
    SliderJpegQuality->OnChange = [this](TObject* s) { SliderJpegQuality_Change(s); };
    EditJpegQuality->OnChange = [this](TObject* s) { EditJpegQuality_Change(s); };
    // Assigned before ChangeLanguage below, so the slider is also fitted to the label's words once
    // during construction.
    siLang->OnChangeLanguage = [this](TObject*) {
        TAppCaptionFitting::FitAfterLabel(LabelQuality, SliderJpegQuality, 60);
    };
    siLang->ChangeLanguage();
}

std::u16string TFrameJPEGAdditional::GetOptionsXml() const {
    return u"<JPGOptions><Quality>" + text::Utf8ToUtf16(IntToStr(SliderJpegQuality->Position())) +
           u"</Quality>" + std::u16string(32, u' ') + u"</JPGOptions>";
}

void TFrameJPEGAdditional::SliderJpegQuality_Change(TObject*) {
    // The test ends the exchange: moving the slider to 70 sets the edit to 70, whose handler then
    // finds the slider already at 70 and stops.
    if (static_cast<int>(EditJpegQuality->Value()) != SliderJpegQuality->Position())
        EditJpegQuality->SetValue(SliderJpegQuality->Position());
}

void TFrameJPEGAdditional::EditJpegQuality_Change(TObject*) {
    // The cast drops any fraction, since the slider holds whole steps.
    const int v = static_cast<int>(EditJpegQuality->Value());
    if (v != SliderJpegQuality->Position())
        SliderJpegQuality->SetPosition(v);
}
