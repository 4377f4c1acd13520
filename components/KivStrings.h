// Text helpers of the shared component library: placeholders, URL-safe text, number
// padding and clipping a text to a pixel width. Narrow texts are UTF-8; clipping counts
// code points, never bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/graphics/Graphics.h"

namespace KIVUTILS {

std::string FormatString(const std::string& format, const std::string& a1 = std::string(),
                         const std::string& a2 = std::string(),
                         const std::string& a3 = std::string());
std::string ConvertToInternetSafe(const std::string& text);
std::string MakeQuotedString(const std::string& text);
std::string LastString(const std::string& text);
double StringToDouble(const std::string& text);
std::string LongToString(long number, long digits, const std::string& suffix);
std::string LongToStr(long number, long width);

// Pixel width of a text in the font the caller measures with; may throw.
using TextWidthFunc = std::function<long(const std::string&)>;

// One line no wider than `width`, ending in "..." when cut.
std::string ClipString(const std::string& text, const TextWidthFunc& measure, long width);
// Appends the word-wrapped lines of `text`; maxLines n >= 2 limits the list to n lines.
void ClipString(std::vector<std::string>& lines, const std::string& text,
                const TextWidthFunc& measure, long width, long maxLines);
// Number of lines a character-wise wrap takes, stopping at maxLines.
long ClipString(const std::string& text, const TextWidthFunc& measure, long width, long ignored,
                long maxLines);

std::string ClipString(const std::string& text, TCanvas* canvas, long width);
void ClipString(TStringList* lines, const std::string& text, TCanvas* canvas, long width,
                long maxLines);
long ClipString(const std::string& text, TCanvas* canvas, long width, long ignored, long maxLines);

} // namespace KIVUTILS
