// The painting half of the class library: colours, GDI-shaped device contexts, TFont / TPen /
// TBrush, TCanvas, TBitmap, TPicture and the picture classes.
#pragma once

#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"
#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/Geometry.h"
#include "platform/vcl/graphics/GraphicsObjects.h"
#include "platform/vcl/graphics/Picture.h"
