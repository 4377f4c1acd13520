/*
 * Draws one image at a chosen opacity in a see-through window. SetPicture and SetOpacity store
 * their value and call update(), so the drawing happens later in paintEvent, once control returns
 * to Qt's event loop.
 */
#include "platform/vcl/OverlayWindow.h"

#include <QPainter>
#include <algorithm>

TOverlayWindow::TOverlayWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TOverlayWindow::SetPicture(QImage Image) {
    image_ = std::move(Image);
    update();
}

void TOverlayWindow::SetOpacity(int Value) {
    Value = std::clamp(Value, 0, 255);
    if (Value == opacity_)
        return;
    opacity_ = Value;
    update();
}

void TOverlayWindow::ShowAt(const TRect& R) {
    // An empty rectangle still gives a 1 x 1 window.
    setGeometry(R.left, R.top, std::max(R.Width(), 1), std::max(R.Height(), 1));
    if (!isVisible()) {
        show();
        raise();
    }
}

TRect TOverlayWindow::ScreenRect() const {
    const QRect g = geometry();
    // Right and bottom are exclusive: x 10 and width 5 give 15, where QRect::right() would give
    // 14.
    return TRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

void TOverlayWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode overwrites the old pixels with transparent ones; SourceOver would leave them
    // standing.
    p.fillRect(rect(), Qt::transparent);
    if (image_.isNull())
        return;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(opacity_ / 255.0);
    p.drawImage(0, 0, image_);
}
