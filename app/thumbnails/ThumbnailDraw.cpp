#include "app/thumbnails/ThumbnailDraw.h"

#include <algorithm>
#include <memory>

#include "components/MediaUtils.h"
#include "platform/com/ComPtr.h"

namespace AppThumbnails {

TSize ThumbnailSize(bool SizeKnown, double WidthMm, double HeightMm) {
    if (!SizeKnown || !(WidthMm > 0) || !(HeightMm > 0))
        return TSize(kThumbWidth, kThumbHeight);
    const double ratio = HeightMm / WidthMm;
    int width = kThumbWidth;
    int height = static_cast<int>(ratio * kThumbWidth);
    if (height > kThumbHeight) {
        height = kThumbHeight;
        width = static_cast<int>(kThumbHeight / ratio);
    }
    // A sliver of a page still gets a pixel, so every page keeps its thumbnail.
    return TSize(std::max(1, width), std::max(1, height));
}

TSize ThumbnailSizeForPage(const AppServices::KivOfficeFile& File, LONG Page) {
    double w = 0, h = 0;
    const bool known = File && SUCCEEDED(File.GetPageSize(Page, &w, &h));
    return ThumbnailSize(known, w, h);
}

UcpStandardListItem* DrawThumbnail(const AppServices::KivOfficeFile& File, LONG Page,
                                   UcpStandardListCollection* Collection) {
    if (!File || !Collection || Page < 0 || Page >= File.GetPageCount())
        return nullptr;
    // Thumbnail i stands for page i, and pages are asked for in order: a repeated request
    // adds nothing, and one past the next (a request the previous document's worker sent
    // before a tab switch, delivered into the emptied grid) must not be filed here.
    if (Page != Collection->GetCount())
        return nullptr;

    const TSize size = ThumbnailSizeForPage(File, Page);
    std::unique_ptr<TBitmap> picture;
    com::ComPtr<IUnknown> frame;
    if (Mediautils::CreateVideoData(size.cx, size.cy, 1, 1, &frame) &&
        SUCCEEDED(File.DrawPage(Page, frame.Get()))) {
        TBitmap* made = nullptr;
        if (Mediautils::VideoDataToBitmap(frame.Get(), &made))
            picture.reset(made);
    }
    frame.Reset();

    // A page that cannot be drawn still gets its (empty) item, so that the items keep
    // standing for the pages of the same numbers.
    auto* item = new UcpStandardListItem(std::to_string(Page + 1));
    if (picture) {
        auto* holder = new UcpBitmapContainer();
        holder->Bitmap()->Assign(picture.get());
        item->SetGraphicContainer(holder);
        holder->Release(); // the item holds it now
    }
    Collection->Add(item);
    return item;
}

int CentredLeftOffset(int ClientWidth, int ItemWidth, int ItemSpacing) {
    const int step = std::max(1, ItemWidth + ItemSpacing);
    const int n = std::max(1, (ClientWidth - ItemWidth) / step + 1);
    const int rest = ClientWidth - (ItemSpacing * (n - 1) + ItemWidth * n);
    return rest < ItemWidth ? rest / 2 : 2;
}

void CentreGrid(UcpContainer* Container, UcpWrappedLineView* View) {
    if (!Container || !View)
        return;
    int c = Container->ClientWidth();
    if (Container->VertScrollBarVisible())
        c -= Container->VertScrollBarWidth();
    UcpItemsOffsets o = View->ItemsOffsets();
    o.Left = CentredLeftOffset(c, View->ItemWidth(), View->ItemSpacing());
    View->SetItemsOffsets(o);
}

void SetupGrid(UcpContainer* Container, UcpWrappedLineView* View,
               UcpStandardListCollection* Collection, UcpStandardListItemView* ItemView) {
    if (View) {
        View->SetSkinDataName("UcpItemView");
        View->SetSkinPrefix("Default");
        View->SetItemWidth(160);
        View->SetItemHeight(220);
        View->SetItemSpacing(10);
        View->SetAllowDragDrop(false);
        View->GetSelectedItems()->SetGlobal(true);
    }
    if (Collection) {
        Collection->GetSelectedItems()->SetMultiSelect(false);
        Collection->AllowItemsDestroying = true;
    }
    if (ItemView) {
        ItemView->SetLayout(lThumbText);
        ItemView->SetThumbAlignment(taThumbTop);
        ItemView->SetThumbSize(200);
    }
    if (Container) {
        Container->SetSkinDataName("UcpItemView");
        Container->SetView(View);
        Container->SetCollection(Collection);
        Container->SetItemView(ItemView);
    }
}

} // namespace AppThumbnails
