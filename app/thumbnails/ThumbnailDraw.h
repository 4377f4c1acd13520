// The preview's side of the thumbnails: the size a page's thumbnail gets, drawing one
// thumbnail (the handling of WM_DRAWTHUMBNAIL) and centring the grid in its container.
#pragma once

#include "app/preparation/OfficeServices.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "itemview/UcpWrappedLineView.h"
#include "platform/vcl/graphics/Geometry.h"

namespace AppThumbnails {

inline constexpr int kThumbWidth = 142;
inline constexpr int kThumbHeight = 182;

// Width 142 with the page's proportions, limited to height 182; 142 x 182 for an unknown or
// degenerate page size.
TSize ThumbnailSize(bool SizeKnown, double WidthMm, double HeightMm);
TSize ThumbnailSizeForPage(const AppServices::KivOfficeFile& File, LONG Page);

// Renders page `Page` through the office-file object and appends an item captioned Page + 1
// holding the picture to the collection. Null (nothing added) when there is no object, the
// page is out of range or the page cannot be drawn.
UcpStandardListItem* DrawThumbnail(const AppServices::KivOfficeFile& File, LONG Page,
                                   UcpStandardListCollection* Collection);

// The view's left offset that centres the columns in the container's client width.
int CentredLeftOffset(int ClientWidth, int ItemWidth, int ItemSpacing);
void CentreGrid(UcpContainer* Container, UcpWrappedLineView* View);

// Sets up the preview's grid: the view's item sizes, skin name and prefix, no drag and drop,
// the collection's single global selection (it owns its items), and the painter's layout 2,
// alignment 1, size 200.
void SetupGrid(UcpContainer* Container, UcpWrappedLineView* View,
               UcpStandardListCollection* Collection, UcpStandardListItemView* ItemView);

} // namespace AppThumbnails
