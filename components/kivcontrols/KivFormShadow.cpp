/*
 * Draws a shadow around the owner form in a separate window kept behind it. The pictures come from
 * the skin or from the caller; UpdateShadowData blends them into premultiplied pixels in data_,
 * RenderShadow stretches those to the wanted size, and UpdateShadow places and shows the result.
 * Window events arrive through one application-wide event filter that the initialised shadows
 * share and that is removed with the last of them. After a change to the pictures or the alpha,
 * UpdateShadowData has to run before UpdateShadow(uaFull), because drawing takes its pixels from
 * data_ and an empty data_ hides the shadow.
 */
#include "components/kivcontrols/KivFormShadow.h"
#include "platform/vcl/OverlayWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "platform/skin/SkinForms.h"

#include "components/skinrecords/KivSkinControls.h"
#include "components/skinrecords/KivSkinRecords.h"

// The shared event filter of all shadows of the UI thread.
class KivShadowHooks : public QObject {
public:
    // Created by the first Initialize that needs it and deleted by the Deinitialize that finds
    // refCount at 1. It has no Qt parent, so that call has to free it.
    static KivShadowHooks* instance;
    static int refCount;
    // Shadows waiting for their form to get a window. Null before the first Initialize and after
    // the last Deinitialize, so the helpers below test it first.
    static std::vector<TKivFormShadow*>* unhandledForms;
    // Windows linked to their shadow (the form's window and the shadow window).
    std::unordered_map<QObject*, TKivFormShadow*> linked;

protected:
    // The result is false on both paths, so the event still goes on to its window; the shadow only
    // observes.
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto it = linked.find(watched);
        if (it != linked.end()) {
            TKivFormShadow* shadow = it->second;
            shadow->ProcessFormMessage(watched, e);
            shadow->ProcessFormRetMessage(watched, e);
            return false;
        }
        // A form whose window appears again is taken up.
        if (unhandledForms && (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange)) {
            // Works on a copy, because HandleForm takes the shadow off the waiting list and would
            // invalidate the iteration.
            const std::vector<TKivFormShadow*> waiting = *unhandledForms;
            for (TKivFormShadow* s : waiting) {
                TForm* form = s->GetTargetForm();
                if (form && form->Peer() == watched)
                    s->HandleForm();
            }
        }
        return false;
    }
};

KivShadowHooks* KivShadowHooks::instance = nullptr;
int KivShadowHooks::refCount = 0;
std::vector<TKivFormShadow*>* KivShadowHooks::unhandledForms = nullptr;

namespace {

void RemoveUnhandled(TKivFormShadow* s) {
    if (auto* list = KivShadowHooks::unhandledForms)
        list->erase(std::remove(list->begin(), list->end(), s), list->end());
}
void AddUnhandled(TKivFormShadow* s) {
    if (auto* list = KivShadowHooks::unhandledForms)
        if (std::find(list->begin(), list->end(), s) == list->end())
            list->push_back(s);
}

// Null for a null image. The conversion to 32-bit ARGB matters: UpdateShadowData steps four bytes
// per pixel and reads the first of them as blue.
std::unique_ptr<TBitmap> BitmapOf(const QImage& image) {
    if (image.isNull())
        return nullptr;
    auto b = std::make_unique<TBitmap>();
    b->SetImage(image.convertToFormat(QImage::Format_ARGB32));
    return b;
}

// Per-form state that does not belong in the header.
struct FormLink {
    // Turns null by itself when the form's window is destroyed, so it can be tested before use.
    QPointer<QWidget> peer;
    QMetaObject::Connection destroyed;
};
// Indexing with [] creates a missing entry, while find does not; the drawing code uses find so
// that a mere query adds nothing.
std::unordered_map<const TKivFormShadow*, FormLink>& Links() {
    static std::unordered_map<const TKivFormShadow*, FormLink> links;
    return links;
}

} // namespace

int TKivFormShadow::HookRefCount() {
    return KivShadowHooks::refCount;
}

bool TKivFormShadow::HooksInstalled() {
    return KivShadowHooks::instance != nullptr;
}

TKivFormShadow::TKivFormShadow(TComponent* AOwner) : TspSkinComponent(AOwner) {
    FSkinDataName = "FormShadow";
    // Skins read from now on know the shadow's record (and the library stays linked).
    static const bool registered = (RegisterKivSkinRecords(), true);
    (void)registered;
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(5);
    timer_->OnTimer = [this](TObject* s) { OnUpdateTimer(s); };
    InitializeResources();
    UpdateShadowData();
    // Comes last because Initialize ends with a full update, which needs data_ to be built
    // already.
    Initialize();
}

// The entry in Links() goes last, since UnhandleForm, reached through Deinitialize, still reads it
// to disconnect from the form's window. Deinitialize returns early for an uninitialised shadow, so
// the waiting list and the window are cleared here as well.
TKivFormShadow::~TKivFormShadow() {
    timer_->SetEnabled(false);
    Deinitialize();
    RemoveUnhandled(this);
    if (window_) {
        delete window_;
        window_ = nullptr;
    }
    Links().erase(this);
}

TForm* TKivFormShadow::GetTargetForm() const {
    return dynamic_cast<TForm*>(Owner());
}

void TKivFormShadow::SetSkinData(TspSkinData* Value) {
    TspSkinComponent::SetSkinData(Value);
}

void TKivFormShadow::SetSkinDataName(const std::string& Value) {
    TspSkinComponent::SetSkinDataName(Value);
}

// Pictures set by SetShadowParam take precedence, so a skin change leaves them alone.
void TKivFormShadow::ChangeSkinData() {
    if (customPictures_)
        return;
    InitializeResources();
    UpdateShadowData();
    UpdateShadow(uaFull);
}

void TKivFormShadow::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    if (v)
        Initialize();
    else
        Deinitialize();
}

void TKivFormShadow::SetHideOpaquePixels(bool v) {
    if (v == hideOpaquePixels_)
        return;
    hideOpaquePixels_ = v;
    UpdateShadowData();
    UpdateShadow(uaFull);
}

void TKivFormShadow::SetAlpha(int v) {
    if (v == alpha_)
        return;
    alpha_ = v;
    UpdateShadowData();
    UpdateShadow(uaFull);
}

void TKivFormShadow::DropPictures() {
    colour_.reset();
    alphaPicture_.reset();
    shadowWidth_ = shadowHeight_ = 0;
}

// Both pictures must be given and equal in size; otherwise the custom pictures are dropped and the
// skin's shadow returns. The bitmaps are assigned to objects owned here, so the caller's pointers
// are not kept. The corner rightBottom is stored as a distance from the far edges: a picture 60
// wide with x = 45 gives rightDistance_ = 15.
void TKivFormShadow::SetShadowParam(TBitmap* colour, TBitmap* alpha, TPoint leftTop,
                                    TPoint rightBottom, int left, int top, int right, int bottom) {
    if (colour && alpha && !alpha->Empty() && colour->Width() == alpha->Width() &&
        colour->Height() == alpha->Height()) {
        colour_ = std::make_unique<TBitmap>();
        colour_->Assign(colour);
        alphaPicture_ = std::make_unique<TBitmap>();
        alphaPicture_->Assign(alpha);
        customPictures_ = true;
        leftSpacing_ = left;
        topSpacing_ = top;
        rightSpacing_ = right;
        bottomSpacing_ = bottom;
        leftTop_ = leftTop;
        shadowWidth_ = alphaPicture_->Width();
        shadowHeight_ = alphaPicture_->Height();
        rightDistance_ = shadowWidth_ - rightBottom.x;
        bottomDistance_ = shadowHeight_ - rightBottom.y;
    } else {
        // Cleared first, because InitializeResources returns at once while the flag is set.
        customPictures_ = false;
        InitializeResources();
    }
    UpdateShadowData();
    UpdateShadow(uaFull);
}

// Each early return after DropPictures leaves no pictures, so the following UpdateShadowData
// empties data_ and UpdateShadow hides the window.
void TKivFormShadow::InitializeResources() {
    if (customPictures_)
        return;
    // A skin without the entry must not keep the previous skin's shadow.
    DropPictures();
    skinIndex_ = FSkinData && !FSkinData->Empty() ? FSkinData->GetControlIndex(FSkinDataName) : -1;
    if (skinIndex_ < 0)
        return;
    auto* rec = dynamic_cast<TKivFormShadowSkinData*>(FSkinData->CtrlList()[skinIndex_]);
    if (!rec)
        return;
    const TRect r = rec->SkinRect;
    const QImage& picture = FSkinData->Picture(rec->PictureIndex);
    if (picture.isNull() || r.Width() <= 0 || r.Height() <= 0)
        return;
    // The alpha picture is cut out of the skin picture by SkinRect, but the colour picture is
    // taken whole. It must therefore have exactly the size of SkinRect, or UpdateShadowData
    // produces nothing.
    alphaPicture_ = BitmapOf(picture.copy(r.left, r.top, r.Width(), r.Height()));
    if (rec->FormImageIndex >= 0)
        colour_ = BitmapOf(FSkinData->Picture(rec->FormImageIndex));
    shadowWidth_ = r.Width();
    shadowHeight_ = r.Height();
    leftSpacing_ = rec->LeftSpacing;
    topSpacing_ = rec->TopSpacing;
    rightSpacing_ = rec->RightSpacing;
    bottomSpacing_ = rec->BottomSpacing;
    leftTop_ = rec->LTPoint;
    rightDistance_ = r.Width() - rec->RBPoint.x;
    bottomDistance_ = r.Height() - rec->RBPoint.y;
}

// Rows are stored bottom-up, so row 0 of data_ is the lowest row of the picture; RenderShadow
// turns this round again. Missing pictures or differing sizes leave data_ empty.
void TKivFormShadow::UpdateShadowData() {
    data_.clear();
    if (!colour_ || !alphaPicture_ || shadowWidth_ <= 0 || shadowHeight_ <= 0 ||
        colour_->Width() != shadowWidth_ || colour_->Height() != shadowHeight_ ||
        alphaPicture_->Width() != shadowWidth_ || alphaPicture_->Height() != shadowHeight_)
        return;
    data_.resize(static_cast<size_t>(shadowWidth_) * shadowHeight_ * 4);
    for (int row = 0; row < shadowHeight_; ++row) {
        const uint8_t* a = alphaPicture_->ScanLineBottomUp(row);
        const uint8_t* c = colour_->ScanLineBottomUp(row);
        uint8_t* out = data_.data() + static_cast<size_t>(row) * shadowWidth_ * 4;
        for (int x = 0; x < shadowWidth_; ++x) {
            int alpha = a[x * 4]; // the alpha picture's blue byte
            uint8_t* px = out + x * 4;
            // Tests the picture's own value before alpha_ scales it, so the choice of hidden
            // pixels does not depend on the overall alpha.
            if (hideOpaquePixels_ && alpha == 255) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            // With a picture alpha of 200 and alpha_ = 128 the result is 200 * 128 / 256 = 100.
            // The value 255 skips the step, as dividing by 256 would darken nothing but still
            // lower each non-zero alpha by one.
            if (alpha_ != 255)
                alpha = alpha * alpha_ / 256;
            // Premultiplies the colour: 255 at alpha 100 becomes 255 * 100 / 256 = 99. Dividing by
            // 256 keeps a colour byte from exceeding its alpha, as the premultiplied format
            // requires.
            px[0] = static_cast<uint8_t>(c[x * 4 + 0] * alpha / 256);
            px[1] = static_cast<uint8_t>(c[x * 4 + 1] * alpha / 256);
            px[2] = static_cast<uint8_t>(c[x * 4 + 2] * alpha / 256);
            px[3] = static_cast<uint8_t>(alpha);
        }
    }
}

// Keeps the corners at their original size and fills the middle by repeating one column and one
// row. The caller owns the returned bitmap; the result is null for an empty rectangle or empty
// data_.
TBitmap* TKivFormShadow::RenderShadow(const TRect& rect) {
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0 || data_.empty())
        return nullptr;
    auto* out = new TBitmap(w, h);
    out->SetAlphaFormat(afPremultiplied);
    // Rows are counted from the top here, so that the top corners keep the left-top
    // corner's height and the bottom corners the bottom distance.
    auto source = [](int v, int size, int picture, int nearCorner, int farDistance) {
        int s;
        // With size 100, picture 30 and both corner values 10, v = 5 reads 5, v = 50 reads 11 and
        // v = 95 reads 95 + 30 - 100 = 25. The far edge is tested first, so it wins where the
        // corners overlap in a small target.
        if (v > size - farDistance)
            s = v + (picture - size);
        else if (v > nearCorner)
            s = nearCorner + 1;
        else
            s = v;
        return std::clamp(s, 0, picture - 1);
    };
    // The column mapping is the same for every row, so it is worked out once.
    std::vector<int> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[x] = source(x, w, shadowWidth_, leftTop_.x, rightDistance_);
    for (int y = 0; y < h; ++y) {
        const int sy = source(y, h, shadowHeight_, leftTop_.y, bottomDistance_);
        const uint8_t* src =
            data_.data() + static_cast<size_t>(shadowHeight_ - 1 - sy) * shadowWidth_ * 4;
        uint8_t* dst = out->ScanLine(y);
        for (int x = 0; x < w; ++x)
            std::copy_n(src + columns[x] * 4, 4, dst + x * 4);
    }
    return out;
}

// ---- hooks and the form

bool TKivFormShadow::Initialize() {
    if (initialized_ || ComponentState().Contains(csDesigning) || !enabled_)
        return false;
    TForm* form = GetTargetForm();
    if (!form)
        return false;
    if (!KivShadowHooks::instance) {
        if (!qApp)
            return false;
        KivShadowHooks::instance = new KivShadowHooks;
        qApp->installEventFilter(KivShadowHooks::instance);
    }
    if (!KivShadowHooks::unhandledForms)
        KivShadowHooks::unhandledForms = new std::vector<TKivFormShadow*>;
    if (form->HandleAllocated() && form->Peer())
        HandleForm();
    else
        AddUnhandled(this);
    // Must be set before UpdateShadow, which returns at once for an uninitialised shadow.
    initialized_ = true;
    ++KivShadowHooks::refCount;
    UpdateShadow(uaFull);
    return true;
}

void TKivFormShadow::Deinitialize() {
    if (!initialized_ || KivShadowHooks::refCount == 0)
        return;
    UnhandleForm();
    // UnhandleForm has just put this shadow on the waiting list, so it has to be removed
    // afterwards or the list would keep a pointer to a shadow that is switched off.
    RemoveUnhandled(this);
    if (KivShadowHooks::refCount == 1) {
        if (qApp)
            qApp->removeEventFilter(KivShadowHooks::instance);
        delete KivShadowHooks::instance;
        KivShadowHooks::instance = nullptr;
        delete KivShadowHooks::unhandledForms;
        KivShadowHooks::unhandledForms = nullptr;
    }
    initialized_ = false;
    --KivShadowHooks::refCount;
    UpdateShadow(uaFull);
}

TspDynamicSkinForm* TKivFormShadow::FindSkinForm() const {
    TForm* form = GetTargetForm();
    if (!form)
        return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* s = dynamic_cast<TspDynamicSkinForm*>(form->Components(i)))
            return s;
    return nullptr;
}

// Links the shadow to the form's current window and creates the shadow window if needed. Does
// nothing while the form has no window.
void TKivFormShadow::HandleForm() {
    TForm* form = GetTargetForm();
    if (!form || !form->Peer())
        return;
    if (!window_) {
        window_ = new TOverlayWindow;
        window_->setProperty(ShadowControlPropName, QVariant::fromValue(static_cast<void*>(this)));
    }
    QWidget* peer = form->Peer();
    peer->setProperty(ShadowControlPropName, QVariant::fromValue(static_cast<void*>(this)));
    if (form->HandleAllocated())
        SetProp(form->Handle(), ShadowControlPropName, this);
    if (KivShadowHooks::instance) {
        KivShadowHooks::instance->linked[peer] = this;
        KivShadowHooks::instance->linked[window_] = this;
    }
    FormLink& link = Links()[this];
    // Drops the connection of an earlier call, so that repeated calls do not leave several
    // handlers behind.
    QObject::disconnect(link.destroyed);
    link.peer = peer;
    // The form's window going away unlinks it before its address can be reused.
    link.destroyed = QObject::connect(peer, &QObject::destroyed, [this](QObject* gone) {
        // The QPointer in the link is already null when destroyed is emitted, so UnhandleForm
        // cannot find this key and it is erased here.
        if (KivShadowHooks::instance)
            KivShadowHooks::instance->linked.erase(gone);
        UnhandleForm();
    });
    RemoveUnhandled(this);
    if (!skinForm_)
        skinForm_ = FindSkinForm();
    formHandled_ = true;
}

void TKivFormShadow::UnhandleForm() {
    if (!formHandled_)
        return;
    FormLink& link = Links()[this];
    QObject::disconnect(link.destroyed);
    if (KivShadowHooks::instance) {
        // The key must go before the window is deleted, or the filter would keep a dangling
        // address and could pass on events sent during the deletion.
        KivShadowHooks::instance->linked.erase(window_);
        if (link.peer)
            KivShadowHooks::instance->linked.erase(link.peer.data());
    }
    if (link.peer) {
        link.peer->setProperty(ShadowControlPropName, QVariant());
        if (TForm* form = GetTargetForm(); form && form->HandleAllocated())
            RemoveProp(form->Handle(), ShadowControlPropName);
    }
    link.peer = nullptr;
    delete window_;
    window_ = nullptr;
    // Back on the waiting list, so the filter takes the form up again when its window next
    // appears.
    AddUnhandled(this);
    skinForm_ = nullptr;
    formHandled_ = false;
}

void TKivFormShadow::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == Owner())
            UnhandleForm();
        if (AComponent == skinForm_)
            skinForm_ = nullptr;
    } else if (Operation == opInsert && !skinForm_) {
        if (auto* s = dynamic_cast<TspDynamicSkinForm*>(AComponent))
            skinForm_ = s;
    }
}

void TKivFormShadow::OnUpdateTimer(TObject*) {
    // Makes the timer one-shot. It is stopped before the update, since placing the window can send
    // move or resize events that start it again.
    timer_->SetEnabled(false);
    UpdateShadow(uaFull);
}

LRESULT TKivFormShadow::ProcessFormMessage(QObject*, QEvent*) {
    return 0;
}

bool TKivFormShadow::ProcessFormRetMessage(QObject* window, QEvent* event) {
    if (!initialized_ || !window_)
        return false;
    const QEvent::Type type = event->type();
    if (window == window_) {
        if (type == QEvent::Move || type == QEvent::Resize) {
            // Also reached by moves that UpdateShadow makes itself; the full update after the
            // timer brings picture and position back in line with the form.
            timer_->SetEnabled(true);
            return true;
        }
        return false;
    }
    TForm* form = GetTargetForm();
    switch (type) {
    case QEvent::Move: {
        UpdateShadow(uaMove);
        const bool active = form && form->Active();
        // Gives the focus back if the form was active at the last recorded event but is no longer
        // so after the shadow has been moved.
        if (wasActive_ && !active && form && form->CanFocus())
            form->SetFocus();
        wasActive_ = active;
        return true;
    }
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        UpdateShadow(uaSize);
        return true;
    case QEvent::Show:
        return true;
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        wasActive_ = form && form->Active();
        UpdateShadow(uaActivate);
        return true;
    default:
        return false;
    }
}

TRect TKivFormShadow::FormWindowRect() const {
    const auto it = Links().find(this);
    QWidget* peer = it != Links().end() ? it->second.peer.data() : nullptr;
    if (peer) {
        // QRect::right() is left + width - 1, so the exclusive right edge is computed from the
        // width: left 10 and width 100 give 110, not 109.
        const QRect r = peer->frameGeometry();
        return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    TForm* form = GetTargetForm();
    return form ? form->BoundsRect() : TRect();
}

void TKivFormShadow::UpdateShadow(UpdateAction action) {
    TForm* form = GetTargetForm();
    if (!initialized_ || !window_ || !form)
        return;
    // No pixels means no shadow, for instance after a change to a skin without the entry.
    if ((!formHandled_ && window_->isVisible()) || data_.empty()) {
        window_->hide();
        return;
    }
    const auto it = Links().find(this);
    QWidget* peer = it != Links().end() ? it->second.peer.data() : nullptr;
    // A skinned form keeps its own window state.
    const TWindowState state = skinForm_ ? skinForm_->WindowState() : form->WindowState();
    const bool minimized = peer ? peer->isMinimized() : state == wsMinimized;
    const bool maximized = peer ? (peer->isMaximized() || peer->isFullScreen()) : false;
    if (!peer || !peer->isVisible() || state != wsNormal || minimized || maximized) {
        if (window_->isVisible())
            window_->hide();
        return;
    }
    TRect r = FormWindowRect();
    // Spacings widen the form's rectangle outwards: a form from 100 to 500 with 8 on both sides
    // gives a shadow from 92 to 508.
    r.left -= leftSpacing_;
    r.top -= topSpacing_;
    r.right += rightSpacing_;
    r.bottom += bottomSpacing_;

    if (!window_->isVisible() && action != uaDelayed && action != uaActivate) {
        window_->setGeometry(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
        window_->show();
    }
    // Just behind the form: raised together with it while it is the active window.
    auto placeBehindForm = [&] {
        // The shadow goes up first and the form second, so the form ends on top. An inactive form
        // is left where it is, as raising it would cover other windows.
        if (peer->isActiveWindow()) {
            window_->raise();
            peer->raise();
        }
    };
    switch (action) {
    case uaMove:
        window_->move(r.left, r.top);
        placeBehindForm();
        return;
    case uaDelayed:
    case uaActivate:
        // The full drawing follows from OnUpdateTimer, once the activation change has been
        // processed.
        timer_->SetEnabled(true);
        return;
    case uaSize:
    case uaFull:
        break;
    }
    // Takes ownership of the bitmap. If it is null, the window keeps its former picture and
    // geometry.
    std::unique_ptr<TBitmap> picture(RenderShadow(r));
    ++renderCount_;
    placeBehindForm();
    if (picture) {
        QImage image(picture->Width(), picture->Height(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(picture->ScanLine(y), image.width() * 4, image.scanLine(y));
        window_->SetPicture(std::move(image));
        window_->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

// The window belongs to the shadow and is deleted by UnhandleForm, so a caller should not hold the
// pointer for long; it is null while no form window is linked.
QWidget* TKivFormShadow::ShadowWindow() const {
    return window_;
}

bool TKivFormShadow::ShadowVisible() const {
    return window_ && window_->isVisible();
}

TRect TKivFormShadow::ShadowRect() const {
    if (!window_)
        return TRect();
    const QRect g = window_->geometry();
    return TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

QImage TKivFormShadow::ShadowImage() const {
    return window_ ? window_->Picture() : QImage();
}
