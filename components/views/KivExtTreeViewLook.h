// The look values of the tree view: built-in, or taken from its skin entry.
#pragma once

#include "components/skinrecords/KivSkinRecords.h"
#include "components/views/KivExtTreeView.h"

struct TKivExtTreeView::Look {
    std::string fontName = "Arial";
    TFontStyles fontStyle;
    int fontHeight = 12;
    TColor fontColor = clBlack;
    std::string rootFontName = "Arial";
    TFontStyles rootFontStyle;
    int rootFontHeight = 12;
    TColor rootFontColor = clBlack;
    TColor itemColor = clWhite;
    TColor itemSecondColor = RGB(233, 233, 233);
    TColor activeColor = clInactiveCaptionText;
    TColor gridColor = clGray;
    TColor levelColor = clGray;
    TColor transparentColor = clFuchsia;
    TColor activeFontColor = clBlue;
    TColor selectedFontColor = clBlack;
    TColor disabledFontColor = clBtnShadow;
    TKivExtTreeViewSkinData* rec = nullptr;
    TspDataSkinButtonControl* header = nullptr;
    TspDataSkinCheckRadioControl* check = nullptr;

    // The check entry's piece for a node's state; null without a check entry. A skin without
    // grayed pieces shows a grayed node with the unchecked ones.
    const TRect* CheckPiece(const TKivExtTreeViewNode* node, bool hot, bool enabled) const {
        if (!check)
            return nullptr;
        const TRect* normal = &check->UnCheckImageRect;
        const TRect* active = &check->ActiveUnCheckImageRect;
        const TRect* disabled = &check->UnEnabledUnCheckImageRect;
        if (node->Checked() == ckChecked) {
            normal = &check->CheckImageRect;
            active = &check->ActiveCheckImageRect;
            disabled = &check->UnEnabledCheckImageRect;
        }
        if (!enabled && !disabled->IsEmpty())
            return disabled;
        if (hot && !active->IsEmpty())
            return active;
        return normal;
    }
};
