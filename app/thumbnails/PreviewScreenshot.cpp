/*
 * Builds a still picture of a panel, with a shade and centred caption lines on top, and shows it
 * as a control. SetSource picks the panel, while SetShade and SetText only store what is to be
 * drawn. Capture then composes everything into the back bitmap, and Paint just copies that bitmap.
 * A new text or shade therefore shows only after another Capture and a repaint.
 */
#include "app/thumbnails/PreviewScreenshot.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/vcl/graphics/Canvas.h"

namespace {

// Lines as a string list splits them: CR LF, LF or CR; no line after a final break.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(cur);
            cur.clear();
            // Steps over the LF of a CR LF pair, so "a", CR LF, CR LF, "b" gives three lines with
            // an empty one in the middle.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += ch;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

} // namespace

CPreviewScreenshot::CPreviewScreenshot(TComponent* AOwner) : TCustomControl(AOwner) {}

CPreviewScreenshot::~CPreviewScreenshot() {
    lines_.Clear();
}

void CPreviewScreenshot::SetSource(TWinControl* Panel) {
    back_.reset();
    source_ = Panel;
    if (!Panel)
        return;
    // A panel of zero width or height still gets a bitmap of at least one pixel.
    back_ = std::make_unique<TBitmap>(std::max(1, Panel->Width()), std::max(1, Panel->Height()));
    SetBoundsRect(Panel->BoundsRect());
}

void CPreviewScreenshot::SetShade(TGraphic* Picture) {
    shade_.reset();
    if (!Picture || Picture->Empty())
        return;
    shade_ = std::make_unique<TPngImage>();
    shade_->Assign(Picture);
}

void CPreviewScreenshot::SetText(const std::string& Text) {
    if (Text == text_)
        return;
    text_ = Text;
    lines_.Clear();
    block_ = TRect();
    ++layoutCount_;

    // Nothing is drawn here; the bitmap only lends a canvas for measuring in the control's font.
    TBitmap measure(1, 1);
    TCanvas* c = measure.Canvas();
    c->Font()->Assign(Font());
    const TFontStyles plain = Font()->Style();
    int widest = 0;
    int i = 0;
    for (const std::string& line : SplitLines(Text)) {
        auto* s = new _tagString;
        const size_t open = line.find("<b>");
        const size_t close = line.find("</b>");
        // Both marks are needed for a bold line, and only the text between them is kept: "x
        // <b>A</b> y" becomes a bold "A". Marks with nothing between them, or in reverse order,
        // give an empty line that still takes up its height.
        if (open != std::string::npos && close != std::string::npos) {
            s->bold = 1;
            const size_t from = open + 3;
            s->text = close > from ? line.substr(from, close - from) : std::string();
        } else {
            s->text = line;
        }
        // Measured as written, tags included.
        c->Font()->SetStyle(s->bold ? plain + TFontStyles{fsBold} : plain);
        const TSize ext = c->TextExtent(line);
        s->rect = TRect(0, i * ext.cy, ext.cx, (i + 1) * ext.cy);
        block_.bottom += ext.cy;
        widest = std::max(widest, static_cast<int>(ext.cx));
        lines_.Add(s);
        ++i;
    }
    // The widest line is known only after the loop, so the right edges are set in a second pass.
    for (int k = 0; k < lines_.Count(); ++k)
        lines_.Get(k)->rect.right = widest;
    block_.right = widest;
}

void CPreviewScreenshot::Capture() {
    if (!source_)
        return;
    const int w = std::max(1, source_->Width()), h = std::max(1, source_->Height());
    if (!back_)
        back_ = std::make_unique<TBitmap>(w, h);
    back_->SetSize(w, h);
    SetBoundsRect(source_->BoundsRect());

    // The panel paints itself, background and children included.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Areas the panel leaves unpainted, or the whole picture when it has no peer widget, come out
    // black.
    image.fill(Qt::black);
    if (QWidget* peer = source_->Peer()) {
        QPainter p(&image);
        peer->render(&p, QPoint(), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Must come before the canvas drawing below, since the shade and text go on top of the panel's
    // picture.
    back_->SetImage(image.convertToFormat(QImage::Format_RGB32));

    TCanvas* c = back_->Canvas();
    c->Font()->Assign(Font());
    if (shade_)
        c->StretchDraw(TRect(0, 0, w, h), shade_.get());

    if (text_.empty())
        return;
    // Keeps the text from filling its background over the shaded picture.
    c->Brush()->SetStyle(bsClear);
    const int x = (w - block_.Width()) / 2;
    const int y = (h - block_.Height()) / 2;
    const TFontStyles plain = c->Font()->Style();
    for (int k = 0; k < lines_.Count(); ++k) {
        const _tagString* s = lines_.Get(k);
        // The tags widened the measured block, so the text is centred within it. With w 200 and a
        // block 260 wide, x is -30 and the rectangle is cut to 0..200.
        if (s->bold)
            c->Font()->SetStyle(plain + TFontStyles{fsBold});
        // Limited to the picture, so that a line too wide for it ends in an ellipsis.
        TRect r(std::max(0, x), y + s->rect.top, std::min(w, x + block_.Width()),
                y + s->rect.bottom);
        c->TextRect(r, s->text, tfCenter | tfSingleLine | tfEndEllipsis | tfNoPrefix);
        if (s->bold)
            c->Font()->SetStyle(plain);
    }
}

void CPreviewScreenshot::Paint() {
    if (back_)
        Canvas()->Draw(0, 0, back_.get());
}

void CPreviewScreenshot::WndProc(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {
        // Paint covers the area with the back bitmap, so erasing first would only add flicker.
        Message.Result = 0;
        return;
    }
    TCustomControl::WndProc(Message);
}

void CPreviewScreenshot::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
}

void CPreviewScreenshot::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
}
