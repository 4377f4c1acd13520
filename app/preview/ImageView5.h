// The page view of the preview: shows one picture (an uncompressed video frame) around a
// centre point at a display scale, on a plain background, with the watermark text laid over
// it. Stands in for the outside image-view control the preview was designed around; only the
// members the preview calls exist.
#pragma once

#include "platform/vcl/Controls.h"

#include <QImage>

#include <string>
#include <vector>

struct IUnknown;

class TImageView5 : public TCustomControl {
public:
    explicit TImageView5(TComponent* AOwner);

    // Takes a copy of the frame's pixels; false (and the picture kept) when it gives none.
    bool SetMediaData(IUnknown* frame);
    void Refresh();
    // "SetImageNULL" clears the picture; "CustomizeScheme" and "SetRenderModes" are kept;
    // "SetText" and "SetTextXmlEffect" set the watermark laid over the picture.
    void SetAdditionalParam(const std::string& command, int value);
    void SetAdditionalParam(const std::string& command, const std::u16string& value);

    double viewCenterX() const { return centerX_; }
    double viewCenterY() const { return centerY_; }
    double viewZoom() const { return zoom_; }
    void SetviewCenterX(double v);
    void SetviewCenterY(double v);
    void SetviewZoom(double v);
    int formatWindowStyle = 0;
    TColor formatBackColor1 = clBlack;
    TColor formatBackColor2 = clBlack;
    bool AutoRefresh() const { return autoRefresh_; }
    void SetAutoRefresh(bool v);

    const QImage& Picture() const { return picture_; }
    const std::u16string& WatermarkText() const { return text_; }
    const std::u16string& WatermarkXml() const { return textXml_; }
    const std::u16string& RenderModes() const { return renderModes_; }
    // Every command received, in order.
    const std::vector<std::string>& Commands() const { return commands_; }
    // Paints of the picture since the last counter reset (a repaint costs one).
    int PaintCount = 0;

protected:
    void PaintWindow(QPainter* painter) override;

    // The watermark as the XML effect describes it, in the picture's own pixels: what the
    // conversion draws on the page. Read from the attributes of the effect's element.
    struct WatermarkStyle {
        bool valid = false;
        std::u16string text;
        std::string fontName = "Arial";
        double fontPixels = 96;
        unsigned color = 0; // 0x00BBGGRR
        int alpha = 102;
        bool bold = false, italic = false, underline = false, strikeout = false;
        // The text's line in a 1 x 1 box over the page (a diagonal when not given).
        double x1 = 0, y1 = 1, x2 = 1, y2 = 0;
    };
    static WatermarkStyle ParseWatermarkXml(const std::u16string& xml);
    const WatermarkStyle& Watermark() const { return watermark_; }

private:
    void Changed();
    void PaintWatermark(QPainter* painter, const QRectF& page, double zoom) const;
    QImage picture_;
    WatermarkStyle watermark_;
    double centerX_ = 0, centerY_ = 0, zoom_ = 1;
    bool autoRefresh_ = true;
    std::u16string text_, textXml_, renderModes_;
    std::vector<std::string> commands_;
};
