// The watermark panel: text, font, size, style, colour, opacity and direction of a text
// watermark, written as the WaterMarks element of the options XML and, scaled to the page on
// show, as the preview's element.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lang/SiLang.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TFrameWatermark : public TFrame {
public:
    // A text direction: the line through two points of a 10 x 10 box, or an angle when the
    // angle is not negative.
    struct _tagTextAlign {
        int AlignType = 4;
        int Angle = -1;
        TPoint P1, P2;
    };

    explicit TFrameWatermark(TComponent* AOwner);
    ~TFrameWatermark() override;

    // "<WaterMarks>" + the output element + "</WaterMarks>".
    std::u16string GetWatermarkXml() const;
    // The preview's element alone, sized to the page and scaled.
    std::u16string GetPreviewWatermarkXml(int pageWidth, int pageHeight, double scale) const;
    std::u16string GetText(bool escape) const;
    // Font "Arial", size 96, opacity 40.
    void SetDefaults();
    // Frees the direction records.
    void Shutdown();

    // Every user text written into an XML attribute goes through here: "&", "<", ">", the
    // double quote and the apostrophe, in this order.
    static std::u16string EscapeXml(std::u16string_view text);
    static std::string EscapeXml(std::string_view text);
    // The opacity as a byte: value / max x 255 rounded, or the value itself when max is 0.
    static int ScaleAlpha(int value, int maximum);
    // The text read as an integer (0 when it is none), kept to 8 ... 500.
    static int ClampFontSize(const std::string& text);

    // The chosen direction (item index of MenuAligned2); out-of-range values are ignored.
    int AlignIndex() const { return alignIndex_; }
    void SetAlignIndex(int index);
    const std::vector<_tagTextAlign*>& TextAligns() const { return aligns_; }
    // Fires after the direction changed.
    TNotifyEvent OnAlignChange;

    // Handlers (also run by the options panel's own handlers on the same controls).
    void chWatemarkEnabled_Click(TObject* Sender);
    void SliderAlphaIn_Change(TObject* Sender);
    void EditAlphaInChange(TObject* Sender);
    void ComboBoxFontSize_Change(TObject* Sender);
    void ComboBoxFontSize_KeyPress(TObject* Sender, char16_t& Key);
    void ComboBoxFontSize_Exit(TObject* Sender);
    void ComboBoxFontSize_DropDown(TObject* Sender);
    void ButtonAligned_Click(TObject* Sender);
    void siLang_ChangeLanguage(TObject* Sender);

    TspSkinCheckBox* chWatemarkEnabled;
    TspSkinStdLabel* LabelText;
    TspSkinEdit* EditText;
    TspSkinStdLabel* LabelFont;
    TspSkinFontComboBox* ComboBoxFontName;
    TComboBox* ComboBoxFontSize;
    TspSkinSpeedButton* ButtonBold;
    TspSkinSpeedButton* ButtonItalic;
    TspSkinSpeedButton* ButtonUnderline;
    TspSkinSpeedButton* ButtonStrikeOut;
    TspSkinColorButton* ButtonColor;
    TspSkinButton* ButtonAligned;
    TspSkinPopupMenu* MenuAligned2;
    TspSkinStdLabel* LabelAlphaIn;
    TTrackBar* SliderAlphaIn;
    TspSkinNumericEdit* EditAlphaIn;
    TsiLang* siLang;

private:
    // The element; the preview form carries the page rectangle and scaled values.
    std::u16string ElementXml(bool preview, int pageWidth, int pageHeight, double scale) const;
    void MenuAligned2_Click(TObject* Sender);
    std::vector<_tagTextAlign*> aligns_;
    int alignIndex_ = 0;
    bool mirroring_ = false;
};
