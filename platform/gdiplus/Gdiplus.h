// GDI+ over QPainter and QTextLayout: namespace Gdiplus with Graphics, pens, brushes, paths,
// regions, fonts, string formats, images, bitmaps and image attributes.
//
// Note for callers: the painting layer declares a global Rect(l, t, r, b) function, so after
// `using namespace Gdiplus` write Gdiplus::Rect for the GDI+ rectangle.
#pragma once

#include "platform/gdiplus/GdiplusGraphics.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

// The flat calls the code names directly.
namespace DllExports {
Status GdipDrawImageRect(Graphics* graphics, Image* image, REAL x, REAL y, REAL w, REAL h);
Status GdipDrawImageRectI(Graphics* graphics, Image* image, INT x, INT y, INT w, INT h);
Status GdipGetImageWidth(Image* image, UINT* width);
Status GdipGetImageHeight(Image* image, UINT* height);
Status GdipDisposeImage(Image* image);
} // namespace DllExports

using DllExports::GdipDisposeImage;
using DllExports::GdipDrawImageRect;
using DllExports::GdipDrawImageRectI;
using DllExports::GdipGetImageHeight;
using DllExports::GdipGetImageWidth;

} // namespace Gdiplus
