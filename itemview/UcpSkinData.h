// The item-view skin record: fonts and a list of named rectangles of the skin picture, read
// from and written to the record's section of a skin's text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/skin/SkinRecords.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/Geometry.h"
#include "platform/vcl/graphics/GraphicsObjects.h"

class TspSkinData;

// One named rectangle of the skin picture; ClientRect is relative to Rect's top-left corner.
struct UcpItemViewRectInfo {
    std::string Name;
    TRect Rect;
    TRect ClientRect;
};

class UcpSkinData : public TspDataSkinControl {
public:
    explicit UcpSkinData(const std::string& AIDName);
    ~UcpSkinData() override;
    UcpSkinData(const UcpSkinData&) = delete;
    UcpSkinData& operator=(const UcpSkinData&) = delete;

    void LoadFromFile(TCustomIniFile* IniFile) override;
    void SaveToFile(TCustomIniFile* IniFile) override;

    // Appends without re-sorting (the list is sorted once, at the end of loading).
    virtual void AddRect(const std::string& Name, const TRect& Rect, const TRect& ClientRect);
    // Rect of Name, or its client rectangle for "<name>.Client"; the empty rectangle when the
    // name is unknown. Names compare case-insensitively.
    virtual TRect GetRect(const std::string& Name) const;
    virtual void ClearRects();
    // The premultiplied picture built from the picture and its mask on first demand; null when
    // RgbaSupport is off or the pictures are missing or differ in size.
    virtual HDC GetRgbaHdc(TspSkinData* SkinData);

    int RectCount() const { return static_cast<int>(rects_.size()); }
    const UcpItemViewRectInfo& RectInfo(int i) const { return *rects_.at(i); }
    TBitmap* RgbaBitmap() const { return rgba_.get(); }

    std::string FontName = "Arial";
    TFontStyles FontStyle;
    int FontHeight = 12;
    TColor FontColor = 0;
    bool RgbaSupport = false;

private:
    void SortRects();
    std::vector<std::unique_ptr<UcpItemViewRectInfo>> rects_;
    std::string rectNames_; // working text while loading and saving
    std::unique_ptr<TBitmap> rgba_;
};

// Registers the "ucpskindata" keyword of a skin's control list (read position 63, write
// position 63) for UcpSkinData. Safe to call more than once.
void RegisterUcpSkinData();
