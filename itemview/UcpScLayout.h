// An ordered list of sub-controls, owned by the layout.
#pragma once

#include <memory>
#include <vector>

#include "itemview/UcpSubControl.h"

class UcpScLayouts;

class UcpScLayout {
public:
    UcpScLayout() = default;
    virtual ~UcpScLayout();
    UcpScLayout(const UcpScLayout&) = delete;
    UcpScLayout& operator=(const UcpScLayout&) = delete;

    virtual void Draw(UcpDrawDescriptor* Desc);
    // Takes the control; answers its index.
    virtual int Add(UcpSubControl* Control);
    // Index 0..count; any other index leaves the control with the caller.
    virtual void Insert(int Index, UcpSubControl* Control);
    // Hands the control back to the caller; null when out of range.
    virtual UcpSubControl* Extract(int Index);
    virtual void Delete(int Index);
    virtual void Clear();
    virtual void Move(int CurIndex, int NewIndex);
    virtual UcpSubControl* GetSubControl(int Index) const;
    virtual int GetCount() const;
    virtual void SetOwner(UcpScLayouts* Value) { owner_ = Value; }

    UcpScLayouts* Owner() const { return owner_; }
    // Calls UpdateSkinData of every control.
    void UpdateSkinData();

private:
    bool InRange(int Index) const { return Index >= 0 && Index < GetCount(); }

    std::vector<std::unique_ptr<UcpSubControl>> controls_;
    UcpScLayouts* owner_ = nullptr;
};
