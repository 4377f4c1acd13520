// The main window's tab strip: its layout and tab widths, the drawing of each tab, the tab
// hints and the files menu beside it.
#include "app/main/MainForm.h"

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/main/AppDataModule.h"
#include "app/main/MainImages.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinControls.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinPng.h"
#include "platform/text/Text.h"
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <filesystem>

namespace {

// Lower bound for tabs when several are open. Once the room per tab falls below it, LayoutTabStrip
// brings in the previous and next buttons.
constexpr int kMinTabWidth = 69;
constexpr int kMaxTabWidth = 182;
constexpr int kSingleTabLongWidth = 300;
// Counted in characters, not bytes: a sole tab with a caption longer than this gets the fixed
// width above.
constexpr size_t kSingleTabLongCaption = 100;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é" is
// stored as C3 A9, and only C3 is counted, so it gives 1.
size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (const unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

int TfrmMain::MenuButtonMargin() const {
    // The default skin's frame takes 20 pixels more on the right.
    const TspSkinData* skin = appdlg::SkinData();
    return skin && skin->SkinIndex() == 4 ? 22 : 2;
}

// With a panel of 1000, two buttons of 24 each and a margin of 2, the room is 1000 - 24 - 24 - 14
// = 938; a margin of 22 makes it 918. A very narrow panel can give a negative result, which the
// callers treat as too little room per tab.
int TfrmMain::TabRoom() const {
    // The menu button's margin beyond the usual 2 pixels comes off the tabs' room too, or the
    // last tab runs under the add button.
    return PanelTabControl->Width() - btnAddTab->Width() - btnMenuFiles->Width() - 14 -
           (MenuButtonMargin() - 2);
}

// Shares the room evenly and clamps the result. With a room of 938, 3 tabs would get 312 each and
// are held to 182, 10 tabs get 93, and 20 tabs would get 46 and end at 69.
void TfrmMain::UpdateTabWidth() {
    const int count = GetTabCount();
    if (count == 0)
        return;
    // Stays 0 for a sole tab with a caption of ordinary length; tabFiles_DrawSkinTab then draws
    // the caption without an ellipsis.
    int width = 0;
    if (count == 1) {
        if (CharCount(tabFiles->Tabs()->Strings(0)) > kSingleTabLongCaption)
            width = kSingleTabLongWidth;
    } else {
        const int available = TabRoom();
        width = available / count;
        if (width < kMinTabWidth)
            width = (available - btnFilePrev->Width() - btnFileNext->Width() - 8) / count;
        width = std::clamp(width, kMinTabWidth, kMaxTabWidth);
    }
    if (width != tabFiles->TabWidth())
        tabFiles->SetTabWidth(width);
}

// Chooses between scroll mode and the plain strip by the same TabRoom and minimum width that
// UpdateTabWidth uses, so both change over at the same number of tabs. The tab width should be up
// to date before the call, because the add button is placed by the last tab's rectangle.
void TfrmMain::LayoutTabStrip() {
    const int width = PanelTabControl->Width();
    const int count = GetTabCount();
    // Placed first, since the add button's position is worked out from this button's left edge in
    // both modes.
    btnMenuFiles->SetLeft(width - btnMenuFiles->Width() - MenuButtonMargin());
    TAnchors anchors{akLeft, akTop};
    if (count > 0) {
        tabFiles->SetVisible(true);
        const int perTab = TabRoom() / count;
        if (perTab < kMinTabWidth) {
            // Scroll mode: the tabs sit between the previous and next buttons.
            btnAddTab->SetLeft(btnMenuFiles->Left() - btnAddTab->Width());
            anchors = TAnchors{akTop, akRight};
            // Sets aside three buttons at the next button's width, the menu button and 20 pixels.
            // A panel of 600 with buttons of 20 and 24 leaves 600 - 60 - 24 - 20 = 496.
            const int w = width - 3 * btnFileNext->Width() - btnMenuFiles->Width() - 20;
            if (tabFiles->Width() != w)
                tabFiles->SetWidth(w);
            tabFiles->SetLeft(btnFilePrev->Left() + btnFilePrev->Width());
            btnFilePrev->SetVisible(true);
            btnFileNext->SetVisible(true);
        } else {
            // The strip first: while it is still as narrow as in scroll mode, its tabs are
            // scrolled and the last one's edge lies short of where it will be drawn.
            btnFilePrev->SetVisible(false);
            btnFileNext->SetVisible(false);
            if (tabFiles->Width() != width)
                tabFiles->SetWidth(width);
            tabFiles->SetLeft(10);
            const TRect last = tabFiles->TabRect(count - 1);
            // TabRect counts from the strip's own edge, so the strip's offset of 10 is added, then
            // a gap of 10. With the menu button at 950 and an add button 24 wide, a last tab
            // ending at 560 puts the add button at 580. One ending at 900 would give 920, and 944
            // is past 918, so the button docks at 926 and is anchored to the right.
            int left = 10 + last.Right + 10;
            if (left + btnAddTab->Width() > btnMenuFiles->Left() - 32) {
                left = btnMenuFiles->Left() - btnAddTab->Width();
                anchors = TAnchors{akTop, akRight};
            }
            btnAddTab->SetLeft(left);
        }
    } else {
        btnFilePrev->SetVisible(false);
        btnFileNext->SetVisible(false);
        tabFiles->SetVisible(false);
        btnAddTab->SetLeft(0);
    }
    if (!(btnAddTab->Anchors() == anchors))
        btnAddTab->SetAnchors(anchors);
    // Depends on the add button's final position, so it comes after all the branches. Outside
    // scroll mode the button is moved too, but stays hidden.
    btnFileNext->SetLeft(btnAddTab->Left() - btnFileNext->Width() - 2);
    btnFilePrev->SetLeft(2);
    // The buttons lie over the strip.
    for (TControl* b : {btnFilePrev, btnFileNext, btnAddTab, btnMenuFiles})
        b->BringToFront();
    Invalidate();
}

// Tab i and record i belong together by index alone, and the loop stops at the shorter of the two
// lists.
void TfrmMain::RefreshTabCaptions() {
    // The preparation progress is drawn on the tab; the caption is the document's name, with
    // a mark on a document the last run could not convert until it is looked at.
    TStrings* tabs = tabFiles->Tabs();
    if (closingAll_) {
        // Tabs and records are paired again at the end of Close All.
        tabFiles->Invalidate();
        return;
    }
    for (int i = 0; i < tabs->Count() && i < documents_.Count(); ++i) {
        const TDocumentInfo* record = documents_.Get(i);
        if (!record)
            continue;
        std::string caption = record->GetDisplayName();
        if (record->HasState(dsConvertError))
            caption = "\u26A0 " + caption;
        // Unchanged captions are not written again. The repaint after the loop is still needed,
        // because the icon and the percentage come from the record and can change while the
        // caption does not.
        if (tabs->Strings(i) != caption)
            tabs->SetString(i, caption);
    }
    tabFiles->Invalidate();
}

// Runs ahead of the strip's saved window procedure. Background erasing is answered here and goes
// no further; other messages, mouse leave included, are passed on.
void TfrmMain::TabStripWindowProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // The skinned strip paints all of itself.
        Message.Result = 1;
        return;
    case WM_MOUSELEAVE:
        // Without this reset, coming back to the same tab would show no hint, since
        // tabFiles_MouseMove ignores the tab it already holds.
        hoveredTab_ = -1;
        SkinHint->HideHint();
        break;
    default:
        break;
    }
    if (savedTabProc_)
        savedTabProc_(Message);
}

// Draws one tab's icon and caption, both centred on the tab's middle line and moved by shift. For
// a tab 24 high at top 0 with images 16 high, the icon's top is 12 - 1 - 8 = 3 when the lowest bit
// of state is set, and 5 otherwise.
void TfrmMain::tabFiles_DrawSkinTab(int index, const TRect& rect, TCanvas* canvas, int state) {
    if (index < 0 || index >= GetTabCount())
        return;
    // The strip can hold more tabs than there are records; such a tab gets its caption but no icon
    // or percentage.
    TDocumentInfo* record = index < documents_.Count() ? documents_.Get(index) : nullptr;
    std::string caption = tabFiles->Tabs()->Strings(index);
    // The selected tab stands one pixel higher.
    const int shift = (state & 1) ? -1 : 1;
    const int tabHeight = rect.Height();
    // An empty caption is measured by sample letters, so the text rectangle still has a line's
    // height.
    const int textHeight = canvas->TextHeight(caption.empty() ? std::string("Wg") : caption);
    const int textTop = rect.top + tabHeight / 2 + shift - textHeight / 2;
    const int iconTop = rect.top + tabHeight / 2 + shift - TabImages->Height() / 2;
    TRect text(rect.left + TabImages->Width() + 8, textTop, rect.right - 20, textTop + textHeight);
    if (record && record->HasState(dsPreparing) && !record->HasState(dsError)) {
        // Progress counts in steps of 10000 to the percent, so 430000 is shown as "43 %". The name
        // is fitted first and the percentage joined to it afterwards.
        const std::string progress = std::to_string(record->Progress() / 10000) + " %";
        caption = TAppCaptionFitting::MergeCaptionSuffix(
            TAppCaptionFitting::FitCaption(caption, text, canvas), 6, canvas, progress);
    }
    if (record && target_ != 0) {
        int icon = static_cast<int>(record->Preview.IconIndex);
        // An error takes precedence over the cannot-convert icon, and both replace the document's
        // own.
        if (record->HasState(dsError))
            icon = mainimages::kIconError;
        else if (!CanConvertDocument(record))
            icon = mainimages::kIconCannotConvert;
        // An index outside the list, such as -1 for no icon, draws nothing.
        if (icon >= 0 && icon < TabImages->Count())
            TabImages->Draw(canvas, rect.left + 6, iconTop, icon);
    }
    canvas->Brush()->SetStyle(bsClear);
    // DT_NOPREFIX keeps an ampersand in a file name as a plain character instead of underlining
    // the next letter.
    UINT flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (tabFiles->TabWidth() > 0)
        flags |= DT_END_ELLIPSIS;
    canvas->TextRect(text, caption, flags);
}

// Returns an empty string for a tab without a record, and tabFiles_MouseMove then shows no hint. A
// skipped format gets just the welcome page text.
std::string TfrmMain::TabHint(int index) {
    TDocumentInfo* record = nullptr;
    if (!(GetDocument(index, &record) & dfRecord))
        return {};
    if (record->SourceFormat() == fcSkipped)
        return Text("capWelcomePage");
    std::string folder = std::filesystem::path(record->FileName).parent_path().string();
    // Stops at one character so that the root folder is still shown as "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string hint =
        Text("cDocument") + ": " + record->GetDisplayName() + "\n" + Text("cPath") + ": " + folder;
    // A conversion error is reported in preference to a preparation error. In this state Progress
    // is read as the failure's reason, not as a percentage.
    if (record->HasState(dsConvertError))
        hint += "\n" + KIVUTILS::FormatString(
                           siLang->GetTextOrDefault("hintConvertFailed", "Not converted: %1"),
                           appdlg::ConversionFailureReason(record->Progress()));
    else if (record->HasState(dsPrepareError))
        hint += "\n" + siLang->GetTextOrDefault("hintOpenFailed",
                                                "The document could not be opened: it is "
                                                "damaged or its format is not supported.");
    // Added after any failure line, so one hint can carry both.
    if (!CanConvertDocument(record))
        hint += "\n" + Text("hintDocNotAvailable");
    return hint;
}

// Builds the hint once for each tab entered, not on every move. A point off the tabs leaves the
// hint and hoveredTab_ as they are; TabStripWindowProc clears them when the mouse leaves.
void TfrmMain::tabFiles_MouseMove(TShiftState, int X, int Y) {
    const int tab = tabFiles->IndexOfTabAt(X, Y);
    if (tab == hoveredTab_ || tab < 0)
        return;
    SkinHint->HideHint();
    Application->CancelHint();
    hoveredTab_ = tab;
    const std::string hint = TabHint(tab);
    if (!hint.empty())
        SkinHint->ActivateHint(tabFiles->ClientToScreen(TPoint{X, tabFiles->TabHeight() + 2}),
                               hint);
}

void TfrmMain::btnMenuFiles_Click(TObject*) {
    // The menu is made from the tabs each time, so it always lists them in their order.
    while (PopupMenuFiles->Items()->Count() > 0)
        delete PopupMenuFiles->Items()->Items(0);
    // The old index pointed at an item just deleted; left in place, UpdateFilesMenuCheck would use
    // it on the new items.
    ownerDrawnItem_ = -1;
    for (int i = 0; i < GetTabCount(); ++i) {
        auto* item = new TMenuItem(this);
        const TDocumentInfo* record = i < documents_.Count() ? documents_.Get(i) : nullptr;
        item->SetCaption(TAppCaptionFitting::ShortenCaption(
            record ? record->GetDisplayName() : tabFiles->Tabs()->Strings(i), 100));
        item->ImageIndex = record ? static_cast<int>(record->Preview.IconIndex) : -1;
        // Items are added in tab order, so MenuIndex is also the tab's index. The handler belongs
        // to the item it captures.
        item->OnClick = [this, item](TObject*) {
            item->SetChecked(true);
            SelectFile(item->MenuIndex());
        };
        PopupMenuFiles->Items()->Add(item);
    }
    // Needs the finished list, as it looks up the selected tab's item by index.
    UpdateFilesMenuCheck();
    if (PopupMenuFiles->Items()->Count() > 0) {
        const TPoint p =
            btnMenuFiles->ClientToScreen(TPoint{btnMenuFiles->Width(), btnMenuFiles->Height() + 1});
        PopupMenuFiles->PopupAligned(p.x, p.y, spaRight);
    }
    if (tabFiles->Visible())
        tabFiles->SetFocus();
}

// Moves the check mark and the custom drawing to the selected tab's item. When the selection has
// no matching item, both stay where they were.
void TfrmMain::UpdateFilesMenuCheck() {
    const int selected = tabFiles->TabIndex();
    TMenuItem* items = PopupMenuFiles->Items();
    if (selected < 0 || selected >= items->Count())
        return;
    for (int i = 0; i < items->Count(); ++i)
        items->Items(i)->SetChecked(i == selected);
    if (ownerDrawnItem_ >= 0 && ownerDrawnItem_ < items->Count())
        PopupMenuFiles->SetItemDrawHandler(items->Items(ownerDrawnItem_), nullptr);
    PopupMenuFiles->SetItemDrawHandler(items->Items(selected),
                                       [this](TMenuItem* item, TCanvas* canvas, const TRect& rect,
                                              bool) { DrawFilesMenuItem(item, canvas, rect); });
    // Remembered so the next call can take the handler off this item before giving it to another.
    ownerDrawnItem_ = selected;
}

void TfrmMain::DrawFilesMenuItem(TMenuItem* item, TCanvas* canvas, const TRect& rect) {
    if (item->Checked())
        canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
    TRect text(rect.left, rect.top, rect.right - 16, rect.bottom);
    // Measured after the bold style is set, so that the centring fits the text as drawn. A text 14
    // high in a row of 24 starts 5 pixels down.
    const int height = canvas->TextHeight(item->Caption());
    text.top = rect.top + (rect.Height() - height) / 2;
    text.bottom = text.top + height;
    text.right += 2;
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(text, item->Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const TspDataSkinMenuItem* record = MenuItemSkinRecord();
    if (!record || item->ImageIndex < 0 || item->ImageIndex >= TabImages->Count())
        return;
    // Gives the icon's column relative to the row: with left 4, width 20 and images 16 wide, the
    // icon starts 4 + 2 = 6 pixels in. The vertical place comes from the row itself.
    const TRect image = record->ImageRect;
    const int x = rect.left + image.left + (image.Width() - TabImages->Width()) / 2;
    const int y = rect.top + (rect.Height() - TabImages->Height()) / 2;
    TabImages->Draw(canvas, x, y, item->ImageIndex);
}

TspDataSkinMenuItem* TfrmMain::MenuItemSkinRecord() const {
    // Looked up when needed: a skin change replaces the skin's records.
    TspSkinData* skin = appdlg::SkinData();
    if (!skin)
        return nullptr;
    TspDataSkinMenuItem* record = skin->FindMenuItem("menuitem");
    return record ? record : skin->FindMenuItem("MENUITEM");
}

// Changes the skin's own record while the menu is open, after saving the two values it overwrites.
// PopupMenuFiles_OnMenuClose puts them back, so the two handlers must stay a pair.
void TfrmMain::PopupMenuFiles_OnPopup(TObject*) {
    menuItemRecord_ = MenuItemSkinRecord();
    if (!menuItemRecord_)
        return;
    savedItemRect_ = menuItemRecord_->ItemRect;
    savedFixedItemRect_ = menuItemRecord_->FixedItemRect;
    menuItemRecord_->FixedItemRect = true;
    menuItemRecord_->ItemRect.left = 31;
}

void TfrmMain::PopupMenuFiles_OnMenuClose(TObject*) {
    if (!menuItemRecord_)
        return;
    // Put back only into the record it was taken from (the skin may have changed).
    if (menuItemRecord_ == MenuItemSkinRecord()) {
        menuItemRecord_->ItemRect = savedItemRect_;
        menuItemRecord_->FixedItemRect = savedFixedItemRect_;
    }
    // Null means there is nothing to put back, so a further close without a popup does nothing.
    menuItemRecord_ = nullptr;
}
