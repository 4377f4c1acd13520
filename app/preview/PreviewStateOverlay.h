// The cover laid over the preview's view while a document is opened, printed or converted, or
// after an error: a darkened picture of the panel below with centred caption lines, a line
// written between "<b>" and "</b>" drawn bold.
#pragma once

#include "platform/vcl/Controls.h"

#include <QImage>

#include <string>
#include <vector>

class TGraphic;

class TPreviewStateOverlay : public TCustomControl {
public:
    struct _tagString {
        std::string text;
        BYTE bold = 0;
    };

    explicit TPreviewStateOverlay(TComponent* AOwner);

    // The panel whose picture is taken; the cover takes its bounds.
    void SetSource(TWinControl* panel);
    // Lays the lines out anew when the text differs from the kept one.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const _tagString& Line(int index) const { return lines_.at(index); }
    // The shade is a plain darkening here.
    void SetShade(TGraphic*) {}
    // Takes the picture of the source panel and draws the shade and the lines on it.
    void Capture();
    // Times the lines were laid out (a test hook).
    int LayoutCount() const { return layouts_; }

protected:
    void PaintWindow(QPainter* painter) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TWinControl* source_ = nullptr;
    std::string text_;
    std::vector<_tagString> lines_;
    QImage back_;
    int layouts_ = 0;
};
