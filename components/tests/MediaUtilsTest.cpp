/*
 * Checks the conversion between bitmaps and media core frames, the creation of blank frames and
 * silent audio, and the handling of failed calls. The fixture registers the media core module in a
 * private folder, after which the tests create frames through CoCreateInstance. Frame builds an
 * input from raw bytes, FrameBytes reads a result back, and ExpectUpright checks the picture. Two
 * tests replace a part of the media core with a class of their own, to reach errors that normal
 * frames do not cause. The size estimates at the end are plain arithmetic and use no fixture.
 */
#include "components/MediaUtils.h"

#include "QtApp.h"
#include "platform/com/Activation.h"
#include "platform/com/FailedCall.h"
#include "platform/com/Module.h"
#include "services/mediacore/FrameTransform.h"
#include "services/mediacore/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

using com::ComPtr;

namespace {

// Registers the media core into a private registry for the test.
class MediaUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        char dir[] = "/tmp/mediautilsXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // This has to be set before DllRegisterServer runs, so that the classes are registered in
        // the test's own folder, which TearDown removes.
        setenv("FOLIOPORT_REGISTRY", dir, 1);
        // The module is left loaded, because objects created by the tests run its code.
        void* module = dlopen(MEDIACORE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
    void TearDown() override {
        // A handler may refer to local variables of the test that installed it. Clearing it here
        // works even when an ASSERT has ended the test early.
        com::SetFailedCallHandler(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string dir_;
};

// A 2 x 2 frame in the given colour space holding these bytes as they lie in its buffer.
ComPtr<IUnknown> Frame(LONG colourSpace, const std::vector<BYTE>& bytes) {
    ComPtr<IKivUncompressedVideoFrame> f;
    EXPECT_EQ(CoCreateInstance(CLSID_CKivUncompressedVideoFrame, nullptr, CLSCTX_ALL,
                               IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&f)),
              S_OK);
    // Size and colour space come first, because the strides and then the implied buffer size are
    // worked out from them.
    f->set_Width(2);
    f->set_Height(2);
    f->set_ColorSpace(colourSpace);
    f->SetDefaultStrides();
    f->AllocateBuffer(KIV_IMPLIED_SIZE);
    BYTE* buffer = nullptr;
    f->get_Buffer(&buffer);
    // Two rows of two pixels at four bytes each make 16 bytes, so the vector passed in has to hold
    // at least that many.
    std::memcpy(buffer, bytes.data(), 16);
    return ComPtr<IUnknown>(f.Get());
}

// The bytes are copied into a vector, so the result stays valid after the frame is released.
std::vector<BYTE> FrameBytes(IUnknown* frame) {
    ComPtr<IKivMediaData> d;
    frame->QueryInterface(IID_PPV_ARGS(&d));
    BYTE* b = nullptr;
    LONG n = 0;
    d->get_Buffer(&b);
    d->get_DataSize(&n);
    return std::vector<BYTE>(b, b + n);
}

// Rows as seen: top row red, green; bottom row blue, white (blue, green, red, alpha).
const std::vector<BYTE> kTopDown = {0,   0, 255, 255, 0,   255, 0,   255,
                                    255, 0, 0,   255, 255, 255, 255, 255};
// The same two rows as kTopDown in reverse order: blue and white come first, then red and green.
const std::vector<BYTE> kBottomUp = {255, 0, 0,   255, 255, 255, 255, 255,
                                     0,   0, 255, 255, 0,   255, 0,   255};

// Row 0 is the top of the picture, so a conversion that missed the row order would show blue where
// red is expected.
void ExpectUpright(TBitmap* b) {
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Width(), 2);
    ASSERT_EQ(b->Height(), 2);
    EXPECT_EQ(b->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(b->Canvas()->Pixels(1, 0), clLime);
    EXPECT_EQ(b->Canvas()->Pixels(0, 1), clBlue);
    EXPECT_EQ(b->Canvas()->Pixels(1, 1), clWhite);
}

} // namespace

TEST_F(MediaUtilsTest, FramesOfBothRowOrdersBecomeUprightBitmaps) {
    for (auto [cs, bytes] : {std::pair{LONG(KIV_CS_BGRA32), kTopDown},
                             std::pair{LONG(Mediautils::kBgraBottomUp), kBottomUp}}) {
        ComPtr<IUnknown> frame = Frame(cs, bytes);
        TBitmap* raw = nullptr;
        ASSERT_TRUE(Mediautils::VideoDataToBitmap(frame, &raw));
        // The bitmap comes back as a raw pointer that the caller owns, so it is wrapped at once.
        std::unique_ptr<TBitmap> bitmap(raw);
        ExpectUpright(bitmap.get());
        // And back: a bottom-up frame holding the same picture.
        ComPtr<IUnknown> again;
        ASSERT_TRUE(Mediautils::BitmapToVideoData(bitmap.get(), &again, true, false));
        // Whichever row order the source frame had, a frame made from a bitmap holds its rows
        // bottom-up.
        EXPECT_EQ(FrameBytes(again), kBottomUp);
        TBitmap* round = nullptr;
        ASSERT_TRUE(Mediautils::VideoDataToBitmap(again, &round));
        std::unique_ptr<TBitmap> roundTrip(round);
        ExpectUpright(roundTrip.get());
    }
}

TEST_F(MediaUtilsTest, BitmapToFrameEdgeCases) {
    TBitmap one(1, 1);
    // The fourth byte of a pixel is its alpha. It is set to 7 here, and the check for 255 below
    // shows that the conversion makes each pixel opaque and does not copy the alpha.
    one.ScanLine(0)[3] = 7;
    ComPtr<IUnknown> frame;
    ASSERT_TRUE(Mediautils::BitmapToVideoData(&one, &frame, true, false));
    ComPtr<IKivUncompressedVideoFrame> f;
    ASSERT_EQ(frame.As(f), S_OK);
    LONG w = 0, h = 0, stride = 0, cs = 0;
    f->get_Width(&w);
    f->get_Height(&h);
    f->get_Stride(0, &stride);
    f->get_ColorSpace(&cs);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // One pixel of four bytes makes the smallest possible row.
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(cs, Mediautils::kBgraBottomUp);
    const std::vector<BYTE> bytes = FrameBytes(frame);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[3], 255);
    // Without the flag the colour space is plain and the bytes are the same.
    ComPtr<IUnknown> plain;
    ASSERT_TRUE(Mediautils::BitmapToVideoData(&one, &plain, false, false));
    ComPtr<IKivUncompressedVideoFrame> p;
    plain.As(p);
    p->get_ColorSpace(&cs);
    EXPECT_EQ(cs, KIV_CS_BGRA32);

    TBitmap empty;
    ComPtr<IUnknown> none;
    // A bitmap without pixels gives no frame, and the output pointer stays null.
    EXPECT_FALSE(Mediautils::BitmapToVideoData(&empty, &none, true, false));
    EXPECT_FALSE(none);
    // 65536 * 65536 is 2 to the power of 32, which becomes 0 in 32-bit arithmetic and would look
    // like a tiny frame. The pixel pointer is null, so the size has to be refused before any pixel
    // is read.
    EXPECT_FALSE(Mediautils::ByteArrayToVideoData(nullptr, 65536, 65536, &none, true));
    EXPECT_FALSE(Mediautils::ByteArrayToVideoData(nullptr, -1, 5, &none, true));
    EXPECT_FALSE(none);
}

TEST_F(MediaUtilsTest, BlankFramesAndColourFill) {
    ComPtr<IUnknown> frame;
    ASSERT_TRUE(Mediautils::CreateVideoData(3, 2, 3, 2, &frame));
    // 3 * 2 pixels at four bytes each make 24 bytes.
    EXPECT_EQ(FrameBytes(frame).size(), 24u);
    ComPtr<IUnknown> filled;
    ASSERT_TRUE(Mediautils::FillMediaDataByColor(0x80112233, frame, &filled));
    const std::vector<BYTE> bytes = FrameBytes(filled);
    ASSERT_EQ(bytes.size(), 24u);
    // The highest byte of 0x80112233 is the alpha and ends up last. The others keep their order,
    // so 0x11 becomes blue and 0x33 red.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        EXPECT_EQ(bytes[i], 0x11);
        EXPECT_EQ(bytes[i + 1], 0x22);
        EXPECT_EQ(bytes[i + 2], 0x33);
        EXPECT_EQ(bytes[i + 3], 0x80);
    }
    // 70000 * 70000 pixels at four bytes each are about 19.6 billion bytes, more than a 32-bit
    // size can hold.
    EXPECT_FALSE(Mediautils::CreateVideoData(70000, 70000, 1, 1, &frame));
}

TEST_F(MediaUtilsTest, SilentAudioAndTimes) {
    ComPtr<IUnknown> sample;
    ASSERT_TRUE(Mediautils::CreateAudioData(44100, 16, 2, 1000, &sample));
    const std::vector<BYTE> bytes = FrameBytes(sample);
    // The buffer starts with an 18-byte format header, followed by the samples: 44100 * 2 channels
    // * 2 bytes for one second is 176400.
    ASSERT_EQ(bytes.size(), 18u + 176400u);
    EXPECT_EQ(bytes[0], 1);                       // PCM
    EXPECT_EQ(bytes[2], 2);                       // channels
    EXPECT_EQ(bytes[4] | (bytes[5] << 8), 44100); // samples per second
    // The number of bytes per second, 176400, does not fit into 16 bits, so a third byte is
    // needed.
    EXPECT_EQ(bytes[8] | (bytes[9] << 8) | (bytes[10] << 16), 176400);
    // One sample for both channels takes 2 * 16 / 8 = 4 bytes.
    EXPECT_EQ(bytes[12], 4); // block align
    EXPECT_EQ(bytes[14], 16);
    ComPtr<IKivMediaData> data;
    sample.As(data);
    double duration = 0, stamp = 0;
    data->get_Duration(&duration);
    EXPECT_EQ(duration, 1000);
    // A duration of -1 means leave it as it is, so the 1000 set at creation has to survive.
    EXPECT_TRUE(Mediautils::SetTimeData(sample, 40, -1));
    data->get_TimeStamp(&stamp);
    data->get_Duration(&duration);
    EXPECT_EQ(stamp, 40);
    EXPECT_EQ(duration, 1000);
    EXPECT_TRUE(Mediautils::SetTimeData(sample, 50, 20));
    data->get_Duration(&duration);
    EXPECT_EQ(duration, 20);
    ComPtr<IUnknown> format;
    CoCreateInstance(CLSID_CKivVideoFormat, nullptr, CLSCTX_ALL, IID_IUnknown,
                     reinterpret_cast<void**>(&format));
    // A video format is not media data, so its time cannot be set and the call reports false.
    EXPECT_FALSE(Mediautils::SetTimeData(format, 1, 1));
    // 1e12 ms is a billion seconds, or about 176 trillion bytes of sound. It has to be refused
    // before a buffer is allocated, and so does a negative length.
    EXPECT_FALSE(Mediautils::CreateAudioData(44100, 16, 2, 1e12, &sample));
    EXPECT_FALSE(Mediautils::CreateAudioData(44100, 16, 2, -5, &sample));
}

namespace {
// Behaves like a normal frame except for one getter, so the conversion meets a single failing call
// partway through.
class FailingFrame : public mediacore::CKivUncompressedVideoFrame {
public:
    HRESULT STDMETHODCALLTYPE get_AspectRatioY(LONG*) override { return E_UNEXPECTED; }
};
} // namespace

TEST_F(MediaUtilsTest, FailedGuardedCallGoesThroughTheReport) {
    ComPtr<IKivUncompressedVideoFrame> frame = com::MakeObject<FailingFrame>();
    std::vector<std::string> reported;
    // Continue means the failure is reported but not thrown: the conversion ends with false and no
    // bitmap. Exactly one report shows that it gives up at the first failure.
    com::SetFailedCallHandler([&](const com::FailedCall& c) {
        reported.push_back(c.call);
        return com::FailedCallAnswer::Continue;
    });
    TBitmap* bitmap = nullptr;
    EXPECT_FALSE(Mediautils::VideoDataToBitmap(frame, &bitmap));
    EXPECT_EQ(bitmap, nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("get_AspectRatioY"), std::string::npos);
    com::SetFailedCallHandler([](const com::FailedCall&) { return com::FailedCallAnswer::Stop; });
    // With Stop as the answer, the same failure leaves the function as an exception, so callers
    // have to expect both outcomes.
    EXPECT_THROW(Mediautils::VideoDataToBitmap(frame, &bitmap), com::ComError);
}

namespace {
// A transform whose frames pad every row by four bytes.
class PaddingTransform : public mediacore::CKivVideoFrameTransform {
public:
    HRESULT STDMETHODCALLTYPE TransformFrame(IUnknown* source, IUnknown** result) override {
        ComPtr<IKivUncompressedVideoFrame> src;
        source->QueryInterface(IID_PPV_ARGS(&src));
        LONG w = 0, h = 0;
        src->get_Width(&w);
        src->get_Height(&h);
        ComPtr<IKivUncompressedVideoFrame> f =
            com::MakeObject<mediacore::CKivUncompressedVideoFrame>();
        f->set_Width(w);
        f->set_Height(h);
        f->set_ColorSpace(Mediautils::kBgraBottomUp);
        // A width of 2 gives rows of 2 * 4 + 4 = 12 bytes instead of 8. The stride is set before
        // AllocateBuffer, so that the buffer has room for the padding.
        f->set_Stride(0, w * 4 + 4);
        f->AllocateBuffer(KIV_IMPLIED_SIZE);
        // The pixels are never filled in, since only the row length matters to this test.
        return f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(result));
    }
};

// Creates a PaddingTransform for each request, so that code asking COM for the usual transform
// gets this one.
class PaddingFactory : public com::ObjectRoot, public IClassFactory {
public:
    BEGIN_COM_MAP(PaddingFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        return com::Object<PaddingTransform>::CreateInstance(nullptr, outer, iid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
} // namespace

TEST_F(MediaUtilsTest, PaddedStridesAreRefused) {
    ComPtr<IUnknown> frame = Frame(KIV_CS_BGRA32, kTopDown);
    ComPtr<IClassFactory> factory = com::MakeObject<PaddingFactory>();
    DWORD cookie = 0;
    // While this registration is active, creating the transform by its class id uses the factory
    // above instead of the registered module.
    ASSERT_EQ(CoRegisterClassObject(CLSID_CKivVideoFrameTransform, factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComPtr<IUnknown> keep;
    unsigned char* pixels = nullptr;
    long w = 0, h = 0;
    EXPECT_FALSE(Mediautils::VideoDataToByteArray(frame, &keep, &pixels, w, h));
    // A refusal must leave the outputs as they were, so the caller has nothing to release.
    EXPECT_FALSE(keep);
    EXPECT_EQ(pixels, nullptr);
    TBitmap* bitmap = nullptr;
    EXPECT_FALSE(Mediautils::VideoDataToBitmap(frame, &bitmap));
    EXPECT_EQ(bitmap, nullptr);
    // Ends the replacement, so the same frame now goes through the real transform and succeeds.
    // Without this step later tests would get padded frames as well.
    CoRevokeClassObject(cookie);
    ASSERT_TRUE(Mediautils::VideoDataToByteArray(frame, &keep, &pixels, w, h));
    EXPECT_EQ(w, 2);
    // The source frame was top-down, but the byte array comes out bottom-up.
    EXPECT_EQ(std::vector<BYTE>(pixels, pixels + 16), kBottomUp);
}

TEST(MediaUtilsEstimates, Arithmetic) {
    EXPECT_DOUBLE_EQ(Mediautils::EstimateDVDSize(0, 0, 15, 1000), 2048);
    EXPECT_EQ(Mediautils::EstimateDVDVideoBitrate(1, 0, 1000, 0), 7);
    // 20-bit audio counts as 24.
    EXPECT_DOUBLE_EQ(Mediautils::EstimateBluRaySize(0, 1, 20, 48000, 2, 1000),
                     Mediautils::EstimateBluRaySize(0, 1, 24, 48000, 2, 1000));
}
