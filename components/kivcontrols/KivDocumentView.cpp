/*
 * Draws the document's text once into a tall bitmap, then copies the slice at the current scroll
 * position over a prepared background whenever the position reaches a new pixel row. The position
 * is the text row at the top of the view: negative while the text is still below the top edge, and
 * wrapped around by the timer. LoadDocument has to build the bitmaps before Show can compose
 * anything, and PaintWindow then paints the composed result. Timer ticks, dragging and resizing
 * share that position, and the timer's enabled flag is the running state.
 */
#include "components/kivcontrols/KivDocumentView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "components/RtfParser.h"
#include "platform/vcl/Cursors.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/graphics/Gdi.h"
#include "platform/win/Resource.h"

namespace {

// Both numbers are slots in the application-wide Screen cursor table, so they must not collide
// with other custom cursors.
constexpr TCursor kHandCursor = 1;
constexpr TCursor kFistCursor = 2;

// Flows the text across the whole view width, whatever the bitmap's height is now.
class TextTarget : public RtfTextTarget {
public:
    TextTarget(TCanvas* canvas, int width) : canvas_(canvas), width_(width) {}
    int LineWidth() override { return width_; }
    int TextWidth(const std::string& t) override { return canvas_->TextWidth(t); }
    int TextHeight(const std::string& t) override { return canvas_->TextHeight(t); }
    void TextOut(int x, int y, const std::string& t) override { canvas_->TextOut(x, y, t); }
    int FontCharset() override { return canvas_->Font()->Charset(); }

private:
    TCanvas* canvas_;
    int width_;
};

// Resizes a bitmap, giving the new pixels a white ground.
void ResizeWhite(TBitmap* b, int w, int h) {
    // The old size has to be read before SetSize, since both strips below are worked out from it.
    const int oldW = b->Width(), oldH = b->Height();
    b->SetSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    TCanvas* c = b->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    // The bottom strip takes the full width and the right strip stops at the old height, so they
    // don't overlap. From 100x50 to 120x80 they cover rows 50 to 79 across 120 pixels, then
    // columns 100 to 119 of rows 0 to 49.
    if (h > oldH)
        c->FillRect(TRect(0, std::min(oldH, h), w, h));
    if (w > oldW)
        c->FillRect(TRect(std::min(oldW, w), 0, w, std::min(oldH, h)));
}

// An error of the reader is not a size: it leaves no text.
int TextHeightOf(int answer) {
    return std::max(answer, 0);
}

} // namespace

TKivDocumentView::TKivDocumentView(TComponent* AOwner)
    : TCustomControl(AOwner), pictureBack_(std::make_unique<TPicture>()) {
    SetBounds(Left(), Top(), 200, 150);
    Font()->SetName("Arial");
    Font()->SetSize(7);

    backImage_ = new TImage(this);
    backImage_->SetParent(this);
    backImage_->SetAlign(alClient);
    backImage_->SetStretch(true);
    {
        // A small white square is enough, because the back image stretches it to any size of the
        // view.
        TBitmap white(10, 10);
        white.Canvas()->Brush()->SetColor(clWhite);
        white.Canvas()->FillRect(TRect(0, 0, 10, 10));
        backImage_->Picture()->SetGraphic(&white);
    }
    frontImage_ = new TImage(this);
    frontImage_->SetParent(this);
    frontImage_->SetAlign(alClient);
    frontImage_->SetCenter(true);
    frontImage_->SetStretch(pictureStretch_);

    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(25);
    timer_->OnTimer = [this](TObject*) { TimerTick(); };

    // The grab cursors serve the whole application from now on.
    if (HCURSOR hand = LoadCursor(ThisModule(), "CURSOR_HAND4"))
        Screen->SetCursors(kHandCursor, hand);
    if (HCURSOR fist = LoadCursor(ThisModule(), "CURSOR_FIST4"))
        Screen->SetCursors(kFistCursor, fist);
    SetCursor(kHandCursor);

    frontImage_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageMouseDown(s, b, sh, x, y);
    };
    frontImage_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        ImageMouseMove(s, sh, x, y);
    };
    frontImage_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageMouseUp(s, b, sh, x, y);
    };
    OnMouseWheel = [this](TObject* s, TShiftState sh, int d, TPoint p, bool& h) {
        ViewMouseWheel(s, sh, d, p, h);
    };
    OnResize = [this](TObject* s) { ViewResize(s); };
}

TKivDocumentView::~TKivDocumentView() {
    timer_->SetEnabled(false);
    if (fontHandle_)
        DeleteObject(fontHandle_);
}

// Only the front image changes at once. The background under the scrolling text is built in
// LoadDocument, so a new picture appears there with the next load.
void TKivDocumentView::SetPictureBack(const TPicture* p) {
    pictureBack_->Assign(p);
    ShowBackInFront();
}

void TKivDocumentView::ShowBackInFront() {
    if (frontImage_)
        frontImage_->Picture()->Assign(pictureBack_.get());
}

// Leaves pictureBack_ alone, so the next resize puts the background picture back in the front
// image.
void TKivDocumentView::SetPicture(TImage* image) {
    if (frontImage_ && image)
        frontImage_->Picture()->Assign(image->Picture());
}

void TKivDocumentView::SetPictureStretch(bool v) {
    if (!frontImage_ || v == pictureStretch_)
        return;
    pictureStretch_ = v;
    frontImage_->SetStretch(v);
    Invalidate();
}

// StepSpeed uses the value as a limit in both directions, so zero and negative values are ignored.
void TKivDocumentView::SetMaxStep(int v) {
    if (v > 0)
        maxStep_ = v;
}

void TKivDocumentView::SetHideDelay(int v) {
    if (v >= 0)
        hideDelay_ = v;
}

bool TKivDocumentView::Running() const {
    return timer_->Enabled();
}

// A running view keeps its text and position; a stopped one is loaded afresh and starts from the
// beginning. If there is no file and nothing was loaded before, the timer starts all the same and
// the first tick switches it off.
void TKivDocumentView::Execute() {
    if (Visible() && ControlScrollSpeedOnExecute && CanFocus())
        SetFocus();
    if (timer_->Enabled())
        return;
    LoadDocument();
    timer_->SetEnabled(true);
    SetCursor(kHandCursor);
}

void TKivDocumentView::Stop() {
    timer_->SetEnabled(false);
}

void TKivDocumentView::Pause() {
    timer_->SetEnabled(!timer_->Enabled());
}

// Reads the file twice. The first pass finds the height and the character set using the control's
// own font; the second draws with a font made for that character set.
void TKivDocumentView::LoadDocument() {
    if (!frontImage_ || !FileExists(FileName))
        return;
    const int w = Width(), h = Height();

    textBitmap_ = std::make_unique<TBitmap>();
    textBitmap_->SetSize(w, 0);
    TCanvas* text = textBitmap_->Canvas();
    text->Font()->Assign(Font());
    text->Brush()->SetColor(clWhite);
    background_ = std::make_unique<TBitmap>();
    ResizeWhite(background_.get(), w, h);
    composition_ = std::make_unique<TBitmap>();
    ResizeWhite(composition_.get(), w, h);

    if (TGraphic* g = pictureBack_->Graphic(); g && !g->Empty()) {
        // An unstretched picture is centred. One larger than the view gets a negative offset and
        // loses the same amount on both sides: 300 pixels in a view of 200 start at -50.
        if (pictureStretch_)
            background_->Canvas()->StretchDraw(
                TRect(0, 0, frontImage_->Width(), frontImage_->Height()), g);
        else
            background_->Canvas()->Draw((background_->Width() - g->Width()) / 2,
                                        (background_->Height() - g->Height()) / 2, g);
    }

    LOGFONTA lf{};
    lf.lfHeight = text->Font()->Height();
    // The structure starts zeroed and the last byte is left out of the copy, so a long face name
    // still ends in a zero.
    std::strncpy(lf.lfFaceName, text->Font()->Name().c_str(), LF_FACESIZE - 1);
    // Show treats exactly white pixels as transparent. Smoothed edges would be blended with white
    // and leave a pale fringe over the background.
    lf.lfQuality = NONANTIALIASED_QUALITY;

    RFTParser reader;
    try {
        char charset = 0;
        TextTarget first(text, w);
        ResizeWhite(textBitmap_.get(), w,
                    TextHeightOf(reader.ParseFile(FileName.c_str(), &first, &charset)));

        lf.lfCharSet = charset != 0 ? static_cast<BYTE>(charset) : text->Font()->Charset();
        if (fontHandle_)
            DeleteObject(fontHandle_);
        fontHandle_ = CreateFontIndirect(&lf);
        if (fontHandle_) {
            // A LOGFONT carries no colour, so it is kept aside while the handle is replaced.
            const TColor color = text->Font()->Color();
            text->Font()->SetHandle(fontHandle_);
            text->Font()->SetColor(color);
        }

        TextTarget second(textBitmap_->Canvas(), w);
        // The new font can break lines differently, so the height is taken again from this pass.
        const int height = TextHeightOf(reader.ParseFile(FileName.c_str(), &second, &charset));
        ResizeWhite(textBitmap_.get(), w, height);
    } catch (...) {
        // A document that cannot be read leaves what was drawn so far.
    }
    // Puts the first text row just below the bottom edge, so the text rises into an empty view.
    position_ = -h;
}

void TKivDocumentView::TimerTick() {
    if (!frontImage_ || !textBitmap_) {
        timer_->SetEnabled(false);
        return;
    }
    const long before = static_cast<long>(position_);
    // At 5 pixels a second and 25 ms a tick moves 0.125 pixels; the fraction adds up in position_,
    // and the row changes every 8 ticks.
    const double step = std::abs(scrollSpeed_) * static_cast<double>(timer_->Interval()) / 1000.0;
    position_ += scrollSpeed_ >= 0 ? step : -step;
    const int textHeight = textBitmap_->Height();
    // With a view of 150 and a text of 400 the position runs from -150 to 400 and jumps to the
    // other end beyond that. At both ends the text is just out of sight, so the jump can't be
    // seen.
    if (position_ > textHeight)
        position_ = -Height();
    else if (position_ <= -Height())
        position_ = textHeight;
    // Cuts off the fraction exactly as Show does, so ticks that would compose the same picture are
    // skipped.
    if (static_cast<long>(position_) != before)
        Show();
}

void TKivDocumentView::Show() {
    if (!background_ || !composition_)
        return;
    const int w = composition_->Width(), h = composition_->Height();
    // Starting from a fresh background removes the text of the previous frame.
    composition_->SetImage(background_->Image());
    if (textBitmap_ && w > 0 && h > 0) {
        const int first = static_cast<int>(position_);
        const int textW = std::min(w, textBitmap_->Width());
        for (int y = 0; y < h; ++y) {
            const int row = first + y;
            // Rows outside the text leave plain background. At position 390 in a text of 400 rows,
            // view rows 0 to 9 get text and the rest stay empty.
            if (row < 0 || row >= textBitmap_->Height())
                continue;
            const uint8_t* src = textBitmap_->ScanLine(row);
            uint8_t* dst = composition_->ScanLine(y);
            for (int x = 0; x < textW; ++x) {
                const uint8_t* s = src + x * 4;
                if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF)
                    continue; // white lets the background through
                std::memcpy(dst + x * 4, s, 3);
                dst[x * 4 + 3] = 0xFF;
            }
        }
    }
    Invalidate();
}

void TKivDocumentView::PaintWindow(QPainter* painter) {
    TCustomControl::PaintWindow(painter);
    // The composed picture lies over the images, as if drawn straight onto the window.
    if (composition_ && painter)
        painter->drawImage(0, 0, composition_->Image());
}

void TKivDocumentView::WndProc(TMessage& Message) {
    // Reports the background as erased, because PaintWindow covers it anyway and erasing first
    // would flicker.
    if (Message.Msg == WM_ERASEBKGND && !ComponentState().Contains(csDesigning)) {
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}

void TKivDocumentView::StepSpeed(int step) {
    const int s = scrollSpeed_;
    const int a = s + step;
    // Reaching or crossing zero stops first. From speed 1, three steps of -1 give 0, then 0 again
    // as the latch is used up, then -1.
    if ((s < 0 && a >= 0) || (s > 0 && a <= 0)) {
        scrollSpeed_ = 0;
        latch_ = true;
    } else if (a >= maxStep_ || a <= -maxStep_) {
        // Also pulls in a speed set beyond the limit: with a limit of 30, a step down from 50
        // gives 30.
        scrollSpeed_ = s <= 0 ? -maxStep_ : maxStep_;
    } else {
        // After a stop at 0 one step is swallowed before the new direction starts.
        if (!latch_)
            scrollSpeed_ = a;
        latch_ = false;
    }
}

void TKivDocumentView::UpdateScrollSpeedOnMouseWheel(int delta) {
    if (delta != 0 && timer_->Enabled())
        StepSpeed(delta > 0 ? 1 : -1);
}

void TKivDocumentView::ViewMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint,
                                      bool& Handled) {
    if (timer_->Enabled() && WheelDelta != 0)
        StepSpeed(WheelDelta > 0 ? 1 : -1);
    Handled = true;
}

void TKivDocumentView::ImageMouseDown(TObject*, TMouseButton Button, TShiftState, int, int Y) {
    if (ControlScrollSpeedOnClick && Visible() && CanFocus())
        SetFocus();
    if (Button != mbLeft)
        return;
    dragging_ = true;
    savedCursor_ = Screen->Cursor();
    Screen->SetCursor(kFistCursor);
    // Remembers the text row under the mouse. At position 100 a press at Y 40 gives 140; moving to
    // Y 30 makes the position 110, so the text follows the hand.
    anchor_ = static_cast<int>(Y + position_);
    // Pause toggles, so this call and the one in ImageMouseUp must stay paired to bring back the
    // state from before the press.
    Pause();
}

void TKivDocumentView::ImageMouseMove(TObject*, TShiftState, int, int Y) {
    if (!dragging_ || timer_->Enabled())
        return;
    const double next = anchor_ - Y;
    // The scrolling goes on in the direction of the last drag once the button is released; the
    // speed itself stays the same.
    if (next < position_)
        scrollSpeed_ = -std::abs(scrollSpeed_);
    else if (next > position_)
        scrollSpeed_ = std::abs(scrollSpeed_);
    position_ = next;
    Show();
}

void TKivDocumentView::ImageMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
    // A release without our own press (the press went elsewhere) must not toggle the timer.
    if (Button != mbLeft || !dragging_)
        return;
    dragging_ = false;
    Screen->SetCursor(savedCursor_);
    Pause();
}

void TKivDocumentView::ViewResize(TObject*) {
    ShowBackInFront();
    if (!timer_->Enabled())
        return;
    const int oldHeight = textBitmap_ ? textBitmap_->Height() : 0;
    // The text flows anew in the new width, so the place is kept as a share of the height: row 200
    // of 400 becomes row 300 of 600.
    const double relative = oldHeight > 0 ? position_ / oldHeight : 0.0;
    LoadDocument();
    if (relative != 0 && textBitmap_)
        position_ = relative * textBitmap_->Height();
}
