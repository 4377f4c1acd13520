/*
 * Drives the image transform service through its COM interface, from activation to the pixels of
 * the rendered frame. The fixture points the registry at a temporary directory, registers the
 * transform and media core modules there and creates the transform by class id. Tests build source
 * frames by visible position, hand them over with SetSource, call Render and read the output back
 * by visible position, so one expectation serves both row orders. SetSource has to succeed before
 * Render can. The registry location is an environment variable, which is state of the whole
 * process, so a registry must outlive the activations that depend on it.
 */
#include "services/imagetransform/ImageTransform.h"
#include "platform/com/Activation.h"
#include "platform/com/Module.h"
#include "services/interfaces/ImageTransform.h"
#include "services/mediacore/MediaData.h"
#include "services/mediacore/VideoFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

using com::ComPtr;

namespace {

// A private registry for the test's server modules.
class Registry {
public:
    Registry() {
        // mkdtemp replaces the trailing X characters in place, so this has to be a writable array
        // and not a pointer to a literal. If it fails, dir_ stays empty and Register reports the
        // failure.
        char dir[] = "/tmp/imgxformXXXXXX";
        if (mkdtemp(dir)) {
            dir_ = dir;
            setenv("FOLIOPORT_REGISTRY", dir, 1);
        }
    }
    ~Registry() {
        unsetenv("FOLIOPORT_REGISTRY");
        // The directory is removed only if this object created it; an empty name would otherwise
        // reach the shell command.
        if (!dir_.empty()) {
            EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
        }
    }
    // A failed ASSERT only returns from this method. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would carry on with a module that was not registered.
    void Register(const char* path) {
        ASSERT_FALSE(dir_.empty());
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK) << path;
    }

private:
    std::string dir_;
};

// Each test gets its own registry directory and its own transform, so a source set in one test
// cannot be seen in another.
class ImageTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(registry_.Register(IMAGETRANSFORM_MODULE));
        ASSERT_NO_FATAL_FAILURE(registry_.Register(MEDIACORE_MODULE));
        ASSERT_EQ(CoCreateInstance(CLSID_ImageTransform3, nullptr, CLSCTX_ALL, IID_IImageTransform3,
                                   reinterpret_cast<void**>(&transform_)),
                  S_OK);
    }
    // Declared before transform_ so that it is destroyed after it: the transform is released while
    // the registry still exists.
    Registry registry_;
    ComPtr<IImageTransform3> transform_;
};

// Members follow the byte order of a BGRA pixel in memory, so brace lists read blue first. The
// defaulted comparison covers alpha too, which lets EXPECT_EQ check whole pixels.
struct Colour {
    BYTE b, g, r, a;
    bool operator==(const Colour&) const = default;
};

// The casts make the channels print as numbers; a BYTE would go to the stream as a character and
// make failure messages unreadable.
std::ostream& operator<<(std::ostream& o, const Colour& c) {
    return o << "{" << int(c.b) << "," << int(c.g) << "," << int(c.r) << "," << int(c.a) << "}";
}

constexpr Colour kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255},
    kWhite{255, 255, 255, 255};

// A frame of the media core whose pixels are given top row first, whatever its row order.
ComPtr<IKivUncompressedVideoFrame> MakeFrame(LONG w, LONG h, LONG cs,
                                             const std::vector<std::vector<BYTE>>& rowsTopDown) {
    ComPtr<IKivUncompressedVideoFrame> f;
    EXPECT_EQ(CoCreateInstance(CLSID_CKivUncompressedVideoFrame, nullptr, CLSCTX_ALL,
                               IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&f)),
              S_OK);
    if (!f)
        return f;
    // Dimensions and colour space go in first, because the default strides and the implied buffer
    // size are worked out from them.
    f->set_Width(w);
    f->set_Height(h);
    f->set_ColorSpace(cs);
    f->SetDefaultStrides();
    EXPECT_EQ(f->AllocateBuffer(KIV_IMPLIED_SIZE), S_OK);
    BYTE* buffer = nullptr;
    LONG stride = 0;
    f->get_Buffer(&buffer);
    f->get_Stride(0, &stride);
    for (LONG y = 0; y < h; ++y) {
        // For a bottom-up frame of height 2, visible row 0 goes to memory row 1 and visible row 1
        // to memory row 0.
        const LONG row = (cs & KIV_CS_BOTTOMUP) ? h - 1 - y : y;
        // Only the pixel bytes supplied are copied. Stepping by the frame's own stride keeps rows
        // aligned when it is larger than the row data, as it can be for 6-byte rows of two BGR24
        // pixels.
        std::memcpy(buffer + row * stride, rowsTopDown[y].data(), rowsTopDown[y].size());
    }
    return f;
}

// A BGRA frame filled from a function of the visible position (x, y from the top).
template <typename F>
ComPtr<IKivUncompressedVideoFrame> MakeBgra(LONG w, LONG h, bool bottomUp, F colourAt) {
    // Rows are collected top first and MakeFrame does any flipping, so colourAt never needs to
    // know the row order.
    std::vector<std::vector<BYTE>> rows(h);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const Colour c = colourAt(x, y);
            rows[y].insert(rows[y].end(), {c.b, c.g, c.r, c.a});
        }
    return MakeFrame(w, h, KIV_CS_BGRA32 | (bottomUp ? KIV_CS_BOTTOMUP : 0), rows);
}

// Reads a rendered frame by visible position.
struct Result {
    // Holding the frame keeps the buffer pointer below valid after the caller's own output pointer
    // is reused for another Render.
    ComPtr<IKivUncompressedVideoFrame> frame;
    LONG width = 0, height = 0, colourSpace = 0, stride = 0, size = 0;
    BYTE* buffer = nullptr;

    // For a null pointer or an object that is not a video frame, frame stays null and buffer with
    // it. At does no checking, so a test must be sure of the frame before it reads pixels.
    explicit Result(IUnknown* out) {
        if (!out || FAILED(out->QueryInterface(IID_PPV_ARGS(&frame))))
            return;
        frame->get_Width(&width);
        frame->get_Height(&height);
        frame->get_ColorSpace(&colourSpace);
        frame->get_Stride(0, &stride);
        frame->get_BufferSize(&size);
        frame->get_Buffer(&buffer);
    }
    Colour At(LONG x, LONG y) const {
        // The same flip as in MakeFrame, so a pixel written at a visible position is read back at
        // that position if the row order was kept.
        const LONG row = (colourSpace & KIV_CS_BOTTOMUP) ? height - 1 - y : y;
        const BYTE* p = buffer + row * stride + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Red and green on top, blue and white below. The split depends only on the size passed in, so the
// same function describes both the source and the expected picture after scaling.
Colour Quadrant(LONG x, LONG y, LONG w, LONG h) {
    const bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

} // namespace

TEST_F(ImageTransformTest, ScalesKnownPixelsKeepingRowOrder) {
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        ComPtr<IKivUncompressedVideoFrame> source =
            MakeBgra(8, 8, bottomUp, [](LONG x, LONG y) { return Quadrant(x, y, 8, 8); });
        source->set_TimeStamp(40);
        source->set_Duration(20);
        ComPtr<IUnknown> previous;
        ASSERT_EQ(transform_->SetSource(source, &previous), S_OK);
        // Both list elements must have one type for the loop to deduce it, hence the explicit LONG
        // for zero.
        for (LONG flags : {IMGXF_SMOOTH, LONG(0)}) {
            ComPtr<IUnknown> out;
            ASSERT_EQ(transform_->Render(4, 2, 0, flags, &out), S_OK);
            Result r(out);
            ASSERT_TRUE(r.frame);
            EXPECT_EQ(r.width, 4);
            EXPECT_EQ(r.height, 2);
            EXPECT_EQ(r.colourSpace, KIV_CS_BGRA32 | (bottomUp ? KIV_CS_BOTTOMUP : 0));
            // Four BGRA pixels make 16 bytes per row, and two such rows make 32 bytes.
            EXPECT_EQ(r.stride, 16);
            EXPECT_EQ(r.size, 32);
            // Exact colours can be expected even with smoothing: from 8 x 8 to 4 x 2, each target
            // pixel covers a block of 2 x 4 source pixels that lies wholly within one quadrant.
            for (LONG y = 0; y < 2; ++y)
                for (LONG x = 0; x < 4; ++x)
                    EXPECT_EQ(r.At(x, y), Quadrant(x, y, 4, 2)) << x << "," << y;
            // The aspect ratio follows the output size, unreduced, while the time stamp and
            // duration come from the source frame.
            LONG ax = 0, ay = 0;
            double stamp = 0, duration = 0;
            r.frame->get_AspectRatioX(&ax);
            r.frame->get_AspectRatioY(&ay);
            r.frame->get_TimeStamp(&stamp);
            r.frame->get_Duration(&duration);
            EXPECT_EQ(ax, 4);
            EXPECT_EQ(ay, 2);
            EXPECT_EQ(stamp, 40);
            EXPECT_EQ(duration, 20);
        }
    }
}

TEST_F(ImageTransformTest, SmoothScalingAveragesAndInterpolates) {
    // A 2 x 1 black-and-white pair grown to 4 x 1, then a 4 x 4 checker shrunk to 1 x 1.
    ComPtr<IKivUncompressedVideoFrame> pair = MakeBgra(2, 1, true, [](LONG x, LONG) {
        return x ? kWhite : Colour{0, 0, 0, 255};
    });
    ASSERT_EQ(transform_->SetSource(pair, nullptr), S_OK);
    ComPtr<IUnknown> out;
    ASSERT_EQ(transform_->Render(4, 1, 0, IMGXF_SMOOTH, &out), S_OK);
    Result grown(out);
    // Target pixel 1 has its centre at source position 1.5 * 2 / 4 - 0.5 = 0.25, giving 255 * 0.25
    // = 63.75, rounded to 64. Pixel 2 lies at 0.75 and gives 191.25, rounded to 191.
    EXPECT_EQ(grown.At(1, 0), (Colour{64, 64, 64, 255}));
    EXPECT_EQ(grown.At(2, 0), (Colour{191, 191, 191, 255}));

    ComPtr<IKivUncompressedVideoFrame> checker = MakeBgra(4, 4, false, [](LONG x, LONG y) {
        return (x + y) % 2 ? kWhite : Colour{0, 0, 0, 0};
    });
    ASSERT_EQ(transform_->SetSource(checker, nullptr), S_OK);
    ASSERT_EQ(transform_->Render(1, 1, 0, IMGXF_SMOOTH, &out), S_OK);
    // Half of the 16 pixels are white, so each channel averages 127.5 and rounds up to 128. The
    // dark pixels have alpha 0 here, which shows that alpha is averaged like the colours.
    EXPECT_EQ(Result(out).At(0, 0), (Colour{128, 128, 128, 128}));
}

TEST_F(ImageTransformTest, KeepAspectLetterboxesWithTheBackground) {
    // 0xAABBGGRR: red 0x11, green 0x22, blue 0x33, alpha 0xFF.
    const LONG background = static_cast<LONG>(0xFF332211u);
    // The same colour in the memory order of a BGRA pixel, so the blue 0x33 comes first.
    const Colour bar{0x33, 0x22, 0x11, 0xFF};
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        // Wide: 4 x 2, left half red, right half green, into 8 x 9 -> picture rows 2..5.
        ComPtr<IKivUncompressedVideoFrame> wide =
            MakeBgra(4, 2, bottomUp, [](LONG x, LONG) { return x < 2 ? kRed : kGreen; });
        ASSERT_EQ(transform_->SetSource(wide, nullptr), S_OK);
        ComPtr<IUnknown> out;
        ASSERT_EQ(transform_->Render(8, 9, background, IMGXF_KEEP_ASPECT | IMGXF_SMOOTH, &out),
                  S_OK);
        Result r(out);
        ASSERT_TRUE(r.frame);
        for (LONG y = 0; y < 9; ++y) {
            // The picture becomes 8 x 4, leaving five spare rows: two go above and three below.
            // This is by visible position, so the larger bar is at the bottom for both row orders.
            if (y < 2 || y > 5) {
                for (LONG x = 0; x < 8; ++x)
                    EXPECT_EQ(r.At(x, y), bar) << x << "," << y;
            } else {
                // Only the outermost columns are compared, since smoothing mixes red and green
                // around the middle.
                EXPECT_EQ(r.At(0, y), kRed) << y;
                EXPECT_EQ(r.At(7, y), kGreen) << y;
            }
        }
        // Tall: 2 x 4, top half blue, bottom half white, into 8 x 8 -> picture columns 2..5.
        ComPtr<IKivUncompressedVideoFrame> tall =
            MakeBgra(2, 4, bottomUp, [](LONG, LONG y) { return y < 2 ? kBlue : kWhite; });
        ASSERT_EQ(transform_->SetSource(tall, nullptr), S_OK);
        ASSERT_EQ(transform_->Render(8, 8, 0, IMGXF_KEEP_ASPECT, &out), S_OK);
        Result t(out);
        for (LONG y = 0; y < 8; ++y) {
            // Background 0 means bars with all four channels zero, so they are transparent and not
            // opaque black.
            for (LONG x : {0, 1, 6, 7})
                EXPECT_EQ(t.At(x, y), (Colour{0, 0, 0, 0})) << x << "," << y;
            // Smoothing is off in this call, so every picture pixel is an exact source colour,
            // including those next to the edge between rows 3 and 4.
            for (LONG x = 2; x < 6; ++x)
                EXPECT_EQ(t.At(x, y), y < 4 ? kBlue : kWhite) << x << "," << y;
        }
        // Without the flag the picture fills the frame.
        ASSERT_EQ(transform_->Render(8, 8, background, 0, &out), S_OK);
        Result s(out);
        // The 2 x 4 source is now stretched over all 64 pixels, so the corners show picture
        // colours where a letterbox would have put bars.
        EXPECT_EQ(s.At(0, 0), kBlue);
        EXPECT_EQ(s.At(7, 7), kWhite);
    }
}

TEST_F(ImageTransformTest, OtherLayoutsAreConvertedFirst) {
    // Top row: red, green; bottom row: blue, white; BGR24 then grey.
    const std::vector<std::vector<BYTE>> bgr = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
    for (LONG cs : {KIV_CS_BGR24, KIV_CS_BGR24 | KIV_CS_BOTTOMUP}) {
        ComPtr<IKivUncompressedVideoFrame> source = MakeFrame(2, 2, cs, bgr);
        ASSERT_EQ(transform_->SetSource(source, nullptr), S_OK);
        ComPtr<IUnknown> out;
        ASSERT_EQ(transform_->Render(4, 4, 0, IMGXF_SMOOTH | IMGXF_KEEP_ASPECT, &out), S_OK);
        Result r(out);
        // Conversion changes the pixel layout but must keep the row order of the source.
        EXPECT_EQ(r.colourSpace, KIV_CS_BGRA32 | (cs & KIV_CS_BOTTOMUP));
        // The corners stay exact despite smoothing: the first target centre falls at 0.5 * 2 / 4 -
        // 0.5 = -0.25, outside the outermost source centre, so nothing is blended in. The source
        // has no alpha, and the result must be opaque.
        EXPECT_EQ(r.At(0, 0), kRed);
        EXPECT_EQ(r.At(3, 0), kGreen);
        EXPECT_EQ(r.At(0, 3), kBlue);
        EXPECT_EQ(r.At(3, 3), kWhite);
    }
    ComPtr<IKivUncompressedVideoFrame> grey = MakeFrame(1, 1, KIV_CS_GRAY8, {{200}});
    ASSERT_EQ(transform_->SetSource(grey, nullptr), S_OK);
    ComPtr<IUnknown> out;
    ASSERT_EQ(transform_->Render(3, 2, 0, IMGXF_SMOOTH, &out), S_OK);
    // The grey value is repeated in all three colour channels with full alpha. With a single
    // source pixel there is nothing to interpolate towards, so any target pixel would do.
    EXPECT_EQ(Result(out).At(2, 1), (Colour{200, 200, 200, 255}));
}

namespace {
// A frame whose colour space can be made one that nobody knows.
class OddFrame : public mediacore::CKivUncompressedVideoFrame {
public:
    // Overriding the getter changes what the transform is told while the frame's own stored
    // settings and buffer stay as they are.
    HRESULT STDMETHODCALLTYPE get_ColorSpace(LONG* cs) override {
        if (!cs)
            return E_POINTER;
        *cs = odd ? 0x1234 : KIV_CS_BGRA32;
        return S_OK;
    }
    std::atomic<bool> odd{false};
};
} // namespace

TEST_F(ImageTransformTest, UnknownColourSpacesAreRefused) {
    ComPtr<OddFrame> frame = com::MakeObject<OddFrame>();
    frame->set_Width(2);
    frame->set_Height(2);
    frame->SetDefaultStrides();
    ASSERT_EQ(frame->AllocateBuffer(KIV_IMPLIED_SIZE), S_OK);
    frame->odd = true;
    EXPECT_EQ(transform_->SetSource(static_cast<IKivUncompressedVideoFrame*>(frame.Get()), nullptr),
              IMGXF_E_COLOURSPACE);
    frame->odd = false;
    ASSERT_EQ(transform_->SetSource(static_cast<IKivUncompressedVideoFrame*>(frame.Get()), nullptr),
              S_OK);
    frame->odd = true; // changed after it was handed over
    ComPtr<IUnknown> out;
    // Render has to look at the colour space again; relying on the check made in SetSource would
    // let this change through.
    EXPECT_EQ(transform_->Render(4, 4, 0, IMGXF_SMOOTH, &out), IMGXF_E_COLOURSPACE);
    EXPECT_FALSE(out);
}

TEST_F(ImageTransformTest, BadArgumentsAndCallOrderFail) {
    ComPtr<IUnknown> out;
    // Without a source, even valid sizes and flags fail, and the output pointer stays empty.
    EXPECT_EQ(transform_->Render(4, 4, 0, 257, &out), IMGXF_E_NOSOURCE);
    EXPECT_FALSE(out);
    EXPECT_EQ(transform_->SetSource(nullptr, &out), E_POINTER);
    ComPtr<IKivMediaData> notAFrame;
    ASSERT_EQ(CoCreateInstance(CLSID_CKivMediaData, nullptr, CLSCTX_ALL, IID_IKivMediaData,
                               reinterpret_cast<void**>(&notAFrame)),
              S_OK);
    // The object is a real COM object but does not offer the frame interface. The Render that
    // follows shows that the refused object was not kept as the source.
    EXPECT_EQ(transform_->SetSource(notAFrame, &out), E_NOINTERFACE);
    EXPECT_EQ(transform_->Render(4, 4, 0, 257, &out), IMGXF_E_NOSOURCE);

    ComPtr<IKivUncompressedVideoFrame> good =
        MakeBgra(2, 2, true, [](LONG x, LONG y) { return Quadrant(x, y, 2, 2); });
    ASSERT_EQ(transform_->SetSource(good, nullptr), S_OK);
    // A size is refused when its stride or total bytes exceed a LONG: 40000 * 4 * 40000 is
    // 6,400,000,000 against a limit of 2,147,483,647, and a width of 0x7FFFFFFF already overflows
    // in one row. The last two cases set flag bits outside 0x101, one alone and one mixed with
    // accepted bits.
    struct Case {
        LONG w, h, flags;
    } bad[] = {
        {0, 4, 257},        {4, 0, 257},         {-1, 4, 257},
        {4, -5, 0},         {40000, 40000, 257}, // bytes beyond a LONG
        {0x7FFFFFFF, 1, 0}, {4, 4, 0x2},         {4, 4, 0x101 | 0x10000},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(transform_->Render(c.w, c.h, 0, c.flags, &out), E_INVALIDARG)
            << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_FALSE(out);
    }
    EXPECT_EQ(transform_->Render(4, 4, 0, 257, nullptr), E_POINTER);

    // A frame whose height no longer fits its buffer is refused, and the good one stays.
    ComPtr<IKivUncompressedVideoFrame> broken =
        MakeBgra(2, 2, false, [](LONG, LONG) { return kRed; });
    // The buffer was allocated for two rows of 8 bytes, 16 in all, whereas 1000 rows would need
    // 8000.
    broken->set_Height(1000);
    EXPECT_EQ(transform_->SetSource(broken, &out), IMGXF_E_BADFRAME);
    EXPECT_FALSE(out);
    ASSERT_EQ(transform_->Render(2, 2, 0, 257, &out), S_OK);
    // White can only come from the earlier good frame, since the refused one is entirely red.
    EXPECT_EQ(Result(out).At(1, 1), kWhite);
    // Broken after it was handed over.
    ASSERT_EQ(transform_->SetSource(broken, nullptr), IMGXF_E_BADFRAME);
    ComPtr<IKivUncompressedVideoFrame> shrinking =
        MakeBgra(2, 2, false, [](LONG, LONG) { return kRed; });
    ASSERT_EQ(transform_->SetSource(shrinking, nullptr), S_OK);
    // The second row would now start at byte 4000 of a 16-byte buffer. Render must check the
    // layout again, because the caller can still change a frame it has handed over.
    shrinking->set_Stride(0, 4000);
    EXPECT_EQ(transform_->Render(2, 2, 0, 257, &out), IMGXF_E_BADFRAME);
    EXPECT_FALSE(out);
}

TEST_F(ImageTransformTest, SetSourceHandsBackTheSourceItReplaces) {
    ComPtr<IKivUncompressedVideoFrame> first =
        MakeBgra(1, 1, true, [](LONG, LONG) { return kRed; });
    ComPtr<IKivUncompressedVideoFrame> second =
        MakeBgra(1, 1, true, [](LONG, LONG) { return kBlue; });
    ComPtr<IUnknown> previous;
    ASSERT_EQ(transform_->SetSource(first, &previous), S_OK);
    // There was no earlier source, so success comes with an empty pointer; callers cannot take
    // S_OK to mean that one was returned.
    EXPECT_FALSE(previous);
    ASSERT_EQ(transform_->SetSource(second, &previous), S_OK);
    ASSERT_TRUE(previous);
    // COM guarantees equal pointers for the same object only when both are asked for IUnknown, so
    // the two are compared through that interface.
    ComPtr<IUnknown> firstIdentity, previousIdentity;
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&firstIdentity));
    previous->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&previousIdentity));
    EXPECT_EQ(firstIdentity.Get(), previousIdentity.Get());
    ComPtr<IUnknown> out;
    ASSERT_EQ(transform_->Render(1, 1, 0, 0, &out), S_OK);
    EXPECT_EQ(Result(out).At(0, 0), kBlue);
}

// One thread keeps swapping the source while three others render. Both sources are plain green, so
// the expected colour does not depend on which one a Render happens to pick up.
TEST_F(ImageTransformTest, SharedBetweenThreads) {
    ComPtr<IKivUncompressedVideoFrame> a =
        MakeBgra(16, 16, true, [](LONG, LONG) { return kGreen; });
    ComPtr<IKivUncompressedVideoFrame> b = MakeBgra(8, 4, false, [](LONG, LONG) { return kGreen; });
    ASSERT_EQ(transform_->SetSource(a, nullptr), S_OK);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes it while threads already started
    // are still reading it.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                if (i == 0) {
                    ComPtr<IUnknown> previous;
                    EXPECT_EQ(transform_->SetSource(k % 2 ? a : b, &previous), S_OK);
                } else {
                    ComPtr<IUnknown> out;
                    ASSERT_EQ(transform_->Render(5, 7, 0, 257, &out), S_OK);
                    // Letterboxing into 5 x 7 leaves bars, but column 2, row 3 is inside the
                    // picture for the square source as well as for the 2:1 one.
                    EXPECT_EQ(Result(out).At(2, 3), kGreen);
                }
            }
        });
    // All threads must finish before the frames and the transform they use by reference go away.
    for (auto& t : threads)
        t.join();
}

TEST(ImageTransformModule, NeedsTheMediaCoreAndExportsOnlyTheServerCalls) {
    // This test does not use the fixture, which would register the media core as well and so
    // remove the condition being tested.
    Registry registry;
    ASSERT_NO_FATAL_FAILURE(registry.Register(IMAGETRANSFORM_MODULE));
    void* module = dlopen(IMAGETRANSFORM_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    // FillBgra is linked into the module for its own use, but its symbol must not be visible from
    // outside; the server entry points must be.
    EXPECT_EQ(dlsym(module, "_ZN14imagetransform8FillBgraERKNS_6PixelsEhhhh"), nullptr);
    EXPECT_NE(dlsym(module, "DllGetClassObject"), nullptr);
    ComPtr<IImageTransform3> transform;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageTransform3, nullptr, CLSCTX_ALL, IID_IImageTransform3,
                               reinterpret_cast<void**>(&transform)),
              S_OK);
    // A frame made here: the media core is not registered in this registry.
    ComPtr<IKivUncompressedVideoFrame> frame =
        com::MakeObject<mediacore::CKivUncompressedVideoFrame>();
    frame->set_Width(1);
    frame->set_Height(1);
    frame->SetDefaultStrides();
    frame->AllocateBuffer(KIV_IMPLIED_SIZE);
    // Accepting a source needs no class from the media core. Only Render does, because it has to
    // create the output frame.
    ASSERT_EQ(transform->SetSource(frame, nullptr), S_OK);
    ComPtr<IUnknown> out;
    // The activation error reaches the caller unchanged, which tells a missing registration apart
    // from a bad frame or argument.
    EXPECT_EQ(transform->Render(2, 2, 0, 257, &out), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(out);
    // This drops only the reference taken in this test. Register opened the module too and does
    // not close it, so the code stays loaded for the later release of the transform.
    dlclose(module);
}
