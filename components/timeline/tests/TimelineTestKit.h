// Shared fixtures of the timeline tests: a stub line container, a linear time service (one
// time unit per `scale` pixels from `viewStart`) and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "components/timeline/KivTimeLineParam.h"
#include "components/timeline/KivTimelineMath.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/Forms.h"

class TimelineTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

// An inline variable has one definition for the whole program, so the environment is registered
// once however many test files include this header. GoogleTest takes ownership of the object.
inline ::testing::Environment* const kTimelineTestEnv =
    ::testing::AddGlobalTestEnvironment(new TimelineTestEnvironment);

// Plays the container for items under test: plain fields supply the answers, and counters show
// what the items asked for.
class StubOwner : public TKivTimeLineOwner {
public:
    TspSkinData* OwnerSkinData() const override { return skin; }
    int OwnerClientWidth() const override { return width; }
    int OwnerClientHeight() const override { return height; }
    int OwnerTop() const override { return top; }
    void SetOwnerCursor(TCursor c, bool applyNow) override {
        cursor = c;
        // Only requests that want the cursor at once are counted; the cursor itself is stored
        // either way.
        cursorsApplied += applyNow ? 1 : 0;
    }
    TKivLineGroup3* OwnerGroup(int index) const override {
        // An index outside the list gives null, so a line that has no group can pass -1.
        return index >= 0 && index < static_cast<int>(groups.size()) ? groups[index] : nullptr;
    }
    TWinControl* HostWindow() const override { return host; }
    void RepaintOwner() override { ++repaints; }

    TspSkinData* skin = nullptr;
    int width = 1000, height = 600, top = 30;
    TCursor cursor = crDefault;
    int cursorsApplied = 0;
    int repaints = 0;
    std::vector<TKivLineGroup3*> groups;
    TWinControl* host = nullptr;
};

// Selector 3's ruler values the fake answers (everything else is linear).
struct LinearRuler {
    double scale = 2.0; // pixels per time unit
    double viewStart = 0, viewEnd = 500;
    double minPos = 0, maxPos = 1000;
    double minCursor = -1, maxCursor = -1;
    double alignInterval = 0;

    // Under selector 3 the listed whole numbers are codes and are compared exactly; other values
    // are times. With scale 2 and start 0, 250 gives pixel 500, but 1.0 gives viewEnd, not pixel
    // 2.
    double Answer(int selector, double v) const {
        switch (selector) {
        case 3:
            if (v == 1.0)
                return viewEnd;
            if (v == 0.0)
                return viewStart;
            if (v == 4.0)
                return minPos;
            if (v == 5.0)
                return maxPos;
            if (v == 9.0)
                return minCursor;
            if (v == 10.0)
                return maxCursor;
            return (v - viewStart) * scale;
        case 4:
            return (v - viewStart) * scale;
        case 5:
            return v * scale;
        case 6:
            // The pixel is cut to a whole number before it is converted: 31.9 becomes 31 and gives
            // 31 / 2 = 15.5.
            return kivtl::Trunc(v) / scale + viewStart;
        case 7:
            return kivtl::Trunc(v) / scale;
        case 11:
            return kivtl::Trunc(v) == 7 ? alignInterval : 0;
        default:
            return -1;
        }
    }
};

struct TimelineFixture : ::testing::Test {
    TimelineFixture() {
        param.owner = &owner;
        // The lambda reads the ruler on each call, so a test may change the scale or view after
        // construction and the next request uses it. serviceCalls shows how often the code under
        // test asked.
        param.GetParentParametr = [this](int s, double v) {
            ++serviceCalls;
            return ruler.Answer(s, v);
        };
    }
    StubOwner owner;
    LinearRuler ruler;
    TKivTimeLineParam3 param;
    int serviceCalls = 0;
};

// A target picture and its GDI+ surface, as the container's back buffer.
struct Surface {
    Surface(int w, int h, TColor fill = clWhite) : bitmap(w, h) {
        // The background is filled before the GDI+ surface is created on the same canvas, so tests
        // start from a known colour.
        bitmap.Canvas()->Brush()->SetColor(fill);
        bitmap.Canvas()->FillRect(TRect(0, 0, w, h));
        graphics = std::make_unique<Gdiplus::Graphics>(bitmap.Canvas()->Handle());
    }
    QRgb At(int x, int y) {
        // The surface is released so that it no longer holds the bitmap while a pixel is read,
        // then made anew. Clips or transforms set on it are lost, and a pointer taken from
        // graphics before this call is no longer valid.
        graphics.reset();
        QRgb c = bitmap.Image().pixel(x, y);
        graphics = std::make_unique<Gdiplus::Graphics>(bitmap.Canvas()->Handle());
        return c;
    }
    // Declared before graphics so that it is destroyed after it; the surface draws on this bitmap.
    TBitmap bitmap;
    std::unique_ptr<Gdiplus::Graphics> graphics;
};

inline QRgb Rgb(TColor c) {
    // TColor keeps red in the low byte and blue in the third, the reverse of QRgb: 0x0000FF is
    // pure red. System colours are resolved to RGB first.
    const TColor rgb = ColorToRGB(c);
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

inline bool Near(QRgb a, QRgb b, int tolerance = 6) {
    // Each channel is compared alone and alpha is ignored: with the default tolerance, 100 and 106
    // match and 100 and 107 do not.
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
