/*
 * Joins a piece name or prefix with fixed endings and passes each resulting key with its field to
 * the io object, which reads or writes it. Piece "SA" starts with LTSAPoint; prefix "Text" starts
 * with TextFontName.
 */
#include "components/skinrecords/SkinKeyGroups.h"

namespace kivskin {

void Corners(TspSkinKeyIO& io, const std::string& piece, TPoint& lt, TPoint& rt, TPoint& lb,
             TPoint& rb) {
    io.Point(("LT" + piece + "Point").c_str(), lt);
    io.Point(("RT" + piece + "Point").c_str(), rt);
    io.Point(("LB" + piece + "Point").c_str(), lb);
    io.Point(("RB" + piece + "Point").c_str(), rb);
}

void FontKeys(TspSkinKeyIO& io, const std::string& prefix, std::string& name, TFontStyles& style,
              int& height, int defHeight, TColor& color, TColor defColor) {
    io.Str((prefix + "FontName").c_str(), name, "Arial");
    io.Font((prefix + "FontStyle").c_str(), style);
    io.Int((prefix + "FontHeight").c_str(), height, defHeight);
    io.Color((prefix + "FontColor").c_str(), color, defColor);
}

} // namespace kivskin
