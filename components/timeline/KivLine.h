// One track of the timeline: an ordered list of selections (clips) and the controls hosted in
// its header column. The line lays out and hit-tests its selections, resizes them by their
// edges, keeps them inside the ruler's bounds and apart from each other by the superposition
// mode, and paints its header, body, the areas outside the cursor range and its clips.
#pragma once

#include <memory>
#include <vector>

#include "components/timeline/KivDrawItem.h"
#include "components/timeline/KivSelection.h"

// A clip reads much of its layout straight from its line: DrawRect, Width, HorzOffset, the font,
// the superposition mode and the two offsets below. Changing one of these fields therefore affects
// its clips without any call on them, and a clip that is already laid out or cached may need a new
// pass before the change shows.
class TKivLine3 : public TKivBaseLine3 {
public:
    TKivLine3();
    ~TKivLine3() override;

    void GetSkinData() override;
    void SetSelected(bool s) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool e) override;
    void SetFont(TFont* font) override;
    void SetShowHint(bool v) override;
    bool IsVisible() override;
    int HitTest(TPoint pt, TKivDrawItem3* item) override;
    void Zoom() override;
    void SetDrawRect(TRect r, bool flag) override;
    int MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                  bool& accept) override;
    bool DblClick(TPoint pt) override;
    TRect GetRectForPaint() override;
    void DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) override;
    void DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics* graphics, TRect r) override;
    void SetHeight(int h) override;
    void SetParagraph(int p) override;
    void ExpandCollapse(bool e) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int WidthHead() override;

    // Selections.
    int GetSelectionCount() const { return static_cast<int>(Selections.size()); }
    TKivSelection3* GetSelection(int i) const;
    int GetSelectSelectionIndex() const;
    TKivSelection3* AddSelection();
    TKivSelection3* InsertSimpleSelection(int index);
    TRect CreateNewSelectionRect() const;
    // Takes ownership of the selection.
    void InsertSelection(int index, TKivSelection3* selection);
    // The result of the other overload is dropped here, so even a clip handed back would be
    // destroyed. To move a clip elsewhere, call the two-argument form with false and keep the
    // pointer.
    void DeleteSelection(int index) { DeleteSelection(index, true); }
    // Without free the selection is handed back (its redraw and owner cleared).
    std::unique_ptr<TKivSelection3> DeleteSelection(int index, bool free);
    void ClearSelections();
    void MoveSelection(int current, int target);
    void IndexSelectionList();
    void SetSelectionProperty(TKivSelection3* s);
    void SetSelectionEvent(TKivSelection3* s);
    void SetEvents();
    // The parameters are those a selection passes to its OnSelectionChange, with kind taken from
    // the selection's LastChange and the times and fades as they are stored.
    void SelectionChange(TObject* sender, TKivTLSelChanging kind, TKivLine3* line,
                         TKivSelection3* s, double start, double end, double fadeIn,
                         double fadeOut);
    void DrawSelection(TKivDrawItem3* item);

    // Hosted controls.
    int AddControl(TControl* control);
    TControl* GetControl(int i) const;
    int GetControlCount() const { return static_cast<int>(Controls.size()); }
    void DeleteControl(int index, bool free);
    void ClearControls(bool free);
    bool SetControlPos(int index, int left, int top, int width, int height);
    bool SetControlPos(TControl* control, int left, int top, int width, int height, bool notify,
                       TRect view);
    void SetVisibleControl(bool v);

    // Layout and state.
    void SetViewRect(TRect r);
    void SetHeightParagraph();
    void SetFixedHeight(int h);
    void ChangeHeadWidth(int w);
    void LineToGroup(int groupIndex);
    int GetIndexInGroup() const;
    bool IsLineVisible();
    void SetVisibleSelection(bool);
    void SetTransparent(float x);
    // A selection calls this from its SetDrawRect before it stores the new rectangle, so at that
    // moment the clip still reports its old place.
    void FullRepaint();
    int FullHitTest(TPoint pt, int& index);

    // Moving selections.
    bool CorrectSuperPos(double& a, double& b, TKivSelection3* s, short type, int alignGroup,
                         bool flag);
    bool ExistFreeSpace(double& start, double& end, TKivSelection3* s);
    int GetInsertSelectionIndex(int x, TKivSelection3* s);
    void SeparateContinualSelection(int k, TKivSelection3* s, double start, double end);
    bool MoveSelection(long left, long right, bool noApply, bool toRight, TKivSelection3* s,
                       long minX, long maxX);

    bool ReindexSelection = false;
    bool ViewPending = false;
    bool FixedPending = false;
    bool ControlsPending = false;
    bool VisibleAtUpdate = false;
    float Transparency = 0.5f;
    int FixedHeight = 0;
    int ActiveSelectionIndex = -1;
    // TKivSelection3::GetItemRect insets a clip by these two offsets. With a line from y 10 to 50
    // the defaults give a clip from 12 to 47, before the owner's top is added.
    int SelectionTopOffset = 2;
    int SelectionBottomOffset = 3;
    // With spInsertIn a selection paints its cached image through its own Transparency, unless
    // that is 1; in the other modes it uses the plain drawing of its base class.
    TKivTLSuperposition Superposition = spNone;
    unsigned char LineOptions = 0;
    // These are plain pointers, so taking one out of the vector does not destroy the control; that
    // is why removal has a free argument.
    std::vector<TControl*> Controls;
    // The vector owns the clips. SelectSelection is a bare pointer that does not keep a clip
    // alive, so it must not outlast the entry it names.
    std::vector<std::unique_ptr<TKivSelection3>> Selections;
    TKivSelection3* SelectSelection = nullptr;
    TKivLineGroup3* Group = nullptr;
    TKivTLSelChange OnSelectionChange;
    // The handler can alter the times and fades it is given: the selection compares them after the
    // call and acts on the differences.
    TKivTLSelChangeing OnSelectionChangeing;
    std::function<void(int width)> OnChangeHeadWidth;
    std::function<void(TKivSelection3* selection)> OnDeleteSelection;
    TKivTLEnvelopePointEvent OnAddEnvelopePoint, OnDeleteEnvelopePoint, OnChangeEnvelopePoint;

private:
    int HW() const { return param ? param->HeadWidth : 0; }
    // Gives 0 when there is no param or no callback, so a caller cannot tell a missing answer from
    // a real 0.
    double Query(int selector, double v) const {
        return param && param->GetParentParametr ? param->GetParentParametr(selector, v) : 0;
    }
    TWinControl* Host() const;
    void ReRectSelections();
    void DrawSkinned(TBitmap* bitmap);
};
