// The one kind of window that floats above everything without taking part: frameless,
// translucent per pixel with an overall opacity on top, never focused, never activated and
// transparent to the mouse (clicks go to whatever lies below). Form shadows and the pictures
// that follow a drag are shown in it.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/vcl/graphics/Geometry.h"

class TOverlayWindow : public QWidget {
public:
    TOverlayWindow();
    // The picture, premultiplied or not, drawn at the window's top-left corner.
    void SetPicture(QImage Image);
    const QImage& Picture() const { return image_; }
    // 0..255 over the picture's own alpha.
    void SetOpacity(int Value);
    int Opacity() const { return opacity_; }
    // Screen coordinates; shows the window (raised, not activated) when it was hidden.
    void ShowAt(const TRect& R);
    TRect ScreenRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    int opacity_ = 255;
};
