// Drag and drop between controls: the threshold, the target's enter, move and leave, the
// drop and the source's end, cancelling with Escape, and the picture in the shared
// click-through overlay window.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "platform/vcl/DragDrop.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/OverlayWindow.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// Puts a source at x 0 to 150 and a target at x 200 to 350 on one form, and logs what the handlers
// see as text, so a test can compare a whole drag with one list.
class DragFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The form has no owner, so the unique_ptr alone frees it, and the two controls go with
        // it.
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 200);
        source = new TCustomControl(form.get());
        source->SetParent(form.get());
        source->SetBounds(0, 0, 150, 200);
        target = new TCustomControl(form.get());
        target->SetParent(form.get());
        target->SetBounds(200, 0, 150, 200);
        form->Show();
        // Targets by screen x: the target right of 150.
        previous = vcl::drag::SetTargetFinder(
            [this](const TPoint& p) -> TControl* { return p.x > 150 ? target : source; });
        target->OnDragOver = [this](TObject*, TObject* src, int x, int, TDragState st, bool& ok) {
            // Indexed directly by the drag state, so the order of the words must match the order
            // of the enum values.
            const char* names[] = {"enter", "leave", "move"};
            log.push_back(std::string(names[st]) + " " + std::to_string(x));
            // Accepts this source only. The answer decides whether a release over the target
            // becomes a drop.
            ok = src == source;
        };
        target->OnDragDrop = [this](TObject*, TObject* src, int x, int) {
            log.push_back("drop " + std::to_string(x) + (src == source ? " from source" : ""));
        };
        source->OnEndDrag = [this](TObject*, TObject* t, int, int) {
            log.push_back(t == target ? "end on target" : "end nowhere");
        };
    }
    // A drag still running after a failed test is ended while its controls exist. The finder is
    // put back before the form goes, because it captures the fixture and returns its controls.
    void TearDown() override {
        vcl::drag::Finish(false);
        vcl::drag::SetTargetFinder(previous);
        form.reset();
    }
    // Moves and releases go to the source's widget even when the point is over the target, since
    // the source follows the mouse during a drag.
    void Move(int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(source->Peer(), &e);
    }
    void Release(int x, int y) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(source->Peer(), &e);
    }
    void StartAt(int x, int y, bool immediate) {
        // BeginDrag gets no position, so the cursor has to be in place first to give the starting
        // point.
        QCursor::setPos(x, y);
        source->BeginDrag(immediate, 5);
    }
    std::unique_ptr<TForm> form;
    TCustomControl* source = nullptr;
    TCustomControl* target = nullptr;
    vcl::drag::TargetFinder previous;
    std::vector<std::string> log;
};

// With a threshold of 5, a distance of 5 still waits and 6 starts the drag. No source movement is
// logged, because the source has no OnDragOver.
TEST_F(DragFixture, ADragStartsPastTheThresholdAndDropsOnAnAcceptingTarget) {
    StartAt(100, 100, false);
    ASSERT_TRUE(source->Dragging());
    Move(105, 100); // five pixels: still waiting
    EXPECT_FALSE(vcl::drag::Started());
    Move(106, 100);
    EXPECT_TRUE(vcl::drag::Started());
    ASSERT_NE(vcl::drag::Current(), nullptr);
    EXPECT_EQ(vcl::drag::Current()->Source(), source);
    // The log holds x relative to the target, so the events are placed from the target's left edge
    // on the screen.
    const int left = target->ClientToScreen(TPoint(0, 0)).x;
    Move(left + 10, 100);
    Move(left + 20, 100);
    Release(left + 20, 100);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log, (std::vector<std::string>{"enter 10", "move 20", "drop 20 from source",
                                             "end on target"}));
}

// Three pixels across and two down stay under the threshold. Dragging and mouse capture must both
// be gone afterwards, with neither a drop nor an end reported.
TEST_F(DragFixture, AReleaseBeforeTheThresholdIsAnOrdinaryClick) {
    StartAt(100, 100, false);
    Move(103, 102);
    Release(103, 102);
    EXPECT_FALSE(source->Dragging());
    EXPECT_FALSE(source->MouseCapture());
    EXPECT_TRUE(log.empty());
}

TEST_F(DragFixture, EscapeCancelsAndTheTargetIsLeft) {
    StartAt(100, 100, true);
    const int left = target->ClientToScreen(TPoint(0, 0)).x;
    Move(left + 5, 50);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(source->Peer(), &esc);
    EXPECT_FALSE(source->Dragging());
    // Leave repeats the last known x, and the source still hears of the end, with no target.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 5", "leave 5", "end nowhere"}));
}

TEST_F(DragFixture, ThePictureFollowsInTheSharedClickThroughWindow) {
    struct PictureDrag : TDragControlObject {
        using TDragControlObject::TDragControlObject;
        QImage GetDragImage() override {
            QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
            img.fill(qRgba(200, 0, 0, 255));
            return img;
        }
        // The middle of the 40 x 30 picture, so its corner lies 20 left of and 15 above the
        // cursor: a move to (120, 90) puts it at (100, 75).
        TPoint GetDragImageHotSpot() override { return TPoint(20, 15); }
    };
    PictureDrag* made = nullptr;
    // The object comes back through the reference parameter and takes the place of the default
    // one.
    source->OnStartDrag = [&](TObject*, TDragObject*& obj) {
        obj = made = new PictureDrag(source);
    };
    StartAt(100, 100, true);
    TOverlayWindow* w = vcl::drag::ImageWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    // The picture itself is opaque, so the see-through look must come from the window.
    EXPECT_LT(w->Opacity(), 255);
    Move(120, 90);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ScreenRect().left, 100);
    EXPECT_EQ(w->ScreenRect().top, 75);
    Release(120, 90);
    EXPECT_EQ(vcl::drag::ImageWindow(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"end nowhere"});
    delete made; // handed out by the source: the drag leaves it to its maker
}

} // namespace
