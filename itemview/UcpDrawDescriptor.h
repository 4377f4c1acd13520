// What every drawing call of the item views receives: the bitmap to draw into, the rectangle
// to draw in and, for a partial repaint, the record of what changed.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/Geometry.h"
#include "platform/vcl/graphics/GraphicsObjects.h"

// The region a partial repaint covers; each concrete kind says what else changed.
class UcpInvalidateInfo {
public:
    // Keeps its own copy of the region (none when none is given).
    explicit UcpInvalidateInfo(HRGN Region = nullptr);
    virtual ~UcpInvalidateInfo();
    UcpInvalidateInfo(const UcpInvalidateInfo&) = delete;
    UcpInvalidateInfo& operator=(const UcpInvalidateInfo&) = delete;

    // A new record of the same kind with a copy of the region; the caller owns it.
    virtual UcpInvalidateInfo* Clone() const = 0;
    HRGN Region() const { return region_; }

protected:
    static HRGN CopyRegion(HRGN source);

private:
    HRGN region_ = nullptr;
};

class UcpDrawDescriptor {
public:
    struct UcpState {
        int SavedDC = 0;
        TRect DrawRect;
        std::unique_ptr<TFont> Font;
    };

    // Bitmap and info are not owned.
    UcpDrawDescriptor(TBitmap* Bitmap, const TRect& DrawRect, UcpInvalidateInfo* Info);
    // Draws into the parent's bitmap with a copy of its rectangle and its info, but keeps a
    // state stack of its own; a null parent gives an empty descriptor.
    explicit UcpDrawDescriptor(const UcpDrawDescriptor* Parent);
    // Pops every remaining state, so the canvas is as it was before the first PushState.
    virtual ~UcpDrawDescriptor();
    UcpDrawDescriptor(const UcpDrawDescriptor&) = delete;
    UcpDrawDescriptor& operator=(const UcpDrawDescriptor&) = delete;

    virtual void PushState();
    virtual void PopState();

    TBitmap* Bitmap() const { return bitmap_; }
    TCanvas* Canvas() const { return bitmap_ ? bitmap_->Canvas() : nullptr; }
    // Writable: a change stays until PopState restores a saved rectangle.
    TRect& GetDrawRect() { return drawRect_; }
    const TRect& GetDrawRect() const { return drawRect_; }
    UcpInvalidateInfo* GetInvalidateInfo() const { return info_; }
    bool GetPartialRepaint() const { return info_ != nullptr; }
    int StateCount() const { return static_cast<int>(states_.size()); }

private:
    TBitmap* bitmap_ = nullptr;
    TRect drawRect_;
    UcpInvalidateInfo* info_ = nullptr;
    std::vector<UcpState> states_;
};
