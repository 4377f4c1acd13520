// The main window's left column: the format panel and the options area that open and close
// through their expanders, and the Rename and Extract Images roll panels that give way when
// the column runs out of room.
#include "app/main/MainForm.h"

#include "app/main/AppDataModule.h"
#include "app/settings/ControlExpander.h"
#include "app/settings/FrameAdditional.h"
#include "platform/skin/SkinControls.h"
#include "platform/skin/SkinPanels.h"

#include <algorithm>

namespace {
// An expander step that jumps straight to the constraint.
constexpr int kImmediate = -1;
} // namespace

// Serves as the upper height limit while the options are rolled up and as the lower limit when a
// shown options area collapses, so the caption stays visible. It is never negative: a panel Top of
// 0 and a client top of 24 give 22, while a client top of 1 gives 0.
int TfrmMain::OptionsCaptionStrip() const {
    // What stays of the options area when it is collapsed: the caption of its roll panel.
    TspSkinExPanel* settings = FrameAdditional->PanelSettings;
    return std::max(0, settings->Top() + settings->ClientRect().top - 2);
}

// Prepares both expanders in their collapsed state. An expander moves its panel between the
// minimum and maximum height constraints, so those are set before it is used. The handlers capture
// this window, and FreeExpanders has to take them away again.
void TfrmMain::SetupExpanders() {
    PanelFormats->Font()->SetStyle(TFontStyles{fsBold});
    // Folded, the format panel ends at the lower edge of its buttons; unfolded, it is higher by
    // the file-type row. Buttons at 30 with a height of 26 and a row of 40 give 56 and 96.
    const int buttons = PanelButtons->Top() + PanelButtons->Height();
    PanelFormats->Constraints()->SetMinHeight(buttons);
    PanelFormats->Constraints()->SetMaxHeight(buttons + PanelFileType->Height());
    formatExpander_ = std::make_unique<CControlExpander>();
    formatExpander_->Attach(PanelFormats, true);
    formatExpander_->SetStep(kImmediate);
    // The file-type row is folded away with the panel, so it takes no focus or click there.
    formatExpander_->OnAfterExpand = [this](TCustomPanel*, bool) {
        PanelFileType->SetVisible(true);
    };
    formatExpander_->OnAfterCollapse = [this](TCustomPanel*, bool) {
        PanelFileType->SetVisible(false);
    };
    formatExpander_->OnBeforeExpand = [](TCustomPanel*) {};
    formatExpander_->OnBeforeCollapse = [](TCustomPanel*) {};
    // Called after the handlers are assigned, so this first collapse can already hide the
    // file-type row.
    formatExpander_->Collapse();

    // The options start rolled up: only the caption of their panel shows.
    optionsRolledUp_ = true;
    FrameAdditional->PanelSettings->SetRollState(true);
    PanelFormatsAdditional->SetVisible(true);
    // The minimum has to be 0 before the height is set to 0, or the constraint would hold the
    // panel open.
    PanelFormatsAdditional->Constraints()->SetMinHeight(0);
    PanelFormatsAdditional->Constraints()->SetMaxHeight(OptionsCaptionStrip());
    PanelFormatsAdditional->SetHeight(0);
    optionsExpander_ = std::make_unique<CControlExpander>();
    optionsExpander_->Attach(PanelFormatsAdditional, false);
    optionsExpander_->SetStep(kImmediate);
    optionsExpander_->OnAfterCollapse = [this](TCustomPanel*, bool) {
        // Rolling up the settings panel after a collapse leaves its caption in the strip. While
        // the options are not shown for the target, the roll state is left alone.
        if (optionsShown_)
            FrameAdditional->PanelSettings->SetRollState(true);
    };
}

// Stops each expander before its handlers are cleared and the object is freed, so no step in
// progress calls back into the window. The pointers end up null, which the other methods test, and
// a second call does nothing.
void TfrmMain::FreeExpanders() {
    for (auto* e : {&formatExpander_, &optionsExpander_}) {
        if (!*e)
            continue;
        (*e)->Stop();
        (*e)->OnAfterExpand = nullptr;
        (*e)->OnAfterCollapse = nullptr;
        (*e)->OnBeforeExpand = nullptr;
        (*e)->OnBeforeCollapse = nullptr;
        e->reset();
    }
}

// Steps 5, 6 and 8 of a target change: the options area and the format panel follow it.
void TfrmMain::FitPanelsToTarget(int optionsStep) {
    TspSkinExPanel* settings = FrameAdditional->PanelSettings;
    if (optionsExpander_) {
        TSizeConstraints* c = PanelFormatsAdditional->Constraints();
        // An open options area is folded before the new target's settings are loaded. The step is
        // a sixth of the height but at least 10: 240 gives 40, while 48 gives 8 and is raised to
        // 10. An area that is not expanded is put in place without animation.
        if (!settings->RollState()) {
            c->SetMinHeight(optionsShown_ ? OptionsCaptionStrip() : 0);
            const int step = PanelFormatsAdditional->Height() / 6;
            optionsExpander_->SetStep(optionsExpander_->Expanded() ? std::max(step, 10)
                                                                   : kImmediate);
            optionsExpander_->Collapse();
        } else if (!optionsShown_) {
            c->SetMinHeight(0);
            optionsExpander_->SetStep(optionsExpander_->Expanded() ? 8 : kImmediate);
            optionsExpander_->Collapse();
        }
    }
    // The flag is used up here, so the format panel reopens once per button choice. It is
    // collapsed first and expanded only when there is more than one preset to choose from.
    if (formatSetByButton_ && formatExpander_) {
        formatSetByButton_ = false;
        formatExpander_->Collapse();
        if (cmbPresetFormat->Items()->Count() > 1)
            formatExpander_->Expand();
    }
    FrameAdditional->SetTarget(target_);
    UpdateStatusLine();
    tabFiles->Invalidate();
    if (!optionsShown_ || !optionsExpander_)
        return;
    TSizeConstraints* c = PanelFormatsAdditional->Constraints();
    // Rolled up, the area may grow only to its caption. Otherwise the settings panel is unrolled
    // and given the target again before its height is read, because that height becomes the limit
    // the expander opens to.
    if (optionsRolledUp_) {
        c->SetMinHeight(0);
        c->SetMaxHeight(OptionsCaptionStrip());
        optionsExpander_->SetStep(8);
    } else {
        settings->SetRollState(false);
        FrameAdditional->SetTarget(target_);
        c->SetMinHeight(0);
        c->SetMaxHeight(settings->Height());
        optionsExpander_->SetStep(optionsStep);
    }
    // The format panel above may just have changed its height, so the options area is moved to its
    // lower edge before it opens. Room in the column is made afterwards, when the heights are
    // known.
    PanelFormatsAdditional->SetTop(PanelFormats->Top() + PanelFormats->Height());
    optionsExpander_->Expand();
    ExpandVisiblePanels(PanelFormatsAdditional);
}

// Folds the options area down to its caption to make room. optionsRolledUp_ is set to false, so
// the next target change takes the branch that unrolls the settings and opens the area in full.
void TfrmMain::CollapseOptionsArea() {
    if (!optionsExpander_)
        return;
    PanelFormatsAdditional->Constraints()->SetMinHeight(OptionsCaptionStrip());
    optionsExpander_->SetStep(std::max(PanelFormatsAdditional->Height() / 6, 10));
    optionsExpander_->Collapse();
    optionsRolledUp_ = false;
}

// Compares the column's height with the sum of its six panels plus a margin of 10. The current
// heights are used, so the answer changes as soon as a panel is rolled up.
bool TfrmMain::ColumnHasRoom() const {
    const int needed = PanelFormatsCaption->Height() + PanelFormats->Height() +
                       PanelFormatsAdditional->Height() + PanelRename->Height() +
                       PanelExtractImages->Height() + PanelControls->Height() + 10;
    return PanelConvertOptions->Height() >= needed;
}

// Frees room for the given panel at the expense of its neighbours and does not fold that panel
// itself. For Extract Images the options area gives way; for Rename it is Extract Images, then the
// options; for the options it is Extract Images, then Rename. If that is not enough, the method
// gives up without further changes.
void TfrmMain::ExpandVisiblePanels(TControl* panel) {
    // Each round rolls up or collapses one neighbour; a handful of rounds frees the column.
    for (int round = 0; round < 4 && !ColumnHasRoom(); ++round) {
        if (panel == PanelExtractImages) {
            if (optionsExpander_ && optionsExpander_->Expanded())
                CollapseOptionsArea();
            return;
        }
        if (panel == PanelRename) {
            if (PanelExtractImages->RollState()) {
                if (optionsExpander_ && optionsExpander_->Expanded())
                    CollapseOptionsArea();
                return;
            }
            PanelExtractImages->SetRollState(true);
            // Goes back to the room test, so the options area is folded only if rolling up Extract
            // Images did not suffice.
            continue;
        }
        // The options area.
        if (PanelExtractImages->RollState()) {
            if (!PanelRename->RollState())
                PanelRename->SetRollState(true);
            return;
        }
        PanelExtractImages->SetRollState(true);
    }
}

void TfrmMain::PanelConvertOptions_Resize(TObject*) {
    // The expander is null before SetupExpanders and after FreeExpanders, and a resize at such a
    // time must not rearrange the panels.
    if (optionsExpander_)
        ExpandVisiblePanels(PanelFormatsAdditional);
}

void TfrmMain::PanelRename_ChangeRollState(TObject*) {
    // Only an opening panel asks for room. ExpandVisiblePanels itself rolls panels up, and this
    // test keeps such a change from starting another round.
    if (!PanelRename->RollState())
        ExpandVisiblePanels(PanelRename);
}

void TfrmMain::PanelExtractImages_ChangeRollState(TObject*) {
    if (!PanelExtractImages->RollState())
        ExpandVisiblePanels(PanelExtractImages);
}

bool TfrmMain::CursorInCaptionStrip(TWinControl* panel) const {
    POINT cursor{};
    GetCursorPos(&cursor);
    const TPoint topLeft = panel->ClientToScreen(TPoint{0, 0});
    // The strip is the part of the height the client area does not take: a height of 120 with a
    // client height of 98 gives 22. The comparisons leave out the right and lower edges, so a
    // panel without such a strip never matches.
    const int strip = panel->Height() - panel->ClientHeight();
    return cursor.x >= topLeft.x && cursor.x < topLeft.x + panel->Width() &&
           cursor.y >= topLeft.y && cursor.y < topLeft.y + strip;
}

// A double click rolls the panel up or down only in the caption strip; one inside the panel, or a
// sender of another type, does nothing.
void TfrmMain::PanelExtractImages_DblClick(TObject* Sender) {
    auto* panel = dynamic_cast<TspSkinExPanel*>(Sender);
    if (panel && CursorInCaptionStrip(panel))
        panel->SetRollState(!panel->RollState());
}

void TfrmMain::FrameAdditional_PanelSettings_DblClick(TObject* Sender) {
    if (CursorInCaptionStrip(FrameAdditional->PanelSettings))
        FrameAdditional_PanelSettings_ClickRollButton(Sender);
}

void TfrmMain::FrameAdditional_PanelSettings_ClickRollButton(TObject* Sender) {
    TspSkinExPanel* settings = FrameAdditional->PanelSettings;
    // The frame's own handler runs first because the roll state and the height read below are its
    // result.
    FrameAdditional->PanelSettings_ClickRollButton(Sender);
    // The limit is raised before the height is set, since the old maximum would cut a larger
    // height short.
    PanelFormatsAdditional->Constraints()->SetMaxHeight(settings->Height());
    PanelFormatsAdditional->SetHeight(settings->Height());
    const bool open = !settings->RollState();
    if (open && optionsExpander_) {
        optionsExpander_->Expand();
        ExpandVisiblePanels(PanelFormatsAdditional);
    }
    // Remembers the user's choice for the next target change, where FitPanelsToTarget opens either
    // the caption alone or the whole area.
    optionsRolledUp_ = !open;
}
