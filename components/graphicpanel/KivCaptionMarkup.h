// Font spans of graphic panel captions: <font color="#RRGGBB"
// style="text-decoration:underline">...</font>. Captions may come from skins and language
// files, so parsing is bounded and never fails: what it cannot read stays as plain text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TKivCaptionSpan {
    int Start = 0;  // UTF-16 index into the drawn text
    int Length = 0; // UTF-16 units
    bool HasColor = false;
    uint32_t Color = 0; // ARGB, alpha 255
    bool Underline = false;
};

struct TKivCaptionMarkup {
    std::u16string Text; // the caption with the recognised tags removed
    std::vector<TKivCaptionSpan> Spans;
};

// Longer captions are cut to this many UTF-16 units before parsing.
inline constexpr size_t KivCaptionMaxLength = 32768;
// At most this many opening tags are processed; the rest stays as it stands.
inline constexpr size_t KivCaptionMaxTags = 1024;

TKivCaptionMarkup ParseCaptionMarkup(const std::u16string& caption);
TKivCaptionMarkup ParseCaptionMarkup(const std::string& utf8Caption);
