// The GDI calls the code makes through a device context. An HDC is a painting context over a
// QPainter: either its own painter on an image (a TBitmap's canvas, a memory DC made by
// CreateCompatibleDC with a bitmap selected), or a painter lent by someone else (a control's
// paint event, a printer page) through GdiDC::BindPainter. GDI state (selected pen, brush and
// font, text and background colours, background mode, clip region, viewport origin, current
// position) lives in the context and is applied to the painter for every call, so several users
// of one painter (TCanvas, the GDI calls, Gdiplus::Graphics) never see each other's settings.
//
// Coordinates are pixels of the device; the viewport origin moves logical coordinates. Narrow
// strings are UTF-8; the W forms take UTF-16. UI thread only, like every canvas.
#pragma once

#include "platform/vcl/graphics/GdiObjects.h"

#include <QPainter>
#include <QPoint>
#include <QTransform>

#include <memory>
#include <string>
#include <vector>

struct GdiDC;
using HDC = GdiDC*;

// Background modes, ROP2 codes, stretch modes, text alignment.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_DELETESCANS = 3;
inline constexpr int STRETCH_HALFTONE = 4;
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// Raster operations of the blits.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;

// Region results and combine modes.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// DrawText flags.
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_TABSTOP = 0x80;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_EXTERNALLEADING = 0x200;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_INTERNAL = 0x1000;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_MODIFYSTRING = 0x10000;
inline constexpr UINT DT_RTLREADING = 0x20000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
inline constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x80000;
inline constexpr UINT DT_HIDEPREFIX = 0x100000;
inline constexpr UINT DT_PREFIXONLY = 0x200000;

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x2;
inline constexpr UINT ETO_CLIPPED = 0x4;

// GetDeviceCaps indexes.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// DrawEdge.
inline constexpr UINT BDR_RAISEDOUTER = 0x1;
inline constexpr UINT BDR_SUNKENOUTER = 0x2;
inline constexpr UINT BDR_RAISEDINNER = 0x4;
inline constexpr UINT BDR_SUNKENINNER = 0x8;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x1;
inline constexpr UINT BF_TOP = 0x2;
inline constexpr UINT BF_RIGHT = 0x4;
inline constexpr UINT BF_BOTTOM = 0x8;
inline constexpr UINT BF_RECT = 0xF;
inline constexpr UINT BF_ADJUST = 0x2000;

// Blend function of AlphaBlend.
inline constexpr BYTE AC_SRC_OVER = 0;
inline constexpr BYTE AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    char tmFirstChar = 0x20;
    char tmLastChar = '~';
    char tmDefaultChar = '?';
    char tmBreakChar = ' ';
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICA;

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// Device-independent bitmap headers of GetDIBits / SetDIBits / StretchDIBits.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: rows bottom-up
    WORD biPlanes = 1;
    WORD biBitCount = 32;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// The painting context behind an HDC.
struct GdiDC {
    // Everything SaveDC keeps.
    struct State {
        HFONT fontHandle = nullptr;
        LOGFONTA font;
        HPEN penHandle = nullptr;
        LOGPEN pen;
        HBRUSH brushHandle = nullptr;
        LOGBRUSH brush;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int stretchMode = BLACKONWHITE;
        UINT textAlign = TA_LEFT | TA_TOP;
        QPoint pos;
        bool hasClip = false;
        QRegion clip; // device coordinates
        QPoint viewportOrg;
        QPoint windowOrg;
    };

    GdiDC();
    ~GdiDC();
    GdiDC(const GdiDC&) = delete;
    GdiDC& operator=(const GdiDC&) = delete;

    // Paints on an image with a painter of its own (opened on first use). The image must
    // outlive the binding; call with nullptr to detach.
    void SetTargetImage(QImage* image);
    // The same for a bitmap handle; the bitmap then knows which context paints on it.
    void SetTargetBitmap(HBITMAP bitmap);
    QImage* TargetImage() const { return target_; }

    // Lends an outside painter (a control's paint event, a printer page). Its transform and clip
    // at this moment become the device space of the context (a graphic control painting into
    // its parent translates and clips the painter first). updateRegion, in those coordinates
    // and optional, is the system clip of the paint, as GetClipBox reports it. Unbind before
    // the painter ends; the painter's own state is restored then.
    void BindPainter(QPainter* painter, const QRegion* updateRegion = nullptr);
    void UnbindPainter();
    bool IsBound() const { return external_ != nullptr; }

    // Ends the own painter so that the image may be read, resized or replaced; it reopens on
    // the next call that paints.
    void ReleasePainter();
    // Back to a fresh context's state (stock objects, no clip, origin 0, nothing saved).
    void ResetState();

    // The painter ready for a GDI call in logical coordinates, with the clip and raster mode
    // applied; null when there is nothing to paint on.
    QPainter* Prepare();
    // The device-space transform of the painter (without the viewport origin).
    QTransform BaseTransform() const { return base_; }
    // The clip to apply in device space (system clip and the context's clip), or false.
    bool EffectiveClip(QRegion& out) const;
    // The device rectangle (size of the image or of the painted device).
    QRect DeviceRect() const;
    // What drawing can reach: the device, the lent painter's clip, the update area and the
    // context's clip (device coordinates).
    QRegion VisibleRegion() const;
    // The pixels readable as a blit source, when the context paints on an image.
    const QImage* SourceImage() const;
    QImage* MutableImage();
    // Logical to device offset.
    QPoint Offset() const { return st.viewportOrg - st.windowOrg; }
    int DpiX() const;
    int DpiY() const;
    QFont Font() const;

    State st;
    std::vector<State> saved;
    HBITMAP selectedBitmap = nullptr; // memory DCs
    bool memoryDC = false;

private:
    QImage* target_ = nullptr;
    HBITMAP targetBitmap_ = nullptr;
    std::unique_ptr<QPainter> own_;
    QPainter* external_ = nullptr;
    QTransform base_;
    bool baseHasClip_ = false;
    QRegion baseClip_;
    bool hasSystemClip_ = false;
    QRegion systemClip_;
};

int MulDiv(int number, int numerator, int denominator);

// Contexts and objects.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ object, int size, void* out);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HBRUSH GetSysColorBrush(int index);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HFONT CreateFontIndirect(const LOGFONTA* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);
int GetDeviceCaps(HDC dc, int index);
inline BOOL GdiFlush() {
    return TRUE;
}

// Attributes.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* out);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);

// Lines and shapes (the pen outlines, the brush fills; right and bottom edges excluded).
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* out);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int w, int h);

// Text.
BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int length);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const INT* dx);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT length, const INT* dx);
// length -1: zero-terminated. Answers the text height (GDI's meaning), 0 on failure.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
int DrawText(HDC dc, const char16_t* text, int length, RECT* rect, UINT format);
int DrawTextEx(HDC dc, const char* text, int length, RECT* rect, UINT format,
               DRAWTEXTPARAMS* params);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int length, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm);
inline BOOL TextOutA(HDC dc, int x, int y, const char* t, int n) {
    return TextOut(dc, x, y, t, n);
}
inline BOOL TextOutW(HDC dc, int x, int y, const char16_t* t, int n) {
    return TextOut(dc, x, y, t, n);
}
inline BOOL ExtTextOutA(HDC dc, int x, int y, UINT o, const RECT* r, const char* t, UINT n,
                        const INT* dx) {
    return ExtTextOut(dc, x, y, o, r, t, n, dx);
}
inline BOOL ExtTextOutW(HDC dc, int x, int y, UINT o, const RECT* r, const char16_t* t, UINT n,
                        const INT* dx) {
    return ExtTextOut(dc, x, y, o, r, t, n, dx);
}
inline int DrawTextA(HDC dc, const char* t, int n, RECT* r, UINT f) {
    return DrawText(dc, t, n, r, f);
}
inline int DrawTextW(HDC dc, const char16_t* t, int n, RECT* r, UINT f) {
    return DrawText(dc, t, n, r, f);
}
inline BOOL GetTextExtentPoint32A(HDC dc, const char* t, int n, SIZE* s) {
    return GetTextExtentPoint32(dc, t, n, s);
}
inline BOOL GetTextExtentPoint32W(HDC dc, const char16_t* t, int n, SIZE* s) {
    return GetTextExtentPoint32(dc, t, n, s);
}

// Clipping (IntersectClipRect and ExcludeClipRect take logical coordinates, regions device
// coordinates).
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int GetClipBox(HDC dc, RECT* rect);
// 1 and a copy in region when the context has a clip, 0 when it has none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);

// Blits. The source context must paint on an image (a bitmap canvas or a memory DC).
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
// Pixels of the source equal to the key colour are left out.
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT keyColor);
// With AC_SRC_ALPHA the source bytes are premultiplied blue, green, red, alpha.
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);

// Device-independent bits of 32 (or 24) bits per pixel; a positive height means bottom-up rows.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Qt helpers for the other layers.
QColor QColorFromColorRef(COLORREF c);
COLORREF ColorRefFromQColor(const QColor& c);
// `length` UTF-16 units of `text`, or up to its terminator when `length` is negative.
QString QStringFromUtf16(const char16_t* text, int length = -1);
// A caption without its hotkey markers: each '&' marks the next character, "&&" is one '&'.
QString StripHotkeyPrefix(const QString& s);
// A copy of the bits described by a DIB header as a top-down 32-bit image.
QImage ImageFromDIB(const void* bits, const BITMAPINFO* info);
