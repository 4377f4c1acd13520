// Feeds arbitrary bytes to the picture readers: they must answer with EInvalidGraphic or a
// picture, never crash.
#include "platform/vcl/graphics/Picture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPicture picture;
    try {
        picture.LoadFromBytes(data, size);
        if (picture.Graphic()) {
            TBitmap bitmap;
            bitmap.Assign(picture.Graphic());
        }
    } catch (const EGraphicsError&) {
    }
    TBitmap bmp;
    try {
        bmp.LoadFromBytes(data, size);
    } catch (const EGraphicsError&) {
    }
    return 0;
}
