// The nine-part image builder: copies a piece of a skin picture into an area of another size,
// corners unscaled, edges and middle stretched or tiled.
#pragma once

#include <QImage>
#include <string>

#include "platform/skin/SkinValues.h"
#include "platform/vcl/graphics/Bitmap.h"

class TspDataSkinCustomControl;

// Builds into B (resized to W x H) the piece R of the picture SB. The old geometry (corner
// points LT, RT, LB, RB and client rectangle ClRect, all relative to R's top-left) cuts the
// source into corners, edges and middle; the new geometry cuts B the same way. An edge whose
// flag is set is stretched, otherwise tiled from its start with the last tile cut. The middle
// is drawn only with DrawClient: tiled both ways unless AStretch, else by AStretchType (whole,
// columns of the source width stretched to the full height, or rows of the source height
// stretched to the full width). Pixels are copied as they are, alpha included, unsmoothed.
void CreateSkinImage(const TPoint& LTPt, const TPoint& RTPt, const TPoint& LBPt, const TPoint& RBPt,
                     const TRect& ClRect, const TPoint& NewLTPt, const TPoint& NewRTPt,
                     const TPoint& NewLBPt, const TPoint& NewRBPt, const TRect& NewClRect,
                     TBitmap* B, TBitmap* SB, const TRect& R, int W, int H, bool DrawClient,
                     bool LS, bool TS, bool RS, bool BS, bool AStretch,
                     TspStretchType AStretchType);

// The same on images (the builder's core); false when the geometry does not fit the piece or B.
bool CreateSkinImage(const TPoint& LTPt, const TPoint& RTPt, const TPoint& LBPt, const TPoint& RBPt,
                     const TRect& ClRect, const TPoint& NewLTPt, const TPoint& NewRTPt,
                     const TPoint& NewLBPt, const TPoint& NewRBPt, const TRect& NewClRect,
                     QImage& B, const QImage& SB, const TRect& R, int W, int H, bool DrawClient,
                     bool LS, bool TS, bool RS, bool BS, bool AStretch,
                     TspStretchType AStretchType);

// A record's piece `Piece` (SkinRect or a state variant of the same size) grown to W x H by
// the record's geometry: the right and bottom points move with the size. An empty image when
// the picture or the piece is missing or the geometry does not fit the piece.
QImage CreateRecordImage(const TspDataSkinCustomControl* Rec, const QImage& Picture,
                         const TRect& Piece, int W, int H);

// A W x H picture of one colour as PNG bytes, for skins made by code.
std::string SolidColorPng(int W, int H, QRgb Color);
