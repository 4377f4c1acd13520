/*
 * Drives a scrolling RTF view and checks its position, its speed and the picture it composes. The
 * fixture writes a twelve-line document to a temporary folder and sets red text over a blue
 * picture, so a pixel's colour tells text from background. Execute starts the run and builds the
 * text bitmap; most tests then step the view by calling TimerTick by hand, so results don't depend
 * on the clock. The position is the text row shown at the view's top edge: -100 puts the text just
 * below the 100-pixel view. Other tests use the real timer, the painted widget and real Qt mouse
 * and wheel events.
 */
#include "components/kivcontrols/KivDocumentView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "components/kivcontrols/tests/KivTestEnv.h"
#include "platform/vcl/Threads.h"

namespace {

// TColor keeps blue in the high byte, while QRgb keeps red there. The same blue is therefore
// 0xFF0000 here and 0x0000FF in the pixel checks below.
constexpr TColor kBlue = 0xFF0000; // the background picture
constexpr TColor kRed = 0x0000FF;  // the text

class DocumentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath("doc.rtf").toStdString();
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
        for (int i = 0; i < 12; ++i)
            rtf += "Line number " + std::to_string(i) + "\\par ";
        rtf += "}";
        // The unnamed stream closes at the end of this statement, so the document is completely on
        // disk before a view loads it.
        std::ofstream(file_) << rtf;

        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 320, 240);
        view_ = new TKivDocumentView(form_);
        view_->SetParent(form_);
        view_->SetBounds(0, 0, 200, 100);
        view_->Font()->SetColor(kRed);
        view_->Font()->SetHeight(-14);
        view_->FileName = file_;
        // The picture is only 4 x 4, yet the tests expect blue as far as x = 199, so the view has
        // to spread it over its whole area.
        TBitmap blue(4, 4);
        blue.Canvas()->Brush()->SetColor(kBlue);
        blue.Canvas()->FillRect(TRect(0, 0, 4, 4));
        TPicture back;
        back.SetGraphic(&blue);
        view_->SetPictureBack(&back);
    }
    // The form owns the view, so deleting the form frees both; view_ must not be deleted
    // separately.
    void TearDown() override { delete form_; }

    // Rows of the composition that hold text pixels (neither background nor white).
    std::vector<int> TextRows() const {
        std::vector<int> rows;
        TBitmap* c = view_->Composition();
        if (!c)
            return rows;
        const QImage img = c->Image();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                // Blue (0, 0, 255) fails the red test and white (255, 255, 255) fails the blue
                // test, so red text is what passes. The break lists a row once however many text
                // pixels it has, which leaves the rows ascending and front() the topmost.
                if (qRed(p) > 128 && qBlue(p) < 128) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
    bool AllBackground() const {
        // Unlike TextRows, this does not test the composition for null, so call it after a tick or
        // Show has composed a picture.
        const QImage img = view_->Composition()->Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0x0000FF)
                    return false;
        return true;
    }
    // Ticks until the scroll position has moved by at least `pixels`.
    void Ticks(int n) {
        // Runs exactly n timer steps. The distance depends on the speed: 40 steps move 40 pixels
        // at speed 40, but only 5 at speed 5.
        for (int i = 0; i < n; ++i)
            view_->TimerTick();
    }

    // Destroyed after TearDown, so the folder and its document outlive the form and the view.
    QTemporaryDir dir_;
    std::string file_;
    TForm* form_ = nullptr;
    TKivDocumentView* view_ = nullptr;
};

} // namespace

TEST_F(DocumentViewTest, LoadsTheGrabCursorsIntoTheApplicationSlots) {
    EXPECT_NE(Screen->Cursors(1), nullptr);
    EXPECT_NE(Screen->Cursors(2), nullptr);
    EXPECT_EQ(view_->Cursor(), 1);
}

TEST_F(DocumentViewTest, TextEntersAtTheBottomAndMovesUpAtTheScrollSpeed) {
    view_->SetScrollSpeed(40); // one pixel per 25 ms tick
    view_->Execute();
    ASSERT_TRUE(view_->Running());
    ASSERT_NE(view_->TextBitmap(), nullptr);
    EXPECT_GT(view_->TextBitmap()->Height(), 100);
    // At -100 text row 0 falls on y = 100, one past the view's last row, 99.
    EXPECT_DOUBLE_EQ(view_->Position(), -100);

    Ticks(1);
    EXPECT_DOUBLE_EQ(view_->Position(), -99);
    EXPECT_TRUE(AllBackground()) << "the first line is still below the bottom edge";

    // 40 ticks in total bring the position to -60, so text row 0 lies at y = 60. The bound of 55
    // leaves a little slack above it.
    Ticks(39);
    std::vector<int> rows = TextRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 55);
    const int firstTop = rows.front();
    Ticks(10);
    rows = TextRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), firstTop - 10);
    // The background shows wherever there is no text.
    const QImage img = view_->Composition()->Image();
    EXPECT_EQ(img.pixel(199, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(DocumentViewTest, TextLoopsInBothDirections) {
    view_->SetScrollSpeed(40);
    view_->Execute();
    const int textHeight = view_->TextBitmap()->Height();
    // One tick takes this to textHeight + 0.5, past the end. The position then restarts at exactly
    // -100; the half pixel of overshoot is not carried over.
    view_->SetPosition(textHeight - 0.5);
    Ticks(1);
    EXPECT_DOUBLE_EQ(view_->Position(), -100) << "past the end the text comes in from below";

    view_->SetScrollSpeed(-40);
    // The mirror case: -99.5 - 1 = -100.5 lies beyond the view height, so the position jumps to
    // textHeight and counts down from there.
    view_->SetPosition(-99.5);
    Ticks(1);
    EXPECT_DOUBLE_EQ(view_->Position(), textHeight) << "a negative speed re-enters from the top";
    Ticks(5);
    EXPECT_DOUBLE_EQ(view_->Position(), textHeight - 5);
}

TEST_F(DocumentViewTest, SlowSpeedsAccumulateFractionsOfAPixel) {
    view_->SetScrollSpeed(5); // 0.125 px per tick
    view_->Execute();
    // 8 x 0.125 is one pixel, from -100 to -99. Rounding the position to whole pixels at each tick
    // would leave it stuck at -100.
    Ticks(8);
    EXPECT_DOUBLE_EQ(view_->Position(), -99);
}

TEST_F(DocumentViewTest, WheelStepsFollowTheLatchAndTheLimit) {
    struct Case {
        int speed, maxStep;
        std::vector<int> deltas;
        std::vector<int> speeds;
    };
    // The first row shows the latch: speed 1 drops to 0, the next notch in the same direction is
    // swallowed, and the third gives -1. A run that begins at 0 is not held, as the last row shows
    // with 1, 2. The rows with limit 37 stop at plus or minus 37. A delta of -240 still changes
    // the speed by one, from 6 to 5, so its sign counts and not its size.
    const Case cases[] = {
        {1, 30, {-120, -120, -120}, {0, 0, -1}},
        {-1, 30, {120, 120, 120}, {0, 0, 1}},
        {36, 37, {120, 120, 120}, {37, 37, 37}},
        {-36, 37, {-120, -120}, {-37, -37}},
        {5, 30, {120, -240}, {6, 5}},
        {0, 30, {120, 120}, {1, 2}},
    };
    view_->Execute();
    for (const Case& c : cases) {
        // Speed 36 is set while the limit is still 30 from the row before, and the first notch
        // must give 37. So the setter must not cut the speed to the limit; that would give 31.
        view_->SetScrollSpeed(c.speed);
        view_->SetMaxStep(c.maxStep);
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            view_->UpdateScrollSpeedOnMouseWheel(c.deltas[i]);
            EXPECT_EQ(view_->ScrollSpeed(), c.speeds[i]) << "from " << c.speed << " step " << i;
        }
        // The notch goes against the row's last one. The speed it leaves doesn't matter, as the
        // next row sets its own.
        view_->UpdateScrollSpeedOnMouseWheel(c.deltas.back() > 0 ? -120 : 120); // clear latch
    }
    // The 30 expected here is the limit set by the last row of the table.
    view_->SetMaxStep(0);
    EXPECT_EQ(view_->MaxStep(), 30) << "a limit of 0 is ignored";

    view_->Stop();
    view_->SetScrollSpeed(3);
    view_->UpdateScrollSpeedOnMouseWheel(120);
    EXPECT_EQ(view_->ScrollSpeed(), 3) << "a stopped view keeps its speed";
}

TEST_F(DocumentViewTest, DraggingStopsTheScrollAndSetsTheDirection) {
    view_->SetScrollSpeed(7);
    view_->Execute();
    view_->SetPosition(10);
    TImage* front = view_->FrontImage();
    const TCursor before = Screen->Cursor();

    front->OnMouseDown(front, mbLeft, TShiftState(), 20, 50);
    EXPECT_FALSE(view_->Running());
    EXPECT_EQ(Screen->Cursor(), 2);

    // The pointer rises 20 pixels from the press at y = 50, so the position grows from 10 to 30.
    front->OnMouseMove(front, TShiftState(), 20, 30); // pointer up: the text follows it up
    EXPECT_DOUBLE_EQ(view_->Position(), 30);
    EXPECT_EQ(view_->ScrollSpeed(), 7);
    const QImage up = view_->Composition()->Image();
    // Measured from the previous move, not from the press: 15 pixels down takes 30 to 15. The
    // direction flips the sign of the speed and keeps its size, 7.
    front->OnMouseMove(front, TShiftState(), 20, 45); // pointer down
    EXPECT_DOUBLE_EQ(view_->Position(), 15);
    EXPECT_EQ(view_->ScrollSpeed(), -7);
    const QImage down = view_->Composition()->Image();
    // The picture moved down by the 15 pixels the pointer did.
    ASSERT_NE(up, down);
    // Compares the overlap of the two pictures. The top 15 rows of the second were uncovered by
    // the move and have no counterpart in the first.
    for (int y = 0; y + 15 < up.height(); ++y)
        for (int x = 0; x < up.width(); ++x)
            ASSERT_EQ(up.pixel(x, y), down.pixel(x, y + 15)) << x << "," << y;

    front->OnMouseUp(front, mbLeft, TShiftState(), 20, 45);
    EXPECT_TRUE(view_->Running());
    EXPECT_EQ(Screen->Cursor(), before);
    // One tick at speed -7 moves by 7 x 0.025 = 0.175 pixels, so the position falls just below 15.
    view_->TimerTick();
    EXPECT_LT(view_->Position(), 15) << "it scrolls on downwards";

    // A right press does nothing; a stray release does not toggle the timer.
    front->OnMouseDown(front, mbRight, TShiftState(), 1, 1);
    EXPECT_TRUE(view_->Running());
    front->OnMouseUp(front, mbLeft, TShiftState(), 1, 1);
    EXPECT_TRUE(view_->Running());
}

TEST_F(DocumentViewTest, ExecuteOnARunningViewChangesNothing) {
    view_->SetScrollSpeed(40);
    view_->Execute();
    Ticks(3);
    // A second start would build a new bitmap and put the position back to -100; the pointer and
    // the -97 after three ticks rule out both.
    TBitmap* text = view_->TextBitmap();
    view_->Execute();
    EXPECT_EQ(view_->TextBitmap(), text);
    EXPECT_DOUBLE_EQ(view_->Position(), -97);
}

TEST_F(DocumentViewTest, PauseOnANeverStartedViewStopsItselfOnTheFirstTick) {
    // Without an earlier Execute, Pause switches the timer on. The first tick finds no text, stops
    // the view again and composes nothing.
    view_->Pause();
    EXPECT_TRUE(view_->Running());
    view_->TimerTick();
    EXPECT_FALSE(view_->Running());
    EXPECT_EQ(view_->Composition(), nullptr);
}

TEST_F(DocumentViewTest, MissingFileOrBrokenDocumentShowsNoText) {
    view_->FileName = dir_.filePath("missing.rtf").toStdString();
    view_->Execute();
    EXPECT_EQ(view_->TextBitmap(), nullptr);
    view_->TimerTick();
    EXPECT_FALSE(view_->Running());

    // A reader error is not a height.
    const std::string broken = dir_.filePath("broken.rtf").toStdString();
    // The closing brace is left out so that the reader fails. A bitmap is still expected, with
    // height 0, unlike the null for a file that can't be found.
    std::ofstream(broken) << "{\\rtf1 Unclosed group";
    view_->FileName = broken;
    view_->Execute();
    ASSERT_NE(view_->TextBitmap(), nullptr);
    EXPECT_EQ(view_->TextBitmap()->Height(), 0);
    view_->SetPosition(-1);
    view_->Show();
    EXPECT_TRUE(AllBackground());
}

TEST_F(DocumentViewTest, ResizingKeepsTheRelativePosition) {
    view_->SetScrollSpeed(40);
    view_->Execute();
    const int oldHeight = view_->TextBitmap()->Height();
    // Dividing by 2.0 keeps the half pixel of an odd height. The position scales with the text:
    // 100 of 200 rows becomes 150 of 300.
    view_->SetPosition(oldHeight / 2.0);
    view_->SetBounds(0, 0, 120, 100); // narrower: the text wraps into more lines
    // The resize has already built new text without another Execute, so the bitmap must be fetched
    // again here.
    const int newHeight = view_->TextBitmap()->Height();
    EXPECT_GE(newHeight, oldHeight);
    EXPECT_NEAR(view_->Position(), newHeight / 2.0, 1.0);
    EXPECT_EQ(view_->Composition()->Width(), 120);
}

TEST_F(DocumentViewTest, TheRealTimerScrollsTheText) {
    view_->SetScrollSpeed(400);
    view_->Execute();
    const DWORD start = GetTickCount();
    // At speed 400 a tick moves 10 pixels: the first reaches exactly -90, where the loop goes on,
    // and the second ends it. The time limit keeps a dead timer from hanging the test, and the
    // unsigned subtraction stays right if the tick count wraps.
    while (view_->Position() <= -90 && GetTickCount() - start < 5000) {
        Application->ProcessMessages();
        Sleep(1);
    }
    EXPECT_GT(view_->Position(), -90);
}

TEST_F(DocumentViewTest, TheWindowShowsTheComposition) {
    form_->Show();
    view_->SetScrollSpeed(40);
    view_->Execute();
    view_->SetPosition(0);
    view_->Show();
    const QImage shot = view_->Peer()->grab().toImage();
    // On a scaled display the grab would be larger than 200 pixels and the coordinates below would
    // point elsewhere.
    ASSERT_EQ(shot.width(), 200);
    // Top right corner: background; some text pixels at the top.
    EXPECT_EQ(shot.pixel(199, 0) & 0xFFFFFF, 0x0000FFu);
    bool red = false;
    for (int y = 0; y < 30 && !red; ++y)
        for (int x = 0; x < 200 && !red; ++x) {
            const QRgb p = shot.pixel(x, y);
            red = qRed(p) > 128 && qBlue(p) < 128;
        }
    EXPECT_TRUE(red);
}

TEST_F(DocumentViewTest, RealMouseInputReachesTheHandlers) {
    form_->Show();
    view_->SetScrollSpeed(4);
    view_->Execute();
    view_->SetPosition(0);
    QWidget* w = view_->Peer();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, 50));
    EXPECT_FALSE(view_->Running());
    // Built by hand so that it reports the left button as held during the move, while the button
    // that caused the event is none, as in a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 40), w->mapToGlobal(QPointF(20, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_DOUBLE_EQ(view_->Position(), 10);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
    EXPECT_TRUE(view_->Running());

    QWheelEvent wheel(QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    EXPECT_EQ(view_->ScrollSpeed(), 5);
}

TEST_F(DocumentViewTest, TextIsDrawnWithoutSmoothingOnAWhiteGround) {
    view_->Execute();
    // White is the key colour: smoothed edges would leave light fringes over the picture.
    const QImage text = view_->TextBitmap()->Image();
    int red = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x) {
            const QRgb p = text.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0xFFFFFF || p == 0xFF0000) << std::hex << p << " at " << x << "," << y;
            red += p == 0xFF0000;
        }
    // Guards against an empty bitmap, which would pass the colour check above without testing
    // anything.
    EXPECT_GT(red, 100);
}
