// The preview's thumbnail painter: the skin's thumbnail frames around each page picture, a
// selected frame behind the selected page and a small framed caption with the page number.
#pragma once

#include <memory>

#include "itemview/UcpSkinPainter.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"

class CCustomItemView : public UcpStandardListItemView {
public:
    explicit CCustomItemView(TComponent* AOwner = nullptr);
    ~CCustomItemView() override;

    void SetSkinData(TspSkinData* Value) override;
    void SetSkinDataName(const std::string& Value) override;
    void ChangeSkinData() override;

    void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override;
    void DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override;
    void DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override;

    UcpSkinPainter* SkinPainter() const { return skinPainter_.get(); }

    // Drawn where the skin's entry lacks the thumbnail frames, so a selection still shows
    // (without the entry at all the standard painter's built-in look marks it).
    static constexpr TColor kFallbackSelected = static_cast<TColor>(0x00D77800); // BGR
    static constexpr TColor kFallbackFrame = static_cast<TColor>(0x00A0A0A0);

private:
    // The outer rectangle of the named skin rectangle around Content (Content when the skin
    // lacks it).
    TRect Around(const char* RectName, const TRect& Content);
    // Draws the named skin rectangle into Desc's rectangle; Client receives its client area.
    // Without the skin rectangle, draws the built-in frame (a filled rectangle when Fill).
    void DrawRect(const char* RectName, UcpDrawDescriptor* Desc, TRect* Client, TColor Fallback,
                  bool Fill);

    std::unique_ptr<UcpSkinPainter> skinPainter_;
};
