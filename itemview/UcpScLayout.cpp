/*
 * Keeps the sub-controls of one layout in order and owns them. Adding and extracting change the
 * owner first and refresh the skin after, because a control such as the button finds its skin data
 * by way of its owner.
 */
#include "itemview/UcpScLayout.h"

UcpScLayout::~UcpScLayout() {
    Clear();
}

void UcpScLayout::Draw(UcpDrawDescriptor* Desc) {
    for (auto& c : controls_)
        c->Draw(Desc);
}

int UcpScLayout::Add(UcpSubControl* Control) {
    if (!Control)
        return -1;
    Control->SetOwner(this);
    Control->UpdateSkinData();
    controls_.emplace_back(Control);
    return GetCount() - 1;
}

void UcpScLayout::Insert(int Index, UcpSubControl* Control) {
    if (!Control || Index < 0 || Index > GetCount())
        return;
    Control->SetOwner(this);
    Control->UpdateSkinData();
    controls_.emplace(controls_.begin() + Index, Control);
}

// release gives up ownership before the erase, which would otherwise destroy the control.
UcpSubControl* UcpScLayout::Extract(int Index) {
    if (!InRange(Index))
        return nullptr;
    UcpSubControl* c = controls_[Index].release();
    controls_.erase(controls_.begin() + Index);
    c->SetOwner(nullptr);
    c->UpdateSkinData();
    return c;
}

void UcpScLayout::Delete(int Index) {
    if (!InRange(Index))
        return;
    // Out of the list first, so the control's destructor never sees itself listed.
    std::unique_ptr<UcpSubControl> c = std::move(controls_[Index]);
    controls_.erase(controls_.begin() + Index);
}

// Goes through Delete one by one, so the list stays usable while each destructor runs.
void UcpScLayout::Clear() {
    while (!controls_.empty())
        Delete(0);
}

void UcpScLayout::Move(int CurIndex, int NewIndex) {
    if (!InRange(CurIndex) || !InRange(NewIndex) || CurIndex == NewIndex)
        return;
    std::unique_ptr<UcpSubControl> c = std::move(controls_[CurIndex]);
    controls_.erase(controls_.begin() + CurIndex);
    // NewIndex is the final position, counted after the removal: moving 0 to 2 in A B C D gives B
    // C A D.
    controls_.insert(controls_.begin() + NewIndex, std::move(c));
}

UcpSubControl* UcpScLayout::GetSubControl(int Index) const {
    return InRange(Index) ? controls_[Index].get() : nullptr;
}

int UcpScLayout::GetCount() const {
    return static_cast<int>(controls_.size());
}

void UcpScLayout::UpdateSkinData() {
    for (auto& c : controls_)
        c->UpdateSkinData();
}
