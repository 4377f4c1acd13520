/*
 * Copies pictures into new GDI+ bitmaps, with null for missing or empty input, and reorders colour
 * bytes.
 */
#include "components/graphicpanel/KivGraphicPanelUtils.h"

Gdiplus::Bitmap* TGraphicToBitmap(TCustomImageList* list, int index) {
    if (!list || index < 0 || index >= list->Count())
        return nullptr;
    const QImage& image = list->Image(index);
    if (image.isNull())
        return nullptr;
    return new Gdiplus::Bitmap(image);
}

Gdiplus::Bitmap* TGraphicToBitmap(TGraphic* graphic) {
    if (!graphic || graphic->Empty())
        return nullptr;
    return new Gdiplus::Bitmap(static_cast<const TGraphic*>(graphic));
}

Gdiplus::ARGB TColorToColor(TColor color) {
    const auto c = static_cast<uint32_t>(color);
    // The lowest byte is red: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, so the result
    // is 0xFF0080FF.
    return Gdiplus::Color::MakeARGB(255, static_cast<BYTE>(c & 0xFF),
                                    static_cast<BYTE>((c >> 8) & 0xFF),
                                    static_cast<BYTE>((c >> 16) & 0xFF));
}
