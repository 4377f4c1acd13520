// The overlay that covers the preview while a document is opened, printed, converted or after
// an error: a picture of the panel below, darkened by a shade picture, with centred caption
// lines ("<b>...</b>" marks a bold line).
#pragma once

#include <memory>
#include <string>

#include "app/documents/VectorList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Picture.h"

class CPreviewScreenshot : public TCustomControl {
public:
    struct _tagString {
        std::string text;
        TRect rect;
        BYTE bold = 0;
    };

    explicit CPreviewScreenshot(TComponent* AOwner);
    ~CPreviewScreenshot() override;

    // Frees the back bitmap; with a panel, keeps it, makes a back bitmap of its size and
    // takes its bounds.
    void SetSource(TWinControl* Panel);
    // Keeps a PNG copy of the picture (none when null).
    void SetShade(TGraphic* Picture);
    // Lays the lines out anew when the text differs from the kept one.
    void SetText(const std::string& Text);
    // Takes the picture of the source panel and draws shade and lines on it.
    void Capture();

    TWinControl* Source() const { return source_; }
    const std::string& Text() const { return text_; }
    const TRect& TextBlock() const { return block_; }
    int LineCount() const { return lines_.Count(); }
    const _tagString& Line(int Index) const { return *lines_.Get(Index); }
    TPngImage* Shade() const { return shade_.get(); }
    TBitmap* BackBitmap() const { return back_.get(); }
    // How many times the lines were laid out (a repeated text does not count).
    int LayoutCount() const { return layoutCount_; }

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    CVectorList<_tagString> lines_;
    TWinControl* source_ = nullptr;
    std::string text_;
    TRect block_;
    std::unique_ptr<TPngImage> shade_;
    std::unique_ptr<TBitmap> back_;
    int layoutCount_ = 0;
};
