/*
 * Requests a thumbnail sized to the draw rectangle for image items in a container, then runs the
 * inherited painting for any item.
 */
#include "itemview/UcpFileItemView.h"

#include "itemview/UcpContainer.h"
#include "itemview/UcpFileCollection.h"

void UcpFileItemView::DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) {
    if (auto* image = dynamic_cast<UcpImageFileItem*>(Item); image && Desc && Container()) {
        const TRect& r = Desc->GetDrawRect();
        image->LoadThumbnail(TSize(r.Width(), r.Height()), Container());
    }
    UcpStandardListItemView::DrawThumb(Item, Desc, State);
}
