// The caption helpers the main window uses for its file captions: shortening menu captions,
// fitting a tab caption to its text rectangle and ending it with the preparation progress.
// Lengths count characters (code points); widths are measured with the canvas's current font.
// The action module forwards its ShortenCaption, FitCaption and MergeCaptionSuffix here.
#pragma once

#include <string>

#include "platform/vcl/graphics/Geometry.h"

class TCanvas;
class TControl;
class TspSkinButton;
class TspSkinCheckRadioBox;

namespace TAppCaptionFitting {

// The text when it is at most `maxLength` characters long; else its first maxLength
// characters with the last three of them replaced by "." (maxLength below 3 counts as 3).
std::string ShortenCaption(const std::string& text, int maxLength);

// The text padded with blanks or shortened (ending in "..." when longer than three
// characters) so that its drawn width comes close to the rectangle's width.
std::string FitCaption(const std::string& text, const TRect& rect, TCanvas* canvas);

// A text no wider than the caption whose end is the suffix padded on the left with blanks to
// `suffixChars` characters; the cut in the caption is marked with points.
std::string MergeCaptionSuffix(const std::string& caption, int suffixChars, TCanvas* canvas,
                               const std::string& suffix);

// The drawn width of one line of text as the canvas calculates it (without drawing).
int CaptionWidth(TCanvas* canvas, const std::string& text);

// Room a skinned button keeps on each side of its caption.
inline constexpr int kButtonCaptionMargin = 8;
// The width a skinned button needs for its caption, at least `minWidth`.
int ButtonWidth(const TspSkinButton* button, int minWidth);
// A label that sizes itself to its caption is followed on its row by `next`, laid out to
// start at `designedLeft`: `next` starts there, or `gap` after a longer caption, and keeps
// its right edge.
void FitAfterLabel(const TControl* label, TControl* next, int designedLeft, int gap = 4);

// What a check box's glyph and its gap take before the caption.
inline constexpr int kCheckGlyphRoom = 21;
// A check box as wide as its caption needs (glyph and gap included).
int CheckBoxWidth(const TspSkinCheckRadioBox* box);

} // namespace TAppCaptionFitting
