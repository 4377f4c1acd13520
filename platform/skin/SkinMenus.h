// What the skinned popup and main menus share: where a popup opens, the Qt menu built from the
// class library's items (pictures included), and the look of the items drawn from a skin's
// menu-item entry.
#pragma once

#include <functional>
#include <memory>

#include "platform/skin/SkinData.h"
#include "platform/vcl/Menus.h"

class QMenu;
class TCanvas;
class TCustomImageList;

// Where the X of a popup lies on the menu: its left edge, its right edge or its centre.
enum TspPopupAlignment { spaLeft, spaRight, spaCenter };

// Draws one menu item itself, over the item's skinned background, inside ARect.
using TspMenuDrawItemEvent =
    std::function<void(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;

namespace spskin {

// The screen rectangle of a W x H menu opened at (X, Y) with that alignment (Y is its top),
// kept on Screen: moved left or right to fit, and opened upwards from Y when it does not fit
// below but fits above.
TRect MenuRectAt(int X, int Y, int W, int H, TspPopupAlignment A, const TRect& Screen);

// Fills an empty Qt menu with the visible items (submenus included), their pictures taken from
// Images by ImageIndex; a click runs the item's Click. MenuItemOf answers an action's item.
void FillSkinMenu(QMenu* menu, TMenuItem* items, TCustomImageList* images);
TMenuItem* MenuItemOf(const QAction* action);

// The owner-draw handler of an item, or null.
using TspMenuDrawLookup = std::function<const TspMenuDrawItemEvent*(TMenuItem* item)>;

// Gives the menu and its submenus the skin's look. With a menu-item record the items are drawn
// from its pieces, fonts and geometry (the record's values as they are now); without one the
// skin's colour table styles the menu, and without a skin it keeps the system look.
void ApplyMenuLook(QMenu* menu, const TspSkinData* sd, const TspDataSkinMenuItem* rec,
                   TspMenuDrawLookup drawItem = {});
// The style sheet of a menu in the skin's colours (the look without a menu-item record).
std::string MenuColorStyleSheet(const TspSkinData* sd);
// The menu-item entry the menus draw with: "menuitem", else "MENUITEM"; null when neither.
TspDataSkinMenuItem* FindMenuItemRecord(const TspSkinData* sd);

} // namespace spskin
