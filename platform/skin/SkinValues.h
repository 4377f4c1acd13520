// Value readers and writers of skin text: how rectangles, points, booleans, font styles and
// stretch types are held in a skin's INI sections.
#pragma once

#include <string>

#include "platform/vcl/IniFiles.h"
#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/Geometry.h"
#include "platform/vcl/graphics/GraphicsObjects.h"

// How edges and the middle of a nine-part picture fill a larger area: the middle stretched
// whole, in columns stretched to the full height, or in rows stretched to the full width.
enum TspStretchType { spstFull = 0, spstHorz = 1, spstVert = 2 };

// "left,top,right,bottom". Only digits and commas count (so no value is negative); a missing
// key is the empty rectangle; fewer than four numbers raise EConvertError.
TRect ReadRect(TCustomIniFile* F, const std::string& Section, const std::string& Ident);
void WriteRect(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
               const TRect& R);
// "x,y", read and written the same way.
TPoint ReadPoint(TCustomIniFile* F, const std::string& Section, const std::string& Ident);
void WritePoint(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                const TPoint& P);
// An integer; true only for 1. Written as 1 or 0.
bool ReadBoolean(TCustomIniFile* F, const std::string& Section, const std::string& Ident);
void WriteBoolean(TCustomIniFile* F, const std::string& Section, const std::string& Ident, bool B);
// "fsbold,fsitalic,fsunderline,fsstrikeout" (any subset, written in that order); a style is set
// when its word occurs anywhere in the value.
TFontStyles ReadFontStyles(TCustomIniFile* F, const std::string& Section, const std::string& Ident);
void WriteFontStyles(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                     TFontStyles S);
// "spstfull", "spsthorz" or "spstvert"; anything else is full.
TspStretchType ReadStretchType(TCustomIniFile* F, const std::string& Section,
                               const std::string& Ident);
void WriteStretchType(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                      TspStretchType T);
// A colour: 0x00BBGGRR, negative for a system colour; written in signed decimal.
TColor ReadColor(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                 TColor Default);
void WriteColor(TCustomIniFile* F, const std::string& Section, const std::string& Ident, TColor C);

// The text forms behind the readers.
TRect StrToSkinRect(const std::string& s);
TPoint StrToSkinPoint(const std::string& s);
std::string SkinRectToStr(const TRect& r);
std::string SkinPointToStr(const TPoint& p);
TFontStyles StrToFontStyles(const std::string& s);
std::string FontStylesToStr(TFontStyles s);
