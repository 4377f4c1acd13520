/*
 * Finds an item-view record in the skin data by name and draws one of its rectangles into a bitmap
 * in nine parts. The setters store what to draw and drop the cached picture when it no longer
 * fits; a new skin or record name also goes through ChangeSkinData, which finds the record again.
 * DrawSkinRect then blends the premultiplied picture or copies the plain one, either through the
 * cache or directly. The skin data and the record are borrowed pointers, so ChangeSkinData has to
 * run before drawing once the record behind them is replaced.
 */
#include "itemview/UcpSkinPainter.h"

#include "itemview/UcpUtils.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinImage.h"

UcpSkinPainter::UcpSkinPainter() = default;
UcpSkinPainter::~UcpSkinPainter() = default;

void UcpSkinPainter::SetSkinData(TspSkinData* Value) {
    if (Value == skinData_)
        return;
    skinData_ = Value;
    ChangeSkinData();
}

void UcpSkinPainter::SetSkinDataName(const std::string& Value) {
    if (Value == skinDataName_)
        return;
    skinDataName_ = Value;
    ChangeSkinData();
}

// The setters return early on an equal value, so a skin reloaded behind the same pointer and name
// has to call this directly. An unknown name, or a control of another class for which the cast
// gives null, leaves no record, and DrawSkinRect then returns false.
void UcpSkinPainter::ChangeSkinData() {
    record_ = nullptr;
    if (skinData_ && !skinDataName_.empty()) {
        const int i = skinData_->GetControlIndex(skinDataName_);
        if (i >= 0)
            record_ = dynamic_cast<UcpSkinData*>(skinData_->CtrlList()[static_cast<size_t>(i)]);
    }
    DropCache();
}

void UcpSkinPainter::SetRectName(const std::string& Value) {
    if (Value == rectName_)
        return;
    rectName_ = Value;
    DropCache();
}

void UcpSkinPainter::SetDrawClientEnabled(bool Value) {
    if (Value == drawClient_)
        return;
    drawClient_ = Value;
    DropCache();
}

void UcpSkinPainter::SetCachingEnabled(bool Value) {
    if (Value == caching_)
        return;
    caching_ = Value;
    // Turning caching on needs no drop: the cache was released when caching went off, and the
    // uncached path never creates one.
    if (!caching_)
        DropCache();
}

void UcpSkinPainter::SetRgbaModeEnabled(bool Value) {
    if (Value == rgbaMode_)
        return;
    rgbaMode_ = Value;
    // The two modes fill the cache with different pixels and a different alpha format, so neither
    // can reuse the other's.
    DropCache();
}

void UcpSkinPainter::SetBlendAlphaFormat(BYTE Value) {
    if (Value == alphaFormat_)
        return;
    alphaFormat_ = Value;
    // Only the RGBA path reads this value, so a plain cache survives the change.
    if (rgbaMode_)
        DropCache();
}

void UcpSkinPainter::SetBlendConstantAlpha(BYTE Value) {
    if (Value == constantAlpha_)
        return;
    constantAlpha_ = Value;
    if (rgbaMode_)
        DropCache();
}

TRect UcpSkinPainter::GetSkinRect() const {
    if (!record_ || rectName_.empty())
        return TRect();
    return record_->GetRect(rectName_);
}

TRect UcpSkinPainter::GetClRect() const {
    if (!record_ || rectName_.empty())
        return TRect();
    return record_->GetRect(rectName_ + ".Client");
}

TSize UcpSkinPainter::GetSkinRectBounds() const {
    const TRect r = GetSkinRect();
    return TSize(r.Width(), r.Height());
}

// Adds the skin's fixed margins around Content, the reverse of clientInD in DrawSkinRect. With a
// 100x30 skin rectangle and client (5,4,95,26), Content (10,10,60,40) gives (5,6,65,44). A name
// the record doesn't know yields zero margins and returns Content unchanged.
TRect UcpSkinPainter::ClientToDrawRect(const TRect& Content) const {
    if (!record_ || rectName_.empty())
        return TRect();
    const TRect skin = GetSkinRect();
    const TRect cl = GetClRect();
    return TRect(Content.left - cl.left, Content.top - cl.top,
                 Content.right + (skin.Width() - cl.right),
                 Content.bottom + (skin.Height() - cl.bottom));
}

bool UcpSkinPainter::DrawSkinRect(UcpDrawDescriptor* Desc, TRect* ClientRect) {
    if (!Desc || !Desc->Bitmap())
        return false;
    const TRect D = Desc->GetDrawRect();
    if (D.Width() <= 0 || D.Height() <= 0 || !skinData_ || !record_)
        return false;
    const TRect skin = GetSkinRect();
    const TRect cl = GetClRect();
    // A rectangle without a usable client area is refused too, since the client edges are what
    // split the skin into its nine parts.
    if (skin.Width() <= 0 || skin.Height() <= 0 || cl.Width() <= 0 || cl.Height() <= 0)
        return false;

    HDC rgbaDC = nullptr;
    if (record_->RgbaSupport && rgbaMode_)
        rgbaDC = record_->GetRgbaHdc(skinData_);
    // When the record cannot supply the premultiplied picture, drawing falls back to the plain
    // one, even in RGBA mode.
    const bool rgba = rgbaDC != nullptr;
    const QImage& picture = skinData_->Picture(record_->PictureIndex);
    // Without a picture there is nothing to draw from; the caller draws its fallback.
    if (!rgba && picture.isNull())
        return false;

    const TPoint TL(cl.left, cl.top), BR(cl.right, cl.bottom);
    const int w = D.Width(), h = D.Height();
    // The margins keep their size and only the middle grows: for the skin 100x30 with client
    // (5,4,95,26), D (10,10,210,60) gives (15,14,205,56).
    const TRect clientInD(D.left + cl.left, D.top + cl.top, D.right - (skin.Width() - cl.right),
                          D.bottom - (skin.Height() - cl.bottom));
    TBitmap* target = Desc->Bitmap();
    HDC dst = target->Canvas()->Handle();

    // Cuts the client area out of the clip, because the cached picture includes the middle. A true
    // result obliges the caller to run restoreClip, which pairs PopState with this PushState.
    auto excludeClient = [&]() -> bool {
        if (drawClient_)
            return false;
        Desc->PushState();
        ExcludeClipRect(target->Canvas()->Handle(), clientInD.left, clientInD.top, clientInD.right,
                        clientInD.bottom);
        return true;
    };
    auto restoreClip = [&](bool changed) {
        if (!changed)
            return;
        // A null region removes the whole clip, not just the hole cut above.
        SelectClipRgn(target->Canvas()->Handle(), nullptr);
        Desc->PopState();
    };

    if (caching_) {
        if (!cache_)
            cache_ = std::make_unique<TBitmap>();
        // Size is the only thing compared here; other changes reach the cache through the setters,
        // which drop it.
        if (cache_->Width() != w || cache_->Height() != h) {
            if (rgba) {
                // The premultiplied bytes go into the cache unchanged, alpha included.
                QImage built;
                // The right and bottom corners shift by the growth in size: with a skin 100 wide,
                // BR.x at 95 and w of 200, the right part starts at 195.
                CreateSkinImage(TL, TPoint(BR.x, TL.y), TPoint(TL.x, BR.y), BR, cl, TL,
                                TPoint(BR.x + w - skin.Width(), TL.y),
                                TPoint(TL.x, BR.y + h - skin.Height()),
                                TPoint(BR.x + w - skin.Width(), BR.y + h - skin.Height()),
                                TRect(cl.left, cl.top, cl.right + w - skin.Width(),
                                      cl.bottom + h - skin.Height()),
                                built, record_->RgbaBitmap()->Image(), skin, w, h, true, true, true,
                                true, true, true, spstFull);
                if (built.isNull())
                    built = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
                // Changes only the format label. A real conversion could multiply the colours by
                // alpha a second time.
                built.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
                cache_->SetAlphaFormat(afPremultiplied);
                cache_->SetImage(built);
            } else {
                cache_->SetAlphaFormat(afIgnored);
                cache_->SetSize(w, h);
                UcpDrawSkinRect(picture, cache_.get(), TRect(0, 0, w, h), skin, TL, BR);
            }
        }
        const bool clip = excludeClient();
        dst = target->Canvas()->Handle();
        if (rgba) {
            BLENDFUNCTION bf;
            bf.SourceConstantAlpha = constantAlpha_;
            bf.AlphaFormat = alphaFormat_;
            // Source and target sizes match, so nothing is scaled here; constantAlpha_ fades the
            // picture as a whole.
            AlphaBlend(dst, D.left, D.top, w, h, cache_->Canvas()->Handle(), 0, 0, w, h, bf);
        } else {
            BitBlt(dst, D.left, D.top, w, h, cache_->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
        restoreClip(clip);
    } else {
        const bool clip = excludeClient();
        if (rgba) {
            BLENDFUNCTION bf;
            bf.SourceConstantAlpha = constantAlpha_;
            bf.AlphaFormat = alphaFormat_;
            UcpCreateSkinImage(rgbaDC, skin, TL, BR, target->Canvas()->Handle(), D, TL,
                               TPoint(BR.x + w - skin.Width(), BR.y + h - skin.Height()),
                               drawClient_, true, true, true, true, true, spstFull, bf);
        } else {
            UcpDrawSkinRect(picture, target, D, skin, cl, TL, TPoint(BR.x, TL.y),
                            TPoint(TL.x, BR.y), BR, drawClient_);
        }
        restoreClip(clip);
    }
    // Written only on success, so after a false return the caller's rectangle still holds its old
    // value.
    if (ClientRect)
        *ClientRect = clientInD;
    return true;
}
