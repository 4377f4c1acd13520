// Conversions between the class library's pictures and colours and GDI+.
#pragma once

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Graphics.h"

// A new GDI+ bitmap of an image-list entry; null when there is no list or the index is
// outside it. The caller owns the result.
Gdiplus::Bitmap* TGraphicToBitmap(TCustomImageList* list, int index);
// A new GDI+ bitmap of a picture; null for no picture or an empty one.
Gdiplus::Bitmap* TGraphicToBitmap(TGraphic* graphic);
// 0x00BBGGRR to opaque 0xFFRRGGBB; system colours are not resolved first.
Gdiplus::ARGB TColorToColor(TColor color);
