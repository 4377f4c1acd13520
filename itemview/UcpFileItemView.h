// The standard painter for file collections: an image item without its picture asks its
// collection for a thumbnail of the size it is drawn at.
#pragma once

#include "itemview/UcpStandardListItemView.h"

class UcpFileItemView : public UcpStandardListItemView {
public:
    using UcpStandardListItemView::UcpStandardListItemView;
    void DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override;
};
