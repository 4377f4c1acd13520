// A skinned, owner-drawn tree view with a header of resizable columns: column 0 shows the tree
// (lines, expand buttons, check boxes, icons and texts), the other columns each node's
// sub-items. It can carry one embedded control under the selected node, edit node texts in
// place and drag nodes. Geometry is in item-area coordinates: x from the left of column 0
// (horizontal scrolling included), y from the top of the area below the header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/graphicpanel/KivImageListWatch.h"
#include "components/views/KivExtTreeNodes.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinControl.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/DragTypes.h"
#include "platform/vcl/ImgList.h"

class TKivExtTreeViewSkinData;
class TspDataSkinButtonControl;
class TspDataSkinCheckRadioControl;

// OnSectionTrack passes this along with the column and its width, so a handler can tell a drag
// still in progress from one that has ended.
enum TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };
// One timer and one timerEvent_ field serve these three jobs, so a single job can be current at a
// time and choosing another replaces it.
enum TTimerEvents { teDragScroll = 0, teShowHint = 1, teHideHint = 2 };
enum TKivDragMode { dmManual, dmAutomatic };
// The class library's drag states serve the tree's own drags.
using TKivDragState = TDragState;

// A plain value with usable defaults: no width, no text, left-aligned, and -1 for no image,
// because 0 is a valid index in an image list.
struct TKivTreeHeaderSection {
    int Width = 0;
    std::string Text;
    TAlignment TextAlign = taLeftJustify;
    int ImageIndex = -1;
};

using TKivTreeNodeEvent = std::function<void(TObject* Sender, TKivExtTreeViewNode* Node)>;
using TKivTreeAllowEvent =
    std::function<void(TObject* Sender, TKivExtTreeViewNode* Node, bool& Allow)>;
using TKivTreeSectionEvent = std::function<void(TObject* Sender, int Section)>;
using TKivTreeSectionTrackEvent =
    std::function<void(TObject* Sender, int Column, int Width, TSectionTrackState State)>;
using TKivTreeChangeStateEvent = std::function<void(TObject* Sender, TKivExtTreeViewNode* Node,
                                                    TKivCheckState NewState, bool& Allow)>;
using TKivTreeCompareEvent = std::function<void(TObject* Sender, TKivExtTreeViewNode* Node1,
                                                TKivExtTreeViewNode* Node2, int& Compare)>;
using TKivTreeDragDropEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TKivExtTreeViewNode* Node)>;
using TKivTreeDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TKivDragState State,
                       TKivExtTreeViewNode* Node, bool& Accept)>;
using TKivTreeEditedEvent =
    std::function<void(TObject* Sender, TKivExtTreeViewNode* Node, std::string& Text)>;
using TKivTreeEditingEvent = std::function<void(TObject* Sender, TKivExtTreeViewNode* Node,
                                                bool& AllowEdit, std::string& EditText)>;
using TKivTreeWMCharEvent = std::function<void(TObject* Sender, TMessage& Msg)>;
using TKivTreeCanvasEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
using TKivTreeCustomDrawEvent = std::function<void(TObject* Sender, TCanvas* Canvas,
                                                   TKivExtTreeViewNode* Item, const TRect& Rect)>;
using TKivTreeCompareFunc =
    std::function<int(TKivExtTreeViewNode* Node1, TKivExtTreeViewNode* Node2)>;

// The tree owns its node model and the Look data through unique_ptr. Image lists, the embedded
// control and the child controls are raw pointers, so destroying this object's fields does not
// delete them, and their lifetimes need watching through Notification and the image-list
// callbacks.
class TKivExtTreeView : public TspSkinCustomControl, public TKivImageListFollower {
public:
    static constexpr int Gap = 3;
    static constexpr int DividerGrip = 5;

    // Explicit, so that a component pointer is never silently converted into a new tree.
    explicit TKivExtTreeView(TComponent* AOwner);
    // It has to be defined where Look is a complete type, because the unique_ptr that holds look_
    // cannot delete an incomplete one. Defaulting it here in the header would not compile in code
    // that includes it.
    ~TKivExtTreeView() override;

    // The pointer is borrowed: the tree keeps ownership, so callers must not delete it or use it
    // after the tree is gone. It gives write access to the nodes even through a const tree.
    TKivExtTreeViewNodes* Nodes() const { return nodes_.get(); }

    // ---- properties ----
    TCustomImageList* HeaderImages() const { return headerImages_; }
    void SetHeaderImages(TCustomImageList* v);
    int HeaderHeight() const { return headerHeight_; }
    // HeaderHeight() reports the stored height even while the header is hidden. Layout code needs
    // hh(), which then yields 0: with the default 17 and ShowHeader false, HeaderHeight() is still
    // 17 but hh() is 0.
    void SetHeaderHeight(int v);
    int MinSectionWidth() const { return minSectionWidth_; }
    void SetMinSectionWidth(int v);
    // A plain public field, like DragMode and DragCursor: assigning it runs no code in the tree
    // and causes no repaint.
    bool AutoExpand = false;
    TWinControl* Control() const { return control_; }
    void SetControl(TWinControl* v);
    TKivDragMode DragMode = dmManual;
    int EditMaxLength() const;
    void SetEditMaxLength(int v);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* v);
    int Indent() const { return indent_; }
    void SetIndent(int v);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int v);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool ReadOnly() const { return readOnly_; }
    // A new tree starts read-only, so a form that wants its users to edit texts has to pass false
    // here.
    void SetReadOnly(bool v);
    bool ShowCheckBoxes() const { return showCheckBoxes_; }
    void SetShowCheckBoxes(bool v);
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool v);
    bool ShowHeader() const { return showHeader_; }
    void SetShowHeader(bool v);
    bool ShowLineFirstLevel() const { return showLineFirstLevel_; }
    void SetShowLineFirstLevel(bool v);
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool v);
    std::string SkinDataNameEdit() const;
    void SetSkinDataNameEdit(const std::string& v);
    int SortedColumn() const { return sortedColumn_; }
    void SetSortedColumn(int v);
    bool UseSkinRootFont() const { return useSkinRootFont_; }
    void SetUseSkinRootFont(bool v);
    bool ShowHScroll() const { return showHScroll_; }
    void SetShowHScroll(bool v);
    TCursor DragCursor = crDrag;

    // ---- events ----
    TMouseEvent OnHeaderMouseDown, OnHeaderMouseUp;
    TMouseMoveEvent OnHeaderMouseMove;
    TKivTreeSectionEvent OnSectionClick, OnSectionDblClick;
    TKivTreeSectionTrackEvent OnSectionTrack;
    TKivTreeNodeEvent OnChangeSelected;
    // Allow is passed by reference, so the handler can refuse NewState. OnChangeStateNotify has no
    // such parameter and can merely observe.
    TKivTreeChangeStateEvent OnChangeState;
    TKivTreeNodeEvent OnChangeStateNotify;
    // The result comes back through the Compare reference, whereas a TKivTreeCompareFunc returns
    // it. Code that bridges the two must give Compare a starting value, since a handler may leave
    // it untouched.
    TKivTreeCompareEvent OnCompare;
    TKivTreeDragDropEvent OnDragDrop, OnEndDrag;
    TKivTreeDragOverEvent OnDragOver;
    // Text is a reference, so a handler can replace what the user typed.
    TKivTreeEditedEvent OnEdited;
    // AllowEdit and EditText are both references: a handler can refuse the edit or alter the text
    // that it is offered.
    TKivTreeEditingEvent OnEditing;
    TKivTreeWMCharEvent OnWMChar;
    TKivTreeCanvasEvent OnCustomDrawAfterItems;
    TKivTreeCustomDrawEvent OnCustomDrawItem;
    // These two carry an Allow reference through which a handler can refuse. OnExpanded and
    // OnCollapsed have none, so they cannot prevent anything.
    TKivTreeAllowEvent OnExpanding, OnCollapsing;
    TKivTreeNodeEvent OnExpanded, OnCollapsed;
    TNotifyEvent OnStartDrag;

    // Seconds on a monotonic clock; tests inject their own.
    std::function<double()> Clock;
    // Text widths for hit tests, hints and auto-size; empty measures in the node's font.
    std::function<int(const TKivExtTreeViewNode* node, const std::string& text)> MeasureText;

    // ---- sections ----
    int GetSectionsCount() const { return static_cast<int>(sections_.size()); }
    int GetSectionsWidth() const;
    std::string GetSectionText(int i) const;
    TAlignment GetSectionTextAlign(int i) const;
    int GetSectionWidth(int i) const;
    int GetSectionImageIndex(int i) const;
    void SetSectionText(int i, const std::string& v);
    void SetSectionTextAlign(int i, TAlignment v);
    void SetSectionImageIndex(int i, int v);
    void SetSectionWidth(int i, int w);
    void AddSection(const std::string& text);
    // Takes no index, so the caller cannot choose which section goes.
    void DeleteSection();
    void ClearSections();

    // ---- selection ----
    int GetSelectionCount() const;
    TKivExtTreeViewNode* GetSelectedNodes(int k) const;
    // With several nodes selected this is merely entry 0. Code that must act on the whole
    // selection should use GetSelections, or GetSelectedNodes up to GetSelectionCount().
    TKivExtTreeViewNode* GetSelected() const { return GetSelectedNodes(0); }
    void SetSelected(TKivExtTreeViewNode* node);
    void Select(TKivExtTreeViewNode* node);
    void Deselect(TKivExtTreeViewNode* node);
    void ClearSelection(bool keepFirst);
    // Fills a vector owned by the caller, so the selection can be changed while walking the list
    // without shifting its entries. The nodes still belong to the tree, and a pointer in the list
    // dangles once its node is deleted.
    TKivExtTreeViewNode* GetSelections(std::vector<TKivExtTreeViewNode*>& list) const;

    // ---- tree-wide ----
    void FullExpand();
    void FullCollapse();
    void RefreshTree();
    void SetVisibleNode(TKivExtTreeViewNode* node);
    // Leaving out compare passes an empty function, which must be tested before it is called.
    // DefaultCompare has the matching shape of two nodes in and an int out.
    void SortChildrens(TKivExtTreeViewNode* node, bool ascending,
                       const TKivTreeCompareFunc& compare = nullptr);
    void Sort(bool ascending, const TKivTreeCompareFunc& compare = nullptr);
    int DefaultCompare(TKivExtTreeViewNode* a, TKivExtTreeViewNode* b);

    // ---- geometry ----
    int RowHeight(const TKivExtTreeViewNode* node) const;
    int GetHeight() const;
    int GetClientHeight() const;
    TRect GetItemsDisplayRect() const;
    int GetItemPosition(const TKivExtTreeViewNode* node) const;
    TKivExtTreeViewNode* GetFirstVisibleNode() const;
    // Mouse positions count from the top of the control and must be converted first. With a
    // visible header of 17, a mouse y of 40 becomes 40 - 17 = 23 here.
    TKivExtTreeViewNode* GetItemAt(int X, int Y) const;
    int GetColumn(int X) const;
    // Static because the result depends on its arguments alone, not on the tree's scroll position
    // or fonts.
    static int GetTextOffSet(int textWidth, int width, TAlignment alignment);
    // Part 0 text left, 1 icon left, 2 check box left, 3 expand button left.
    int GetItemOffSet(const TKivExtTreeViewNode* node, int part) const;
    TRect GetExpandRect(const TKivExtTreeViewNode* node) const;
    TRect GetCheckRect(const TKivExtTreeViewNode* node) const;
    // 0 expand button, 1 check box, 2 icon, 3 text, 4 elsewhere.
    int GetHitTestInfo(int X, int Y, TKivExtTreeViewNode* node);
    bool EnableChildrens() const;
    void ChangeScrollSize();
    void ResizeComponent();
    int TextWidthOf(const TKivExtTreeViewNode* node, const std::string& text);

    // ---- editing and checks ----
    void StartEditing(TKivExtTreeViewNode* node);
    void EndEditing();
    void CancelEditing();
    // Applies the edit's text to the node being edited and hides the edit; false when none.
    bool CommitEdit();
    bool Editing() const;
    TKivExtTreeViewNode* EditingNode() const { return editNode_; }
    void ChangeCheckState(TKivExtTreeViewNode* node);

    // ---- look and painting ----
    void ChangeSkinData() override;
    // Both paint overrides end up here, so a change affects the skinned and the default look
    // alike.
    void DrawItems(TBitmap* bitmap);
    TspSkinScrollBar* VScrollBar() const { return vScroll_; }
    TspSkinScrollBar* HScrollBar() const { return hScroll_; }
    TspSkinEdit* Editor() const { return edit_; }
    TspSkinHintWindow* HintWindow() const { return hintWindow_; }
    TTimer* Timer() const { return timer_; }
    // The field starts as teDragScroll, so this value alone does not show that a drag scroll is
    // under way.
    TTimerEvents TimerEvent() const { return timerEvent_; }
    // This and the next three getters return -1 for none. Compare with -1 and not with 0, because
    // 0 is the tree column or the first node.
    int HotSection() const { return hotSection_; }
    int PressedSection() const { return pressedSection_; }
    int HotNodeIndex() const { return hotNode_; }
    int DropTargetIndex() const { return dropTarget_; }
    // Takes a node, but the tree stores a position, which goes stale when nodes before it are
    // removed.
    void SetDropTarget(TKivExtTreeViewNode* node);
    TKivExtTreeViewNode* Anchor() const { return anchor_; }
    // Returns a reference to the live string, so copy it if the text must outlast the next hint.
    const std::string& HintText() const { return hintText_; }
    TPoint HintPosition() const { return hintPos_; }
    bool Dragging() const { return dragging_; }
    int ExpandSize() const { return expandSize_; }
    // False while the embedded control is limited to the visible part of its row.
    bool ControlRegionCleared() const { return regionCleared_; }
    TSize CheckSize() const { return checkSize_; }

    // ---- called by the node model ----
    void NodeChanged() { Invalidate(); }
    void StructureChanged();
    // Removing children cannot simply clear the flag, because another node may still have some.
    // With two parents, emptying one must leave it true, so the answer has to be worked out
    // afresh.
    void RecomputeHasChildren();
    // Adding a child can only make the flag true, so no search through the nodes is needed.
    void SetHasChildren() { hasChildren_ = true; }
    // Needed because the tree remembers nodes in two ways. Positions in hotNode_ and dropTarget_
    // shift: if nodes 2 and 3 go, the node at 5 moves to 3. Pointers in anchor_, editNode_ and
    // hintNode_ would dangle. A new field of either kind must be handled here and in NodesCleared.
    void NodesRemoved(const std::vector<bool>& gone, int firstRemoved);
    void NodesCleared();

    // Image-list follower.
    void ImageListChanged(TCustomImageList* list) override;
    // The same list may be set as both Images and HeaderImages, so the two pointers have to be
    // checked independently.
    void ImageListDestroyed(TCustomImageList* list) override;

    void SetTimerEvent(TTimerEvents event);

protected:
    void CreateControlSkinImage(TBitmap* B) override { DrawItems(B); }
    void CreateControlDefaultImage(TBitmap* B) override { DrawItems(B); }
    // Leaves both dimensions as they came in, so the control keeps the size it is given.
    void CalcSize(int&, int&) override {}
    // The class library calls this when a component is being removed, which is the moment to drop
    // a raw pointer such as control_ before it dangles.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(void* Message) override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The return value tells the caller whether the wheel movement was consumed.
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void BoundsChanged() override;
    virtual void EditWndProc(TMessage& Message);
    virtual void DragOver(TObject* Source, int X, int Y, TKivDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoEndDrag(TObject* Target, int X, int Y);

private:
    friend class TKivExtTreeViewNode;
    friend class TKivExtTreeViewNodes;
    // Only declared here, which keeps the drawing data out of the header; its definition can
    // change without touching code that includes this file.
    struct Look;

    // Height the header really takes up. Use it for every offset between control and item-area y,
    // so that hiding the header moves the rows up.
    int hh() const { return showHeader_ ? headerHeight_ : 0; }
    int ContentX(int x) const;
    int VBarWidth() const;
    int HBarHeight() const;
    void KeyDownMsg(TMessage& m);
    void DblClickMsg(TMessage& m);
    void MouseLeaveMsg();
    void OnTimerTick(TObject*);
    void EditKeyPress(TObject*, char16_t& Key);
    void EditExit(TObject*);
    void ScrollMouseDown(TObject*, TMouseButton, TShiftState, int, int);
    void ScrollVertBy(int delta);
    void SelectOnly(TKivExtTreeViewNode* node);
    void DeselectAll();
    void DeselectVisibleDescendants(TKivExtTreeViewNode* node);
    void SelectRange(TKivExtTreeViewNode* from, TKivExtTreeViewNode* to);
    void ScrollRowIntoView(TKivExtTreeViewNode* node);
    void UpdateHint(TShiftState Shift, int X, int Y, TKivExtTreeViewNode* node);
    void ShowHintNow();
    void AutoSizeSection(int X);
    void ApplyCursor(bool onDivider);
    void DrawHeader(TBitmap* bitmap);
    void DrawItem(TBitmap* rows, TKivExtTreeViewNode* node, TColor stripe, const TRect& rect);
    void ClipControl(int top, int areaHeight);
    void DrawTreeLines(TCanvas* c, TKivExtTreeViewNode* node, const TRect& rect);
    void DrawImageFromList(TCustomImageList* list, int index, TBitmap* bitmap, int Y, int X,
                           const TRect& clip);
    void SelectFont(TCanvas* c, const TKivExtTreeViewNode* node) const;
    int SortLevel(TKivExtTreeViewNode* node, bool ascending, const TKivTreeCompareFunc& compare);

    // Declared before the other fields and therefore destroyed after them. Unless the destructor
    // resets it earlier, node destruction must not call back into the tree, whose strings,
    // sections and Look are gone by then.
    std::unique_ptr<TKivExtTreeViewNodes> nodes_;
    std::vector<TKivTreeHeaderSection> sections_;
    TspSkinScrollBar* vScroll_ = nullptr;
    TspSkinScrollBar* hScroll_ = nullptr;
    TspSkinEdit* edit_ = nullptr;
    // Holds the edit's earlier window procedure while EditWndProc stands in. Messages that
    // EditWndProc does not handle have to go on to it, or the edit loses its normal behaviour.
    TWndMethod editOldProc_;
    TTimer* timer_ = nullptr;
    TspSkinHintWindow* hintWindow_ = nullptr;
    std::unique_ptr<Look> look_;

    TCustomImageList* headerImages_ = nullptr;
    TCustomImageList* images_ = nullptr;
    TWinControl* control_ = nullptr;
    int headerHeight_ = 17;
    int minSectionWidth_ = 10;
    int indent_ = 19;
    int itemHeight_ = 16;
    bool multiSelect_ = false;
    bool readOnly_ = true;
    bool showCheckBoxes_ = false;
    bool showGrid_ = false;
    bool showHeader_ = true;
    bool showLineFirstLevel_ = true;
    bool showLines_ = true;
    int sortedColumn_ = 0;
    bool useSkinRootFont_ = false;
    bool showHScroll_ = true;

    int expandSize_ = 9;
    TSize checkSize_{11, 11};

    int hotSection_ = -1, pressedSection_ = -1, clickedSection_ = -1, trackedSection_ = -1;
    // Keeping the starting point and width lets a new width come from the total mouse travel,
    // without adding up rounding or limits: 80 wide at x 100, with the mouse now at 130, gives
    // 110.
    int trackStartX_ = 0, trackStartWidth_ = 0;
    bool resizedWhilePressed_ = false;
    bool onDivider_ = false;
    // Positions in the node list, not pointers, with -1 for none.
    int hotNode_ = -1;
    int dropTarget_ = -1;
    // Not owned. Like editNode_ and hintNode_, it must be reset before its node is deleted.
    TKivExtTreeViewNode* anchor_ = nullptr;
    TKivExtTreeViewNode* editNode_ = nullptr;
    TPoint mouseDownPt_{0, 0};
    // Starts outside the client area, so it does not look like a real release at the top left
    // corner.
    TPoint mouseUpPt_{-1, -1};
    // A reading of Clock in seconds, comparable only with readings from the same function;
    // swapping Clock midway makes the difference meaningless.
    double lastMouseDown_ = 0;
    bool editPending_ = false;
    bool leftDownOnNode_ = false;
    bool inMouseMove_ = false;
    std::string hintText_;
    TPoint hintPos_{0, 0};
    int hintColumn_ = -1;
    TKivExtTreeViewNode* hintNode_ = nullptr;
    bool hintArmed_ = false;
    TCursor savedCursor_ = -1;
    TTimerEvents timerEvent_ = teDragScroll;
    TObject* dragSource_ = nullptr;
    bool dragging_ = false;
    // One flag for the whole tree, cached so that drawing and layout need not search the nodes.
    // SetHasChildren and RecomputeHasChildren keep it in step.
    bool hasChildren_ = false;
    bool regionCleared_ = true;
    bool controlPlaced_ = false;
};
