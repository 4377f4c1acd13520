/*
 * Checks Mediautils::TransformVideoData from two sides. The first test drives it with
 * FakeTransform, which records its arguments and answers with preset results, so that the order of
 * calls, the release of the handed-back pointer and the refusals show without real image code. The
 * second registers the real modules in a scratch registry directory, turns a painted bitmap into a
 * frame, scales it through the COM service and reads pixels back. Each test reuses one transform
 * across its calls, so later expectations build on the counters and sources that earlier calls
 * left.
 */
#include "components/MediaUtils.h"

#include "QtApp.h"
#include "platform/com/Activation.h"
#include "platform/com/Module.h"
#include "platform/com/Object.h"
#include "services/mediacore/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

using com::ComPtr;

namespace {

// Something for SetSource to hand back, telling when it is gone.
class Token : public com::ObjectRoot, public IUnknown {
public:
    BEGIN_COM_MAP(Token)
    COM_INTERFACE_ENTRY(IUnknown)
    END_COM_MAP()
    explicit Token(bool* gone) : gone_(gone) {}
    // Runs on the last Release. The flag lies inside the FakeTransform that made the token, so the
    // fake has to outlive it.
    ~Token() { *gone_ = true; }

private:
    bool* gone_;
};

// Records what it is asked and answers as told.
class FakeTransform : public com::ObjectRoot, public IImageTransform3 {
public:
    BEGIN_COM_MAP(FakeTransform)
    COM_INTERFACE_ENTRY(IImageTransform3)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SetSource(IUnknown* source, IUnknown** previous) override {
        // Kept without a reference, as the test merely compares the address.
        sourceSeen = source;
        // Detach passes the token's reference to the caller, who must release it. This happens
        // even when setResult is a failure, so the refused path is checked for a leak too.
        if (handBack)
            *previous = com::MakeObject<Token>(&handedBackGone).Detach();
        return setResult;
    }
    HRESULT STDMETHODCALLTYPE Render(LONG width, LONG height, LONG background, LONG flags,
                                     IUnknown** result) override {
        // Counted before the result is chosen, so a failing Render counts as well.
        ++renders;
        args = {width, height, background, flags};
        *result = nullptr;
        if (FAILED(renderResult))
            return renderResult;
        // The temporary drops its own reference at the end of the statement; the one taken by
        // QueryInterface keeps the frame alive.
        return com::MakeObject<mediacore::CKivUncompressedVideoFrame>()->QueryInterface(
            IID_IUnknown, reinterpret_cast<void**>(result));
    }

    HRESULT setResult = S_OK, renderResult = S_OK;
    bool handBack = false, handedBackGone = false;
    IUnknown* sourceSeen = nullptr;
    int renders = 0;
    std::vector<LONG> args;
};

} // namespace

TEST(MediaUtilsImageTransform, CallsInOrderAndReleasesWhatSetSourceHandsBack) {
    ComPtr<IUnknown> source = com::MakeObject<mediacore::CKivUncompressedVideoFrame>().Get();
    ComPtr<FakeTransform> fake = com::MakeObject<FakeTransform>();
    fake->handBack = true;
    ComPtr<IUnknown> result;
    ASSERT_TRUE(Mediautils::TransformVideoData(320, 240, fake, source, &result));
    EXPECT_TRUE(result);
    EXPECT_EQ(fake->sourceSeen, source.Get());
    EXPECT_TRUE(fake->handedBackGone);
    EXPECT_EQ(fake->args, (std::vector<LONG>{320, 240, 0, 257}));

    // A refused source: no render of whatever the transform held before.
    fake->setResult = E_NOINTERFACE;
    // Still true from the first call; without the reset it would prove nothing about the second
    // token.
    fake->handedBackGone = false;
    EXPECT_FALSE(Mediautils::TransformVideoData(320, 240, fake, source, &result));
    // The pointer held the first frame before this call, so a failed call must not leave an old
    // result behind.
    EXPECT_FALSE(result);
    EXPECT_TRUE(fake->handedBackGone);
    EXPECT_EQ(fake->renders, 1);

    fake->setResult = S_OK;
    fake->renderResult = IMGXF_E_BADFRAME;
    EXPECT_FALSE(Mediautils::TransformVideoData(320, 240, fake, source, &result));
    EXPECT_FALSE(result);
    // Sizes beyond a LONG are refused, not wrapped round.
    EXPECT_FALSE(Mediautils::TransformVideoData(0x100000004L, 4, fake, source, &result));
    EXPECT_FALSE(Mediautils::TransformVideoData(320, 240, nullptr, source, &result));
    EXPECT_FALSE(Mediautils::TransformVideoData(320, 240, fake, nullptr, &result));
    // One successful and one failed Render. The oversized width and both null arguments stopped
    // earlier; cut to 32 bits, 0x100000004 would have become 4 and passed for a real size.
    EXPECT_EQ(fake->renders, 2);
}

TEST(MediaUtilsImageTransform, LetterboxedThumbnailThroughTheService) {
    EnsureGuiApp();
    char dir[] = "/tmp/mediautilsxfXXXXXX";
    // mkdtemp fills in the X's in place, so the array must be writable and holds the real name
    // afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("FOLIOPORT_REGISTRY", dir, 1);
    for (const char* path : {MEDIACORE_MODULE, IMAGETRANSFORM_MODULE}) {
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
    {
        // A 4 x 2 picture, left half red, right half blue, as a bottom-up frame.
        TBitmap picture(4, 2);
        picture.Canvas()->Brush()->SetColor(clRed);
        picture.Canvas()->FillRect(TRect(0, 0, 2, 2));
        picture.Canvas()->Brush()->SetColor(clBlue);
        picture.Canvas()->FillRect(TRect(2, 0, 4, 2));
        ComPtr<IUnknown> frame;
        ASSERT_TRUE(Mediautils::BitmapToVideoData(&picture, &frame, true, false));

        ComPtr<IImageTransform3> transform;
        ASSERT_EQ(CoCreateInstance(CLSID_ImageTransform3, nullptr, CLSCTX_ALL, IID_IImageTransform3,
                                   reinterpret_cast<void**>(&transform)),
                  S_OK);
        ComPtr<IUnknown> thumb;
        // Fitting 4 x 2 into 8 x 8 scales by min(8/4, 8/2) = 2, giving 8 x 4 and leaving two rows
        // above and two below.
        ASSERT_TRUE(Mediautils::TransformVideoData(8, 8, transform, frame, &thumb));
        TBitmap* raw = nullptr;
        ASSERT_TRUE(Mediautils::VideoDataToBitmap(thumb, &raw));
        std::unique_ptr<TBitmap> bitmap(raw);
        ASSERT_EQ(bitmap->Width(), 8);
        ASSERT_EQ(bitmap->Height(), 8);
        // Picture rows 2..5; black bars above and below.
        EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clBlack);
        EXPECT_EQ(bitmap->Canvas()->Pixels(7, 7), clBlack);
        EXPECT_EQ(bitmap->Canvas()->Pixels(0, 2), clRed);
        EXPECT_EQ(bitmap->Canvas()->Pixels(7, 5), clBlue);

        // A second source through the same transform replaces the first.
        TBitmap blue(2, 2);
        blue.Canvas()->Brush()->SetColor(clBlue);
        blue.Canvas()->FillRect(TRect(0, 0, 2, 2));
        ASSERT_TRUE(Mediautils::BitmapToVideoData(&blue, &frame, true, false));
        ASSERT_TRUE(Mediautils::TransformVideoData(3, 3, transform, frame, &thumb));
        ASSERT_TRUE(Mediautils::VideoDataToBitmap(thumb, &raw));
        bitmap.reset(raw);
        // A square source fills the 3 x 3 target without bars, so even the corner shows the
        // picture.
        EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clBlue);
    }
    // The block above has ended, so its frames, transform and bitmaps are gone before the registry
    // directory is.
    unsetenv("FOLIOPORT_REGISTRY");
    EXPECT_EQ(std::system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}
