// Draws one named rectangle of an item-view skin record into a draw descriptor, nine-part
// stretched to the descriptor's rectangle.
#pragma once

#include <memory>
#include <string>

#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpSkinData.h"

class TspSkinData;

class UcpSkinPainter {
public:
    UcpSkinPainter();
    virtual ~UcpSkinPainter();
    UcpSkinPainter(const UcpSkinPainter&) = delete;
    UcpSkinPainter& operator=(const UcpSkinPainter&) = delete;

    // False (and the target untouched) when anything needed is missing: no bitmap, an empty
    // rectangle, no skin data, no record or no such rectangle. ClientRect, when given,
    // receives the client area mapped into the draw rectangle.
    virtual bool DrawSkinRect(UcpDrawDescriptor* Desc, TRect* ClientRect = nullptr);
    // Looks the record up again (after a new skin, or a new skin data or name).
    virtual void ChangeSkinData();
    // The outer rectangle whose client area, drawn with this rectangle, is Content.
    virtual TRect ClientToDrawRect(const TRect& Content) const;
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual TRect GetSkinRect() const;
    virtual TRect GetClRect() const;
    virtual TSize GetSkinRectBounds() const;
    virtual void SetRectName(const std::string& Value);
    virtual void SetDrawClientEnabled(bool Value);
    virtual void SetCachingEnabled(bool Value);
    virtual void SetRgbaModeEnabled(bool Value);
    virtual void SetBlendAlphaFormat(BYTE Value);
    virtual void SetBlendConstantAlpha(BYTE Value);

    TspSkinData* SkinData() const { return skinData_; }
    const std::string& SkinDataName() const { return skinDataName_; }
    UcpSkinData* Record() const { return record_; }
    const std::string& RectName() const { return rectName_; }
    bool DrawClientEnabled() const { return drawClient_; }
    bool CachingEnabled() const { return caching_; }
    bool RgbaModeEnabled() const { return rgbaMode_; }
    BYTE BlendAlphaFormat() const { return alphaFormat_; }
    BYTE BlendConstantAlpha() const { return constantAlpha_; }
    // The rendered skin of the last drawn size; null when dropped.
    TBitmap* CacheBitmap() const { return cache_.get(); }

private:
    void DropCache() { cache_.reset(); }

    std::unique_ptr<TBitmap> cache_;
    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;
    UcpSkinData* record_ = nullptr;
    std::string rectName_;
    bool drawClient_ = true;
    bool caching_ = true;
    bool rgbaMode_ = false;
    BYTE alphaFormat_ = AC_SRC_ALPHA;
    BYTE constantAlpha_ = 255;
};
