// A skin's picture kept as a bitmap between paints, and transparent copies of its pieces:
// what the trim bar and the time ruler draw their skinned parts with.
#pragma once

#include <memory>

#include "platform/skin/SkinData.h"
#include "platform/vcl/graphics/Graphics.h"

class TKivSkinPieces {
public:
    // The picture of that index, loaded on first use; null when the skin has none.
    TBitmap* Picture(const TspSkinData* skin, int index);
    // Copies `source` of the picture stretched to `dest`, `key` left transparent.
    void Piece(TCanvas* canvas, const TspSkinData* skin, int index, const TRect& dest,
               const TRect& source, TColor key);
    // Drops the bitmap (a new skin, or a skin change).
    void Reset() { picture_.reset(); }

private:
    std::unique_ptr<TBitmap> picture_;
};
