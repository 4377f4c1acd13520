/*
 * Loads one skin picture on the first request and reuses that bitmap for later transparent copies;
 * neither skin nor index is remembered, so Reset must come before a different picture is wanted.
 */
#include "components/trimbar/KivSkinPieces.h"

TBitmap* TKivSkinPieces::Picture(const TspSkinData* skin, int index) {
    if (!skin || index < 0 || index >= skin->PictureCount())
        return nullptr;
    if (!picture_) {
        picture_ = std::make_unique<TBitmap>();
        picture_->SetImage(skin->Picture(index));
    }
    return picture_.get();
}

void TKivSkinPieces::Piece(TCanvas* canvas, const TspSkinData* skin, int index, const TRect& dest,
                           const TRect& source, TColor key) {
    TBitmap* pic = Picture(skin, index);
    if (pic && !source.IsEmpty() && !dest.IsEmpty())
        canvas->BrushCopy(dest, pic, source, key);
}
