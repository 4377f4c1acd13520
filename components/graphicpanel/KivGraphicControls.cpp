/*
 * Graphic items with a background, an icon and a caption scale themselves, draw themselves through
 * GDI+ and report their changes. Unscaled start rectangles, the aspect factors and the offsets are
 * turned by CalculateRects into the rectangles that Draw uses, and pictures or image lists are
 * turned into cached bitmaps. Setters that find a new value store it, refresh what depends on it
 * and then report. Ordinary changes pass through the collection's Update, while additions,
 * removals and image list swaps travel over the link the item shares with its collection; both end
 * in Tell, which informs the outside links.
 */
#include "components/graphicpanel/KivGraphicControls.h"

#include <algorithm>
#include <cmath>

#include "components/graphicpanel/KivGraphicPanelUtils.h"
#include "platform/text/Text.h"

namespace {

// Adds a half and cuts the fraction: 2.4 gives 2 and 2.5 gives 3.
int RoundHalfUp(double v) {
    return static_cast<int>(std::trunc(v + 0.5));
}

} // namespace

// TKivGraphicControlRect

void TKivGraphicControlRect::SetSize(int which, int value) {
    // The numbers stand for left, top, width and height; others are ignored. Each case goes
    // through SetBounds, so the events fire here too.
    switch (which) {
    case 0:
        SetBounds(value, top_, width_, height_);
        break;
    case 1:
        SetBounds(left_, value, width_, height_);
        break;
    case 2:
        SetBounds(left_, top_, std::max(value, 0), height_);
        break;
    case 3:
        SetBounds(left_, top_, width_, std::max(value, 0));
        break;
    default:
        break;
    }
}

void TKivGraphicControlRect::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The requested values are compared before any correction, so a request that is corrected back
    // to the present bounds still fires OnChange.
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    // The handler gets edges, not sizes, and may alter them or refuse the change; on refusal
    // nothing is stored and OnChange stays silent.
    TRect r(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
    bool allow = true;
    if (OnCanChange)
        OnCanChange(this, r, allow);
    if (!allow)
        return;
    // Whatever the handler left in r, no negative value is stored.
    left_ = std::max(r.left, 0);
    top_ = std::max(r.top, 0);
    // The width comes from the edges in r, not from the corrected left_: edges -5 and 15 are
    // stored as left 0 and width 20, so the box moves and is not cut.
    width_ = std::max(r.right - r.left, 0);
    height_ = std::max(r.bottom - r.top, 0);
    if (OnChange)
        OnChange(this);
}

void TKivGraphicControlRect::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TKivGraphicControlRect*>(Source)) {
        // The four steps are separate changes, so OnCanChange judges each intermediate box and
        // OnChange can fire up to four times.
        SetSize(0, s->left_);
        SetSize(1, s->top_);
        SetSize(2, s->width_);
        SetSize(3, s->height_);
        return;
    }
    TPersistent::Assign(Source);
}

void TKivGraphicControlRect::Assign(const Gdiplus::RectF& r) {
    // The casts cut the fraction: 10.9 becomes 10.
    SetBounds(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width),
              static_cast<int>(r.Height));
}

void TKivGraphicControlRect::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TKivGraphicControlRect*>(Dest)) {
        // Unlike Assign, this is a single change, so the destination fires OnChange at most once.
        d->SetBounds(left_, top_, width_, height_);
        return;
    }
    TPersistent::AssignTo(Dest);
}

// TKivGraphicControl

TKivGraphicControl::TKivGraphicControl(TCollection* Collection)
    : TCollectionItem(Collection), startRect_(std::make_unique<TKivGraphicControlRect>()),
      iconStartRect_(std::make_unique<TKivGraphicControlRect>()),
      textStartRect_(std::make_unique<TKivGraphicControlRect>()),
      iconImage_(std::make_unique<TPicture>()), backgroundImage_(std::make_unique<TPicture>()),
      font_(std::make_unique<TFont>()) {
    // The bounds are set before any handler is attached, so construction reports nothing;
    // CalculateRects is therefore called by hand further down.
    startRect_->SetBounds(0, 0, 50, 50);
    iconStartRect_->SetBounds(0, 0, 50, 50);
    textStartRect_->SetBounds(0, 0, 50, 50);
    // A change of the outer rectangle moves the icon and text as well and is reported for all
    // items; a change of an inner one is reported for this item alone.
    startRect_->OnChange = [this](TObject*) {
        CalculateRects();
        ReportChange(true);
    };
    auto inner = [this](TObject*) {
        CalculateRects();
        ReportChange(false);
    };
    auto limit = [this](TObject* s, TRect& r, bool& allow) { LimitInnerRect(s, r, allow); };
    iconStartRect_->OnChange = inner;
    textStartRect_->OnChange = inner;
    iconStartRect_->OnCanChange = limit;
    textStartRect_->OnCanChange = limit;
    // The bitmap is rebuilt before the report, so a listener that redraws at once gets the new
    // image.
    iconImage_->OnChange = [this](TGraphic*) {
        RebuildIcon();
        ReportChange();
    };
    backgroundImage_->OnChange = [this](TGraphic*) {
        RebuildBackground();
        ReportChange();
    };
    font_->OnChange = [this](TGraphicsObject*) { ReportChange(); };
    CalculateRects();
    if (auto* owner = dynamic_cast<TKivGraphicControls*>(Collection)) {
        // The link must be registered before lkAdded is told, or the collection would not hear of
        // its new item. An item in another kind of collection has no link at first.
        RegisterLink(owner->OwnLink());
        TellLinks(lkAdded, nullptr, nullptr);
    }
}

TKivGraphicControl::~TKivGraphicControl() {
    // The links are told first, while the item's members are still intact, and are then dropped so
    // that nothing later reaches them.
    TellLinks(lkRemoved, nullptr, nullptr);
    links_.clear();
    kivimagelists::Unfollow(iconImages_, this);
    kivimagelists::Unfollow(backgroundImages_, this);
    // These handlers hold this; they are emptied so that the pictures and the font cannot call
    // back into an item that is being destroyed.
    iconImage_->OnChange = nullptr;
    backgroundImage_->OnChange = nullptr;
    font_->OnChange = nullptr;
}

// Copies the item's settings but not its runtime state: aspect factors, offsets and the statuses
// other than gcsDisabled stay those of the destination.
void TKivGraphicControl::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKivGraphicControl*>(Source);
    if (!s) {
        TCollectionItem::Assign(Source);
        return;
    }
    BeginUpdate();
    // The outer rectangle must come first, because the inner ones are limited to its size. A text
    // box 150 wide copied into an item still 50 wide would be cut to 50.
    startRect_->Assign(s->startRect_.get());
    iconStartRect_->Assign(s->iconStartRect_.get());
    textStartRect_->Assign(s->textStartRect_.get());
    SetIconImage(s->iconImage_.get());
    SetBackgroundImage(s->backgroundImage_.get());
    // The image lists are shared by pointer, so both items then follow the same list.
    SetIconImages(s->iconImages_);
    SetBackgroundImages(s->backgroundImages_);
    SetIconImageIndex(s->iconImageIndex_);
    SetBackgroundImageIndex(s->backgroundImageIndex_);
    SetCaption(s->caption_);
    SetFont(s->font_.get());
    SetAlign(0, s->hAlign_);
    SetAlign(1, s->vAlign_);
    SetVisible(s->visible_);
    SetEnabled(s->enabled_);
    SetColor(s->color_);
    SetIconColor(s->iconColor_);
    // Tag, name and hint have no report of their own; the final report below covers them.
    tag_ = s->tag_;
    name_ = s->name_;
    SetCursor(s->cursor_);
    hint_ = s->hint_;
    showHint_ = s->showHint_;
    SetTextAntiAlias(s->textAntiAlias_);
    EndUpdate();
    ReportChange(true);
}

// Keeps an inner box within the item, in coordinates relative to the item's corner. It first
// shifts negative positions to 0 with the size kept, then cuts at the far side. In an item 50
// wide, -10 to 30 becomes 0 to 40, 20 to 70 becomes 20 to 50, and 60 to 80 shrinks to an empty box
// at 50. It corrects but does not refuse.
void TKivGraphicControl::LimitInnerRect(TObject*, TRect& r, bool&) {
    if (r.left < 0) {
        r.right -= r.left;
        r.left = 0;
    }
    if (r.top < 0) {
        r.bottom -= r.top;
        r.top = 0;
    }
    // After the shift, a right edge below zero can only come from a negative width; the box
    // becomes empty.
    if (r.right < 0)
        r.right = r.left;
    if (r.bottom < 0)
        r.bottom = r.top;
    const int w = startRect_->Width(), h = startRect_->Height();
    r.left = std::min(r.left, w);
    r.right = std::min(r.right, w);
    r.top = std::min(r.top, h);
    r.bottom = std::min(r.bottom, h);
}

void TKivGraphicControl::ReportChange(bool allItems) {
    // A report made while the lock is held is dropped, not kept for later, so whoever holds it
    // must report once it is released.
    if (updateLock_ > 0)
        return;
    Changed(allItems);
}

void TKivGraphicControl::TellLinks(int kind, TCustomImageList* oldList, TCustomImageList* newList) {
    // The walk uses a copy, so a handler may register or unregister links meanwhile. A link
    // removed during the walk is still called and so must stay alive until it ends.
    std::vector<TKivLink*> links = links_;
    for (TKivLink* l : links) {
        l->Control = this;
        l->Kind = kind;
        l->OldImageList = oldList;
        l->NewImageList = newList;
        l->Change();
    }
}

void TKivGraphicControl::RegisterLink(TKivLink* link) {
    // Null and repeated links are ignored, so no link is told twice of one event.
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TKivGraphicControl::UnregisterLink(TKivLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// Scales each start rectangle and places it. With an aspect of 1.5 and an offset of 5, an item at
// left 10 and 25 wide is drawn at 20 (15 + 5) and 38 wide (37.5 rounded). The offset is added
// after scaling and is not scaled itself.
void TKivGraphicControl::CalculateRects() {
    auto scale = [this](const TKivGraphicControlRect* r) {
        return Gdiplus::RectF(static_cast<Gdiplus::REAL>(RoundHalfUp(r->Left() * aspectX_)),
                              static_cast<Gdiplus::REAL>(RoundHalfUp(r->Top() * aspectY_)),
                              static_cast<Gdiplus::REAL>(RoundHalfUp(r->Width() * aspectX_)),
                              static_cast<Gdiplus::REAL>(RoundHalfUp(r->Height() * aspectY_)));
    };
    rect_ = scale(startRect_.get());
    rect_.X += static_cast<Gdiplus::REAL>(offsetX_);
    rect_.Y += static_cast<Gdiplus::REAL>(offsetY_);
    iconRect_ = scale(iconStartRect_.get());
    // rect_ already contains the offset, so the icon and text must not add it again. An icon at
    // left 3 in that example lands at 25 (5 + 20).
    iconRect_.X += rect_.X;
    iconRect_.Y += rect_.Y;
    textRect_ = scale(textStartRect_.get());
    textRect_.X += rect_.X;
    textRect_.Y += rect_.Y;
}

void TKivGraphicControl::SetAspect(int which, double factor) {
    if (which == 0)
        aspectX_ = factor;
    else
        aspectY_ = factor;
    // Neither this nor SetOffset reports a change; the caller has to see to the redraw.
    CalculateRects();
}

void TKivGraphicControl::SetOffset(int which, double value) {
    if (which == 0)
        offsetX_ = RoundHalfUp(value);
    else
        offsetY_ = RoundHalfUp(value);
    CalculateRects();
}

TKivGraphicControlStatuses TKivGraphicControl::SetStatuses(TKivGraphicControlStatuses s) {
    TKivGraphicControlStatuses old = statuses_;
    // The whole set is replaced without a report and without touching enabled_; the old set is
    // returned for the caller to compare or restore.
    statuses_ = s;
    return old;
}

void TKivGraphicControl::RebuildIcon() {
    // A picture that is not empty wins over the image list, and a negative index means no image
    // from the list. With neither source the bitmap is dropped and Draw falls back to the colour.
    if (iconImage_->Graphic() && !iconImage_->Graphic()->Empty())
        iconBitmap_.reset(TGraphicToBitmap(iconImage_->Graphic()));
    else if (iconImages_ && iconImageIndex_ >= 0)
        iconBitmap_.reset(TGraphicToBitmap(iconImages_, iconImageIndex_));
    else
        iconBitmap_.reset();
}

void TKivGraphicControl::RebuildBackground() {
    // The same order of sources as for the icon.
    if (backgroundImage_->Graphic() && !backgroundImage_->Graphic()->Empty())
        backgroundBitmap_.reset(TGraphicToBitmap(backgroundImage_->Graphic()));
    else if (backgroundImages_ && backgroundImageIndex_ >= 0)
        backgroundBitmap_.reset(TGraphicToBitmap(backgroundImages_, backgroundImageIndex_));
    else
        backgroundBitmap_.reset();
}

void TKivGraphicControl::SetIconImage(const TPicture* p) {
    iconImage_->Assign(p); // the picture's change event rebuilds and reports
}

void TKivGraphicControl::SetBackgroundImage(const TPicture* p) {
    backgroundImage_->Assign(p);
}

void TKivGraphicControl::SetIconImageIndex(int index) {
    if (index == iconImageIndex_)
        return;
    iconImageIndex_ = index;
    RebuildIcon();
    ReportChange();
}

void TKivGraphicControl::SetBackgroundImageIndex(int index) {
    if (index == backgroundImageIndex_)
        return;
    backgroundImageIndex_ = index;
    RebuildBackground();
    ReportChange();
}

void TKivGraphicControl::SetIconImages(TCustomImageList* list) {
    if (list == iconImages_)
        return;
    TCustomImageList* old = iconImages_;
    iconImages_ = list;
    // Both uses share one registration with the list. If the background still shows the old list,
    // unfollowing it here would cut the background off from its changes.
    if (old && old != backgroundImages_)
        kivimagelists::Unfollow(old, this);
    kivimagelists::Follow(list, this);
    // The links hear of the swap, with both lists, before the bitmap is rebuilt; the ordinary
    // change report comes last.
    TellLinks(lkImageListChanged, old, list);
    RebuildIcon();
    ReportChange();
}

void TKivGraphicControl::SetBackgroundImages(TCustomImageList* list) {
    if (list == backgroundImages_)
        return;
    TCustomImageList* old = backgroundImages_;
    backgroundImages_ = list;
    // The mirror of the test in SetIconImages: the old list is kept while the icon still uses it.
    if (old && old != iconImages_)
        kivimagelists::Unfollow(old, this);
    kivimagelists::Follow(list, this);
    TellLinks(lkImageListChanged, old, list);
    RebuildBackground();
    ReportChange();
}

void TKivGraphicControl::ImageListChanged(TCustomImageList* list) {
    // The two tests are independent because one list may serve both icon and background; a single
    // report then covers both.
    if (list == iconImages_)
        RebuildIcon();
    if (list == backgroundImages_)
        RebuildBackground();
    ReportChange();
}

void TKivGraphicControl::ImageListDestroyed(TCustomImageList* list) {
    DropImageList(list);
}

void TKivGraphicControl::DropImageList(TCustomImageList* list) {
    // Null, or a list the item does not use, changes nothing and reports nothing.
    if (!list || (list != iconImages_ && list != backgroundImages_))
        return;
    kivimagelists::Unfollow(list, this);
    if (list == iconImages_) {
        // The pointer is cleared before the rebuild, so the rebuild does not read from the list
        // that is leaving.
        iconImages_ = nullptr;
        RebuildIcon();
    }
    if (list == backgroundImages_) {
        backgroundImages_ = nullptr;
        RebuildBackground();
    }
    ReportChange();
}

void TKivGraphicControl::SetCaption(const std::string& text) {
    if (text == caption_)
        return;
    caption_ = text;
    ReportChange();
}

void TKivGraphicControl::SetFont(const TFont* f) {
    font_->Assign(f); // the font's change event reports
}

void TKivGraphicControl::SetAlign(int which, Gdiplus::StringAlignment a) {
    // Zero selects the horizontal alignment, any other number the vertical one.
    Gdiplus::StringAlignment& slot = which == 0 ? hAlign_ : vAlign_;
    if (slot == a)
        return;
    slot = a;
    ReportChange();
}

void TKivGraphicControl::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    ReportChange();
}

void TKivGraphicControl::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    // gcsDisabled is kept opposite to enabled_: it is taken out of the set when the item is
    // enabled and put in when it is disabled.
    if (v)
        statuses_ >> gcsDisabled;
    else
        statuses_ << gcsDisabled;
    ReportChange();
}

void TKivGraphicControl::SetColor(TColor c) {
    if (c == color_)
        return;
    color_ = c;
    ReportChange();
}

void TKivGraphicControl::SetIconColor(TColor c) {
    if (c == iconColor_)
        return;
    iconColor_ = c;
    ReportChange();
}

void TKivGraphicControl::SetCursor(TCursor c) {
    if (c == cursor_)
        return;
    cursor_ = c;
    ReportChange();
}

void TKivGraphicControl::SetTextAntiAlias(bool on) {
    if (on == textAntiAlias_)
        return;
    textAntiAlias_ = on;
    ReportChange();
}

int TKivGraphicControl::ScaledFontHeight() const {
    // A font height may be negative, so its size is taken without the sign. The smaller factor is
    // used so that text does not outgrow the tighter direction: height -12 with factors 2 and 1.5
    // gives 18.
    return RoundHalfUp(std::abs(font_->Height()) * std::min(aspectX_, aspectY_));
}

std::unique_ptr<Gdiplus::Font> TKivGraphicControl::MakeFont(bool underline,
                                                            bool withUnderline) const {
    const TFontStyles st = font_->Style();
    int style = (st.Contains(fsBold) ? Gdiplus::FontStyleBold : 0) |
                (st.Contains(fsItalic) ? Gdiplus::FontStyleItalic : 0) |
                (st.Contains(fsUnderline) ? Gdiplus::FontStyleUnderline : 0) |
                (st.Contains(fsStrikeOut) ? Gdiplus::FontStyleStrikeout : 0);
    // With withUnderline set, the underline argument replaces the font's own setting, so a span
    // without underline is drawn plain even in an underlined font.
    if (withUnderline) {
        style &= ~Gdiplus::FontStyleUnderline;
        if (underline)
            style |= Gdiplus::FontStyleUnderline;
    }
    const std::u16string face = text::Utf8ToUtf16(font_->Name());
    return std::make_unique<Gdiplus::Font>(
        face.c_str(), static_cast<Gdiplus::REAL>(ScaledFontHeight()), style, Gdiplus::UnitPixel);
}

void TKivGraphicControl::NeedTextRect(Gdiplus::Graphics* graphics, const std::string& text,
                                      int& fitted, int& lines, Gdiplus::RectF& out) const {
    // The results are cleared first, so a call without graphics returns zeros and an empty
    // rectangle.
    fitted = 0;
    lines = 0;
    out = Gdiplus::RectF();
    if (!graphics)
        return;
    // Tags are removed before measuring, so fitted counts characters of the visible text and not
    // of the caption.
    const TKivCaptionMarkup m = ParseCaptionMarkup(text);
    auto font = MakeFont(false, false);
    Gdiplus::StringFormat format;
    format.SetAlignment(hAlign_);
    format.SetLineAlignment(vAlign_);
    graphics->MeasureString(reinterpret_cast<const WCHAR*>(m.Text.c_str()),
                            static_cast<INT>(m.Text.size()), font.get(), textRect_, &format, &out,
                            &fitted, &lines);
}

void TKivGraphicControl::Draw(Gdiplus::Graphics* g) {
    if (!g)
        return;
    // A bitmap wins over the colour, and clNone paints nothing. The icon is drawn after the
    // background and the text last, so each lies on top of the one before.
    if (backgroundBitmap_) {
        g->DrawImage(backgroundBitmap_.get(), rect_);
    } else if (color_ != clNone) {
        Gdiplus::SolidBrush b(Gdiplus::Color(TColorToColor(color_)));
        g->FillRectangle(&b, rect_);
    }
    if (iconBitmap_) {
        g->DrawImage(iconBitmap_.get(), iconRect_);
    } else if (iconColor_ != clNone) {
        Gdiplus::SolidBrush b(Gdiplus::Color(TColorToColor(iconColor_)));
        g->FillRectangle(&b, iconRect_);
    }
    if (caption_.empty())
        return;

    const TKivCaptionMarkup m = ParseCaptionMarkup(caption_);
    const auto* text = reinterpret_cast<const WCHAR*>(m.Text.c_str());
    const INT len = static_cast<INT>(m.Text.size());
    const Gdiplus::TextRenderingHint oldHint = g->GetTextRenderingHint();
    if (textAntiAlias_)
        g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    auto font = MakeFont(false, false);
    Gdiplus::StringFormat format;
    format.SetAlignment(hAlign_);
    format.SetLineAlignment(vAlign_);
    const Gdiplus::Color fontColor(TColorToColor(font_->Color()));

    // The caller's clip is kept: each text clip is built from it, so nothing is drawn outside it,
    // and it is put back at the end.
    Gdiplus::Region initial;
    g->GetClip(&initial);
    Gdiplus::Region spans;
    // A new region is infinite. Without this, excluding it below would leave nothing of the
    // unmarked text.
    spans.MakeEmpty();
    for (const TKivCaptionSpan& s : m.Spans) {
        // Start and length are forced into the text: in 10 units, a span at 8 with length 5 is
        // drawn with 2.
        const int start = std::clamp(s.Start, 0, static_cast<int>(len));
        const int count = std::clamp(s.Length, 0, static_cast<int>(len) - start);
        if (count <= 0)
            continue;
        Gdiplus::StringFormat rangeFormat(&format);
        Gdiplus::CharacterRange range(start, count);
        // The range goes on a copy of the format, so the one used for drawing stays free of it.
        rangeFormat.SetMeasurableCharacterRanges(1, &range);
        Gdiplus::Region region;
        g->MeasureCharacterRanges(text, len, font.get(), textRect_, &rangeFormat, 1, &region);
        // The region is joined with a copy of itself moved one pixel left, so 20 to 40 becomes 19
        // to 40. Parts of the first letter that reach over its left edge then take the span's look
        // too.
        Gdiplus::Region moved(region);
        moved.Translate(-1, 0);
        region.Union(&moved);
        Gdiplus::Region clip(initial);
        clip.Intersect(&region);
        g->SetClip(&clip);
        auto spanFont = MakeFont(s.Underline, true);
        Gdiplus::SolidBrush brush(s.HasColor ? Gdiplus::Color(s.Color) : fontColor);
        // The whole text is drawn, but the clip lets only this span through. Drawing just the
        // span's characters would lose their place in the aligned and wrapped text.
        g->DrawString(text, len, spanFont.get(), textRect_, &format, &brush);
        spans.Union(&region);
    }
    // The remaining text is drawn once with the spans cut out, so no character is painted twice,
    // which would thicken smoothed edges. Without spans this is the whole initial clip.
    Gdiplus::Region rest(initial);
    rest.Exclude(&spans);
    g->SetClip(&rest);
    Gdiplus::SolidBrush brush(fontColor);
    g->DrawString(text, len, font.get(), textRect_, &format, &brush);
    g->SetClip(&initial);
    // The measurement uses the base font over the whole text; span styles do not enter into it.
    g->MeasureString(text, len, font.get(), textRect_, &format, &measuredTextRect_);
    if (textAntiAlias_)
        g->SetTextRenderingHint(oldHint);
}

// TKivGraphicControls

TKivGraphicControls::TKivGraphicControls(TPersistent* Owner)
    : TOwnedCollection(Owner, CollectionItemClass<TKivGraphicControl>()) {
    // Events that items send to the collection's link are passed on with the same values to the
    // links registered from outside.
    link_.OnChange = [this](TKivLink* l) {
        Tell(l->Control, l->Kind, l->OldImageList, l->NewImageList);
    };
}

TKivGraphicControls::~TKivGraphicControls() {
    // The outside links are dropped first, so they are not told of each item that Clear removes.
    links_.clear();
    Clear(); // while the link the items hold is still alive
}

void TKivGraphicControls::RegisterLink(TKivLink* link) {
    // As in the items, a link registered twice is kept once.
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TKivGraphicControls::UnregisterLink(TKivLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TKivGraphicControls::Tell(TKivGraphicControl* item, int kind, TCustomImageList* oldList,
                               TCustomImageList* newList) {
    // A copy is walked here as well, so handlers may change the registrations. The event's values
    // are written into the link itself and hold only until its next event.
    std::vector<TKivLink*> links = links_;
    for (TKivLink* l : links) {
        l->Control = item;
        l->Kind = kind;
        l->OldImageList = oldList;
        l->NewImageList = newList;
        l->Change();
    }
}

// A null item arrives at the links as a null Control, so their handlers must be ready for it.
void TKivGraphicControls::Update(TCollectionItem* item) {
    // Items report through here only once fully built; a null item means all of them.
    Tell(item ? static_cast<TKivGraphicControl*>(item) : nullptr, lkChanged, nullptr, nullptr);
}

// Items announce their own arrival and removal from their constructor and destructor, so nothing
// is passed on here.
void TKivGraphicControls::Notify(TCollectionItem*, TCollectionNotification) {}
