// Drawing helpers: nine-part skin pictures, one-pixel frames, dashed lines, text aligned in
// a rectangle and colour shifts. Colours are resolved to plain RGB first.
#pragma once

#include "platform/vcl/graphics/Graphics.h"

#include <functional>
#include <string>

enum TKivAlignStyle {
    alsNone = 0,
    alsLeftTop = 1,
    alsCenterTop = 2,
    alsRightTop = 3,
    alsLeftCenter = 4,
    alsCenterCenter = 5,
    alsRightCenter = 6,
    alsLeftBottom = 7,
    alsCenterBottom = 8,
    alsRightBottom = 9,
};

// Builds a width x height picture from the skin bitmap's source rectangle: corners copied
// unscaled, edges and client area stretched. Points and client are relative to the source's
// top-left corner. Replaceable, so the skin pack's own routine can take its place.
using NinePartBuilder =
    std::function<QImage(const QImage& skin, const TRect& source, const TRect& client,
                         const TPoint& leftTop, const TPoint& rightTop, const TPoint& leftBottom,
                         const TPoint& rightBottom, int width, int height)>;
void SetNinePartBuilder(NinePartBuilder builder); // null restores the built-in one
QImage BuildNinePartImage(const QImage& skin, const TRect& source, const TRect& client,
                          const TPoint& leftTop, const TPoint& rightTop, const TPoint& leftBottom,
                          const TPoint& rightBottom, int width, int height);

void DrawSkinRect(TBitmap* skin, TBitmap* target, TRect dest, TRect source, TRect client,
                  TPoint leftTop, TPoint rightTop, TPoint leftBottom, TPoint rightBottom);
void DrawSkinRect(TBitmap* skin, TBitmap* target, TRect dest, TRect source, TPoint leftTop,
                  TPoint rightBottom);
bool CheckCorrectSkinRectParam(RECT source, RECT client, TPoint p1, TPoint p2, TPoint p3,
                               TPoint p4);
void DrawFrameRect(TCanvas* canvas, TColor color, bool flat, int left, int top, int right,
                   int bottom);
void DrawDotVertLineRect(TCanvas* canvas, int x, int y1, int y2, long step);
void DrawDotHorizontLineRect(TCanvas* canvas, int y, int x1, int x2, long step);
// The rectangle top the text is drawn at for an alignment and a font height.
LONG AlignedTextTop(const RECT& rect, int fontHeight, TKivAlignStyle align);
void DrawAlignText(TCanvas* canvas, const std::string& text, RECT rect, TFont* font,
                   TKivAlignStyle align);
TColor ColorChannelsChange(TColor color, long delta);
bool CompareRect(const RECT* a, const RECT* b);
