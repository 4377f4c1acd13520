// GDI-shaped object handles (HFONT, HPEN, HBRUSH, HBITMAP, HRGN) over Qt values. A handle is a
// pointer to one of these records; DeleteObject frees it. A device context (HDC, Gdi.h) keeps
// copies of the values it selected, so painting never reads a freed pen, brush or font.
#pragma once

#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/Geometry.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <string>

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

struct GdiDC;

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiKind kind;
    bool stock = false; // stock objects are never freed
    int selectedIn = 0; // device contexts holding it selected (bitmaps)
};

using HGDIOBJ = GdiObject*;

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;

// Font weights and qualities.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;

// Pen styles.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;

// Brush styles and hatches.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = 1;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr LONG HS_HORIZONTAL = 0;
inline constexpr LONG HS_VERTICAL = 1;
inline constexpr LONG HS_FDIAGONAL = 2;
inline constexpr LONG HS_BDIAGONAL = 3;
inline constexpr LONG HS_CROSS = 4;
inline constexpr LONG HS_DIAGCROSS = 5;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    ULONG_PTR lbHatch = 0;
};

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(GdiKind::Font) {}
    LOGFONTA lf;
};

struct GdiPen : GdiObject {
    GdiPen() : GdiObject(GdiKind::Pen) {}
    LOGPEN lp;
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(GdiKind::Brush) {}
    LOGBRUSH lb;
};

// The pixels of a bitmap: 32 bits per pixel, bytes blue, green, red, fourth byte in memory,
// rows top-down. The QImage is Format_RGB32 (the fourth byte is carried but not drawn with),
// ARGB32 or ARGB32_Premultiplied; switching between them never touches the bytes.
struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(GdiKind::Bitmap) {}
    ~GdiBitmap() override;
    QImage image;
    // The context whose own painter is open on the image; direct writes to the bytes end that
    // painter first (ReleasePainter), so it never paints into a stale buffer.
    GdiDC* paintingDC = nullptr;
    void ReleasePainter();
};

struct GdiRegion : GdiObject {
    GdiRegion() : GdiObject(GdiKind::Region) {}
    QRegion region;
};

using HFONT = GdiFont*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HBITMAP = GdiBitmap*;
using HRGN = GdiRegion*;
using HPALETTE = void*;

// Font names missing here map to installed faces (DejaVu); more pairs can be added.
QString MapFontName(const std::string& name);
void SetFontSubstitute(const std::string& name, const std::string& installedFamily);

// The Qt font of a logical font. A negative height is the character (em) height in pixels, a
// positive one the cell height (ascent + descent), 0 the default height.
QFont FontFromLogFont(const LOGFONTA& lf);

// A new bitmap handle of the size given, pixels zero (black, fourth byte 0).
HBITMAP NewBitmapHandle(int width, int height);
