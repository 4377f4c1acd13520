// The options panel of the main window: shows the option panels of the target format and
// turns them into the options XML the batch conversion service gets with each document.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/settings/FrameJPEGAdditional.h"
#include "app/settings/FrameSecurity.h"
#include "app/settings/FrameWatermark.h"
#include "app/settings/SettingsHooks.h"
#include "platform/com/ComPtr.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Forms.h"

class TFrameAdditional : public TFrame {
public:
    // Bits of a panel set.
    enum : unsigned {
        kWatermark = 1u << 0,
        kSecurity = 1u << 1,
        kJpeg = 1u << 2,
        kTiff = 1u << 3,
        kText = 1u << 4,
    };
    // The notice of a changed watermark (message 1145, word parameter -242).
    static constexpr UINT kMsgRedrawPage = 1145;
    static constexpr int kWatermarkChanged = -242;

    explicit TFrameAdditional(TComponent* AOwner);
    ~TFrameAdditional() override;

    // The panels a target shows, and the elements it writes.
    static unsigned PanelSet(int target);
    static unsigned OptionsSet(int target);

    void SetTarget(int16_t target);
    int16_t Target() const { return target_; }
    // "<Options>...</Options>", or empty when the target has no options.
    std::u16string GetOptionsXml() const;
    std::u16string GetTiffOptionsXml() const;
    std::u16string GetTextOptionsXml() const;
    std::string GetFormatDescription(int16_t code) const;
    bool IsWatermarkActive() const;
    void SetDefaults();
    void Shutdown();
    // Holds a reference to the office-file object of the document on show (or none).
    void SetDocument(IUnknown* officeFile);
    IUnknown* Document() const { return document_.Get(); }
    // Settings panel height = visible option panels + its own caption and border.
    void ResizeToPanels();
    // Posts the watermark notice through PostNotify.
    void NotifyWatermarkChanged();

    // Bound by the main window to the data module's PostNotify.
    settings::PostNotifyFn PostNotify;

    // Handlers laid over the watermark frame's own.
    void FrameWatermark_chWatemarkEnabled_Click(TObject* Sender);
    void FrameWatermark_SliderAlphaIn_Change(TObject* Sender);
    void FrameWatermark_SliderAlphaIn_Changed(TObject* Sender);
    void FrameWatermark_EditText_Change(TObject* Sender);
    void FrameWatermark_ComboBoxFontName_Change(TObject* Sender);
    void FrameWatermark_ComboBoxFontSize_Change(TObject* Sender);
    void FrameWatermark_ButtonBold_Click(TObject* Sender);
    void FrameWatermark_ButtonColor_ChangeColor(TObject* Sender);
    void PanelSettings_ClickRollButton(TObject* Sender);
    void siLang_ChangeLanguage(TObject* Sender);

    TspSkinExPanel* PanelSettings;
    TspSkinPanel* PanelJpegAdditional;
    TFrameJPEGAdditional* FrameJPEGAdditional;
    TspSkinPanel* PanelTIFFAdditional;
    TspSkinStdLabel* LabelCompression;
    TspSkinComboBox* cmbTIFFCompression;
    TspSkinPanel* PanelWatermark;
    TFrameWatermark* FrameWatermark;
    TspSkinPanel* PanelPDFAdditional;
    TFrameSecurity* FrameSecurity;
    TspSkinPanel* PanelTXTAdditional;
    TspSkinStdLabel* LabelEncoding;
    TspSkinComboBox* cmbTextEncoding;
    TsiLang* siLang;

private:
    int16_t target_ = 0;
    com::ComPtr<IUnknown> document_;
};
