// The scrolling body of the timeline: one ordered list of lines and collapsible groups (a
// group directly followed by its lines), stacked under a non-scrolling area of fixed lines.
// It owns the context record every item shares, lays the items out, moves and snaps them,
// turns mouse input into gestures and paints them through a back buffer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/timeline/KivLine.h"
#include "components/timeline/KivLineGroup.h"
#include "components/timeline/KivMarkers.h"
#include "components/timeline/KivSelection.h"
#include "components/timeline/KivTimeLineParam.h"
#include "components/timeline/KivTimeLineServices.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinControl.h"
#include "platform/vcl/ExtCtrls.h"

// Where an outside drag would drop a selection of a given length.
struct TKivDragDrop3 {
    int X = 0, Y = 0;
    double Length = 0;
    TKivLine3* TargetLine = nullptr;
    double TargetStart = -1, TargetEnd = -1;
    TKivLine3* HitLine = nullptr;
    double HitStart = -1, HitEnd = -1;
    int AlignGroup = -1;
};

// One thing under a point: an item (its ItemKind: 0 line, 1 group, 2 selection) or an
// envelope of a selection (6 on a point, 5 on the curve).
struct TKivTLObjectAtPoint {
    TKivDrawItem3* Item = nullptr;
    TKivEnvelope3* Envelope = nullptr;
    unsigned char Kind = 0;
};

enum TKivTLItemMoveType { imtGroup = 5, imtLineInPlace = 6, imtLine = 7 };

// The container's items are lines or groups; these tell which (null for anything else).
inline TKivLine3* AsLine(TKivDrawItem3* item) {
    return dynamic_cast<TKivLine3*>(item);
}
inline TKivLineGroup3* AsGroup(TKivDrawItem3* item) {
    return dynamic_cast<TKivLineGroup3*>(item);
}

class TKivLineContainer3 : public TspSkinCustomControl,
                           public TKivTimeLineOwner,
                           public TKivTimeLineContainerLink {
public:
    using TItemEvent = std::function<void(TObject* Sender, TKivDrawItem3* Item)>;
    using TMouseItemEvent =
        std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y,
                           TKivDrawItem3* Item)>;
    using TMouseMoveItemEvent =
        std::function<void(TObject* Sender, TShiftState Shift, int X, int Y, TKivDrawItem3* Item)>;
    using TStartSelDrag = std::function<void(TObject* Sender, TKivLine3* Line,
                                             TKivSelection3* Selection, bool& Accept)>;
    using TMoveSelDrag =
        std::function<void(TObject* Sender, TKivSelection3* Selection, TKivLine3* NewLine,
                           double& startpos, double& endpos, bool& Accept)>;
    using TEndSelDrag = std::function<void(TObject* Sender, TKivLine3* Line,
                                           TKivSelection3* Selection, TKivLine3* OldLine)>;
    using TStartLineDrag = std::function<void(TObject* Sender, TKivLine3* Line, bool& Accept)>;
    using TMoveLineDrag =
        std::function<void(TObject* Sender, TKivLine3* Line, TKivLineGroup3* Group, int NewIndex,
                           int IndexInGroup, int GlobalIndex, bool& Accept)>;
    using TEndLineDrag = std::function<void(TObject* Sender, TKivLine3* Line,
                                            TKivLineGroup3* OldGroup, int OldIndexInGroup)>;
    using TStartGroupDrag =
        std::function<void(TObject* Sender, TKivLineGroup3* Group, bool& Accept)>;
    using TMoveGroupDrag = std::function<void(TObject* Sender, TKivLineGroup3* Group, int NewIndex,
                                              int NewGlobalIndex, bool& Accept)>;
    using TEndGroupDrag = std::function<void(TObject* Sender, TKivLineGroup3* Group, int OldIndex,
                                             int OldGlobalIndex)>;
    using TLineResizeing = std::function<void(TObject* Sender, TKivBaseLine3* Line, int& height)>;
    using TLineResize = std::function<void(TObject* Sender, TKivBaseLine3* Line, int height)>;
    using TGroupExpanding =
        std::function<void(TObject* Sender, TKivLineGroup3* Group, bool Expand, bool& Accept)>;
    using TGroupExpand = std::function<void(TObject* Sender, TKivLineGroup3* Group, bool Expand)>;
    using TRectDraw =
        std::function<void(TObject* Sender, TCanvas* Canvas, TRect rc, bool& DefaultDraw)>;

    explicit TKivLineContainer3(TComponent* AOwner);
    ~TKivLineContainer3() override;

    // ---- items
    TKivLine3* AddLine(TKivLineGroup3* group);
    TKivLine3* InsertLine(TKivLineGroup3* group, int index);
    void InsertLine(TKivLineGroup3* group, int index, TKivLine3* line);
    TKivLineGroup3* AddGroup();
    TKivLineGroup3* InsertGroup(int index);
    void InsertGroup(int index, TKivLineGroup3* group);
    void DeleteLine(int lineIndex);
    void DeleteGroup(int groupIndex, bool withLines);
    void Clear();
    void Delete(int index, int& heightChange, bool withLines);
    int AddLineToGroup(int lineIndex, int groupIndex);
    int ItemCount() const { return static_cast<int>(Items().size()); }
    TKivBaseLine3* Item(int index) const;
    int GetLineCount() const { return ItemCount() - GroupCount; }
    TKivLine3* GetLine(int lineIndex) const;
    TKivLineGroup3* GetGroup(int groupIndex) const;
    TKivLine3* GetActivedLine() const;
    TKivLineGroup3* GetActivedGroup() const;
    TKivSelection3* GetSelectSelection() const { return SelectSelection; }
    TKivBaseLine3* GetNextVisibleItem(TKivBaseLine3* item) const;
    TKivBaseLine3* GetPreviosVisibleItem(TKivBaseLine3* item) const;
    TKivBaseLine3* GetNextVisibleItem(int index) const;
    TKivBaseLine3* GetPreviosVisibleItem(int index) const;
    bool ItemIsVisible(TKivBaseLine3* item) const;
    TKivDrawItem3* GetObjectByCoordinate(int X, int Y) const;
    // Everything at the point, top item first; the list is the caller's and is appended to.
    void GetOjectsListByCoordinate(int X, int Y, std::vector<TKivTLObjectAtPoint>& list) const;

    // ---- index maps
    int DrawIndexToGlobalIndex(int n) const;
    int LineIndexToGlobalIndex(int n) const;
    int GlobalIndexToLineIndex(int i) const;
    int GlobalIndexToGroupIndex(int i) const;
    int GroupIndexToGlobalIndex(int g) const;
    int IndexInGroupToGlobalIndex(TKivLineGroup3* group, int n) const;

    // ---- properties
    void SetLineHeight(int h);
    void SetGroupHeight(int h);
    int GetLineHeight() const { return Param->LineHeight; }
    int GetGroupHeigh() const { return Param->GroupHeight; }
    int GetLineHeaderWidth() const { return Param->HeadWidth; }
    void SetLineHeadWidth(int w);
    int GetLeftParagraph() const { return Param->Paragraph; }
    void SetLeftParagraph(int p);
    void SetHeadStyle(TKivTLLineHeadType s) { Param->HeadStyle = s; }
    void SetTransparent(float x);
    void SetSuperPosition(TKivTLSuperposition s);
    void SetCaption(const std::string& c);
    const std::string& GetCaption() const { return FCaption; }
    void SetTLTextAlign(TKivAlignStyle a);
    void SetItemsFont(TFont* f);
    void SetShowHintItems(bool v);
    void SetEnabled(bool v) override;
    void SetFixedLines(int n);
    int GetFixedLines() const;
    void SetFixedHeight();
    void BeginUpdate() override;
    void EndUpdate() override;
    void CollapseExpand(int index, bool expand);
    void MakeVisible(TKivBaseLine3* item);
    void DeleteSelectionInLine(TKivSelection3* selection);
    // Hands the container's events to every line again.
    void SetEvents();
    void ChangePosY(int from, int to, bool markChanged, int dy);
    void Scroll(int dy, int from);
    void ScrollChange();
    // Every item takes the ruler's new scale; full also rebuilds the picture at once.
    void Zoom(bool full);
    // The total height of the visible items (what the scroll bar's range covers).
    int TotalHeight() const;
    // The bottom of the last visible fixed item, 0 without fixed lines.
    int FixedBottom() const;

    // ---- moving and snapping
    void MoveSelection(TKivSelection3* s, TKivLine3* line, int index);
    void MoveLine(TKivLine3* line, TKivLineGroup3* group, int index);
    void MoveGroup(TKivLineGroup3* group, int index);
    // Where an outside drag would land (the timeline forwards its CheckDragSelection here).
    void CheckDragSelection(TKivDragDrop3& d);
    bool CheckDragSelection(double& start, double& end, TKivLine3* line, int alignGroup);
    int CorrectSuperPos(double& start, double& end, bool movingLeft, TKivBaseLine3* line,
                        TKivSelection3* s, int alignGroup);
    bool FindAlign(TKivSelection3* s, double& pos, int alignGroup, bool startsFirst);
    bool FindAlignToSelection(TKivSelection3* s, double& pos, int alignGroup, int distance,
                              bool startsFirst);
    bool FindAlignToMarker(double& pos, int distance);
    bool FindAlignToCursor(double& pos, int distance);
    bool CheckAlign(double& a, double& b, int alignGroup, short type, bool flag, TKivSelection3* s);

    // ---- input
    int HitTest(int X, int Y, int index) const;
    void ChangeSize(int X, int Y);

    // ---- painting
    void RedrawLines(bool full) { RedrawContainer(full); }
    void RedrawContainer(bool full);
    void DrawLine() { Invalidate(); }
    void DrawDropRect(TKivLine3* line, int start, int end);

    // TKivTimeLineOwner
    TspSkinData* OwnerSkinData() const override { return SkinData(); }
    int OwnerClientWidth() const override { return ClientWidth(); }
    int OwnerClientHeight() const override { return ClientHeight(); }
    int OwnerTop() const override { return Top(); }
    void SetOwnerCursor(TCursor cursor, bool applyNow) override;
    void MakeLineVisible(TKivBaseLine3* line) override { MakeVisible(line); }
    TKivLineGroup3* OwnerGroup(int index) const override { return GetGroup(index); }
    TWinControl* HostWindow() const override { return const_cast<TKivLineContainer3*>(this); }
    void RepaintOwner() override { RedrawContainer(false); }

    // TKivTimeLineContainerLink
    TKivMarkers3* ContainerMarkers() const override { return Markers.get(); }
    bool InDragOperation() const override { return Mode != 0; }
    void BeginMoveCursor() override;
    void EndMoveCursor() override;
    void InvalidateTL(bool full) override;
    void DrawMoveCursor(double pos) override;
    double FindAlign(double v) override;
    TBitmap* BackBuffer() override { return FBackBuffer.get(); }

    // ---- state the owner reaches directly
    std::unique_ptr<TKivTimeLineParam3> Param;
    int UpdateCount = 0;
    int MoveCursorMode = 0;
    bool MoveCursorLocked = false;
    int FixedLineCount = 0;
    bool ReindexSelection = false;
    bool ResizeLine = true;
    bool FullRedraw = false;
    bool MoveOnlySelectedObject = false;
    std::unique_ptr<TKivMarkers3> Markers;
    TspSkinScrollBar* VertScrollBar = nullptr;
    std::function<void()> OnScrollBarUpdate;
    // The pixel of ruler marker m for its full-height line, -1 when it is not drawn; the
    // timeline binds its services' MarkerLinePixel here.
    std::function<double(int m)> MarkerLinePixel;
    std::function<void(TObject* Sender, int width)> OnHeadWidthChange;

    int Mode = 0;
    int GroupCount = 0;
    int ScrollPos = 0;
    int TargetIndex = 0;
    int InsertIndex = 0;
    int LastDragX = 0;
    int LastMouseX = -1, LastMouseY = -1;
    bool DragAccepted = true, HoverAccepted = true, LineResized = false, InMouseDown = false;
    bool DropShown = false;
    unsigned char DropKind = 1;
    double GrabOffsetStart = 0, GrabOffsetEnd = 0;
    double MoveCursorPos = 81;
    int DropLeft = 0, DropRight = 0;
    float Transparency = 0.5f;
    TKivTLSuperposition Superposition = spNone;
    TKivAlignStyle TLTextAlign = alsCenterCenter;
    TRect MoveLineRect;
    TKivSelection3* DragSelection = nullptr;
    TKivSelection3* SelectSelection = nullptr;
    TKivBaseLine3* ActivedLine = nullptr;
    TKivBaseLine3* PressedItem = nullptr;
    TKivLineGroup3* HeaderGroup = nullptr;
    TKivDrawItem3* HintItem = nullptr;
    TKivLine3* DropLine = nullptr;
    TTimer* Timer = nullptr;

    // Events.
    TKivTLSelChange OnSelectionChange;
    TKivTLSelChangeing OnSelectionChangeing;
    TKivTLEnvelopePointEvent OnAddEnvelopePoint, OnDeleteEnvelopePoint, OnChangeEnvelopePoint;
    TStartSelDrag OnStartSelDrag;
    TMoveSelDrag OnMoveSelDrag;
    TEndSelDrag OnEndSelDrag;
    TStartLineDrag OnStartLineDrag;
    TMoveLineDrag OnMoveLineDrag;
    TEndLineDrag OnEndLineDrag;
    TStartGroupDrag OnStartGroupDrag;
    TMoveGroupDrag OnMoveGroupDrag;
    TEndGroupDrag OnEndGroupDrag;
    TLineResizeing OnLineResizeing;
    TLineResize OnLineResize;
    TGroupExpanding OnGroupExpanding;
    TGroupExpand OnGroupExpand;
    TItemEvent OnSelectItem;
    TMouseItemEvent OnMouseDownItem, OnMouseUpItem;
    TMouseMoveItemEvent OnMouseMoveItem;
    TRectDraw OnDropRectDraw, OnDragRectDraw;
    TKivTLTryChangeCursor OnTryChangeCursor;
    // A context menu asked for over the container (Sender the container, the point in the
    // owner's coordinates, (-1, -1) when asked from the keyboard).
    std::function<void(TObject* Sender, TPoint& MousePos)> OnContextPopupTL;
    // Every key press, before the control's own key handling; a non-zero Result eats the key.
    std::function<void(TObject* Sender, TMessage& Msg)> OnWMChar;

    void Dispatch(void* Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Drags from outside: relayed to the drag events in the owner's coordinates.
    void DragDrop(TObject* Source, int X, int Y) override;
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Resize() override;

private:
    TKivItemList& Items() const { return *Param->ItemList; }
    void GetOjectsListByCoordinateInSelection(TKivSelection3* s, int x, int y,
                                              std::vector<TKivTLObjectAtPoint>& list) const;
    void WMContextMenu(TMessage& m);
    void WMChar(TMessage& m);
    TObject* Sender() const { return Param->sender; }
    double Query(int selector, double v) const;
    double MarkerLinePixelOf(int m) const;
    void RenameGroup();
    TRect RectForNewLine(int index, TKivBaseLine3* item) const;
    void SetLineProperty(TKivLine3* line);
    void SetLineEvent(TKivLine3* line);
    void SetGroupProperty(TKivLineGroup3* group);
    void WatchHostedControls(TKivLine3* line);
    void ChangeDefaultHeight(int& current, int h, bool groups);
    // Renumbers and restacks after item k went away, h the height that left with it.
    void AfterDelete(int k, int h, int F);
    void SetGroupEvent(TKivLineGroup3* group);
    void ChangeLineHeigh(TKivBaseLine3* item, int h);
    void SetVisibleItem(TKivDrawItem3* item);
    void SelectItemInContainer(TObject* sender, TKivDrawItem3* item);
    void SetScrollPosition(int p);
    int LastFixedBottom() const;
    int SnapDistance() const;
    void MoveLineInGlobalIndex(TKivLine3* line, int g, int F, int t);
    void MoveGroupInGlobalIndex(TKivLineGroup3* group, int t);
    // Stacks every visible item from the top again (the fixed area, then the scrolled rest).
    void RestackItems(TKivBaseLine3* sized, int height);
    bool TrackTarget(int X, int Y);
    bool SelectGroupHeader(int index, int X, int Y);
    int GetMoveParametr(int& groupItemIndex, int& itemIndex, TKivTLItemMoveType& kind);
    void MoveElement();
    void SendOnMoveSelection();
    void DropSelection();
    void SelectionChangeingRelay(TObject* sender, TKivTLSelChanging kind, TKivLine3* line,
                                 TKivSelection3* s, double& start, double& end, double& fadeIn,
                                 double& fadeOut);
    void RaiseMoveDragEvent();
    void OnScrollTimer();
    void DrawMarkLine(TCanvas* c, int x, TColor colour, int dash);
    void DrawMoveLineRect(TBitmap* b);
    void DrawMoveSelectionRect(TBitmap* b, bool edgeMode);
    void DrawDropSelectionRect(TBitmap* b);
    TColor ColorOf(int selector, int index, TColor fallback) const;
    void PaintMoveCursor(TCanvas* c, double pos);
    bool FInPaint = false;
    bool FFramesReady = false;

    std::string FCaption;
    std::unique_ptr<TKivItemList> FItems;
    std::unique_ptr<TBitmap> FBackBuffer, FFrameBuffer;
};
