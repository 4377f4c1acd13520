// Value types, enumerations and status codes of the GDI+ classes (namespace Gdiplus).
#pragma once

#include "platform/vcl/graphics/Gdi.h"

#include <QTransform>

#include <cstdint>

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;
using GraphicsState = UINT;
using GraphicsContainer = UINT;
using LANGID = WORD;
using UINT16 = uint16_t;

// Ok is zero, so a Status used as a condition is true on failure; compare it with Ok instead of
// testing it as a success flag.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

// SmoothingModeAntiAlias and SmoothingModeAntiAlias8x4 share the value 4, so a switch can name
// just one of them as a case. The -1 of the Invalid entry lies outside the usable modes.
enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x4 = 4,
    SmoothingModeAntiAlias8x8 = 5,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

// SourceOver blends a colour with what is there by its alpha; SourceCopy overwrites the pixel,
// alpha included, so a transparent colour erases.
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
    CompositingQualityInvalid = -1,
    CompositingQualityDefault = 0,
    CompositingQualityHighSpeed = 1,
    CompositingQualityHighQuality = 2,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4,
};

// The values are bits: bold and underlined is 1 | 4 = 5. Test a style with &, because comparing 5
// with FontStyleBold would miss the bold bit.
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

// Near and far follow the reading direction: near is the left side for left-to-right text and the
// right side for right-to-left text.
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

// Single bits to be joined with |, for example NoWrap | LineLimit = 0x3000. The joined value is an
// integer and no longer one of the enumerators.
enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

// Exclude and Complement are mirror images. With an existing span 0..10 and a new span 5..15,
// Exclude keeps the old part outside the new one, 0..5, and Complement keeps the new part outside
// the old one, 10..15.
enum CombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

// Alternate is the even-odd rule, so a figure inside another one leaves a hole; Winding counts
// directions, so the hole appears only when the inner figure runs the opposite way.
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum LinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3,
};

enum WrapMode {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4,
};

enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

// The anchor caps start at 0x10, which keeps them apart from the plain caps 0 to 3.
enum LineCap {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
};

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

// Prepend makes the new operation act on a point before the existing matrix does. After a
// translation by 20, a prepended scale by 2 sends 10 to 10 * 2 + 20 = 40; appended, it would send
// it to (10 + 20) * 2 = 60.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// Bits: reading and writing in one lock is 1 | 2 = 3.
enum ImageLockMode {
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4,
};

enum ColorMatrixFlags {
    ColorMatrixFlagsDefault = 0,
    ColorMatrixFlagsSkipGrays = 1,
    ColorMatrixFlagsAltGray = 2,
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
};

enum BrushType {
    BrushTypeSolidColor = 0,
    BrushTypeHatchFill = 1,
    BrushTypeTextureFill = 2,
    BrushTypePathGradient = 3,
    BrushTypeLinearGradient = 4,
};

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// Eight values cover the combinations of quarter turns and flips, because some pairs give the same
// picture: a half turn plus a horizontal flip equals a vertical flip. The last two names are
// therefore aliases and can't be separate cases in a switch.
enum RotateFlipType {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX,
    RotateNoneFlipXY = Rotate180FlipNone,
};

inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
// ARGB holds straight colour and PARGB holds colour already multiplied by alpha: half-transparent
// pure red has a red byte of 255 in the first and about 128 in the second. Mixing them up darkens
// or overdrives translucent pixels.
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// One 32-bit number with alpha in the top byte, then red, green and blue. The channels are
// straight, so changing alpha needs no change to the others.
class Color {
public:
    // The default is opaque black, not transparent.
    constexpr Color() : argb_(0xFF000000u) {}
    constexpr Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    // Deliberately usable as an implicit conversion: the named constants below are plain ARGB
    // numbers, and this lets Color::Red stand where a Color is expected. The number must carry its
    // own alpha; 0x00FF0000 is fully transparent red.
    constexpr Color(ARGB argb) : argb_(argb) {}

    constexpr BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    constexpr BYTE GetAlpha() const { return GetA(); }
    constexpr BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    constexpr BYTE GetRed() const { return GetR(); }
    // The cast drops the higher channels after the shift: 0xFF008000 >> 8 is 0x00FF0080, and its
    // low byte gives 0x80 = 128.
    constexpr BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    constexpr BYTE GetGreen() const { return GetG(); }
    constexpr BYTE GetB() const { return static_cast<BYTE>(argb_); }
    constexpr BYTE GetBlue() const { return GetB(); }
    constexpr ARGB GetValue() const { return argb_; }
    void SetValue(ARGB argb) { argb_ = argb; }
    // A COLORREF has red in its lowest byte and no alpha, so the channels are taken apart and
    // reassembled and alpha becomes 255: 0x000000FF turns into 0xFFFF0000.
    void SetFromCOLORREF(COLORREF c) {
        argb_ = MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c));
    }
    // Alpha is lost here, so a translucent colour that goes to a COLORREF and back returns opaque.
    constexpr COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

    static constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        // Each byte is widened to the unsigned ARGB type before its shift; a BYTE would otherwise
        // be promoted to signed int, where 255 << 24 does not fit.
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) |
               (static_cast<ARGB>(g) << 8) | static_cast<ARGB>(b);
    }

    static constexpr ARGB Black = 0xFF000000u;
    static constexpr ARGB White = 0xFFFFFFFFu;
    static constexpr ARGB Red = 0xFFFF0000u;
    // Green is the half-bright green with 128 in its channel; full green (0, 255, 0) is Lime.
    static constexpr ARGB Green = 0xFF008000u;
    static constexpr ARGB Lime = 0xFF00FF00u;
    static constexpr ARGB Blue = 0xFF0000FFu;
    static constexpr ARGB Yellow = 0xFFFFFF00u;
    static constexpr ARGB Gray = 0xFF808080u;
    static constexpr ARGB Silver = 0xFFC0C0C0u;
    // Transparent white, which is not equal to the number 0x00000000 although both are invisible
    // when blended.
    static constexpr ARGB Transparent = 0x00FFFFFFu;

private:
    ARGB argb_;
};

struct Point {
    INT X = 0;
    INT Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    // Lets a Point be passed where a PointF is expected. REAL is a float, so coordinates beyond
    // 16,777,216 may be rounded.
    PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}
};

struct Size {
    INT Width = 0;
    INT Height = 0;
    Size() = default;
    Size(INT w, INT h) : Width(w), Height(h) {}
};

struct SizeF {
    REAL Width = 0;
    REAL Height = 0;
    SizeF() = default;
    SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};

// Stored as a corner and a size, so moving X or Y keeps the size and shifts the right and bottom
// edges along.
struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    // The right edge is exclusive: X = 10 and Width = 20 give 30, while the last column covered is
    // 29.
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    // Negative sizes count as empty; they are not turned round into a positive rectangle.
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Contains(INT x, INT y) const {
        // Left and top edges belong to the rectangle, right and bottom do not, so two adjoining
        // rectangles never both contain a point. With a zero or negative size no point can satisfy
        // both comparisons.
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
    void Offset(INT dx, INT dy) {
        X += dx;
        Y += dy;
    }
    // Grows by dx and dy on each side, so the centre stays put: (10, 10, 20, 20) inflated by 2 and
    // 3 becomes (8, 7, 24, 26). Negative amounts shrink it and may leave a negative size, which
    // IsEmptyArea reports as empty.
    void Inflate(INT dx, INT dy) {
        X -= dx;
        Y -= dy;
        Width += 2 * dx;
        Height += 2 * dy;
    }
};

struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    RectF(const PointF& p, const SizeF& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
    // Implicit, so calls that take a RectF accept a Rect as well.
    RectF(const Rect& r)
        : X(static_cast<REAL>(r.X)), Y(static_cast<REAL>(r.Y)), Width(static_cast<REAL>(r.Width)),
          Height(static_cast<REAL>(r.Height)) {}
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    // The result is written straight through the pointer, so p must not be null; the same holds
    // for s in GetSize.
    void GetLocation(PointF* p) const { *p = PointF(X, Y); }
    void GetSize(SizeF* s) const { *s = SizeF(Width, Height); }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Contains(REAL x, REAL y) const {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
    BOOL Contains(const PointF& p) const { return Contains(p.X, p.Y); }
    // The comparisons are strict, so rectangles that merely touch do not intersect: for 0..10 and
    // 10..20 the test 10 > 10 fails.
    BOOL IntersectsWith(const RectF& r) const {
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() &&
               GetBottom() > r.GetTop();
    }
    void Offset(REAL dx, REAL dy) {
        X += dx;
        Y += dy;
    }
    void Inflate(REAL dx, REAL dy) {
        X -= dx;
        Y -= dy;
        Width += 2 * dx;
        Height += 2 * dy;
    }
    static BOOL Intersect(RectF& out, const RectF& a, const RectF& b);
    static BOOL Union(RectF& out, const RectF& a, const RectF& b);
};

// The second number is a length, not an end index: (4, 3) names the characters 4, 5 and 6.
struct CharacterRange {
    INT First = 0;
    INT Length = 0;
    CharacterRange() = default;
    CharacterRange(INT first, INT length) : First(first), Length(length) {}
};

// Rows are the input channels red, green, blue, alpha and the constant 1; columns are the outputs.
// So m[3][3] scales alpha and row 4 adds offsets. The array has no initialiser: fill the matrix
// before use.
struct ColorMatrix {
    REAL m[5][5];
};

// Row y starts at Scan0 plus y * Stride bytes. Stride is signed and counts bytes, not pixels, so
// step through rows with it and never with Width.
struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    // The member has the same name as its type, so the type is written with its namespace to keep
    // the two apart.
    Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

// An affine transform on row vectors: x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy.
// QTransform uses the same layout, so elements pass over without transposing.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
        : t_(m11, m12, m21, m22, dx, dy) {}
    // The copy is allocated with new and belongs to the caller.
    Matrix* Clone() const { return new Matrix(*this); }
    Status Reset() {
        t_.reset();
        return Ok;
    }
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status Rotate(REAL degrees, MatrixOrder order = MatrixOrderPrepend);
    Status Multiply(const Matrix* m, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();
    Status TransformPoints(PointF* points, INT count = 1) const;
    Status TransformPoints(Point* points, INT count = 1) const;
    Status GetElements(REAL* m) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
        // QTransform takes a full 3x3 matrix by rows; the third column 0, 0, 1 keeps the transform
        // affine, without perspective.
        t_.setMatrix(m11, m12, 0, m21, m22, 0, dx, dy, 1);
        return Ok;
    }
    REAL OffsetX() const { return static_cast<REAL>(t_.dx()); }
    REAL OffsetY() const { return static_cast<REAL>(t_.dy()); }
    BOOL IsIdentity() const { return t_.isIdentity(); }
    BOOL IsInvertible() const { return t_.isInvertible(); }

    // Refers to the member itself, so it changes with the Matrix and must not be kept beyond its
    // lifetime.
    const QTransform& ToQTransform() const { return t_; }
    void SetQTransform(const QTransform& t) { t_ = t; }

private:
    QTransform t_;
};

// Startup and shutdown do nothing: the engine needs no global state.
struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

} // namespace Gdiplus
