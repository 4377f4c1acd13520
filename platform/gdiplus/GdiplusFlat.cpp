/*
 * Flat functions that check their pointers and forward to the Graphics and Image methods,
 * returning InvalidParameter for a null argument before anything is drawn or written.
 */
#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus::DllExports {

Status GdipDrawImageRect(Graphics* graphics, Image* image, REAL x, REAL y, REAL w, REAL h) {
    if (!graphics || !image)
        return InvalidParameter;
    return graphics->DrawImage(image, x, y, w, h);
}

Status GdipDrawImageRectI(Graphics* graphics, Image* image, INT x, INT y, INT w, INT h) {
    if (!graphics || !image)
        return InvalidParameter;
    return graphics->DrawImage(image, x, y, w, h);
}

Status GdipGetImageWidth(Image* image, UINT* width) {
    if (!image || !width)
        return InvalidParameter;
    *width = image->GetWidth();
    return Ok;
}

Status GdipGetImageHeight(Image* image, UINT* height) {
    if (!image || !height)
        return InvalidParameter;
    *height = image->GetHeight();
    return Ok;
}

// Ends the image's life, so the pointer must not be used afterwards. Null is accepted, as delete
// ignores it.
Status GdipDisposeImage(Image* image) {
    delete image;
    return Ok;
}

} // namespace Gdiplus::DllExports
