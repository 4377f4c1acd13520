// The JPEG quality panel: a slider and a number edit that mirror each other.
#pragma once

#include <string>

#include "platform/lang/SiLang.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

class TFrameJPEGAdditional : public TFrame {
public:
    explicit TFrameJPEGAdditional(TComponent* AOwner);

    // "<JPGOptions><Quality>Q</Quality>" + 32 blanks + "</JPGOptions>".
    std::u16string GetOptionsXml() const;

    void SliderJpegQuality_Change(TObject* Sender);
    void EditJpegQuality_Change(TObject* Sender);

    TspSkinStdLabel* LabelQuality;
    TTrackBar* SliderJpegQuality;
    TspSkinNumericEdit* EditJpegQuality;
    TsiLang* siLang;
};
