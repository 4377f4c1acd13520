/*
 * Converts rectangles, points, flags, font styles, stretch types and colours to and from the text
 * and integers held in INI sections. The Read functions pass a default for a missing key and turn
 * what comes back into a value. Rectangles and points share one number parser, which raises
 * EConvertError on bad input, while the font and stretch readers accept unknown words without an
 * error.
 */
#include "platform/skin/SkinValues.h"

#include <vector>

#include "platform/vcl/SysUtils.h"

namespace {

// The numbers of a value after dropping everything but digits and commas.
std::vector<int> Numbers(const std::string& value, size_t need, const char* what) {
    // Other characters are dropped, not treated as separators: '10, 20' becomes '10,20', but '1
    // 2,3' becomes '12,3'.
    std::string kept;
    for (char c : value)
        if ((c >= '0' && c <= '9') || c == ',')
            kept += c;
    std::vector<int> out;
    size_t pos = 0;
    // Stops once need numbers are found, so later text is ignored: with need 2, '5,6,7' gives 5
    // and 6.
    while (out.size() < need) {
        const size_t comma = kept.find(',', pos);
        const std::string piece =
            kept.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int v = 0;
        // Nine digits, at most 999999999, fit a 32-bit int, so longer pieces are refused before
        // conversion. An empty piece, as in '1,,3,4', fails as well.
        if (piece.empty() || piece.size() > 9 || !TryStrToInt(piece, v))
            throw EConvertError("'" + value + "' is not a valid " + what);
        out.push_back(v);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    // The loop also ends when the commas run out: '1,2,3' for a rectangle stops after three
    // numbers and raises here.
    if (out.size() < need)
        throw EConvertError("'" + value + "' is not a valid " + what);
    return out;
}

} // namespace

TRect StrToSkinRect(const std::string& s) {
    // Numbers returns exactly four values or raises, so the indexing needs no size check.
    const std::vector<int> n = Numbers(s, 4, "rectangle");
    return TRect(n[0], n[1], n[2], n[3]);
}

TPoint StrToSkinPoint(const std::string& s) {
    const std::vector<int> n = Numbers(s, 2, "point");
    return TPoint(n[0], n[1]);
}

std::string SkinRectToStr(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string SkinPointToStr(const TPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

TRect ReadRect(TCustomIniFile* F, const std::string& Section, const std::string& Ident) {
    return StrToSkinRect(F->ReadString(Section, Ident, "0,0,0,0"));
}

void WriteRect(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
               const TRect& R) {
    F->WriteString(Section, Ident, SkinRectToStr(R));
}

TPoint ReadPoint(TCustomIniFile* F, const std::string& Section, const std::string& Ident) {
    return StrToSkinPoint(F->ReadString(Section, Ident, "0,0"));
}

void WritePoint(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                const TPoint& P) {
    F->WriteString(Section, Ident, SkinPointToStr(P));
}

bool ReadBoolean(TCustomIniFile* F, const std::string& Section, const std::string& Ident) {
    return F->ReadInteger(Section, Ident, 0) == 1;
}

void WriteBoolean(TCustomIniFile* F, const std::string& Section, const std::string& Ident, bool B) {
    F->WriteInteger(Section, Ident, B ? 1 : 0);
}

// The words are matched in lower case only, so 'fsBold' sets nothing. No word is part of another,
// so the order of the tests does not matter.
TFontStyles StrToFontStyles(const std::string& s) {
    TFontStyles out;
    if (s.find("fsbold") != std::string::npos)
        out << fsBold;
    if (s.find("fsitalic") != std::string::npos)
        out << fsItalic;
    if (s.find("fsunderline") != std::string::npos)
        out << fsUnderline;
    if (s.find("fsstrikeout") != std::string::npos)
        out << fsStrikeOut;
    return out;
}

std::string FontStylesToStr(TFontStyles s) {
    std::string out;
    auto add = [&](TFontStyle st, const char* word) {
        if (!s.Contains(st))
            return;
        // Only words after the first get a comma: bold with underline gives 'fsbold,fsunderline'.
        if (!out.empty())
            out += ",";
        out += word;
    };
    add(fsBold, "fsbold");
    add(fsItalic, "fsitalic");
    add(fsUnderline, "fsunderline");
    add(fsStrikeOut, "fsstrikeout");
    return out;
}

TFontStyles ReadFontStyles(TCustomIniFile* F, const std::string& Section,
                           const std::string& Ident) {
    return StrToFontStyles(F->ReadString(Section, Ident, ""));
}

void WriteFontStyles(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                     TFontStyles S) {
    F->WriteString(Section, Ident, FontStylesToStr(S));
}

TspStretchType ReadStretchType(TCustomIniFile* F, const std::string& Section,
                               const std::string& Ident) {
    // Trimming and lower-casing come before the comparison, so ' SpstHorz ' still matches.
    const std::string s = LowerCase(Trim(F->ReadString(Section, Ident, "spstfull")));
    if (s == "spsthorz")
        return spstHorz;
    if (s == "spstvert")
        return spstVert;
    return spstFull;
}

void WriteStretchType(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                      TspStretchType T) {
    // Indexed by the enum value, so the order must follow TspStretchType. A new value needs a word
    // here and a test in ReadStretchType, which would otherwise load it as spstFull.
    static const char* const words[] = {"spstfull", "spsthorz", "spstvert"};
    F->WriteString(Section, Ident, words[T]);
}

TColor ReadColor(TCustomIniFile* F, const std::string& Section, const std::string& Ident,
                 TColor Default) {
    return static_cast<TColor>(F->ReadInteger(Section, Ident, Default));
}

void WriteColor(TCustomIniFile* F, const std::string& Section, const std::string& Ident, TColor C) {
    F->WriteInteger(Section, Ident, static_cast<int>(C));
}
