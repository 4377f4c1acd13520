// Groups of keys that several skin records repeat.
#pragma once

#include "platform/skin/SkinRecords.h"

#include <string>

namespace kivskin {

// The four corner points of a stretchable piece: "LT<piece>Point", "RT<piece>Point",
// "LB<piece>Point", "RB<piece>Point".
void Corners(TspSkinKeyIO& io, const std::string& piece, TPoint& lt, TPoint& rt, TPoint& lb,
             TPoint& rb);

// A font: "<prefix>FontName" (Arial), "<prefix>FontStyle", "<prefix>FontHeight",
// "<prefix>FontColor", written in that order.
void FontKeys(TspSkinKeyIO& io, const std::string& prefix, std::string& name, TFontStyles& style,
              int& height, int defHeight, TColor& color, TColor defColor = 0);

} // namespace kivskin
