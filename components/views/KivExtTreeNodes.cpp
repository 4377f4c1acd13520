/*
 * Keeps a tree of nodes in two forms: links to parent, first child and siblings give its shape,
 * and a flat list owns the nodes, with absIndex_ equal to each node's position there. Adding and
 * deleting update both forms, moving changes the links only, and all three then have the view
 * measure and paint again. Check marks spread down to children and are worked out again up the
 * parent chain. Changes to sub-items reach the view through callbacks that pass by their node.
 */
#include "components/views/KivExtTreeNodes.h"

#include <algorithm>

#include "components/views/KivExtTreeView.h"

// ---- sub-items ----

void TKivExtTreeSubItem::Changed() {
    if (onChange_)
        onChange_();
}
void TKivExtTreeSubItem::SetText(const std::string& v) {
    if (v == text_)
        return;
    text_ = v;
    Changed();
}
void TKivExtTreeSubItem::SetImageIndex(int v) {
    if (v == imageIndex_)
        return;
    imageIndex_ = v;
    Changed();
}
void TKivExtTreeSubItem::SetSelectedIndex(int v) {
    if (v == selectedIndex_)
        return;
    selectedIndex_ = v;
    Changed();
}

void TKivExtTreeSubItems::Changed() {
    if (OnChange)
        OnChange();
}

TKivExtTreeSubItem* TKivExtTreeSubItems::Add(const std::string& text) {
    auto item = std::make_unique<TKivExtTreeSubItem>();
    item->text_ = text;
    // Taken from OnChange as it is now, so OnChange has to be set before items are added; the node
    // does this in its constructor.
    item->onChange_ = OnChange;
    items_.push_back(std::move(item));
    Changed();
    return items_.back().get();
}

void TKivExtTreeSubItems::Insert(int index, const std::string& text) {
    // An index equal to Count is refused as well; appending is left to Add.
    if (index < 0 || index >= Count())
        return;
    auto item = std::make_unique<TKivExtTreeSubItem>();
    item->text_ = text;
    item->onChange_ = OnChange;
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
}

void TKivExtTreeSubItems::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    items_.erase(items_.begin() + index);
    Changed();
}

void TKivExtTreeSubItems::ClearSubItems() {
    items_.clear();
    // Reports even when the list was already empty.
    Changed();
}

TKivExtTreeSubItem* TKivExtTreeSubItems::GetSubItem(int index) const {
    return index < 0 || index >= Count() ? nullptr : items_[index].get();
}

// ---- node ----

TKivExtTreeViewNode::TKivExtTreeViewNode(TKivExtTreeViewNodes* owner) : owner_(owner) {
    // Capturing this is sound because the sub-items are a member and do not outlive the node.
    subItems_.OnChange = [this] { ItemChange(); };
}

TKivExtTreeView* TKivExtTreeViewNode::TreeView() const {
    return owner_->TreeView();
}

void TKivExtTreeViewNode::Repaint() const {
    if (TreeView())
        TreeView()->NodeChanged();
}

void TKivExtTreeViewNode::ItemChange() {
    // A node under a collapsed parent is not displayed, so its change needs no repaint; expanding
    // the parent paints it later.
    if (GetVisible())
        Repaint();
}

void TKivExtTreeViewNode::SetText(const std::string& v) {
    if (v == text_)
        return;
    text_ = v;
    if (GetVisible())
        Repaint();
}
void TKivExtTreeViewNode::SetImageIndex(int v) {
    if (v == imageIndex_)
        return;
    imageIndex_ = v;
    if (GetVisible())
        Repaint();
}
void TKivExtTreeViewNode::SetSelectedIndex(int v) {
    if (v == selectedIndex_)
        return;
    selectedIndex_ = v;
    // This image shows only while the node is selected, so otherwise the change has no visible
    // effect.
    if (selected_ && GetVisible())
        Repaint();
}
void TKivExtTreeViewNode::SetBGColor(TColor v) {
    if (v == bgColor_)
        return;
    bgColor_ = v;
    if (GetVisible())
        Repaint();
}
void TKivExtTreeViewNode::SetUseBGColor(bool v) {
    if (v == useBGColor_)
        return;
    useBGColor_ = v;
    if (GetVisible())
        Repaint();
}

// Only the ancestors count, not the node's own expanded state, so a root is visible even when
// collapsed. Being scrolled out of sight plays no part.
bool TKivExtTreeViewNode::GetVisible() const {
    for (const TKivExtTreeViewNode* p = parent_; p; p = p->parent_)
        if (!p->expanded_)
            return false;
    return true;
}

// Counts by walking the siblings, so the cost grows with the position; GetCount does the same over
// the children.
int TKivExtTreeViewNode::GetIndex() const {
    int n = 0;
    for (auto* s = prevSibling_; s; s = s->prevSibling_)
        ++n;
    return n;
}

int TKivExtTreeViewNode::GetCount() const {
    int n = 0;
    for (auto* c = firstChild_; c; c = c->nextSibling_)
        ++n;
    return n;
}

int TKivExtTreeViewNode::GetLevel() const {
    int n = 0;
    for (auto* p = parent_; p; p = p->parent_)
        ++n;
    return n;
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetLastChild() const {
    TKivExtTreeViewNode* c = firstChild_;
    while (c && c->nextSibling_)
        c = c->nextSibling_;
    return c;
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetChildItem(int i) const {
    if (i < 0)
        return nullptr;
    TKivExtTreeViewNode* c = firstChild_;
    // Running out of children ends the loop with null, so an index that is too large needs no
    // check of its own.
    while (c && i-- > 0)
        c = c->nextSibling_;
    return c;
}

int TKivExtTreeViewNode::IndexOf(const TKivExtTreeViewNode* child) const {
    int i = 0;
    for (auto* c = firstChild_; c; c = c->nextSibling_, ++i)
        if (c == child)
            return i;
    return -1;
}

// Takes the whole tree in order, collapsed parts included: first child, else next sibling, else
// the next sibling of the nearest ancestor that has one. Null after the last node.
TKivExtTreeViewNode* TKivExtTreeViewNode::GetNext() const {
    if (firstChild_)
        return firstChild_;
    for (const TKivExtTreeViewNode* n = this; n; n = n->parent_)
        if (n->nextSibling_)
            return n->nextSibling_;
    return nullptr;
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetNextVisible() const {
    // Walks the displayed order directly: children only of an expanded node, so collapsed
    // subtrees are skipped rather than scanned (the same node GetNext repeated would reach).
    if (!GetVisible()) {
        // From a hidden node the shortcut below does not hold, since its siblings are hidden too;
        // step on until a displayed node turns up.
        TKivExtTreeViewNode* n = GetNext();
        while (n && !n->GetVisible())
            n = n->GetNext();
        return n;
    }
    if (firstChild_ && expanded_)
        return firstChild_;
    for (const TKivExtTreeViewNode* n = this; n; n = n->parent_)
        if (n->nextSibling_)
            return n->nextSibling_;
    return nullptr;
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetNextChild(const TKivExtTreeViewNode* child) const {
    // A null child, or one belonging to another parent, gives null.
    return child && child->parent_ == this ? child->nextSibling_ : nullptr;
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetPrevChild(const TKivExtTreeViewNode* child) const {
    return child && child->parent_ == this ? child->prevSibling_ : nullptr;
}

// Follows the last child for as long as nodes are expanded; a collapsed or childless node is
// itself the answer.
const TKivExtTreeViewNode* TKivExtTreeViewNode::LastVisibleDescendant() const {
    const TKivExtTreeViewNode* n = this;
    while (n->expanded_ && n->firstChild_)
        n = n->GetLastChild();
    return n;
}

// Not the exact reverse of GetNext. If A is collapsed with child a1 and B follows A, GetPrev of B
// is A, while GetNext of A is a1.
TKivExtTreeViewNode* TKivExtTreeViewNode::GetPrev() const {
    if (!prevSibling_)
        return parent_;
    // The node displayed just above: the last shown node of the previous sibling's subtree.
    return const_cast<TKivExtTreeViewNode*>(prevSibling_->LastVisibleDescendant());
}

TKivExtTreeViewNode* TKivExtTreeViewNode::GetPrevVisible() const {
    TKivExtTreeViewNode* n = GetPrev();
    // Needed when the walk starts from a hidden node, whose previous sibling or parent may be
    // hidden as well.
    while (n && !n->GetVisible())
        n = n->GetPrev();
    return n;
}

// Asks the view's handler first, then changes the state, lays out again and reports last, so a
// refusal leaves everything as it was. A node without children still changes state and runs the
// handlers, but needs no new layout.
void TKivExtTreeViewNode::SetExpanded(bool v) {
    if (v == expanded_)
        return;
    TKivExtTreeView* view = TreeView();
    bool allow = true;
    if (view) {
        if (v && view->OnExpanding)
            view->OnExpanding(view, this, allow);
        else if (!v && view->OnCollapsing)
            view->OnCollapsing(view, this, allow);
    }
    if (!allow)
        return;
    expanded_ = v;
    if (view && firstChild_) {
        view->ChangeScrollSize();
        view->Invalidate();
    }
    if (view) {
        if (v && view->OnExpanded)
            view->OnExpanded(view, this);
        else if (!v && view->OnCollapsed)
            view->OnCollapsed(view, this);
    }
}

void TKivExtTreeViewNode::Expand(bool recurse) {
    // The node itself goes first: OnExpanding may add children, and the loop then includes them.
    // The loop runs even if the handler refused.
    SetExpanded(true);
    if (recurse)
        for (auto* c = firstChild_; c; c = c->nextSibling_)
            c->Expand(true);
}

void TKivExtTreeViewNode::Collapse(bool recurse) {
    SetExpanded(false);
    if (recurse)
        for (auto* c = firstChild_; c; c = c->nextSibling_)
            c->Collapse(true);
}

// Does nothing for a node under a collapsed parent, whether it is to be selected or deselected.
void TKivExtTreeViewNode::SetSelected(bool v) {
    if (v == selected_ || !GetVisible())
        return;
    TKivExtTreeView* view = TreeView();
    if (v && view && !view->MultiSelect()) {
        // Single selection: clears any other selected node in the whole list before this one is
        // marked, so handlers hear of the loss first and the gain after it.
        for (int i = 0; i < owner_->GetItemsCount(); ++i) {
            TKivExtTreeViewNode* n = owner_->GetItem(i);
            if (n != this && n->selected_) {
                // Written directly, because SetSelected would refuse a node hidden under a
                // collapsed parent and leave two nodes selected.
                n->selected_ = false;
                if (view->OnChangeSelected)
                    view->OnChangeSelected(view, n);
            }
        }
    }
    selected_ = v;
    if (view) {
        if (view->OnChangeSelected)
            view->OnChangeSelected(view, this);
        view->ChangeScrollSize();
        view->Invalidate();
    }
}

// A node without children returns its own mark. Otherwise the result comes from the children: all
// checked gives checked, none gives unchecked, a mix gives grayed. A child with children of its
// own is worked out recursively rather than read from its stored mark.
TKivCheckState GetState(const TKivExtTreeViewNode* node) {
    if (!node->GetHasChildren())
        return node->Checked();
    bool checked = false, unchecked = false;
    // Once both kinds have been seen the answer is grayed whatever follows, so the loop stops.
    for (auto* c = node->GetFirstChild(); c && !(checked && unchecked); c = c->GetNextSibling()) {
        if (c->GetHasChildren()) {
            switch (GetState(c)) {
            case ckUnchecked:
                unchecked = true;
                break;
            case ckChecked:
                checked = true;
                break;
            case ckGrayed:
                // A grayed child holds both kinds below it, which settles this node as grayed too.
                checked = unchecked = true;
                break;
            }
        } else if (c->Checked() == ckChecked) {
            checked = true;
        } else {
            // A leaf that is not plainly checked counts as unchecked.
            unchecked = true;
        }
    }
    if (!checked)
        return ckUnchecked;
    return unchecked ? ckGrayed : ckChecked;
}

void TKivExtTreeViewNode::SetCheckChild(TKivCheckState state) {
    // Grayed is only ever derived from children and cannot be set.
    if (state == checked_ || state == ckGrayed)
        return;
    checked_ = state;
    TKivExtTreeView* view = TreeView();
    for (auto* c = firstChild_; c; c = c->nextSibling_) {
        // A child already in this state is skipped together with its subtree, which relies on a
        // parent's mark summing up everything below it.
        if (c->checked_ == state)
            continue;
        c->SetCheckChild(state);
        // Reported after the child's own subtree is done. The node on which the change began gets
        // no notification of its own.
        if (view && view->OnChangeStateNotify)
            view->OnChangeStateNotify(view, c);
    }
}

void TKivExtTreeViewNode::SetChecked(TKivCheckState state) {
    if (state == checked_ || state == ckGrayed)
        return;
    // Must come before the walk upwards, since GetState reads the children's new marks. Checking
    // one of two unchecked leaves turns their parent grayed.
    SetCheckChild(state);
    TKivExtTreeView* view = TreeView();
    // Goes on to the root even past an unchanged ancestor; only those whose mark really changes
    // are reported.
    for (auto* p = parent_; p; p = p->parent_) {
        TKivCheckState s = GetState(p);
        if (s != p->checked_) {
            p->checked_ = s;
            if (view && view->OnChangeStateNotify)
                view->OnChangeStateNotify(view, p);
        }
    }
    if (view)
        view->Invalidate();
}

// Frees this node and everything below it, so the pointer must not be used afterwards.
void TKivExtTreeViewNode::Delete() {
    owner_->Delete(this);
}

void TKivExtTreeViewNode::DeleteChildren() {
    // Each Delete unlinks the first child and moves firstChild_ on to the next, which ends the
    // loop.
    while (firstChild_)
        owner_->Delete(firstChild_);
}

// Takes the node out from between its siblings but keeps its children, so a whole subtree moves
// with it. The parent link is cleared too; callers that still need the old parent have to save it
// first.
void TKivExtTreeViewNode::Unlink() {
    if (prevSibling_)
        prevSibling_->nextSibling_ = nextSibling_;
    else if (parent_)
        parent_->firstChild_ = nextSibling_;
    if (nextSibling_)
        nextSibling_->prevSibling_ = prevSibling_;
    prevSibling_ = nextSibling_ = nullptr;
    parent_ = nullptr;
}

// The node must already be unlinked, or its old neighbours would still point to it.
void TKivExtTreeViewNode::LinkBefore(TKivExtTreeViewNode* sibling) {
    parent_ = sibling->parent_;
    prevSibling_ = sibling->prevSibling_;
    nextSibling_ = sibling;
    if (prevSibling_)
        prevSibling_->nextSibling_ = this;
    else if (parent_)
        parent_->firstChild_ = this;
    sibling->prevSibling_ = this;
}

// A null last means that the parent has no children yet, so this node becomes its first child.
void TKivExtTreeViewNode::LinkAfterLastSibling(TKivExtTreeViewNode* last,
                                               TKivExtTreeViewNode* parent) {
    parent_ = parent;
    prevSibling_ = last;
    nextSibling_ = nullptr;
    if (last)
        last->nextSibling_ = this;
    else if (parent)
        parent->firstChild_ = this;
}

void TKivExtTreeViewNode::LinkAsFirstChild(TKivExtTreeViewNode* parent) {
    if (parent->firstChild_) {
        LinkBefore(parent->firstChild_);
    } else {
        parent_ = parent;
        prevSibling_ = nextSibling_ = nullptr;
        parent->firstChild_ = this;
    }
}

// Changes only the links: the node keeps its place in the flat list, so after a move that list
// need not follow the order of the tree.
void TKivExtTreeViewNode::MoveTo(TKivExtTreeViewNode* destination, TNodeAttachMode mode) {
    // Every check comes before the node leaves its place: a refused move changes nothing.
    if (!destination || destination == this)
        return;
    // A destination inside this node's own subtree would close the parent chain into a loop.
    for (auto* p = destination->parent_; p; p = p->parent_)
        if (p == this)
            return;
    TKivExtTreeViewNode* oldParent = parent_;
    // Done before the target place is looked up: if this node were still linked as the last
    // sibling, naAdd would find it and link it to itself.
    Unlink();
    switch (mode) {
    case naAdd: {
        TKivExtTreeViewNode* last = destination;
        while (last->nextSibling_)
            last = last->nextSibling_;
        // naAdd and naAddFirst place the node among the destination's siblings; the two child
        // modes place it below the destination.
        LinkAfterLastSibling(last, destination->parent_);
        break;
    }
    case naAddFirst: {
        TKivExtTreeViewNode* first = destination;
        while (first->prevSibling_)
            first = first->prevSibling_;
        LinkBefore(first);
        break;
    }
    case naInsert:
        LinkBefore(destination);
        break;
    case naAddChild:
        LinkAfterLastSibling(destination->GetLastChild(), destination);
        break;
    case naAddChildFirst:
        LinkAsFirstChild(destination);
        break;
    }
    // The marks that depend on the tree's shape follow the move: the old and the new parent
    // chains take their check state again, and the children mark is computed on the new shape.
    for (auto* p = oldParent; p; p = p->parent_)
        p->checked_ = GetState(p);
    // Ancestors shared by both chains are simply worked out twice. The marks are written directly,
    // so OnChangeStateNotify is not called for them.
    for (auto* p = parent_; p; p = p->parent_)
        p->checked_ = GetState(p);
    if (TKivExtTreeView* view = TreeView()) {
        view->RecomputeHasChildren();
        view->ChangeScrollSize();
        view->Invalidate();
    }
}

void TKivExtTreeViewNode::MakeVisible() {
    if (TreeView())
        TreeView()->SetVisibleNode(this);
}

void TKivExtTreeViewNode::EditText() {
    if (TreeView() && !TreeView()->ReadOnly())
        TreeView()->StartEditing(this);
}

// Top and bottom are the node's row in the view; the code decides only the left and right edges.
// Without a view the rectangle is empty.
TRect TKivExtTreeViewNode::DisplayRect(TDisplayCode code) const {
    TKivExtTreeView* view = TreeView();
    if (!view)
        return TRect();
    TRect r;
    r.top = view->GetItemPosition(this);
    r.bottom = r.top + view->RowHeight(this);
    switch (code) {
    case drBounds:
    case drSelectBounds:
        r.left = 0;
        // A visible scroll bar takes its width off the row: 300 wide with a bar of 17 gives 283.
        r.right = view->Width() - (view->VScrollBar()->Visible() ? view->VScrollBar()->Width() : 0);
        break;
    case drIcon:
        // Left equals right at first, so a node without an image gets an icon rectangle of zero
        // width.
        r.left = r.right = view->GetItemOffSet(this, 1);
        if (view->Images() && CurrentImageIndex() != -1)
            r.right += view->Images()->Width();
        break;
    case drLabel:
        r.left = view->GetItemOffSet(this, 0);
        r.right = view->GetSectionWidth(0);
        break;
    }
    return r;
}

// ---- node list ----

TKivExtTreeViewNodes::~TKivExtTreeViewNodes() {
    // Every node is in the flat list once, so this frees the whole tree without following any
    // links.
    for (auto* n : list_)
        delete n;
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::GetItem(int i) const {
    return i < 0 || i >= GetItemsCount() ? nullptr : list_[i];
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::GetFirstNode() const {
    // The first root can be anywhere in the flat list after AddFirst, Insert or a move, so it is
    // recognised by having neither parent nor previous sibling.
    for (auto* n : list_)
        if (!n->parent_ && !n->prevSibling_)
            return n;
    return nullptr;
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::GetLastRootNode() const {
    TKivExtTreeViewNode* n = GetFirstNode();
    while (n && n->nextSibling_)
        n = n->nextSibling_;
    return n;
}

void TKivExtTreeViewNodes::Changed() {
    // During an update the layout and the repaint are held back; EndUpdate makes up for them with
    // one call.
    if (updating_ || !view_)
        return;
    view_->ChangeScrollSize();
    view_->Invalidate();
}

// Common end of all the ways to add. prev and next must be neighbours under parent, or null at the
// ends; the callers work them out.
TKivExtTreeViewNode* TKivExtTreeViewNodes::AddNode(TKivExtTreeViewNode* parent,
                                                   TKivExtTreeViewNode* prev,
                                                   TKivExtTreeViewNode* next,
                                                   const std::string& text) {
    auto* n = new TKivExtTreeViewNode(this);
    n->text_ = text;
    n->parent_ = parent;
    n->prevSibling_ = prev;
    n->nextSibling_ = next;
    // Taken before the push, so it equals the position the node is about to get.
    n->absIndex_ = GetItemsCount();
    list_.push_back(n);
    if (prev)
        prev->nextSibling_ = n;
    if (next)
        next->prevSibling_ = n;
    // The new node becomes the first child if there was none or if it goes in front of the current
    // first.
    if (parent && (!parent->firstChild_ || parent->firstChild_ == next))
        parent->firstChild_ = n;
    if (parent)
        n->SetChecked(parent->checked_);
    Changed();
    return n;
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::Add(TKivExtTreeViewNode* sibling,
                                               const std::string& text) {
    // Any sibling will do, since the loop moves to the end of its level; null means the end of the
    // roots.
    TKivExtTreeViewNode* last = sibling ? sibling : GetLastRootNode();
    while (last && last->nextSibling_)
        last = last->nextSibling_;
    return AddNode(sibling ? sibling->parent_ : nullptr, last, nullptr, text);
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::AddFirst(TKivExtTreeViewNode* sibling,
                                                    const std::string& text) {
    TKivExtTreeViewNode* first = sibling ? sibling : GetFirstNode();
    while (first && first->prevSibling_)
        first = first->prevSibling_;
    return AddNode(sibling ? sibling->parent_ : nullptr, nullptr, first, text);
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::AddChild(TKivExtTreeViewNode* parent,
                                                    const std::string& text) {
    TKivExtTreeViewNode* last = parent ? parent->GetLastChild() : GetLastRootNode();
    TKivExtTreeViewNode* n = AddNode(parent, last, nullptr, text);
    // A new root gives no node its first child, so the children mark needs attention only under a
    // parent.
    if (view_ && parent)
        view_->SetHasChildren();
    return n;
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::AddChildFirst(TKivExtTreeViewNode* parent,
                                                         const std::string& text) {
    TKivExtTreeViewNode* first = parent ? parent->firstChild_ : GetFirstNode();
    TKivExtTreeViewNode* n = AddNode(parent, nullptr, first, text);
    if (view_ && parent)
        view_->SetHasChildren();
    return n;
}

TKivExtTreeViewNode* TKivExtTreeViewNodes::Insert(TKivExtTreeViewNode* sibling,
                                                  const std::string& text) {
    if (!sibling)
        return AddNode(nullptr, nullptr, GetFirstNode(), text);
    // Goes directly in front of the sibling, on the same level; with null it went in front of the
    // first root.
    return AddNode(sibling->parent_, sibling->prevSibling_, sibling, text);
}

// Frees children before their parent and notes each old index in gone. A child is taken off
// firstChild_ before it is freed, so the loop never reads a deleted node.
void TKivExtTreeViewNodes::FreeSubtree(TKivExtTreeViewNode* node, std::vector<bool>& gone) {
    while (TKivExtTreeViewNode* c = node->firstChild_) {
        node->firstChild_ = c->nextSibling_;
        FreeSubtree(c, gone);
    }
    // Has to precede the delete, since the index is stored in the node.
    gone[node->absIndex_] = true;
    delete node;
}

void TKivExtTreeViewNodes::Delete(TKivExtTreeViewNode* node) {
    // A node of another list is ignored: its index would mean nothing here.
    if (!node || node->owner_ != this)
        return;
    // Saved now because Unlink clears it, and the ancestors' marks are worked out from it at the
    // end.
    TKivExtTreeViewNode* parent = node->parent_;
    node->Unlink();
    std::vector<bool> gone(list_.size(), false);
    FreeSubtree(node, gone);
    // A node moved into the subtree can sit before the subtree's root in the flat list, so
    // compaction starts at the first freed entry, not at the root's own index.
    const int first = static_cast<int>(std::find(gone.begin(), gone.end(), true) - gone.begin());
    // Compact the flat list; later entries move down and take their new index.
    size_t w = static_cast<size_t>(first);
    for (size_t r = static_cast<size_t>(first); r < list_.size(); ++r) {
        if (gone[r])
            continue;
        // Deleting B from A, B, C, D moves C to 1 and D to 2, and the list then shrinks to three.
        // Skipping the index update would break the match between absIndex_ and position.
        list_[w] = list_[r];
        list_[w]->absIndex_ = static_cast<int>(w);
        ++w;
    }
    list_.resize(w);
    // The removed subtree may have been what made its ancestors grayed, so their marks are taken
    // again, without a notification.
    for (auto* p = parent; p; p = p->parent_)
        p->checked_ = GetState(p);
    if (view_) {
        // gone is indexed by the positions before compaction, so the view can match indexes it has
        // kept against it.
        view_->NodesRemoved(gone, first);
        view_->RecomputeHasChildren();
    }
    Changed();
}

void TKivExtTreeViewNodes::Clear() {
    for (auto* n : list_)
        delete n;
    list_.clear();
    // Called after the list has been emptied, so the view cannot reach a freed node through it.
    if (view_)
        view_->NodesCleared();
    Changed();
}

void TKivExtTreeViewNodes::EndUpdate() {
    // Cleared first, or Changed would return at once. It is a plain flag, not a counter, so the
    // first EndUpdate ends an update even if several were begun.
    updating_ = false;
    Changed();
}
