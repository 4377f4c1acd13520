// The script engine through the registered service: refused scripts, text fading along its
// timeline inside its rectangle, resizing and a transition between two known frames.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "services/imagetransform/FrameImage.h"
#include "services/imagetransform/ScriptTransforms.h"

namespace {

using com::ComPtr;

// GoogleTest calls SetUp once before the first test and TearDown after the last, so the whole
// program shares one throwaway registry directory. Engine's CoCreateInstance depends on the
// registrations made here.
class Registered : public ::testing::Environment {
public:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/scriptxfXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // Has to come before the loop, since the modules register themselves inside it.
        setenv("FOLIOPORT_REGISTRY", dir, 1);
        // Both modules are needed: the image transform module makes its frames through the
        // registered media core.
        for (const char* path : {MEDIACORE_MODULE, IMAGETRANSFORM_MODULE}) {
            void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(module, nullptr) << dlerror();
            auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
            ASSERT_EQ(reg(), S_OK);
        }
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};
// The variable exists only so that the call runs during static initialisation, before main.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new Registered);

QImage Filled(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Each test makes its own Engine, so no script or source frame carries over from one test to the
// next.
struct Engine {
    ComPtr<IImageTransforms> x;
    Engine() {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_EQ(CoCreateInstance(CLSID_ImageTransforms, nullptr, CLSCTX_ALL, IID_IImageTransforms,
                                   reinterpret_cast<void**>(&x)),
                  S_OK);
    }
    HRESULT Script(const std::u16string& text, VARIANT_BOOL* ok) {
        com::Bstr s(text.c_str());
        return x->SetXml(s, ok);
    }
    // The variant only borrows the reference that ImageToFrame handed out. It is therefore never
    // cleared: the Release at the end gives up that reference, and VariantClear as well would give
    // it up twice.
    void Source(LONG index, const QImage& img, bool bottomUp = true) {
        IUnknown* frame = nullptr;
        ASSERT_EQ(imagetransform::ImageToFrame(img, bottomUp, &frame), S_OK);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UNKNOWN;
        v.punkVal = frame;
        EXPECT_EQ(x->SetSource(index, v), S_OK);
        frame->Release();
    }
    // Renders at one position and reads back result 0. With no result frame the returned image
    // stays null, so a caller's size check fails.
    QImage Run(double percent, bool* bottomUp = nullptr) {
        x->SetProgress(percent);
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(x->Transform(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(x->GetResult(0, &v), S_OK);
        QImage img;
        bool up = false;
        if (v.vt == VT_UNKNOWN) {
            EXPECT_EQ(imagetransform::FrameToImage(v.punkVal, img, up), S_OK);
        }
        // GetResult passed a reference to the caller, and this releases it once the pixels have
        // been read.
        VariantClear(&v);
        if (bottomUp)
            *bottomUp = up;
        return img;
    }
};

// On a 200 x 100 picture the rectangle covers x 50 to 150 and y 25 to 75. The fades take 29 and 30
// percent of the span, so the text is at full strength from 29 to 70.
const char16_t kText[] =
    u"<transforms><ImagePaint-DrawAnimatedText metric=\"3\" rect-left=\"0.25\" "
    u"rect-top=\"0.25\" rect-right=\"0.75\" rect-bottom=\"0.75\" animation-fadein=\"0\" "
    u"animation-state=\"3\" animation-fadeout=\"0\" text=\"WWWW\" font-name=\"DejaVu Sans\" "
    u"font-size=\"0.400000\" font-bold=\"1\" font-italic=\"0\" font-underline=\"0\" "
    u"font-strikeout=\"0\" font-stringalignmentvertical=\"1\" "
    u"font-stringalignmenthorizontal=\"1\" brush-type=\"1000\" brush-color1=\"16711680\" "
    u"brush-color2=\"0\" brush-alpha1=\"255\" brush-alpha2=\"255\" brush-texturepath=\"\" "
    u"brush-texturealpha=\"255\" brush-texturemode=\"1\" shadow-visible=\"1\" "
    u"shadow-distancex=\"0.020000\" shadow-distancey=\"0.020000\" shadow-blursize=\"0.005000\" "
    u"shadow-color=\"0\" shadow-alpha=\"120\" edge-visible=\"1\" edge-dist=\"0.010000\" "
    u"edge-color=\"65280\" edge-alpha=\"255\"> <timeline type=\"1\" begin=\"0\" end=\"100\" "
    u"fadein=\"29\" fadeout=\"30\" completeness=\"1.0\"/> </ImagePaint-DrawAnimatedText>"
    u"</transforms>";

TEST(ScriptTransforms, RefusedScriptsLeaveNothingToRun) {
    Engine e;
    // Starts as true so that the false seen below must have been written by SetXml.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(e.Script(u"<transforms><Explode/></transforms>", &ok), IMGXFS_E_SCRIPT);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(e.Script(u"<transforms><ImagePaint-DrawAnimatedText>", &ok), IMGXFS_E_SCRIPT);
    EXPECT_EQ(e.Script(u"<other/>", &ok), IMGXFS_E_SCRIPT);
    // With source 0 in place, the missing script is the one reason left for IMGXFS_E_NOTREADY.
    e.Source(0, Filled(20, 20, Qt::white));
    EXPECT_EQ(e.x->Transform(&ok), IMGXFS_E_NOTREADY);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(e.x->GetResult(0, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_I4;
    // Index 0 is valid, so the refusal comes from the VT_I4 type; 16 is one past the last index.
    EXPECT_EQ(e.x->SetSource(0, bad), E_INVALIDARG);
    EXPECT_EQ(e.x->SetSource(16, bad), E_INVALIDARG);
    // A resize to nothing fails the run, not the process.
    EXPECT_EQ(e.Script(u"<transforms><ImageTransform-TransformResize width=\"0\" height=\"4\" "
                       u"type=\"1\"/></transforms>",
                       &ok),
              S_OK);
    // Source 0 is still held, so the run reaches the resize. S_FALSE is a success code, which is
    // why the flag is checked too.
    EXPECT_EQ(e.x->Transform(&ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
}

TEST(ScriptTransforms, TextFadesAlongItsTimelineInsideItsRectangle) {
    Engine e;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(e.Script(kText, &ok), S_OK);
    e.Source(0, Filled(200, 100, Qt::white));
    bool bottomUp = false;
    const QImage start = e.Run(0, &bottomUp);
    EXPECT_TRUE(bottomUp); // the source's row order
    ASSERT_EQ(start.size(), QSize(200, 100));
    int changed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            changed += (start.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_EQ(changed, 0); // fully faded at position 0
    const QImage mid = e.Run(50);
    int inside = 0, outside = 0, blue = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // The alpha byte is masked off and pixels still white are skipped, leaving those
            // touched by fill, outline or shadow.
            const QRgb p = mid.pixel(x, y);
            if ((p & 0xFFFFFF) == 0xFFFFFFu)
                continue;
            const bool in = x >= 50 && x < 150 && y >= 25 && y < 75;
            (in ? inside : outside)++;
            // The thresholds keep out the green outline, the dark shadow and strongly blended edge
            // pixels.
            blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(blue, 20); // colour 0xFF0000 is blue in 0x00BBGGRR
    // Half-way through the fade-in the text is lighter than at full strength.
    const QImage partial = e.Run(14.5);
    // Red measures the strength: the white ground has 255, while blue fill, green outline and
    // black shadow all have 0. At 14.5 of 29 the text is half faded in, so its minimum stays
    // higher.
    auto darkest = [](const QImage& img) {
        int d = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                d = std::min(d, qRed(img.pixel(x, y)));
        return d;
    };
    EXPECT_GT(darkest(partial), darkest(mid));
}

TEST(ScriptTransforms, ResizeThereAndBack) {
    Engine e;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(e.Script(u"<transforms><ImageTransform-TransformResize width=\"80\" "
                       u"height=\"20\" type=\"1\"/></transforms>",
                       &ok),
              S_OK);
    // The source stays in place when the second script replaces the first, so both resizes start
    // from this 40 x 20 frame.
    e.Source(0, Filled(40, 20, Qt::green), false);
    QImage img = e.Run(0);
    EXPECT_EQ(img.size(), QSize(80, 20));
    ASSERT_EQ(e.Script(u"<transforms><ImageTransform-TransformResize width=\"60\" "
                       u"height=\"60\" type=\"257\"/></transforms>",
                       &ok),
              S_OK);
    img = e.Run(0);
    EXPECT_EQ(img.size(), QSize(60, 60));
    // Type 257 is 0x101, keep proportions and smooth. 40 x 20 grows by 1.5 to 60 x 30, leaving
    // bars 15 rows high: row 2 is in the top bar, row 30 in the picture.
    EXPECT_EQ(qAlpha(img.pixel(30, 2)), 0); // letterbox bar
    EXPECT_EQ(img.pixel(30, 30), qRgb(0, 255, 0));
}

TEST(ScriptTransforms, TransitionBetweenTwoFrames) {
    Engine e;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(e.Script(u"<transforms><ImageCompose-Render effectid=\"4\" tileswidth=\"8\" "
                       u"tilesheight=\"6\"> <timeline type=\"1\" begin=\"0\" end=\"100\" "
                       u"fadein=\"60\" fadeout=\"0\" completeness=\"1.0\" /> "
                       u"</ImageCompose-Render></transforms>",
                       &ok),
              S_OK);
    // Source 0 only starts the working picture; the transition itself runs from source 1 to source
    // 2.
    e.Source(0, Filled(80, 40, Qt::red));
    e.Source(1, Filled(80, 40, Qt::red));
    e.Source(2, Filled(80, 40, Qt::blue));
    const QRgb r = qRgb(255, 0, 0), b = qRgb(0, 0, 255);
    QImage img = e.Run(0);
    EXPECT_EQ(img.pixel(5, 20), r);
    EXPECT_EQ(img.pixel(75, 20), r);
    // The fade-in lasts 60, so at 50 the transition is about 83 percent through: column 5 has
    // already changed, column 75 has not.
    img = e.Run(50);
    EXPECT_EQ(img.pixel(5, 20), b);
    EXPECT_EQ(img.pixel(75, 20), r);
    img = e.Run(100);
    EXPECT_EQ(img.pixel(5, 20), b);
    EXPECT_EQ(img.pixel(75, 20), b);
    // Without the second frame the step cannot run.
    VARIANT none;
    VariantInit(&none);
    // An empty variant removes source 2. The script and source 0 remain, so Transform answers
    // S_FALSE and not IMGXFS_E_NOTREADY.
    e.x->SetSource(2, none);
    EXPECT_EQ(e.x->Transform(&ok), S_FALSE);
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before text can be drawn, so it is made before the tests run
    // and outlives them.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
