/*
 * Exercises the media objects through their COM interfaces: buffer rules, implied frame sizes,
 * plane bounds, the frame transform, sharing between threads and the audio count. MakeFrame builds
 * a filled source frame, Transform sends it through a fresh format and transform object, and Bytes
 * copies the result out for comparison with literal pixels. The last test loads the built module
 * from MEDIACORE_MODULE and creates its classes through a registry kept in a temporary folder.
 */
#include "platform/com/Activation.h"
#include "platform/com/Module.h"
#include "services/mediacore/FrameTransform.h"
#include "services/mediacore/MediaData.h"
#include "services/mediacore/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

using namespace mediacore;
using com::ComPtr;

namespace {

// Sets geometry, colour space and stride before the implied allocation, which depends on them.
// Stride 0 asks for the default one. EXPECT is used because gtest's ASSERT macros cannot leave a
// function that returns a value.
ComPtr<IKivUncompressedVideoFrame> MakeFrame(LONG w, LONG h, LONG cs,
                                             const std::vector<BYTE>& pixels, LONG stride = 0) {
    ComPtr<IKivUncompressedVideoFrame> f = com::MakeObject<CKivUncompressedVideoFrame>();
    EXPECT_EQ(f->set_Width(w), S_OK);
    EXPECT_EQ(f->set_Height(h), S_OK);
    EXPECT_EQ(f->set_ColorSpace(cs), S_OK);
    if (stride)
        EXPECT_EQ(f->set_Stride(0, stride), S_OK);
    else
        EXPECT_EQ(f->SetDefaultStrides(), S_OK);
    EXPECT_EQ(f->AllocateBuffer(KIV_IMPLIED_SIZE), S_OK);
    BYTE* buffer = nullptr;
    LONG size = 0;
    f->get_Buffer(&buffer);
    f->get_BufferSize(&size);
    EXPECT_EQ(static_cast<size_t>(size), pixels.size());
    // The smaller of the two sizes, so that a wrong size, already reported above, cannot make the
    // copy run past either end.
    std::memcpy(buffer, pixels.data(), std::min<size_t>(size, pixels.size()));
    return f;
}

// Takes the data size, not the buffer size, and returns a copy that outlives the object.
std::vector<BYTE> Bytes(IKivMediaData* d) {
    BYTE* buffer = nullptr;
    LONG size = 0;
    d->get_Buffer(&buffer);
    d->get_DataSize(&size);
    return std::vector<BYTE>(buffer, buffer + size);
}

// Width and height 0 keep the source's size, which the row order tests rely on. expect is the
// result the caller wants from TransformFrame; when no object comes back, the returned pointer is
// empty.
ComPtr<IKivUncompressedVideoFrame> Transform(IKivUncompressedVideoFrame* src, LONG w, LONG h,
                                             LONG cs, HRESULT expect = S_OK) {
    ComPtr<IKivVideoFormat> format = com::MakeObject<CKivVideoFormat>();
    format->SetDefaults();
    format->set_Width(w);
    format->set_Height(h);
    format->set_ColorSpace(cs);
    ComPtr<IKivVideoFrameTransform> t = com::MakeObject<CKivVideoFrameTransform>();
    EXPECT_EQ(t->SetVideoFormat(format), S_OK);
    ComPtr<IUnknown> out;
    EXPECT_EQ(t->TransformFrame(src, &out), expect);
    ComPtr<IKivUncompressedVideoFrame> frame;
    if (out)
        out.As(frame);
    return frame;
}

// Two rows of two BGRA pixels, top row first.
const std::vector<BYTE> kTop = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The rows of kTop, 8 bytes each, in the opposite order.
const std::vector<BYTE> kBottomUp = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

TEST(MediaCore, MediaDataBuffer) {
    ComPtr<IKivMediaData> data = com::MakeObject<CKivMediaData>();
    // Starts at -1, so the 0 expected below must come from the call.
    LONG size = -1;
    EXPECT_EQ(data->get_DataSize(&size), S_OK);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(data->AllocateBuffer(16), S_OK);
    BYTE* buffer = nullptr;
    ASSERT_EQ(data->get_Buffer(&buffer), S_OK);
    ASSERT_NE(buffer, nullptr);
    // A new buffer is filled with zeros, and its data size starts at the full 16.
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 16), std::vector<BYTE>(16, 0));
    data->get_DataSize(&size);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(data->set_DataSize(8), S_OK);
    EXPECT_EQ(data->set_DataSize(17), E_INVALIDARG);
    // The refused 17 must leave the accepted 8 in place.
    data->get_DataSize(&size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(data->AllocateBuffer(-5), E_INVALIDARG);
    EXPECT_EQ(data->get_Buffer(nullptr), E_POINTER);
    double stamp = 0;
    data->set_TimeStamp(40);
    data->get_TimeStamp(&stamp);
    EXPECT_EQ(stamp, 40);
}

TEST(MediaCore, FrameSizesNeverOverflow) {
    // 65536 pixels give a stride of 262144, which is valid alone, so that case fails only in
    // AllocateBuffer with E_INVALIDARG. 0x7FFFFFFF pixels are more than 536870911 and fail
    // earlier, in SetDefaultStrides, with E_FAIL. A size of 0 shows that no buffer was made.
    struct Case {
        LONG w, h, cs;
        HRESULT hr;
        LONG size;
    } cases[] = {
        {3, 2, KIV_CS_BGRA32, S_OK, 24},
        {3, 2, KIV_CS_BGR24 | KIV_CS_BOTTOMUP, S_OK, 18},
        {65536, 65536, KIV_CS_BGRA32, E_INVALIDARG, 0},
        {0x7FFFFFFF, 1, KIV_CS_BGRA32, E_FAIL, 0}, // no default stride
        {0, 5, KIV_CS_BGRA32, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        ComPtr<IKivUncompressedVideoFrame> f = com::MakeObject<CKivUncompressedVideoFrame>();
        f->set_Width(c.w);
        f->set_Height(c.h);
        f->set_ColorSpace(c.cs);
        HRESULT hr = f->SetDefaultStrides();
        if (SUCCEEDED(hr))
            hr = f->AllocateBuffer(KIV_IMPLIED_SIZE);
        EXPECT_EQ(hr, c.hr) << c.w << "x" << c.h;
        LONG size = -1;
        f->get_BufferSize(&size);
        EXPECT_EQ(size, c.size);
    }
    // The helpers called directly: 65536 rows of 65536 bytes, and 1073741824 pixels of 4 bytes,
    // both pass the 2147483647 limit.
    EXPECT_EQ(FrameBytes(0x10000, 0x10000), -1);
    EXPECT_EQ(DefaultStride(0x40000000, KIV_CS_BGRA32), -1);
}

TEST(MediaCore, PlanesStayInsideTheBuffer) {
    ComPtr<IKivUncompressedVideoFrame> f = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    BYTE* buffer = nullptr;
    f->get_Buffer(&buffer);
    BYTE* plane = nullptr;
    f->get_Plane(0, &plane);
    EXPECT_EQ(plane, buffer);
    BYTE outside[4];
    EXPECT_EQ(f->set_Plane(0, outside), E_INVALIDARG);
    // Offset 16 is one past the last byte, while offset 8 is the start of the second row. Planes
    // are numbered 0 to 3, so 4 is refused.
    EXPECT_EQ(f->set_Plane(0, buffer + 16), E_INVALIDARG);
    EXPECT_EQ(f->set_Plane(1, buffer + 8), S_OK);
    EXPECT_EQ(f->set_Plane(4, buffer), E_INVALIDARG);
    EXPECT_EQ(f->set_ColorSpace(0x1234), E_INVALIDARG);
}

TEST(MediaCore, TransformFlipsRowOrderBothWays) {
    ComPtr<IKivUncompressedVideoFrame> top = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    ComPtr<IKivUncompressedVideoFrame> up = Transform(top, 0, 0, KIV_CS_BGRA32 | KIV_CS_BOTTOMUP);
    ASSERT_TRUE(up);
    EXPECT_EQ(Bytes(up), kBottomUp);
    // The result must carry the flag, or the way back would take its rows for top-down ones and
    // not flip them.
    LONG cs = 0;
    up->get_ColorSpace(&cs);
    EXPECT_EQ(cs, KIV_CS_BGRA32 | KIV_CS_BOTTOMUP);
    ComPtr<IKivUncompressedVideoFrame> back = Transform(up, 0, 0, KIV_CS_BGRA32);
    EXPECT_EQ(Bytes(back), kTop);
    // Same order: a plain copy.
    EXPECT_EQ(Bytes(Transform(up, 0, 0, KIV_CS_BGRA32 | KIV_CS_BOTTOMUP)), kBottomUp);
}

TEST(MediaCore, TransformLayoutsAndSizes) {
    ComPtr<IKivUncompressedVideoFrame> top = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    // Each pixel loses its fourth byte, and the 6-byte rows follow each other without padding.
    EXPECT_EQ(Bytes(Transform(top, 0, 0, KIV_CS_BGR24)),
              (std::vector<BYTE>{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}));
    // The grey value is repeated in all three colour bytes and the fourth becomes 255.
    ComPtr<IKivUncompressedVideoFrame> gray = MakeFrame(1, 1, KIV_CS_GRAY8, {200});
    EXPECT_EQ(Bytes(Transform(gray, 0, 0, KIV_CS_BGRA32)), (std::vector<BYTE>{200, 200, 200, 255}));
    // 4 x 4 pixels of 4 bytes are 64 bytes. Only the first and last pixel, at 0 and 60, are
    // compared with the source's corners, which leaves open how the pixels between them are made.
    ComPtr<IKivUncompressedVideoFrame> big = Transform(top, 4, 4, KIV_CS_BGRA32);
    ASSERT_TRUE(big);
    const std::vector<BYTE> b = Bytes(big);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + 4), (std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 60, b.end()), (std::vector<BYTE>{13, 14, 15, 16}));
    // A padded source stride is read row by row.
    std::vector<BYTE> padded = {1, 2,  3,  4,  5,  6,  7,  8,  0, 0, 0, 0,
                                9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0};
    // The implied size follows the stride: 12 x 2 = 24 bytes, of which the last 4 of each row must
    // not reach the result.
    ComPtr<IKivUncompressedVideoFrame> p = MakeFrame(2, 2, KIV_CS_BGRA32, padded, 12);
    EXPECT_EQ(Bytes(Transform(p, 0, 0, KIV_CS_BGRA32)), kTop);
}

TEST(MediaCore, TransformRefusesFramesItCannotReadSafely) {
    // A stride that claims more rows than the buffer holds.
    ComPtr<IKivUncompressedVideoFrame> f = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    // Two rows of 64 bytes would be 128, against the 16 allocated.
    f->set_Stride(0, 64);
    Transform(f, 0, 0, KIV_CS_BGRA32, E_INVALIDARG);
    // A height changed after allocation.
    ComPtr<IKivUncompressedVideoFrame> g = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    // 1000 rows of 8 bytes would be 8000, against the same 16.
    g->set_Height(1000);
    Transform(g, 0, 0, KIV_CS_BGRA32, E_INVALIDARG);
    // Not a frame at all.
    ComPtr<IKivMediaData> data = com::MakeObject<CKivMediaData>();
    ComPtr<IKivVideoFrameTransform> t = com::MakeObject<CKivVideoFrameTransform>();
    ComPtr<IUnknown> out;
    // The refusal must leave out empty, so the caller has nothing to release.
    EXPECT_EQ(t->TransformFrame(data, &out), E_NOINTERFACE);
    EXPECT_FALSE(out);
}

TEST(MediaCore, ObjectsAreSharedBetweenThreads) {
    ComPtr<IKivUncompressedVideoFrame> frame = MakeFrame(2, 2, KIV_CS_BGRA32, kTop);
    ComPtr<IKivVideoFrameTransform> t = com::MakeObject<CKivVideoFrameTransform>();
    std::vector<std::thread> threads;
    // Odd threads write the time stamp and read the size while even ones transform the same frame
    // with the same transform object. No format is set on that object, and the transform must
    // still succeed.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                if (i % 2) {
                    frame->set_TimeStamp(k);
                    LONG size = 0;
                    frame->get_DataSize(&size);
                    EXPECT_EQ(size, 16);
                } else {
                    ComPtr<IUnknown> out;
                    EXPECT_EQ(t->TransformFrame(frame, &out), S_OK);
                }
            }
        });
    }
    // The lambdas hold frame and t by reference, so the threads must end before those leave scope.
    for (auto& th : threads)
        th.join();
}

TEST(MediaCore, AudioSampleCount) {
    ComPtr<IKivAudioData> audio = com::MakeObject<CKivAudioData>();
    ASSERT_EQ(audio->AllocateBuffer(kWaveFormatSize + 40), S_OK);
    BYTE* b = nullptr;
    audio->get_Buffer(&b);
    // Byte 13 is still zero from the allocation, so the block align is 4 and 40 / 4 = 10 samples.
    b[12] = 4; // block align
    LONG samples = 0;
    EXPECT_EQ(audio->get_SampleCount(&samples), S_OK);
    EXPECT_EQ(samples, 10);
    // The audio object must also answer for the base interface, through the second entry of its
    // COM map.
    ComPtr<IKivMediaData> asData;
    EXPECT_EQ(audio.As(asData), S_OK);
}

TEST(MediaCore, ModuleServesItsClassesThroughTheRegistry) {
    // mkdtemp writes the unique name into this array, so it must be writable.
    char dir[] = "/tmp/mediacoreregXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Set before the module registers itself, so that registration and the later lookups use the
    // temporary folder.
    setenv("FOLIOPORT_REGISTRY", dir, 1);
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, and not at a later
    // call.
    void* module = dlopen(MEDIACORE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    // Nothing but the four entry points leaves the module.
    EXPECT_EQ(dlsym(module, "_ZN9mediacore10FrameBytesEll"), nullptr);

    ComPtr<IKivMediaData> data;
    ASSERT_EQ(CoCreateInstance(CLSID_CKivMediaData, nullptr, CLSCTX_ALL, IID_IKivMediaData,
                               reinterpret_cast<void**>(&data)),
              S_OK);
    ASSERT_EQ(data->AllocateBuffer(5), S_OK);
    LONG size = 0;
    data->get_DataSize(&size);
    EXPECT_EQ(size, 5);
    // For the other classes creation alone is checked, so IUnknown is enough.
    for (const CLSID* clsid : {&CLSID_CKivUncompressedVideoFrame, &CLSID_CKivVideoFrameTransform,
                               &CLSID_CKivVideoFormat, &CLSID_CKivAudioData}) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
    }
    data.Reset();
    std::string cmd = std::string("rm -rf '") + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    unsetenv("FOLIOPORT_REGISTRY");
}
