// The multi-track timeline: a time ruler (referenced through Scale), a line container it owns,
// two skinned scroll bars and a row of header buttons, laid out together and kept in step;
// the items and the ruler reach it through its parameter and colour services.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/timeline/KivTimeLineServices.h"
#include "components/timelinectl/KivLineContainer.h"
#include "components/timelinectl/KivScaleSlider.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinControl.h"
#include "platform/vcl/ImgList.h"

enum TKivTLScrollVisible { svHide = 0, svAlways = 1, svAuto = 2 };

class TKivTimeLine3 : public TspSkinCustomControl {
public:
    explicit TKivTimeLine3(TComponent* AOwner);
    ~TKivTimeLine3() override;

    // Parts.
    TKivScaleSlider3* Scale() const { return FScale; }
    void SetScale(TKivScaleSlider3* slider);
    TKivLineContainer3* Container() const { return FContainer; }
    TspSkinScrollBar* VertScrollBar() const { return FVScroll; }
    TspSkinScrollBar* HorzScrollBar() const { return FHScroll; }
    int ButtonCount() const { return static_cast<int>(FButtons.size()) - (FPlaceholder ? 1 : 0); }
    void SetButtonCount(int n);
    TspSkinButton* Button(int i) const;
    TKivTimeLineServices& Services() { return FServices; }

    // Properties.
    int HeadWidth() const { return FContainer->GetLineHeaderWidth(); }
    void SetHeadWidth(int w);
    int AlignInterval() const { return FServices.AlignInterval; }
    void SetAlignInterval(int v) { FServices.AlignInterval = v; }
    bool FullCursor() const { return FServices.FullCursor; }
    void SetFullCursor(bool v);
    bool FullSelBound() const { return FServices.FullSelBound; }
    void SetFullSelBound(bool v);
    TKivTLScrollVisible ShowVScrol() const { return FShowV; }
    void SetShowVScrol(TKivTLScrollVisible v);
    TKivTLScrollVisible ShowHScrol() const { return FShowH; }
    void SetShowHScrol(TKivTLScrollVisible v);
    void SetFixedLines(int n) { FContainer->SetFixedLines(n); }
    int LineHeight() const { return FContainer->GetLineHeight(); }
    void SetLineHeight(int h) { FContainer->SetLineHeight(h); }
    int GroupHeight() const { return FContainer->GetGroupHeigh(); }
    void SetGroupHeight(int h) { FContainer->SetGroupHeight(h); }
    TKivTLLineHeadType HeadStyle() const { return FContainer->Param->HeadStyle; }
    void SetHeadStyle(TKivTLLineHeadType s) { FContainer->SetHeadStyle(s); }
    const std::string& Caption() const { return FContainer->GetCaption(); }
    void SetCaption(const std::string& c);
    TKivAlignStyle TLTextAlign() const { return FContainer->TLTextAlign; }
    void SetTLTextAlign(TKivAlignStyle a) { FContainer->SetTLTextAlign(a); }
    bool ResizeLine() const { return FContainer->ResizeLine; }
    void SetResizeLine(bool v) { FContainer->ResizeLine = v; }
    bool MoveOnlySelectedObject() const { return FContainer->MoveOnlySelectedObject; }
    void SetMoveOnlySelectedObject(bool v) { FContainer->MoveOnlySelectedObject = v; }
    bool ReindexSelection() const { return FContainer->ReindexSelection; }
    // Also re-applied to the lines there are.
    void SetReindexSelection(bool v);
    float TransparentCrossSelection() const { return FContainer->Transparency; }
    void SetTransparentCrossSelection(float x) { FContainer->SetTransparent(x); }
    int Paragraph() const { return FContainer->GetLeftParagraph(); }
    void SetParagraph(int p) { FContainer->SetLeftParagraph(p); }
    bool DrawMoveRectIfSelectChange() const {
        return FContainer->Param->DrawMoveRectIfSelectChange;
    }
    void SetDrawMoveRectIfSelectChange(bool v) {
        FContainer->Param->DrawMoveRectIfSelectChange = v;
    }
    bool UseLBoundWhenMoveSelection() const {
        return FContainer->Param->UseLBoundWhenMoveSelection;
    }
    void SetUseLBoundWhenMoveSelection(bool v) {
        FContainer->Param->UseLBoundWhenMoveSelection = v;
    }
    bool UseRBoundWhenMoveSelection() const {
        return FContainer->Param->UseRBoundWhenMoveSelection;
    }
    void SetUseRBoundWhenMoveSelection(bool v) {
        FContainer->Param->UseRBoundWhenMoveSelection = v;
    }
    // Copied into the own font and handed to the container and its items.
    void SetFont(const TFont* f);
    // Also reaches the ruler, the container (with its items), the buttons and both bars.
    void SetEnabled(bool v) override;
    // Also the container's.
    void SetTabStop(bool v);
    void SetAlignToCursor(bool v) { FContainer->Param->AlignToCursor = v; }
    TKivTLSuperposition Superposition() const { return FContainer->Superposition; }
    void SetSuperposition(TKivTLSuperposition s) { FContainer->SetSuperPosition(s); }
    // Pictures of the header buttons, button i showing image i.
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* list);
    // Hints of the header buttons, line i for button i.
    TStringList* ButtonHint() const { return FButtonHint.get(); }
    void SetShowHint(bool v);
    std::function<void(TObject* Sender, intptr_t Index)> OnButtonClick;
    std::function<void(TObject* Sender, int lPercent)> OnHeadChange;

    // Published events; SetContainerEvent hands them to the container and its items, which
    // raise them with the timeline as Sender.
    TKivTLSelChange OnSelectionChange;
    TKivTLSelChangeing OnSelectionChangeing;
    TKivTLEnvelopePointEvent OnAddEnvelopePoint, OnDeleteEnvelopePoint, OnChangeEnvelopePoint;
    TKivLineContainer3::TStartSelDrag OnStartSelDrag;
    TKivLineContainer3::TMoveSelDrag OnMoveSelDrag;
    TKivLineContainer3::TEndSelDrag OnEndSelDrag;
    TKivLineContainer3::TStartLineDrag OnStartLineDrag;
    TKivLineContainer3::TMoveLineDrag OnMoveLineDrag;
    TKivLineContainer3::TEndLineDrag OnEndLineDrag;
    TKivLineContainer3::TStartGroupDrag OnStartGroupDrag;
    TKivLineContainer3::TMoveGroupDrag OnMoveGroupDrag;
    TKivLineContainer3::TEndGroupDrag OnEndGroupDrag;
    TKivLineContainer3::TLineResizeing OnLineResizeing;
    TKivLineContainer3::TLineResize OnLineResize;
    TKivLineContainer3::TGroupExpanding OnGroupExpanding;
    TKivLineContainer3::TGroupExpand OnGroupExpand;
    TKivLineContainer3::TItemEvent OnSelectItem;
    TKivLineContainer3::TMouseItemEvent OnMouseDownItem, OnMouseUpItem;
    TKivLineContainer3::TMouseMoveItemEvent OnMouseMoveItem;
    TKivLineContainer3::TRectDraw OnDropRectDraw, OnDragRectDraw;
    TKivTLTryChangeCursor OnTryChangeCursor;
    TKivTLDblClickEvent OnDblClick;
    TKivTLBeginDrawEvent OnBeginDraw;
    TKivTLEndDrawEvent OnEndDraw;
    // The container's context menu (Sender the container) and raw key presses; the key
    // events OnKeyDown, OnKeyUp and OnKeyPress of this control also fire for keys the
    // focused container receives, with the timeline as Sender.
    std::function<void(TObject* Sender, TPoint& MousePos)> OnContextPopupTL;
    std::function<void(TObject* Sender, TMessage& Msg)> OnWMChar;
    void SetContainerEvent();

    // Forwarders. Lines and groups are made, inserted, added and deleted only while a Scale
    // is assigned; the readers answer 0, null or -1 without a container.
    TKivLine3* AddLine(TKivLineGroup3* group);
    TKivLine3* InsertLine(TKivLineGroup3* group, int index);
    void InsertLine(TKivLineGroup3* group, int index, TKivLine3* line);
    TKivLineGroup3* AddGroup();
    TKivLineGroup3* InsertGroup(int index);
    void InsertGroup(int index, TKivLineGroup3* group);
    void DeleteLine(int index);
    void DeleteLine(TKivLine3* line);
    void DeleteGroup(int index, bool withLines);
    void DeleteGroup(TKivLineGroup3* group, bool withLines);
    int AddLineToGroup(int lineIndex, int groupIndex);
    void Clear();
    void MoveLine(TKivLine3* line, int groupIndex, int index);
    void MoveLine(TKivLine3* line, TKivLineGroup3* group, int index);
    // Within the line's own group.
    void MoveLine(TKivLine3* line, int index);
    void MoveGroup(TKivLineGroup3* group, int index);
    void MoveSelection(TKivSelection3* s, TKivLine3* line, int index);
    void DrawDropRect(TKivLine3* line, int start, int end);
    int GetItemCount() const { return FContainer ? FContainer->ItemCount() : 0; }
    int GetLineCount() const { return FContainer ? FContainer->GetLineCount() : 0; }
    int GetGroupCount() const { return FContainer ? FContainer->GroupCount : 0; }
    TKivBaseLine3* GetItems(int index) const {
        return FContainer ? FContainer->Item(index) : nullptr;
    }
    TKivLine3* GetLines(int index) const {
        return FContainer ? FContainer->GetLine(index) : nullptr;
    }
    TKivLineGroup3* GetGroup(int index) const {
        return FContainer ? FContainer->GetGroup(index) : nullptr;
    }
    TKivLine3* GetActivedLine() const {
        return FContainer ? FContainer->GetActivedLine() : nullptr;
    }
    TKivLineGroup3* GetActivedGroup() const {
        return FContainer ? FContainer->GetActivedGroup() : nullptr;
    }
    TKivSelection3* GetSelectSelection() const {
        return FContainer ? FContainer->GetSelectSelection() : nullptr;
    }
    TKivBaseLine3* GetNextVisibleItem(TKivBaseLine3* item) const {
        return FContainer ? FContainer->GetNextVisibleItem(item) : nullptr;
    }
    TKivBaseLine3* GetPreviousVisibleItem(TKivBaseLine3* item) const {
        return FContainer ? FContainer->GetPreviosVisibleItem(item) : nullptr;
    }
    // The moving cursor of the ruler.
    void BeginMoveCursor();
    void EndMoveCursor();
    void DrawMoveCursor(double pos);
    double GetMoveCursorPos() const;
    bool MovingCursor() const { return FMovingCursor; }
    // In the timeline's coordinates.
    TKivDrawItem3* GetObjectByCoordinate(int x, int y) const;
    void GetOjectsListByCoordinate(int x, int y, std::vector<TKivTLObjectAtPoint>& list) const;
    void ZoomIn();
    void ZoomOut();
    void ZoomFull();
    void BeginUpdate();
    void EndUpdate();
    void CheckDragSelection(TKivDragDrop3& d);
    void RedrawLines(bool full);
    void FullRedrawLines(bool full);

    // Services, as the items and the ruler see them.
    double GetParentParametr(int selector, double v) {
        return FServices.GetParentParametr(selector, v);
    }
    TColor GetParentColor(int selector, int index) {
        return FServices.GetParentColor(selector, index);
    }

    // Layout and scroll bars.
    void IsHeadChange();
    void VertScrollBarCreate();
    void SetHScrolParameter();
    void HScrollChange();
    void ChangeArea(bool zoomChanged);

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    void Dispatch(void* Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void Resize() override;

private:
    void CreateContainer();
    // Lays the head out again even when its width did not change.
    void Relayout();
    // Drops the ruler's links back to this control.
    void UnhookScale();
    // A skinned header button of this control.
    TspSkinButton* NewButton();
    // Runs Change on a scroll bar without its OnChange firing.
    template <class F> static void Quietly(TspSkinScrollBar* bar, F Change) {
        auto onChange = bar->OnChange;
        bar->OnChange = nullptr;
        Change();
        bar->OnChange = onChange;
    }
    void OnTLButtonClick(int index);
    void ButtonHintChange();
    int ScrollBarWidth() const { return 17; }

    TKivScaleSlider3* FScale = nullptr;
    TKivLineContainer3* FContainer = nullptr; // owned as a component
    TspSkinScrollBar* FVScroll = nullptr;
    TspSkinScrollBar* FHScroll = nullptr;
    std::vector<TspSkinButton*> FButtons;
    TCustomImageList* FImageList = nullptr;
    std::unique_ptr<TStringList> FButtonHint;
    bool FPlaceholder = false;
    TKivTimeLineServices FServices;
    TKivTLScrollVisible FShowV = svAuto, FShowH = svAuto;
    bool FHeadStale = true;
    int FLastHeadWidth = -1;
    int FLastHPos = 0;
    bool FScrollSync = true;
    // Set once SetHScrolParameter has given the bar its range: an unconfigured bar's changes
    // are ignored, whatever its page size.
    bool FHScrollConfigured = false;
    bool FLayingOut = false;
    bool FMovingCursor = false;
    // Runs redraw with the container's moving cursor ended around it, when one runs.
    template <class F> void OutsideMoveCursor(F redraw);
};
