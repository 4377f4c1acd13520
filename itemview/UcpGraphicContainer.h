// Reference-counted holders of one picture, so that several items can share a picture that
// lives as long as its last holder. UI thread only: the count is a plain integer.
#pragma once

#include "platform/vcl/graphics/Bitmap.h"

class UcpGraphicContainer {
public:
    // The creator holds the first reference.
    UcpGraphicContainer() = default;
    UcpGraphicContainer(const UcpGraphicContainer&) = delete;
    UcpGraphicContainer& operator=(const UcpGraphicContainer&) = delete;

    // Answers the new count.
    int AddRef();
    // The release of the last reference destroys the holder and its picture and answers 0.
    int Release();
    virtual TGraphic* GetGraphic() = 0;

    int RefCount() const { return refCount_; }

protected:
    // Only Release destroys a holder.
    virtual ~UcpGraphicContainer() = default;

private:
    int refCount_ = 1;
};

// Holds a bitmap, created empty.
class UcpBitmapContainer : public UcpGraphicContainer {
public:
    UcpBitmapContainer();
    TGraphic* GetGraphic() override { return bitmap_.get(); }
    TBitmap* Bitmap() const { return bitmap_.get(); }

protected:
    ~UcpBitmapContainer() override;

private:
    std::unique_ptr<TBitmap> bitmap_;
};
