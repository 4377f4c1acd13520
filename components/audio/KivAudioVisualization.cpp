/*
 * Turns sound samples into two painted controls. The spectrum is pushed: each array sent to it is
 * windowed, transformed and reduced to band heights, which Paint draws as bars. The level meter
 * pulls: once started, its timer reads the player it was given and keeps the peak. Each control
 * hands out a COM sink that forwards to it through a plain owner pointer; the destructor clears
 * that pointer, so a sink still referenced elsewhere outlives its control without calling into it.
 */
#include "components/audio/KivAudioVisualization.h"

#include "platform/com/Object.h"
#include "platform/vcl/graphics/Canvas.h"

#include <cmath>
#include <complex>

namespace {

// Copies a one-dimensional VT_R4 array. A null array, another element type or an empty range gives
// an empty vector, which callers treat as silence.
std::vector<float> Floats(SAFEARRAY* sa) {
    std::vector<float> out;
    VARTYPE vt = VT_EMPTY;
    if (!sa || FAILED(SafeArrayGetVartype(sa, &vt)) || vt != VT_R4)
        return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    if (hi < lo)
        return out;
    float* p = nullptr;
    SafeArrayAccessData(sa, reinterpret_cast<void**>(&p));
    // Both bounds are inclusive, hence the + 1: bounds 0 and 1023 hold 1024 samples.
    out.assign(p, p + (hi - lo + 1));
    SafeArrayUnaccessData(sa);
    return out;
}

// In-place radix-2 transform; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the elements in bit-reversed order, with j counting in reverse beside i: for n = 8, i =
    // 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of length len, doubling until the whole array
    // is one transform; w is the rotation between neighbouring outputs.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

} // namespace

class TKivAudioSpectrum::Sink : public com::ObjectRoot, public IAudioVisualization3Type2 {
public:
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(IAudioVisualization3Type2)
    END_COM_MAP()
    TKivAudioSpectrum* owner = nullptr;
    HRESULT STDMETHODCALLTYPE SendAudioArray(SAFEARRAY* samples) override {
        if (owner)
            owner->SendAudioArray(samples);
        return S_OK;
    }
};

TKivAudioSpectrum::TKivAudioSpectrum(TComponent* AOwner) : TCustomControl(AOwner) {
    // Detach leaves the control one reference of its own, given back in the destructor.
    FSink = com::MakeObject<Sink>().Detach();
    FSink->owner = this;
}

TKivAudioSpectrum::~TKivAudioSpectrum() {
    FSink->owner = nullptr;
    FSink->Release();
}

// The reference is not counted for the caller, who must add one to keep the sink beyond the
// control's life.
IAudioVisualization3Type2* TKivAudioSpectrum::Visualization() const {
    return FSink;
}

void TKivAudioSpectrum::SendAudioArray(SAFEARRAY* samples) {
    const std::vector<float> s = Floats(samples);
    // Zeroed before anything else, so a null or too short array clears the display. At least one
    // band is kept, since the code below indexes by band.
    FBands.assign(static_cast<size_t>(std::max(BandCount, 1)), 0.0);
    size_t n = 1;
    // Takes the largest power of two that fits, as Fft requires; samples beyond it are left out,
    // so 1000 samples use the first 512.
    while (n * 2 <= s.size())
        n *= 2;
    if (n >= 16) {
        std::vector<std::complex<double>> a(n);
        for (size_t i = 0; i < n; ++i) // Hann window against leakage between bands
            a[i] = s[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) /
                                                static_cast<double>(n - 1)));
        Fft(a);
        const size_t bins = n / 2;
        // Bin 0 is the constant part and is skipped. Each band keeps its strongest bin: with 4096
        // samples at 8 kHz, 1 kHz is bin 512 of 2048, and in 8 bands that is band 2.
        for (size_t k = 1; k < bins; ++k) {
            const size_t band = k * FBands.size() / bins;
            // A sine of amplitude 1 peaks at n / 2, and the window halves that, so dividing by n /
            // 4 gives back the amplitude.
            FBands[band] = std::max(FBands[band], std::abs(a[k]) / (static_cast<double>(n) / 4));
        }
        for (double& b : FBands)
            b = std::min(1.0, b);
    }
    Invalidate();
}

void TKivAudioSpectrum::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect(0, 0, Width(), Height()));
    if (FBands.empty())
        return;
    c->Brush()->SetColor(BarColor);
    const int n = static_cast<int>(FBands.size());
    for (int i = 0; i < n; ++i) {
        // One pixel is left free on the right as a gap: 80 pixels and 4 bands put band 1 at 20 to
        // 39, with 39 not painted. Bands too narrow for a bar are skipped.
        const int left = i * Width() / n, right = (i + 1) * Width() / n - 1;
        const int top = Height() - static_cast<int>(std::lround(FBands[i] * Height()));
        if (right > left && top < Height())
            c->FillRect(TRect(left, top, right, Height()));
    }
}

class TKivAudioLevels::Sink : public com::ObjectRoot, public IAudioVisualization {
public:
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(IAudioVisualization)
    END_COM_MAP()
    TKivAudioLevels* owner = nullptr;
    HRESULT STDMETHODCALLTYPE Start() override {
        if (owner)
            owner->Start();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        if (owner)
            owner->Stop();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsStarted(VARIANT_BOOL* started) override {
        if (!started)
            return E_POINTER;
        *started = owner && owner->Started() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

TKivAudioLevels::TKivAudioLevels(TComponent* AOwner) : TCustomControl(AOwner) {
    FSink = com::MakeObject<Sink>().Detach();
    FSink->owner = this;
    // The timer is owned by the control and starts disabled, so Started() is false until Start is
    // called.
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(50);
    FTimer->OnTimer = [this](TObject*) { Sample(); };
}

TKivAudioLevels::~TKivAudioLevels() {
    FSink->owner = nullptr;
    FSink->Release();
}

IAudioVisualization* TKivAudioLevels::Visualization() const {
    return FSink;
}

void TKivAudioLevels::Start() {
    FTimer->SetEnabled(true);
}

void TKivAudioLevels::Stop() {
    FTimer->SetEnabled(false);
    FLevel = 0;
    Invalidate();
}

// Without a player, or when the read fails, the last level stays.
void TKivAudioLevels::Sample() {
    if (!FPlayer)
        return;
    SAFEARRAY* sa = nullptr;
    if (FAILED(FPlayer->GetCurrentArray(1024, &sa)))
        return;
    double peak = 0;
    // The largest absolute value counts, so a negative swing weighs as much as a positive one.
    for (float v : Floats(sa))
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    SafeArrayDestroy(sa);
    FLevel = peak;
    Invalidate();
}

void TKivAudioLevels::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect(0, 0, Width(), Height()));
    // At a height of 100, level 0.95 puts the top at 5 and, being above 0.9, paints red; level 0
    // puts it at 100 and no bar is drawn.
    const int top = Height() - static_cast<int>(std::lround(FLevel * Height()));
    c->Brush()->SetColor(FLevel > 0.9 ? clRed : 0x40C040);
    if (top < Height())
        c->FillRect(TRect(0, top, Width(), Height()));
}
