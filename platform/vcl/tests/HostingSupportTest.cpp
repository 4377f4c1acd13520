/*
 * Checks the services a control needs when it lives inside a Qt window: shared cursor slots,
 * replaceable key and clock sources, window regions and immediate painting. The key and clock
 * sources are process-wide, so their test puts them back before it ends. The region test shows a
 * real form and reads the results from the child's Qt widget and from a paint counter.
 */
#include <QCursor>
#include <QTest>
#include <QWidget>

#include "platform/vcl/CursorSlots.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/KeyState.h"
#include "platform/vcl/PaintNow.h"
#include "platform/vcl/WindowRegion.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

TEST(CursorSlots, RegistrationIsIdempotentAndSharesOnePicture) {
    const int slot = 7715;
    int loads = 0;
    auto loader = [&]() -> HCURSOR {
        ++loads;
        return CreateCursorHandle(QCursor(Qt::SizeHorCursor));
    };
    EXPECT_FALSE(vcl::CursorSlotRegistered(slot));
    // The loader runs here and its handle fills the slot. Registering the slot again succeeds
    // without a load, so the count stays at 1 and the handle stays the same.
    ASSERT_TRUE(vcl::RegisterCursorSlot(slot, loader));
    HCURSOR first = Screen->Cursors(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(vcl::RegisterCursorSlot(slot, loader)); // a second control asks again
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Screen->Cursors(slot), first);
    // A loader that finds nothing leaves the slot free for a later try.
    EXPECT_FALSE(vcl::RegisterCursorSlot(slot + 1, [] { return HCURSOR(nullptr); }));
    EXPECT_FALSE(vcl::CursorSlotRegistered(slot + 1));
}

TEST(KeyState, InjectedSourceAndClockReplaceTheSystemOnes) {
    // The high bit, 0x8000, marks a key as down and makes the SHORT negative. Only VK_MENU gets
    // it, so Alt reads as held and Shift does not.
    vcl::SetKeyStateSource([](int vk) -> SHORT { return vk == VK_MENU ? SHORT(0x8000) : 0; });
    vcl::SetClockSource([] { return DWORD(1234); });
    EXPECT_TRUE(vcl::AltHeld());
    EXPECT_FALSE(vcl::KeyDown(VK_SHIFT));
    EXPECT_EQ(vcl::TickCount(), 1234u);
    // Null brings the system source back; without it the fake would leak into later tests.
    vcl::SetKeyStateSource(nullptr);
    vcl::SetClockSource(nullptr);
    EXPECT_FALSE(vcl::AltHeld());
    EXPECT_NE(vcl::TickCount(), 1234u);
}

class PaintProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int paints = 0;
    bool requestedDuringPaint = false;

protected:
    void Paint() override {
        ++paints;
        // Sampled inside the paint, because the request is over once PaintNow has returned.
        requestedDuringPaint = vcl::PaintNowRequested(this);
    }
};

TEST(WindowRegion, HostedChildIsMaskedAndPaintsNow) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 200, 200);
    auto* child = new PaintProbe(form);
    child->SetParent(form);
    child->SetBounds(10, 10, 100, 80);
    form->Show();
    QTest::qWait(1);

    // Right and bottom are exclusive: 0..100 by 30..80 gives a mask 100 wide and 50 high. After a
    // successful SetWindowRgn the window owns the region, so the test does not delete it.
    HRGN region = CreateRectRgn(0, 30, 100, 80);
    ASSERT_EQ(SetWindowRgn(child->Handle(), region, TRUE), 1);
    EXPECT_EQ(child->Peer()->mask().boundingRect(), QRect(0, 30, 100, 50));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(child->Handle(), copy), SIMPLEREGION);
    // A null region removes the mask, after which GetWindowRgn has nothing to copy and returns
    // ERROR.
    EXPECT_EQ(SetWindowRgn(child->Handle(), nullptr, FALSE), 1);
    EXPECT_EQ(GetWindowRgn(child->Handle(), copy), ERROR);
    // An unknown window leaves the region with the caller.
    HRGN kept = CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(SetWindowRgn(nullptr, kept, FALSE), 0);
    DeleteObject(kept);
    DeleteObject(copy);

    // Showing the form may already have painted the child, so the count is compared with this
    // baseline.
    const int before = child->paints;
    EXPECT_TRUE(vcl::PaintNow(child));
    EXPECT_GT(child->paints, before); // painted before PaintNow returned
    EXPECT_TRUE(child->requestedDuringPaint);
    EXPECT_FALSE(vcl::PaintNowRequested(child));
    child->Hide();
    // A hidden control is not painted, and the call says so by returning false.
    EXPECT_FALSE(vcl::PaintNow(child));
    delete form;
}

} // namespace
