// The standard painter's columns layout: the item's picture and caption in the first column and
// its sub-item texts in the others, at the places the stack view's columns give.
#include "itemview/UcpColumns.h"
#include "itemview/UcpStackView.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

// Null when the painter is not in a stack view or that view has columns switched off; otherwise
// GetColumns makes the columns if need be.
UcpColumns* ColumnsOf(UcpItemView* Painter) {
    auto* view = dynamic_cast<UcpStackView*>(Painter->View());
    return view && view->UseColumns() ? view->GetColumns() : nullptr;
}

} // namespace

// Splits the row from left to right, one piece per visible column. Each piece's area has to be
// read right after its SplitAbs, since GetClientArea reports the painter's latest rectangle.
void UcpStandardListItemView::DrawColumns(UcpItem* Item, UcpDrawDescriptor* Desc,
                                          UcpItemStateFlags State) {
    UcpColumns* cols = ColumnsOf(this);
    if (!cols || cols->GetCount() == 0 || !Desc)
        return;
    auto drawIn = [&](const TRect& area, auto&& draw) {
        Desc->PushState();
        Desc->GetDrawRect() = area;
        draw();
        Desc->PopState();
    };
    painter_->BeginLayout(BuildBackgroundRectNamePrefix(Item, Desc, State), Desc);
    painter_->BeginRowAbs(0);
    for (int i = 0; i < cols->GetCount(); ++i) {
        UcpColumn* col = cols->GetItem(i);
        // A hidden column takes no width but keeps its index, so the later columns still show
        // their own sub-items.
        if (!col->Visible())
            continue;
        painter_->SplitAbs(col->Width());
        const TRect a = GetClientArea();
        if (a.Width() <= 0)
            continue;
        // The test is on the index, not on the first visible column: if column 0 is hidden,
        // neither picture nor caption is drawn.
        if (i > 0) {
            drawIn(a, [&] { DrawColumn(Item, Desc, i, State); });
            continue;
        }
        const int t = ThumbExtent(a.Width());
        drawIn(TRect(a.left, a.top, a.left + t, a.bottom), [&] { DrawThumb(Item, Desc, State); });
        // Leaves 3 pixels between picture and caption. In a column 120 wide with a picture extent
        // of 32, the text starts at 35; if nothing is left after the gap, the caption is dropped.
        if (a.left + t + 3 < a.right)
            drawIn(TRect(a.left + t + 3, a.top, a.right, a.bottom),
                   [&] { DrawTextA(Item, Desc, State); });
    }
    painter_->EndRow();
    painter_->EndLayout();
}

// Column n shows sub-item n - 1, because column 0 holds the caption. An item with two sub-items
// fills columns 1 and 2 and leaves column 3 blank.
void UcpStandardListItemView::DrawColumn(UcpItem* Item, UcpDrawDescriptor* Desc, int ColumnIndex,
                                         UcpItemStateFlags State) {
    UcpColumns* cols = ColumnsOf(this);
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    if (!cols || !item || !Desc || !Desc->Canvas() || ColumnIndex < 1 ||
        ColumnIndex >= cols->GetCount() ||
        ColumnIndex > static_cast<int>(item->GetSubItems().size()))
        return;
    const std::string& text = item->GetSubItems()[ColumnIndex - 1];
    UcpColumn* col = cols->GetItem(ColumnIndex);
    // The clear brush keeps the row's background visible behind the text.
    Desc->Canvas()->Brush()->SetStyle(bsClear);
    if (!item->IsAvailable() && !(State & ucpisSelected))
        Desc->Canvas()->Font()->SetColor(UnavailableTextColor());
    UcpDrawAlignedText(Desc->Canvas(), Desc->GetDrawRect(), text, col->Alignment(), col->Margin());
}
