// Rectangle helpers, the nine-part copies of skin pictures and the state words of skin names.
// All rectangles are left, top, right, bottom in pixels.
#pragma once

#include <string>

#include <QImage>

#include "platform/skin/SkinValues.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/Geometry.h"

// State flags of painted things; bit order is the order of the state words.
using UcpStateFlags = unsigned;
inline constexpr UcpStateFlags ucpsSelected = 1u << 0;
inline constexpr UcpStateFlags ucpsFocused = 1u << 1;
inline constexpr UcpStateFlags ucpsActivated = 1u << 2;
inline constexpr UcpStateFlags ucpsDisabled = 1u << 3;
inline constexpr UcpStateFlags ucpsPressed = 1u << 4;

// The item painter's flags carry the same five bits.
using UcpItemStateFlags = unsigned;
inline constexpr UcpItemStateFlags ucpisSelected = ucpsSelected;
inline constexpr UcpItemStateFlags ucpisFocused = ucpsFocused;
inline constexpr UcpItemStateFlags ucpisActivated = ucpsActivated;
inline constexpr UcpItemStateFlags ucpisDisabled = ucpsDisabled;
inline constexpr UcpItemStateFlags ucpisPressed = ucpsPressed;

// Section words of skin rectangle names, and the default SkinPrefix.
inline constexpr const char* UcpSkinSectionViews = "Views";
inline constexpr const char* UcpSkinSectionItemViews = "ItemViews";
inline constexpr const char* UcpSkinSectionGroupHeaderViews = "GroupHeaderViews";
inline constexpr const char* UcpSkinSectionSubControls = "SubControls";
inline constexpr const char* UcpDefaultSkinPrefix = "Default";

// "Selected." "Focused." "Activated." "Disabled." "Pressed." for the set bits, in bit order.
std::string UcpStateToNamePrefix(UcpStateFlags State);
std::string ItemStateToNamePrefix(UcpItemStateFlags State);
// Words joined with "."; empty words are left out.
std::string UcpJoinSkinName(std::initializer_list<std::string> Words);

// Nine-part copy through the platform's alpha blend. Points are relative to their rectangle:
// TL is the inner top-left corner (border widths), BR the inner bottom-right one.
void UcpCreateSkinImage(HDC Src, const TRect& SrcRect, const TPoint& SrcTL, const TPoint& SrcBR,
                        HDC Dst, const TRect& DstRect, BLENDFUNCTION Blend);
void UcpCreateSkinImage(HDC Src, const TRect& SrcRect, const TPoint& SrcTL, const TPoint& SrcBR,
                        HDC Dst, const TRect& DstRect, const TPoint& DstTL, const TPoint& DstBR,
                        bool DrawMiddle, bool StretchLeft, bool StretchTop, bool StretchRight,
                        bool StretchBottom, bool StretchMiddle, TspStretchType StretchType,
                        BLENDFUNCTION Blend);

// Nine-part copy through the skin pack's image builder onto the target's canvas.
void UcpDrawSkinRect(const QImage& Skin, TBitmap* Target, const TRect& DstRect,
                     const TRect& SkinRect, const TPoint& TL, const TPoint& BR);
void UcpDrawSkinRect(const QImage& Skin, TBitmap* Target, const TRect& DstRect,
                     const TRect& SkinRect, const TRect& ClientRect, const TPoint& LT,
                     const TPoint& RT, const TPoint& LB, const TPoint& RB, bool DrawMiddle);

// Whether the client rectangle and the points lie within 0..width, 0..height of Rect.
bool UcpCheckSkinRectParam(const TRect& Rect, const TRect& ClientRect, const TPoint& P1,
                           const TPoint& P2, const TPoint& P3, const TPoint& P4);
// Premultiplies the colour bytes by the pixel's alpha.
void UcpScaleRgbByAlpha(TBitmap* Bitmap);

bool UcpPointInRect(const TRect& R, const TPoint& P);       // bounds included
bool UcpPointInRectStrict(const TRect& R, const TPoint& P); // right and bottom excluded
// Rectangles that only touch intersect when the first lies left of (or above) the second.
bool UcpIsRectsIntersect(const TRect& A, const TRect& B);
bool UcpIsRectInside(const TRect& A, const TRect& B);
// Not normalised: may come out empty or inverted.
TRect UcpIntersectRects(const TRect& A, const TRect& B);

// How a picture of one size is placed, centred, in a rectangle.
enum UcpStratchType { ucpstNone = 0, ucpstFit = 1, ucpstFill = 2 };
TRect UcpStratchRect(const TRect& Rect, const TSize& Size, int Type);

class TCanvas;
// The longest start of the text that fits the width in the canvas's font, with an ellipsis.
std::string UcpClipToWidth(const std::string& text, TCanvas* canvas, long width);
