/*
 * Shows a still, darkened picture of a source panel with centred caption lines painted into it.
 * SetText splits the text into kept lines but draws nothing; Capture grabs the panel, shades the
 * image and paints the lines, and PaintWindow copies the result out. A new text or source
 * therefore shows after the next Capture.
 */
#include "app/preview/PreviewStateOverlay.h"

#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/GraphicsObjects.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

TPreviewStateOverlay::TPreviewStateOverlay(TComponent* AOwner) : TCustomControl(AOwner) {}

void TPreviewStateOverlay::SetSource(TWinControl* panel) {
    source_ = panel;
    // The old picture belongs to the former panel; until Capture fills the image again,
    // PaintWindow draws nothing.
    back_ = QImage();
    if (panel)
        SetBounds(panel->Left(), panel->Top(), panel->Width(), panel->Height());
}

void TPreviewStateOverlay::SetText(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    lines_.clear();
    ++layouts_;
    size_t start = 0;
    // The <= gives a text that ends in a line break a last empty line: with size 2 and the break
    // at 1, start 2 still runs once and start 3 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t open = line.find("<b>");
        const size_t close = line.find("</b>");
        _tagString l;
        // A closing mark before the opening one leaves the line literal. With open at 0 and close
        // at 5, the two characters from 3 on are kept, and text outside the marks is dropped.
        if (open != std::string::npos && close != std::string::npos && close >= open + 3) {
            l.bold = 1;
            l.text = line.substr(open + 3, close - open - 3);
        } else {
            l.text = line;
        }
        lines_.push_back(std::move(l));
        start = end + 1;
    }
}

void TPreviewStateOverlay::Capture() {
    if (!source_ || !source_->Peer())
        return;
    SetBounds(source_->Left(), source_->Top(), source_->Width(), source_->Height());
    // The cover must not be in its own picture.
    const bool shown = Peer() && Peer()->isVisible();
    if (shown)
        Peer()->setVisible(false);
    back_ = source_->Peer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown)
        Peer()->setVisible(true);
    if (back_.isNull())
        return;
    QPainter p(&back_);
    p.fillRect(back_.rect(), QColor(0, 0, 0, 150));
    if (text_.empty())
        return;
    QFont font = p.font();
    font.setPointSize(Font()->Size() > 0 ? Font()->Size() : 14);
    QFont bold = font;
    bold.setBold(true);
    int blockW = 0, blockH = 0;
    std::vector<int> heights;
    for (const _tagString& l : lines_) {
        QFontMetrics m(l.bold ? bold : font);
        blockW = std::max(blockW, m.horizontalAdvance(QString::fromStdString(l.text)));
        heights.push_back(m.height());
        blockH += m.height();
    }
    int y = (back_.height() - blockH) / 2;
    // A block wider than the picture makes x negative, yet the rectangle stays centred, so text
    // elided to the picture's width still fits.
    const int x = (back_.width() - blockW) / 2;
    const DWORD rgb = static_cast<DWORD>(ColorToRGB(Font()->Color()));
    p.setPen(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    for (size_t i = 0; i < lines_.size(); ++i) {
        p.setFont(lines_[i].bold ? bold : font);
        const QRect r(x, y, blockW, heights[i]);
        const QString t = QFontMetrics(p.font()).elidedText(QString::fromStdString(lines_[i].text),
                                                            Qt::ElideRight, back_.width());
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, t);
        y += heights[i];
    }
}

void TPreviewStateOverlay::PaintWindow(QPainter* p) {
    if (!back_.isNull())
        p->drawImage(0, 0, back_);
}

void TPreviewStateOverlay::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
}
