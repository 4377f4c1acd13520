// Media-core frames and Qt pictures: any frame the scaler reads becomes an ARGB32 picture with
// its top row first, and a picture becomes a new BGRA frame in the row order asked for.
#pragma once

#include <QImage>

#include "platform/com/Unknown.h"

namespace imagetransform {

HRESULT FrameToImage(IUnknown* frame, QImage& image, bool& bottomUp);
// One reference in *frame, the caller's.
HRESULT ImageToFrame(const QImage& image, bool bottomUp, IUnknown** frame);

} // namespace imagetransform
