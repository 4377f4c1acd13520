// The ordinary item painter: a skinned background chosen by the item's state, the item's
// picture (thumb) and its caption, laid out by Layout and ThumbAlignment. Every part is a
// virtual operation, so a derived painter can replace the thumb or the text and keep the rest.
#pragma once

#include <memory>

#include "itemview/UcpItemView.h"
#include "itemview/UcpLayoutSkinPainter.h"

enum UcpLayout : unsigned char { lThumb = 0, lText = 1, lThumbText = 2, lColumns = 3 };
enum UcpThumbAlignment : unsigned char {
    taThumbLeft = 0,
    taThumbTop = 1,
    taThumbRight = 2,
    taThumbBottom = 3,
};
enum UcpTextLayout : unsigned char { tlCaption = 0, tlSubItems = 1, tlCaptionSubItems = 2 };

class UcpStandardListItemView : public UcpItemView {
public:
    explicit UcpStandardListItemView(TComponent* AOwner = nullptr);
    ~UcpStandardListItemView() override;

    void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override;
    virtual void DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State);
    virtual void DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State);
    // The columns layout follows a stack view's columns; without them nothing is drawn.
    virtual void DrawColumns(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State);
    virtual void DrawColumn(UcpItem* Item, UcpDrawDescriptor* Desc, int ColumnIndex,
                            UcpItemStateFlags State);
    virtual std::string BuildBackgroundRectNamePrefix(UcpItem* Item, UcpDrawDescriptor* Desc,
                                                      UcpItemStateFlags State);
    virtual TRect ComputeThumbRect(UcpItem* Item, const TRect& Area);

    void SetSkinData(TspSkinData* Value) override;
    void SetSkinDataName(const std::string& Value) override;
    void ChangeSkinData() override;
    std::string GetHintText(int X, int Y) override;

    UcpLayout Layout() const { return layout_; }
    UcpThumbAlignment ThumbAlignment() const { return thumbAlignment_; }
    TAlignment CaptionAlignment() const { return captionAlignment_; }
    UcpTextLayout TextLayout() const { return textLayout_; }
    int ThumbSize() const { return thumbSize_; }
    bool StretchSmallThumb() const { return stretchSmallThumb_; }
    virtual void SetLayout(UcpLayout Value);
    virtual void SetThumbAlignment(UcpThumbAlignment Value);
    virtual void SetCaptionAlignment(TAlignment Value);
    virtual void SetTextLayout(UcpTextLayout Value);
    // Positive: pixels; negative: percent of the extent. 0 and values below -99 are ignored.
    virtual void SetThumbSize(int Value);
    virtual void SetStretchSmallThumb(bool Value);

    // The layout painter's current client area, or the rectangle it painted last.
    TRect GetClientArea() const;
    UcpLayoutSkinPainter* LayoutPainter() const { return painter_.get(); }
    // The thumb extent along Extent pixels for the current ThumbSize.
    int ThumbExtent(int Extent) const;
    // The caption colour of an unavailable item: the skin's grey text, or the system's
    // without a skin.
    TColor UnavailableTextColor() const;

private:
    template <class T> void SetProperty(T& Field, T Value);

    std::unique_ptr<UcpLayoutSkinPainter> painter_;
    UcpLayout layout_ = lText;
    UcpThumbAlignment thumbAlignment_ = taThumbLeft;
    TAlignment captionAlignment_ = taLeftJustify;
    UcpTextLayout textLayout_ = tlCaption;
    int thumbSize_ = 30;
    bool stretchSmallThumb_ = false;
};
