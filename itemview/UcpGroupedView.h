// A view with groups: the grouped anchor, the group header painter it consults over headers,
// and the search for neighbouring groups that keys and scrolling step through.
#pragma once

#include "itemview/UcpGroups.h"
#include "itemview/UcpView.h"

class UcpGroupHeaderView;

class UcpGroupedView : public UcpView {
public:
    explicit UcpGroupedView(TComponent* AOwner);
    ~UcpGroupedView() override;

    virtual UcpGroup* GetGroupAt(int X, int Y, bool HeaderOnly, TRect& Rect) = 0;
    virtual UcpGroupedItemInfo GetItemAtGrouped(int X, int Y, TRect* Rect) = 0;
    virtual TRect GetItemRectGrouped(UcpGroupedItemInfo Info) = 0;
    virtual void MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) = 0;
    virtual void SetGroupHeaderView(UcpGroupHeaderView* Value);
    UcpGroupHeaderView* GroupHeaderView() const { return headerView_; }
    // The nearest group below (above) Group that is visible, expanded and not empty; -1 none.
    virtual int FindPrevGroupIndex(int Group);
    virtual int FindNextGroupIndex(int Group);
    UcpGroupedCollection* GroupedCollection() const;
    UcpGroups* Groups() const;

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    TCursor GetCursorAt(int X, int Y, bool& Handled) override;
    void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseMove(TShiftState Shift, int X, int Y) override;
    void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseLeave() override;

    UcpGroupedItemInfo GroupedAnchor;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    UcpGroupHeaderView* headerView_ = nullptr;
};
