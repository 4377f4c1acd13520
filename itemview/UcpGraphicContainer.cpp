/*
 * Counts references and deletes the holder on the last release; the bitmap holder frees its new
 * bitmap's image to start empty.
 */
#include "itemview/UcpGraphicContainer.h"

int UcpGraphicContainer::AddRef() {
    return ++refCount_;
}

int UcpGraphicContainer::Release() {
    if (refCount_ > 1)
        return --refCount_;
    delete this;
    return 0;
}

UcpBitmapContainer::UcpBitmapContainer() : bitmap_(std::make_unique<TBitmap>()) {
    bitmap_->FreeImage();
}

UcpBitmapContainer::~UcpBitmapContainer() = default;
