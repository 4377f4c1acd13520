// Costs of scaling a 4K BGRA frame: the scaler alone for the usual targets, and a whole
// Render through the service object with media-core frames.
#include <benchmark/benchmark.h>

#include "platform/com/Activation.h"
#include "services/imagetransform/ImageTransform.h"
#include "services/imagetransform/Scaler.h"
#include "services/mediacore/FrameTransform.h"
#include "services/mediacore/VideoFrame.h"

#include <vector>

namespace {

using namespace imagetransform;

constexpr LONG k4KWidth = 3840, k4KHeight = 2160;

// The seed is fixed, so each run scales the same bytes and timings stay comparable. The generator
// wraps modulo 2^32, which leaves its low bits with short periods; taking the top byte avoids
// visible repeats.
std::vector<BYTE> Noise(size_t bytes) {
    std::vector<BYTE> v(bytes);
    uint32_t s = 12345;
    for (BYTE& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<BYTE>(s >> 24);
    }
    return v;
}

// Arguments: target width, target height, smooth.
void BM_Scale4K(benchmark::State& state) {
    const LONG w = static_cast<LONG>(state.range(0)), h = static_cast<LONG>(state.range(1));
    // Starting the product from size_t keeps the whole calculation in that type: 3840 * 4 * 2160
    // is 33,177,600 bytes.
    const std::vector<BYTE> source = Noise(size_t{k4KWidth} * 4 * k4KHeight);
    std::vector<BYTE> target(size_t(w) * 4 * h);
    for (auto _ : state) {
        ScaleBgra({source.data(), k4KWidth * 4, k4KWidth, k4KHeight}, {target.data(), w * 4, w, h},
                  state.range(2) != 0);
        benchmark::DoNotOptimize(target.data());
    }
    // Items are source pixels, 8,294,400 per iteration, whatever the target size. The rates of the
    // different argument sets therefore compare the cost per pixel read, not per pixel written.
    state.SetItemsProcessed(state.iterations() * int64_t{k4KWidth} * k4KHeight);
}
BENCHMARK(BM_Scale4K)
    ->Args({1920, 1080, 1})
    ->Args({160, 90, 1})
    ->Args({3000, 2000, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond);

// Growing a full-HD frame to 4K.
void BM_ScaleUpTo4K(benchmark::State& state) {
    const std::vector<BYTE> source = Noise(size_t{1920} * 4 * 1080);
    std::vector<BYTE> target(size_t{k4KWidth} * 4 * k4KHeight);
    for (auto _ : state) {
        ScaleBgra({source.data(), 1920 * 4, 1920, 1080},
                  {target.data(), k4KWidth * 4, k4KWidth, k4KHeight}, true);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_ScaleUpTo4K)->Unit(benchmark::kMillisecond);

// Makes the media core's frames for CoCreateInstance without a registry.
class FrameFactory : public com::ObjectRoot, public IClassFactory {
public:
    BEGIN_COM_MAP(FrameFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        // The object map passed is null, and the aggregation request and interface id go straight
        // to the frame's own creation code, whose result is returned unchanged.
        return com::Object<mediacore::CKivUncompressedVideoFrame>::CreateInstance(nullptr, outer,
                                                                                  iid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Render(1280, 1024, 0, 257): a letterboxed, smooth thumbnail of a 4K frame.
void BM_Render4KThroughService(benchmark::State& state) {
    com::ComPtr<IClassFactory> factory = com::MakeObject<FrameFactory>();
    DWORD cookie = 0;
    // Render creates its output frame through CoCreateInstance, so the factory must be registered
    // before the loop starts. The cookie is needed to withdraw it afterwards.
    CoRegisterClassObject(CLSID_CKivUncompressedVideoFrame, factory, CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    com::ComPtr<IKivUncompressedVideoFrame> frame =
        com::MakeObject<mediacore::CKivUncompressedVideoFrame>();
    frame->set_Width(k4KWidth);
    frame->set_Height(k4KHeight);
    frame->set_ColorSpace(KIV_CS_BGRA32 | KIV_CS_BOTTOMUP);
    frame->SetDefaultStrides();
    // The pixels are left unfilled, because this benchmark measures time and checks no colours.
    frame->AllocateBuffer(KIV_IMPLIED_SIZE);
    com::ComPtr<IImageTransform3> transform = com::MakeObject<CImageTransform>();
    transform->SetSource(frame, nullptr);
    for (auto _ : state) {
        // Declaring the pointer inside the loop releases each output frame before the next
        // iteration, so frames do not pile up. That release is part of the measured time.
        com::ComPtr<IUnknown> out;
        if (FAILED(transform->Render(1280, 1024, 0, 257, &out))) {
            state.SkipWithError("Render failed");
            break;
        }
        benchmark::DoNotOptimize(out.Get());
    }
    // A failed Render only breaks out of the loop, so the registration is withdrawn on that path
    // too.
    CoRevokeClassObject(cookie);
}
BENCHMARK(BM_Render4KThroughService)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
