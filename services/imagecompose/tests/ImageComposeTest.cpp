// The compose catalogue and its transitions between two known pictures.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <set>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/text/Text.h"
#include "services/imagecompose/ImageCompose.h"
#include "services/imagecompose/Transitions.h"

namespace {

using namespace imagecompose;

// At 80 by 60, the 8 by 6 grid used below gives tiles of 10 by 10 pixels.
QImage Filled(QColor c) {
    QImage img(80, 60, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Takes over the string and frees it, so the caller's pointer must not be read afterwards. Null
// gives an empty string.
std::string Take(BSTR b) {
    std::string s = b ? text::Utf16ToUtf8(std::u16string(b, SysStringLen(b))) : "";
    SysFreeString(b);
    return s;
}

// Walks the catalogue as a client would, from counts to indexes, then tries bad indexes, the
// default tile grid and the parameters.
TEST(ImageCompose, Catalogue) {
    auto c = com::Object<CImageCompose>::Make();
    LONG cats = 0, all = 0, sum = 0;
    ASSERT_EQ(c->GetCategoriesCount(&cats), S_OK);
    EXPECT_EQ(cats, 5);
    ASSERT_EQ(c->GetEffectsCount(-1, &all), S_OK);
    EXPECT_GE(all, 12);
    std::set<LONG> ids;
    for (LONG k = 0; k < cats; ++k) {
        LONG n = 0;
        c->GetEffectsCount(k, &n);
        sum += n;
        for (LONG e = 0; e < n; ++e) {
            LONG id = 0;
            ASSERT_EQ(c->GetEffectAt(k, e, &id), S_OK);
            EXPECT_GT(id, 0);
            ids.insert(id);
            BSTR name = nullptr;
            ASSERT_EQ(c->GetEffectName(k, e, &name), S_OK);
            EXPECT_FALSE(Take(name).empty());
        }
    }
    // Equal totals show that no transition carries a category outside the listed ones, since -1
    // counts those too.
    EXPECT_EQ(sum, all);
    // The set drops duplicates, so matching sizes prove that the ids are unique.
    EXPECT_EQ(static_cast<LONG>(ids.size()), all);
    BSTR name = nullptr;
    c->GetCategoryName(0, &name);
    EXPECT_EQ(Take(name), "Fades");
    c->GetCategoryName(-1, &name);
    EXPECT_EQ(Take(name), "All");
    // Starting from 7 makes it visible that a refused call writes 0.
    LONG n = 7, id = 7;
    EXPECT_EQ(c->GetEffectsCount(5, &n), IMGCMP_E_INDEX);
    EXPECT_EQ(c->GetEffectsCount(-2, &n), IMGCMP_E_INDEX);
    EXPECT_EQ(c->GetEffectAt(0, 99, &id), IMGCMP_E_INDEX);
    EXPECT_EQ(id, 0);
    // name still holds the pointer that Take freed, so the null check after this call proves that
    // the failed lookup overwrote it.
    EXPECT_EQ(c->GetEffectName(0, -1, &name), IMGCMP_E_INDEX);
    EXPECT_EQ(name, nullptr);
    LONG tw = 0, th = 0;
    c->get_TilesWidth(&tw);
    c->get_TilesHeight(&th);
    EXPECT_EQ(tw, 8);
    EXPECT_EQ(th, 6);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 2;
    // Both names are tried with the same valid integer, so the refusal of the second can only come
    // from its name.
    com::Bstr type(u"EffectsType"), unknown(u"Colour");
    EXPECT_EQ(c->SetParameter(type, v), S_OK);
    EXPECT_EQ(c->SetParameter(unknown, v), E_INVALIDARG);
}

// Every transition starts at the first picture and ends at the second; halfway it shows the
// mark of its kind.
TEST(ImageCompose, TransitionsAtZeroHalfAndFull) {
    const QImage red = Filled(Qt::red), blue = Filled(Qt::blue);
    const QRgb r = qRgb(255, 0, 0), b = qRgb(0, 0, 255);
    for (const auto& t : Transitions()) {
        EXPECT_EQ(RenderTransition(t.id, red, blue, 0.0, 8, 6).pixel(5, 5), r) << t.name;
        EXPECT_EQ(RenderTransition(t.id, red, blue, 0.0, 8, 6).pixel(40, 30), r) << t.name;
        // The two points lie near opposite corners, to catch a transition that stops short. (75,
        // 55) is about 43 pixels from the centre, within the circle wipe's final radius of 50.
        EXPECT_EQ(RenderTransition(t.id, red, blue, 1.0, 8, 6).pixel(5, 5), b) << t.name;
        EXPECT_EQ(RenderTransition(t.id, red, blue, 1.0, 8, 6).pixel(75, 55), b) << t.name;
    }
    struct Half {
        int id;
        int x, y;
        QRgb expected;
    };
    // The samples keep clear of the moving edges, where smoothing or rounding could mix colours.
    // Halfway, the wipe edges stand at x = 40 or y = 30, the circle has radius 25, and the zoomed
    // picture covers x 20 to 60 and y 15 to 45. Each blind has opened 5 of its 10 rows, so row 2
    // is new and row 8 still old.
    const Half halves[] = {
        {4, 10, 30, b},
        {4, 70, 30, r},
        {5, 10, 30, r},
        {5, 70, 30, b},
        {6, 40, 10, b},
        {6, 40, 50, r},
        {7, 40, 10, r},
        {7, 40, 50, b},
        {8, 40, 30, b},
        {8, 1, 1, r},
        {9, 10, 30, b},
        {9, 70, 30, r},
        {10, 70, 30, b},
        {11, 40, 10, b},
        {12, 40, 50, b},
        {13, 10, 30, r},
        {13, 70, 30, b},
        {14, 40, 30, b},
        {14, 2, 2, r},
        {15, 40, 30, r},
        {15, 2, 2, b},
        {16, 5, 2, b},
        {16, 5, 8, r},
        {2, 40, 30, qRgb(0, 0, 0)},
        {3, 40, 30, qRgb(255, 255, 255)},
    };
    for (const auto& h : halves)
        EXPECT_EQ(RenderTransition(h.id, red, blue, 0.5, 8, 6).pixel(h.x, h.y), h.expected)
            << "effect " << h.id;
    const QRgb mid = RenderTransition(1, red, blue, 0.5, 8, 6).pixel(40, 30);
    // Half opacity has no exact 8-bit value, so the tolerance allows for rounding in the blend.
    EXPECT_NEAR(qRed(mid), 128, 2);
    EXPECT_NEAR(qBlue(mid), 128, 2);
    // Out-of-range positions clamp; an unknown id shows the first picture.
    EXPECT_EQ(RenderTransition(4, red, blue, 7.0, 8, 6).pixel(75, 30), b);
    EXPECT_EQ(RenderTransition(999, red, blue, 0.5, 8, 6).pixel(40, 30), r);
}

} // namespace

int main(int argc, char** argv) {
    // Qt takes the options it knows out of argv before GoogleTest parses the rest, and the object
    // lives until the tests have run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
