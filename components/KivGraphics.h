// Colour arithmetic and conversions between bitmaps and raw 32-bit pixel buffers, JPEG and
// PNG bytes. A raw pixel buffer is width x 4 x height bytes of a 32-bit bottom-up
// device-independent bitmap (rows from the bottom line up; blue, green, red, fourth byte),
// allocated with array new; the caller deletes it with array delete.
#pragma once

#include "platform/vcl/graphics/Graphics.h"

#include <cstdint>

#include "platform/com/SafeArray.h"

namespace KIVUTILS {

TColor ColorChannelsChange(TColor color, long delta);
TColor ColorChannelsChange(TColor color, long dRed, long dGreen, long dBlue);
TColor ColorChannelsCombine(TColor a, TColor b);

// Bytes of a width x height 32-bit pixel buffer, or -1 when a size is not positive or the
// buffer would not fit a LONG.
int64_t PixelBytes(long width, long height);

// Null for a null or empty bitmap.
unsigned char* BitmapToByteArray(TBitmap* bitmap);
// A new bitmap of the size holding the bottom-up pixels; null when a size is not positive
// or too large.
TBitmap* ByteArrayToBitmap(const unsigned char* pixels, long width, long height);

// JPEG of quality 85; the caller deletes the bytes with array delete. Null when the bitmap
// cannot be written.
unsigned char* BitmapToJpeg(TBitmap* bitmap, long& size);
// Raises the class library's picture error for data that is not a JPEG.
TBitmap* JpegToBitmap(const unsigned char* data, long size);
unsigned char* BitmapToPNG(TBitmap* bitmap, long& size);
TBitmap* PNGToBitmap(const unsigned char* data, long size);

// Image safe arrays: unsigned bytes in three dimensions, all with lower bound 0: the 4 bytes
// of a pixel, the width, the height; rows bottom-up.
SAFEARRAY* CreateImageSafeArray(long width, long height);
// Width and height are set only where a dimension counts more than 1.
bool GetImageSize(SAFEARRAY* array, long& width, long& height);
SAFEARRAY* BitmapToSafeArray(TBitmap* bitmap);
// Null when the array is not an image array whose data covers its size.
TBitmap* SafeArrayToBitmap(SAFEARRAY* array);

} // namespace KIVUTILS
