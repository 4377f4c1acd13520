/*
 * Lays a veil over a control and fades it in and out with a timer. SetOwner creates the helpers,
 * finds the form above the control, makes the veil a child of it and watches the messages of both
 * windows. Show and Hide only set the direction and the starting values; ProcessTimer then changes
 * the alpha step by step. Size and move messages lead through Place, which fits the veil to the
 * control again. Hiding, Elapsed, Alpha and TargetAlpha are the state shared by these paths.
 */
#include "components/effects/KivFormFader.h"

#include "platform/win/Resource.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

// Milliseconds between two steps of a fade: a FadeTime of 300 gives 300 / 20 = 15 steps.
constexpr unsigned kInterval = 20;

} // namespace

// ---- TKivFadeVeil

TKivFadeVeil::TKivFadeVeil(TComponent* AOwner) : TCustomControl(AOwner) {
    // Clicks fall on the veil, as they would on a window laid over the control.
    SetVisible(false);
}

// Values outside 0 to 255 are clamped, and an unchanged value causes no repaint.
void TKivFadeVeil::SetAlphaBlendValue(int value) {
    value = std::clamp(value, 0, 255);
    if (value == FAlpha)
        return;
    FAlpha = value;
    Invalidate();
}

void TKivFadeVeil::SetPicture(const QImage& picture) {
    FPicture = picture;
    Invalidate();
}

// The opacity applies to each drawing call separately. At alpha 180 (about 0.71) black alone
// leaves 0.29 of what lies beneath; where a picture covers the black as well, 0.29 * 0.29, about
// 0.09, remains.
void TKivFadeVeil::PaintWindow(QPainter* painter) {
    painter->setOpacity(FAlpha / 255.0);
    painter->fillRect(QRect(0, 0, Width(), Height()), Qt::black);
    if (!FPicture.isNull())
        painter->drawImage(QPoint(0, 0), FPicture);
}

// ---- TKivFormFader

TKivFormFader::TKivFormFader(TComponent* AOwner) : TComponent(AOwner) {}

// Creates only what is missing, so it can be called again. The fader owns the helpers, and
// Notification clears a pointer when its helper is destroyed, which lets a later call build a new
// one.
bool TKivFormFader::Initialize() {
    if (!FadeForm)
        FadeForm = new TKivFadeVeil(this);
    if (!FadeTimer)
        FadeTimer = new TTimer(this);
    if (!OwnerObserver)
        OwnerObserver = new TKivMessageObserver(this);
    if (!FormObserver)
        FormObserver = new TKivMessageObserver(this);
    return FadeForm && FadeTimer && OwnerObserver && FormObserver;
}

void TKivFormFader::SetOwner(TWinControl* value) {
    FOwner = value;
    if (!value || !Initialize())
        return;
    FadeTimer->SetInterval(kInterval);
    FadeTimer->SetEnabled(false);
    FadeTimer->OnTimer = [this](TObject* sender) { ProcessTimer(sender); };
    // Asks for the opRemove notice by which Notification clears FOwner when the control is
    // destroyed first.
    value->FreeNotification(this);
    LastWidth = value->Width();
    LastHeight = value->Height();

    // The search starts at the control itself, so a form can be veiled too; OwnerForm and FOwner
    // are then the same window.
    OwnerForm = nullptr;
    for (TWinControl* c = value; c; c = c->Parent())
        if (auto* form = dynamic_cast<TForm*>(c)) {
            OwnerForm = form;
            break;
        }
    if (!OwnerForm)
        return;
    FadeForm->SetParent(OwnerForm);

    OwnerObserver->SetEnabled(true);
    OwnerObserver->SetTarget(value);
    OwnerObserver->OnWndProcExit = [this](CWPRETSTRUCT* i) { ProcessFormRetMessage(i); };
    FormObserver->SetEnabled(true);
    FormObserver->SetTarget(OwnerForm);
    FormObserver->OnWndProcExit = [this](CWPRETSTRUCT* i) { ProcessFormRetMessageParent(i); };

    if (FadeEffect == enBlur)
        DrawBackground();
    else if (FadeEffect == enTexture)
        LoadBackground();
    value->Perform(WM_SIZE, 0, 0);
    value->Perform(WM_SIZE, 0, 0);
}

void TKivFormFader::Show() {
    if (!FOwner || !FadeForm || !FadeTimer)
        return;
    // Must come before the WM_SIZE messages, since ProcessFormRetMessage ignores them while Hiding
    // is set.
    Hiding = false;
    // Sent twice because CalcSize works with differences. With a control 200 wide and a veil 50
    // wide, the first pass adds 200 - 200 and stores LastWidth = 50; the second adds 200 - 50 and
    // reaches 200.
    FOwner->Perform(WM_SIZE, 0, 0);
    FOwner->Perform(WM_SIZE, 0, 0);
    if (FadeEffect == enBlur) {
        // The blurred picture has to cover the live control, so it goes almost to opaque; the
        // other effects stop at 180 and let the control show through.
        TargetAlpha = 254;
        DrawBackground();
    } else {
        TargetAlpha = 180;
        if (FadeEffect == enTexture)
            LoadBackground();
    }
    Elapsed = 0;
    Alpha = 0;
    FadeForm->SetAlphaBlendValue(0);
    // Made visible at alpha 0, after the snapshot was taken. KeepOnTop has to follow, because it
    // skips an invisible veil.
    FadeForm->SetVisible(true);
    KeepOnTop();
    FadeTimer->SetEnabled(true);
}

// The fade-out starts from TargetAlpha even if a fade-in was still under way, and Elapsed counts
// down from FadeTime.
void TKivFormFader::Hide() {
    if (!FOwner || !FadeForm || !FadeTimer)
        return;
    Hiding = true;
    Elapsed = FadeTime;
    FadeForm->SetAlphaBlendValue(TargetAlpha);
    Alpha = TargetAlpha;
    FadeTimer->SetEnabled(true);
}

void TKivFormFader::ProcessTimer(TObject*) {
    if (!FadeForm) {
        FadeTimer->SetEnabled(false);
        return;
    }
    // A fade shorter than one tick is one step.
    const int steps = std::max<int>(1, FadeTime / static_cast<int>(FadeTimer->Interval()));
    // Kept as a fraction: 254 / 15 is 16.93, and whole steps of 16 would end at 240.
    const double step = static_cast<double>(TargetAlpha) / steps;
    const int interval = static_cast<int>(FadeTimer->Interval());
    if (Hiding) {
        // With 300 ms, 15 ticks bring Elapsed and Alpha down to 0 and a sixteenth hides the veil
        // and stops the timer.
        if (Elapsed > 0) {
            Alpha -= step;
            FadeForm->SetAlphaBlendValue(Alpha < 0 ? 0 : static_cast<int>(std::trunc(Alpha)));
            Elapsed -= interval;
        } else {
            FadeTimer->SetEnabled(false);
            Elapsed = 0;
            Alpha = 0;
            FadeForm->SetVisible(false);
        }
        return;
    }
    if (Elapsed < FadeTime) {
        Alpha += step;
        // The cap matters when FadeTime is no multiple of the interval: 310 ms gives 15 steps but
        // 16 ticks, and the last one would reach 270.
        FadeForm->SetAlphaBlendValue(Alpha > TargetAlpha ? TargetAlpha
                                                         : static_cast<int>(std::trunc(Alpha)));
        Elapsed += interval;
    } else {
        // The fade-in is complete: the veil stays visible at its last alpha, and only the counters
        // are reset. Hide sets them anew.
        FadeTimer->SetEnabled(false);
        Elapsed = 0;
        Alpha = 0;
    }
}

void TKivFormFader::BlurAndDarken(std::vector<unsigned char>& buf, int width, int height) {
    const long n = static_cast<long>(width) * height;
    // One run over the whole buffer: a row's last pixels mix with the next row's first.
    for (long k = 3; k <= n - 4; ++k)
        for (int b = 0; b < 4; ++b) {
            int sum = 0;
            for (long j = k - 3; j <= k + 3; ++j)
                sum += buf[j * 4 + b];
            // Seven values are summed but divided by 8, so the blur also darkens. It works in
            // place, and pixels already blurred feed the next ones: in a flat area of 200 the
            // first result is 1400 >> 3 = 175, the next 1375 >> 3 = 171.
            buf[k * 4 + b] = static_cast<unsigned char>(sum >> 3);
        }
    // The vertical pass needs three rows on either side, so the outer three rows get only the
    // horizontal blur.
    if (height >= 7)
        for (int y = 3; y <= height - 4; ++y)
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 4; ++b) {
                    int sum = 0;
                    for (int j = y - 3; j <= y + 3; ++j)
                        sum += buf[(static_cast<long>(j) * width + x) * 4 + b];
                    buf[(static_cast<long>(y) * width + x) * 4 + b] =
                        static_cast<unsigned char>(sum >> 3);
                }
    for (unsigned char& v : buf)
        v = static_cast<unsigned char>(std::trunc(v * 0.7));
}

void TKivFormFader::DrawBackground() {
    if (!FOwner || !FadeForm || FOwner->Width() < 1 || FOwner->Height() < 1 || !FOwner->Peer())
        return;
    const int w = FOwner->Width(), h = FOwner->Height();
    // What the control shows, taken from the window rather than the screen.
    const QImage shot = FOwner->Peer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starts as zeros, so an area that the snapshot doesn't cover stays black.
    std::vector<unsigned char> buf(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h && y < shot.height(); ++y) {
        const auto* src = reinterpret_cast<const unsigned char*>(shot.constScanLine(y));
        const int row = h - 1 - y; // bottom-up, as the blur counts rows
        std::copy(src, src + std::min(w, shot.width()) * 4,
                  buf.begin() + static_cast<long>(row) * w * 4);
    }
    BlurAndDarken(buf, w, h);
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(buf.begin() + static_cast<long>(h - 1 - y) * w * 4, w * 4, picture.scanLine(y));
    FadeForm->SetPicture(picture);
}

// If the resource is missing or can't be decoded, the veil keeps the picture it had.
void TKivFormFader::LoadBackground() {
    if (!FOwner || !FadeForm)
        return;
    const std::string_view bytes = win::ResourceBytes(ThisModule(), "IDB_BACKGROUND", RT_BITMAP);
    QImage tile;
    if (!bytes.data() || !tile.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                            static_cast<int>(bytes.size()), "BMP"))
        return;
    const int w = std::abs(FOwner->Width()), h = std::abs(FOwner->Height());
    if (w == 0 || h == 0)
        return;
    QImage picture(w, h, QImage::Format_RGB32);
    QPainter p(&picture);
    p.drawTiledPixmap(QRect(0, 0, w, h), QPixmap::fromImage(tile));
    p.end();
    FadeForm->SetPicture(picture);
}

// Left and Top are relative to the parent's client area; without a parent they are already screen
// coordinates.
TPoint TKivFormFader::ControlScreenCorner() const {
    if (FOwner->Parent())
        return FOwner->Parent()->ClientToScreen(TPoint(FOwner->Left(), FOwner->Top()));
    return TPoint(FOwner->Left(), FOwner->Top());
}

// Grows the veil by the difference between the control and the last stored size, then stores the
// veil's own size. From then on each call gives the veil exactly the control's size.
void TKivFormFader::CalcSize(TRect&) {
    if (!FOwner || !FadeForm)
        return;
    FadeForm->SetWidth(FadeForm->Width() + (FOwner->Width() - LastWidth));
    FadeForm->SetHeight(FadeForm->Height() + (FOwner->Height() - LastHeight));
    LastWidth = FadeForm->Width();
    LastHeight = FadeForm->Height();
}

void TKivFormFader::CalcPos(TRect& rect) {
    if (!FOwner || !FadeForm || !OwnerForm)
        return;
    // The veil is a child of the form: the screen corner becomes a client position.
    const TPoint at = OwnerForm->ScreenToClient(TPoint(rect.left, rect.top));
    FadeForm->SetLeft(at.x);
    FadeForm->SetTop(at.y);
}

void TKivFormFader::KeepOnTop() {
    if (FadeForm && FadeForm->Visible())
        FadeForm->BringToFront();
}

// Both callers have checked FOwner, which is used here without a test. The texture is tiled to the
// control's size, so it is rebuilt for the control's size messages but not for those of the form.
void TKivFormFader::Place(bool reloadTexture) {
    const TPoint corner = ControlScreenCorner();
    TRect rect(corner.x, corner.y, FOwner->Width(), FOwner->Height());
    CalcSize(rect);
    CalcPos(rect);
    if (reloadTexture && FadeEffect == enTexture)
        LoadBackground();
    KeepOnTop();
}

void TKivFormFader::ProcessFormRetMessage(CWPRETSTRUCT* info) {
    if (!FOwner || info->hwnd != FOwner->Handle() || Hiding)
        return;
    if (info->message == WM_SIZE || info->message == WM_SIZING)
        Place(true);
}

void TKivFormFader::ProcessFormRetMessageParent(CWPRETSTRUCT* info) {
    if (!FOwner || !OwnerForm || info->hwnd != OwnerForm->Handle())
        return;
    switch (info->message) {
    case WM_SIZE:
    case WM_SIZING:
        // During a fade-out size changes are ignored, whereas the messages below still make the
        // veil follow the form.
        if (Hiding)
            return;
        break;
    case WM_MOVE:
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_SHOWWINDOW:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_MOVING:
        break;
    default:
        return;
    }
    if (!OwnerForm->Visible() && FadeForm && FadeForm->Visible())
        return;
    Place(false);
}

void TKivFormFader::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The timer has to stop with the control, or its ticks would go on fading a veil over nothing.
    if (AComponent == FOwner) {
        FOwner = nullptr;
        if (FadeTimer)
            FadeTimer->SetEnabled(false);
    }
    if (AComponent == FadeForm)
        FadeForm = nullptr;
    if (AComponent == FadeTimer)
        FadeTimer = nullptr;
    if (AComponent == OwnerObserver)
        OwnerObserver = nullptr;
    if (AComponent == FormObserver)
        FormObserver = nullptr;
}
