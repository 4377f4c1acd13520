/*
 * Runs the view side of a tree shown in columns: it builds the child controls, keeps columns,
 * selection, scroll bars and the in-place edit, and turns coordinates into nodes and their parts.
 * Positions are not stored; they are summed from RowHeight along GetNextVisible, so scroll ranges,
 * hit tests and the place of the edit rest on the same walk. ChangeScrollSize settles which bars
 * show and their ranges, and does nothing while the node list is updating. After nodes are freed,
 * NodesRemoved or NodesCleared has to run, because the view keeps indexes and raw pointers to
 * nodes.
 */
#include "components/views/KivExtTreeView.h"

#include <algorithm>
#include <chrono>

#include "components/skinrecords/KivSkinRecords.h"
#include "components/views/KivExtTreeViewLook.h"
#include "platform/vcl/Forms.h"

namespace {
// The starting thickness of both bars. Later layout reads the bars' own Width and Height instead.
constexpr int kScrollBarSize = 16;

// A steady clock does not jump when the system time is set, so differences between two readings
// are not negative.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TKivExtTreeView::TKivExtTreeView(TComponent* AOwner)
    : TspSkinCustomControl(AOwner), nodes_(std::make_unique<TKivExtTreeViewNodes>(this)),
      look_(std::make_unique<Look>()) {
    // Clock is a replaceable function. It is set first because the constructor calls it further
    // down for lastMouseDown_.
    Clock = SteadySeconds;
    SetBounds(Left(), Top(), 200, 200);
    // Column 0 carries the tree itself. DeleteSection and ClearSections keep at least this one.
    sections_.push_back({200, "", taLeftJustify, -1});
    SetDoubleBuffered(true);
    TControlStyle style;
    style << csCaptureMouse << csClickEvents << csOpaque << csDoubleClicks << csAcceptsControls;
    SetControlStyle(style);
    SetTabStop(true);

    vScroll_ = new TspSkinScrollBar(this);
    vScroll_->SetKind(sbVertical);
    vScroll_->SetVisible(false);
    vScroll_->SetParent(this);
    vScroll_->SetBounds(Width() - kScrollBarSize, 0, kScrollBarSize, Height());
    vScroll_->SmallChange = itemHeight_;
    vScroll_->LargeChange = 100;
    // Row positions are worked out from the bar's position when they are needed, so a scroll only
    // has to repaint.
    vScroll_->OnChange = [this](TObject*) { Invalidate(); };
    vScroll_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ScrollMouseDown(s, b, sh, x, y);
    };

    hScroll_ = new TspSkinScrollBar(this);
    hScroll_->SetKind(sbHorizontal);
    hScroll_->SetVisible(false);
    hScroll_->SetParent(this);
    hScroll_->SetBounds(0, Height() - kScrollBarSize, Width(), kScrollBarSize);
    hScroll_->SmallChange = 10;
    hScroll_->LargeChange = 100;
    hScroll_->OnChange = [this](TObject*) { Invalidate(); };
    // Both bars share one handler; the sender argument tells them apart.
    hScroll_->OnMouseDown = vScroll_->OnMouseDown;

    edit_ = new TspSkinEdit(this);
    edit_->SetVisible(false);
    edit_->SetParent(this);
    edit_->OnKeyPress = [this](TObject* s, char16_t& k) { EditKeyPress(s, k); };
    edit_->OnExit = [this](TObject* s) { EditExit(s); };
    // Must be read before the next line replaces it, since the destructor puts this procedure
    // back.
    editOldProc_ = edit_->WindowProc;
    edit_->WindowProc = [this](TMessage& m) { EditWndProc(m); };

    timer_ = new TTimer(this);
    // Switched off before the handler is attached; once enabled it ticks every 100 ms.
    timer_->SetEnabled(false);
    timer_->SetInterval(100);
    timer_->OnTimer = [this](TObject* s) { OnTimerTick(s); };

    hintWindow_ = new TspSkinHintWindow(this);
    hintWindow_->SetVisible(false);

    lastMouseDown_ = Clock();
    SetSkinDataName("KivExtTreeView");
}

TKivExtTreeView::~TKivExtTreeView() {
    // The edit outlives this body (its owner frees it later): it must not reach back here.
    edit_->WindowProc = editOldProc_;
    edit_->OnKeyPress = nullptr;
    edit_->OnExit = nullptr;
    // With no edit node, CommitEdit returns false if something still leads there during
    // destruction.
    editNode_ = nullptr;
    timer_->SetEnabled(false);
    // The image lists are not freed here and may outlive the view, so they must stop reporting to
    // it.
    if (images_)
        kivimagelists::Unfollow(images_, this);
    if (headerImages_)
        kivimagelists::Unfollow(headerImages_, this);
    // The hosted control is not freed here. It is hidden and handed to the view's own parent, so
    // it does not stay a child of a view that is going away.
    if (control_) {
        control_->SetVisible(false);
        control_->SetParent(Parent());
        control_->RemoveFreeNotification(this);
    }
    // The nodes go before the parts their events might reach.
    nodes_.reset();
}

// ---- properties ----

void TKivExtTreeView::SetHeaderImages(TCustomImageList* v) {
    // Setting the same list again must not register the view with it a second time.
    if (v == headerImages_)
        return;
    if (headerImages_) {
        kivimagelists::Unfollow(headerImages_, this);
        headerImages_->RemoveFreeNotification(this);
    }
    // Stored before SetHeaderHeight is called, because that method reads headerImages_ to find the
    // least height it may accept.
    headerImages_ = v;
    if (v) {
        kivimagelists::Follow(v, this);
        v->FreeNotification(this);
        // The header only grows to fit: images 16 high need 18, so a header of 10 becomes 18 and
        // one of 30 stays.
        if (headerHeight_ < v->Height() + 2)
            SetHeaderHeight(v->Height() + 2);
    }
    Invalidate();
}

// Negative values become 0, and header images set a floor of their height plus 2. The comparison
// with the old height comes after both limits, so a request that is raised to the current height
// causes no new layout.
void TKivExtTreeView::SetHeaderHeight(int v) {
    v = std::max(v, 0);
    if (headerImages_)
        v = std::max(v, headerImages_->Height() + 2);
    if (v == headerHeight_)
        return;
    headerHeight_ = v;
    ResizeComponent();
}

// Values below 5 are ignored. Raising the minimum widens the columns that are narrower, while
// lowering it leaves the present widths alone.
void TKivExtTreeView::SetMinSectionWidth(int v) {
    if (v < 5 || v == minSectionWidth_)
        return;
    minSectionWidth_ = v;
    for (auto& s : sections_)
        s.Width = std::max(s.Width, v);
    Invalidate();
}

int TKivExtTreeView::EditMaxLength() const {
    return edit_->MaxLength();
}
void TKivExtTreeView::SetEditMaxLength(int v) {
    edit_->SetMaxLength(v);
}
std::string TKivExtTreeView::SkinDataNameEdit() const {
    return edit_->SkinDataName();
}
void TKivExtTreeView::SetSkinDataNameEdit(const std::string& v) {
    edit_->SetSkinDataName(v);
}

void TKivExtTreeView::SetImages(TCustomImageList* v) {
    if (v == images_)
        return;
    if (images_) {
        kivimagelists::Unfollow(images_, this);
        images_->RemoveFreeNotification(this);
    }
    images_ = v;
    if (v) {
        kivimagelists::Follow(v, this);
        v->FreeNotification(this);
    }
    Invalidate();
}

void TKivExtTreeView::ImageListChanged(TCustomImageList*) {
    Invalidate();
}

// Two separate tests, because one list may serve both the nodes and the header.
void TKivExtTreeView::ImageListDestroyed(TCustomImageList* list) {
    if (list == images_)
        images_ = nullptr;
    if (list == headerImages_)
        headerImages_ = nullptr;
    Invalidate();
}

void TKivExtTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == control_) {
        // Cleared before ChangeScrollSize, which sums row heights: RowHeight would otherwise ask
        // the departing control for its height.
        control_ = nullptr;
        ChangeScrollSize();
        Invalidate();
    }
    if (AComponent == images_)
        images_ = nullptr;
    if (AComponent == headerImages_)
        headerImages_ = nullptr;
}

void TKivExtTreeView::SetIndent(int v) {
    if (v <= 0 || v == indent_)
        return;
    indent_ = v;
    ChangeScrollSize();
    Invalidate();
}

// A height of zero or less is refused. GetItemAt could not hit a row without height, and
// GetFirstVisibleNode would not get past the scroll position.
void TKivExtTreeView::SetItemHeight(int v) {
    if (v <= 0 || v == itemHeight_)
        return;
    itemHeight_ = v;
    ChangeScrollSize();
    Invalidate();
}

void TKivExtTreeView::SetMultiSelect(bool v) {
    // A hosted control sits in the row of a single selected node, so multiple selection stays off
    // for as long as there is one.
    if (control_)
        v = false;
    multiSelect_ = v;
    // Leaving multiple selection keeps the first selected node in display order.
    if (!multiSelect_ && GetSelectionCount() > 1)
        ClearSelection(true);
}

void TKivExtTreeView::SetReadOnly(bool v) {
    readOnly_ = v;
    // An edit that is open is dropped without storing its text.
    if (v && edit_->Visible())
        CancelEditing();
}

// Repainting is enough for these switches: GetItemOffSet reads the flags on each call, and none of
// them changes the height of a row or the width of a column.
#define KIV_TREE_REPAINT_SETTER(Name, field)                                                       \
    void TKivExtTreeView::Set##Name(bool v) {                                                      \
        if (v == field)                                                                            \
            return;                                                                                \
        field = v;                                                                                 \
        Invalidate();                                                                              \
    }
KIV_TREE_REPAINT_SETTER(ShowCheckBoxes, showCheckBoxes_)
KIV_TREE_REPAINT_SETTER(ShowGrid, showGrid_)
KIV_TREE_REPAINT_SETTER(ShowLineFirstLevel, showLineFirstLevel_)
KIV_TREE_REPAINT_SETTER(ShowLines, showLines_)
KIV_TREE_REPAINT_SETTER(UseSkinRootFont, useSkinRootFont_)
#undef KIV_TREE_REPAINT_SETTER

void TKivExtTreeView::SetShowHeader(bool v) {
    if (v == showHeader_)
        return;
    showHeader_ = v;
    ResizeComponent();
}

// Only records the column. The rows move when Sort, SortChildrens or SortLevel is called next.
void TKivExtTreeView::SetSortedColumn(int v) {
    if (v < 0 || v >= GetSectionsCount())
        return;
    sortedColumn_ = v;
}

void TKivExtTreeView::SetShowHScroll(bool v) {
    showHScroll_ = v;
    ChangeScrollSize();
    Invalidate();
}

// ---- sections ----

int TKivExtTreeView::GetSectionsWidth() const {
    int w = 0;
    for (const auto& s : sections_)
        w += s.Width;
    return w;
}

// This and the three getters below answer an index out of range with a neutral value, so the -1
// that GetColumn gives for no column can be passed straight in.
std::string TKivExtTreeView::GetSectionText(int i) const {
    return i < 0 || i >= GetSectionsCount() ? std::string() : sections_[i].Text;
}
TAlignment TKivExtTreeView::GetSectionTextAlign(int i) const {
    return i < 0 || i >= GetSectionsCount() ? taLeftJustify : sections_[i].TextAlign;
}
int TKivExtTreeView::GetSectionWidth(int i) const {
    return i < 0 || i >= GetSectionsCount() ? 0 : sections_[i].Width;
}
int TKivExtTreeView::GetSectionImageIndex(int i) const {
    return i < 0 || i >= GetSectionsCount() ? -1 : sections_[i].ImageIndex;
}

void TKivExtTreeView::SetSectionText(int i, const std::string& v) {
    if (i < 0 || i >= GetSectionsCount() || sections_[i].Text == v)
        return;
    sections_[i].Text = v;
    Invalidate();
}
void TKivExtTreeView::SetSectionTextAlign(int i, TAlignment v) {
    if (i < 0 || i >= GetSectionsCount() || sections_[i].TextAlign == v)
        return;
    sections_[i].TextAlign = v;
    Invalidate();
}
void TKivExtTreeView::SetSectionImageIndex(int i, int v) {
    if (i < 0 || i >= GetSectionsCount() || sections_[i].ImageIndex == v)
        return;
    sections_[i].ImageIndex = v;
    Invalidate();
}
void TKivExtTreeView::SetSectionWidth(int i, int w) {
    if (i < 0 || i >= GetSectionsCount())
        return;
    // The limit is applied before the comparison, so asking for less than the minimum on a column
    // already at the minimum does nothing.
    w = std::max(w, minSectionWidth_);
    if (sections_[i].Width == w)
        return;
    sections_[i].Width = w;
    Invalidate();
}

void TKivExtTreeView::AddSection(const std::string& text) {
    sections_.push_back({minSectionWidth_, text, taLeftJustify, -1});
    Invalidate();
}

void TKivExtTreeView::DeleteSection() {
    if (GetSectionsCount() < 2)
        return;
    sections_.pop_back();
    // Keeps sortedColumn_ within the columns left: with three columns sorted by column 2, removing
    // the last leaves 1.
    if (sortedColumn_ >= GetSectionsCount())
        sortedColumn_ = GetSectionsCount() - 1;
    Invalidate();
}

// With a single column this returns early and keeps its width. Otherwise column 0 stays and is set
// to the full width of the view.
void TKivExtTreeView::ClearSections() {
    if (GetSectionsCount() < 2)
        return;
    sections_.resize(1);
    sections_[0].Width = Width();
    sortedColumn_ = 0;
    Invalidate();
}

// ---- selection ----

int TKivExtTreeView::GetSelectionCount() const {
    // Walks the visible nodes only, so a selected node under a collapsed parent is not counted.
    // GetSelectedNodes and GetSelections take the same walk, and their indexes agree with this
    // count.
    int n = 0;
    for (auto* node = nodes_->GetFirstNode(); node; node = node->GetNextVisible())
        if (node->Selected())
            ++n;
    return n;
}

TKivExtTreeViewNode* TKivExtTreeView::GetSelectedNodes(int k) const {
    if (k < 0)
        return nullptr;
    for (auto* node = nodes_->GetFirstNode(); node; node = node->GetNextVisible())
        if (node->Selected() && k-- == 0)
            return node;
    return nullptr;
}

void TKivExtTreeView::SetSelected(TKivExtTreeViewNode* node) {
    if (node) {
        node->SetSelected(true);
        return;
    }
    DeselectAll();
}

// Goes through the whole list rather than the visible nodes, so nodes hidden under collapsed
// parents lose their mark too.
void TKivExtTreeView::DeselectAll() {
    for (int i = 0; i < nodes_->GetItemsCount(); ++i)
        nodes_->GetItem(i)->SetSelected(false);
}

// Unlike SetSelected, this ignores a null node, one that is already selected and one that is
// hidden by a collapsed parent.
void TKivExtTreeView::Select(TKivExtTreeViewNode* node) {
    if (node && !node->Selected() && node->GetVisible()) {
        node->SetSelected(true);
        Invalidate();
    }
}

void TKivExtTreeView::Deselect(TKivExtTreeViewNode* node) {
    if (node && node->Selected()) {
        node->SetSelected(false);
        Invalidate();
    }
}

void TKivExtTreeView::ClearSelection(bool keepFirst) {
    std::vector<TKivExtTreeViewNode*> sel;
    GetSelections(sel);
    // Runs from the last selected node back. With three selected and keepFirst, it clears 2 and
    // then 1 and stops before 0; an empty selection does not enter the loop.
    for (size_t i = sel.size(); i-- > (keepFirst ? 1u : 0u);)
        sel[i]->SetSelected(false);
    Invalidate();
}

TKivExtTreeViewNode* TKivExtTreeView::GetSelections(std::vector<TKivExtTreeViewNode*>& list) const {
    list.clear();
    for (auto* node = nodes_->GetFirstNode(); node; node = node->GetNextVisible())
        if (node->Selected())
            list.push_back(node);
    return list.empty() ? nullptr : list.front();
}

// ---- tree-wide ----

void TKivExtTreeView::FullExpand() {
    // Until EndUpdate, ChangeScrollSize returns at once, so the height of the tree is not summed
    // again for each node.
    nodes_->BeginUpdate();
    for (int i = 0; i < nodes_->GetItemsCount(); ++i)
        nodes_->GetItem(i)->SetExpanded(true);
    nodes_->EndUpdate();
}

void TKivExtTreeView::FullCollapse() {
    nodes_->BeginUpdate();
    for (int i = 0; i < nodes_->GetItemsCount(); ++i)
        nodes_->GetItem(i)->SetExpanded(false);
    nodes_->EndUpdate();
}

void TKivExtTreeView::RefreshTree() {
    ChangeScrollSize();
    Invalidate();
}

void TKivExtTreeView::SetVisibleNode(TKivExtTreeViewNode* node) {
    if (!node)
        return;
    if (!node->GetVisible()) {
        // Only the ancestors are opened; the node keeps its own expanded state.
        for (auto* p = node->Parent(); p; p = p->Parent())
            p->SetExpanded(true);
        // The newly opened rows must be in the scroll range before the position is set below.
        ChangeScrollSize();
    }
    if (!vScroll_->Visible())
        return;
    // The position is relative to the top visible line, so adding it to the scroll position aims
    // the node at the top. With Position 100, a client height of 200 and a row at 260, the new
    // position is 360; a row at -40 gives 60.
    const int top = GetItemPosition(node);
    if (top < 0 || top + RowHeight(node) > GetClientHeight())
        vScroll_->SetPosition(vScroll_->Position() + top);
}

// Gives -1, 0 or 1. Nodes with different parents count as equal, and OnCompare, when set, replaces
// the built-in comparison of texts.
int TKivExtTreeView::DefaultCompare(TKivExtTreeViewNode* a, TKivExtTreeViewNode* b) {
    if (a->Parent() != b->Parent())
        return 0;
    if (OnCompare) {
        int r = 0;
        OnCompare(this, a, b, r);
        return r;
    }
    std::string ta, tb;
    if (sortedColumn_ > 0) {
        auto* sa = a->SubItems()->GetSubItem(sortedColumn_ - 1);
        auto* sb = b->SubItems()->GetSubItem(sortedColumn_ - 1);
        ta = sa ? sa->Text() : std::string();
        tb = sb ? sb->Text() : std::string();
    }
    // The node's own text is used for column 0, or when both column texts are empty. If only one
    // is empty, that node sorts first. The node text is compared in lower case, while column texts
    // are compared as they stand, so there "Zebra" comes before "apple".
    if (sortedColumn_ == 0 || (ta.empty() && tb.empty())) {
        ta = AnsiLowerCase(a->Text());
        tb = AnsiLowerCase(b->Text());
    }
    const int c = ta.compare(tb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Sorts one level by relinking the siblings and returns how many there are; null means the roots.
// The node list and the absolute indexes are not touched.
int TKivExtTreeView::SortLevel(TKivExtTreeViewNode* node, bool ascending,
                               const TKivTreeCompareFunc& compare) {
    std::vector<TKivExtTreeViewNode*> kids;
    for (auto* c = node ? node->GetFirstChild() : nodes_->GetFirstNode(); c;
         c = c->GetNextSibling())
        kids.push_back(c);
    if (kids.size() < 2)
        return static_cast<int>(kids.size());
    auto less = [&](TKivExtTreeViewNode* x, TKivExtTreeViewNode* y) {
        return (compare ? compare(x, y) : DefaultCompare(x, y)) < 0;
    };
    std::stable_sort(kids.begin(), kids.end(), less);
    // Reversing the finished ascending order also reverses nodes that compare equal, so ties come
    // out in the opposite of their former order.
    if (!ascending)
        std::reverse(kids.begin(), kids.end());
    // Both links of every sibling are rewritten, and the two ends get null. A stale link at either
    // end could turn the chain into a loop.
    for (size_t i = 0; i < kids.size(); ++i) {
        kids[i]->prevSibling_ = i ? kids[i - 1] : nullptr;
        kids[i]->nextSibling_ = i + 1 < kids.size() ? kids[i + 1] : nullptr;
    }
    // The parent must point at the new head. Root nodes have no parent whose link would need
    // changing.
    if (node)
        node->firstChild_ = kids.front();
    return static_cast<int>(kids.size());
}

void TKivExtTreeView::SortChildrens(TKivExtTreeViewNode* node, bool ascending,
                                    const TKivTreeCompareFunc& compare) {
    SortLevel(node, ascending, compare);
    // Deeper levels take the default comparison.
    std::vector<TKivExtTreeViewNode*> stack;
    for (auto* c = node ? node->GetFirstChild() : nodes_->GetFirstNode(); c;
         c = c->GetNextSibling())
        if (c->GetHasChildren())
            stack.push_back(c);
    // A stack of its own replaces recursion, so a deep tree does not use up the call stack. The
    // order in which levels are taken does not matter, as each is sorted by itself.
    while (!stack.empty()) {
        TKivExtTreeViewNode* n = stack.back();
        stack.pop_back();
        SortLevel(n, ascending, nullptr);
        for (auto* c = n->GetFirstChild(); c; c = c->GetNextSibling())
            if (c->GetHasChildren())
                stack.push_back(c);
    }
    Invalidate();
}

void TKivExtTreeView::Sort(bool ascending, const TKivTreeCompareFunc& compare) {
    SortChildrens(nullptr, ascending, compare);
    Invalidate();
}

// ---- model notifications ----

void TKivExtTreeView::StructureChanged() {
    ChangeScrollSize();
    Invalidate();
}

// The answer is cached because GetItemOffSet needs it for any node it places, and finding it may
// walk the whole tree.
void TKivExtTreeView::RecomputeHasChildren() {
    hasChildren_ = EnableChildrens();
}

// Has to run after the freed nodes have left the list, since isGone looks for them there. The gone
// marks are indexed by the old absolute positions, and firstRemoved is the lowest one affected.
void TKivExtTreeView::NodesRemoved(const std::vector<bool>& gone, int firstRemoved) {
    // Absolute indexes of the marks move down with the list; a mark on a freed node goes.
    auto shift = [&](int& index) {
        if (index < 0 || index < firstRemoved)
            return;
        if (index >= static_cast<int>(gone.size()) || gone[index]) {
            index = -1;
            return;
        }
        // Moves down by the number of removed nodes in front of it. With 2 and 3 gone, old index 5
        // becomes 3.
        index -= static_cast<int>(std::count(gone.begin(), gone.begin() + index, true));
    };
    shift(hotNode_);
    shift(dropTarget_);
    auto isGone = [&](TKivExtTreeViewNode* n) {
        // A freed node is no longer in the list; a live node keeps its (new) index.
        if (!n)
            return false;
        // Compares addresses only, so a pointer to a freed node is not followed.
        for (int i = 0; i < nodes_->GetItemsCount(); ++i)
            if (nodes_->GetItem(i) == n)
                return false;
        return true;
    };
    if (isGone(anchor_))
        anchor_ = nullptr;
    if (isGone(hintNode_)) {
        hintNode_ = nullptr;
        hintColumn_ = -1;
    }
    if (editNode_ && isGone(editNode_)) {
        // Cleared before the edit is hidden. If hiding it leads to CommitEdit, that returns at
        // once and does not write to a freed node.
        editNode_ = nullptr;
        edit_->SetVisible(false);
    }
}

void TKivExtTreeView::NodesCleared() {
    hasChildren_ = false;
    hotNode_ = dropTarget_ = -1;
    anchor_ = nullptr;
    hintNode_ = nullptr;
    hintColumn_ = -1;
    if (editNode_) {
        editNode_ = nullptr;
        edit_->SetVisible(false);
    }
}

// ---- geometry ----

int TKivExtTreeView::VBarWidth() const {
    // A hidden bar counts as 0, so callers can subtract this without testing for the bar.
    return vScroll_->Visible() ? vScroll_->Width() : 0;
}
int TKivExtTreeView::HBarHeight() const {
    return hScroll_->Visible() ? hScroll_->Height() : 0;
}

// The selected node that hosts the control gets the control's height plus 1; other rows get
// itemHeight_. Anything that adds up rows must go through here, or it will be off below that row.
int TKivExtTreeView::RowHeight(const TKivExtTreeViewNode* node) const {
    if (control_ && node && node->Selected() && node == GetSelected())
        return control_->Height() + 1;
    return itemHeight_;
}

int TKivExtTreeView::GetHeight() const {
    int h = 0;
    for (auto* n = nodes_->GetFirstNode(); n; n = n->GetNextVisible())
        h += RowHeight(n);
    return h;
}

int TKivExtTreeView::GetClientHeight() const {
    return Height() - hh() - HBarHeight();
}

TRect TKivExtTreeView::GetItemsDisplayRect() const {
    return TRect(0, hh(), Width() - VBarWidth(), Height() - HBarHeight());
}

// Measured from just under the header, so a row scrolled off above is negative. A node that is not
// among the visible ones lets the loop run to the end and gives the position below the last row.
int TKivExtTreeView::GetItemPosition(const TKivExtTreeViewNode* node) const {
    int y = 0;
    for (auto* n = nodes_->GetFirstNode(); n && n != node; n = n->GetNextVisible())
        y += RowHeight(n);
    if (vScroll_->Visible())
        y -= vScroll_->Position();
    return y;
}

TKivExtTreeViewNode* TKivExtTreeView::GetFirstVisibleNode() const {
    TKivExtTreeViewNode* n = nodes_->GetFirstNode();
    if (!vScroll_->Visible() || vScroll_->Position() == 0)
        return n;
    const int pos = vScroll_->Position();
    int y = 0;
    for (; n; n = n->GetNextVisible()) {
        y += RowHeight(n);
        // Finds the first row whose bottom edge lies past the scroll position. With rows of 20 and
        // a position of 50, the sums 20, 40 and 60 pick the third row, which is cut off by 10 at
        // the top.
        if (y > pos)
            return n;
    }
    return nullptr;
}

// Y counts from below the header, as in GetItemPosition, so the caller takes off the header height
// first. A row owns its top edge but not its bottom one, which belongs to the next row.
TKivExtTreeViewNode* TKivExtTreeView::GetItemAt(int X, int Y) const {
    if (X < 0 || X > Width() - VBarWidth())
        return nullptr;
    TKivExtTreeViewNode* n = GetFirstVisibleNode();
    if (!n)
        return nullptr;
    int top = GetItemPosition(n);
    const int ch = GetClientHeight();
    for (; n; n = n->GetNextVisible()) {
        if (top >= ch)
            return nullptr;
        const int h = RowHeight(n);
        if (Y >= top && Y < top + h)
            return n;
        top += h;
    }
    return nullptr;
}

// Ignores the horizontal scroll position, so X must count from the start of column 0. The right
// edge belongs to the column: with widths 100 and 50, X = 100 gives 0, 101 gives 1 and 151 gives
// -1.
int TKivExtTreeView::GetColumn(int X) const {
    int right = 0;
    for (int i = 0; i < GetSectionsCount(); ++i) {
        right += sections_[i].Width;
        if (right >= X)
            return i;
    }
    return -1;
}

// Text wider than the column gives a negative offset: for 60 in a width of 40, right alignment
// gives -20 and centring gives -10.
int TKivExtTreeView::GetTextOffSet(int textWidth, int width, TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return width - textWidth;
    case taCenter:
        return (width - textWidth) / 2;
    default:
        return 0;
    }
}

// The left edge of part 3 (expander), 2 (check box), 1 (icon) or any other value (text). At level
// 2 with an indent of 10, a Gap of 3, an expander of 9, a check box of 13 and images of 16, these
// are 23, 35, 51 and 70.
int TKivExtTreeView::GetItemOffSet(const TKivExtTreeViewNode* node, int part) const {
    const int base = node->GetLevel() * indent_ + Gap;
    if (part == 3)
        return base;
    // The room for the expander depends on the tree and not on this node, so leaves line up with
    // siblings that have children.
    const bool expander = hasChildren_ || (showLineFirstLevel_ && showLines_);
    const int check = base + (expander ? expandSize_ + Gap : 0);
    if (part == 2)
        return check;
    const int icon = check + (showCheckBoxes_ ? checkSize_.cx + Gap : 0);
    if (part == 1)
        return icon;
    return icon + (images_ && node->CurrentImageIndex() != -1 ? images_->Width() + Gap : 0);
}

TRect TKivExtTreeView::GetExpandRect(const TKivExtTreeViewNode* node) const {
    if (!node || !node->GetHasChildren())
        return TRect();
    // Used when there is no skin record or its piece is empty.
    int gw = 9, gh = 9;
    if (look_->rec) {
        const TRect& g = node->Expanded() ? look_->rec->Expand : look_->rec->NotExpand;
        if (!g.IsEmpty()) {
            gw = g.Width();
            gh = g.Height();
        }
    }
    const int sec0 = GetSectionWidth(0);
    TRect r;
    r.left = GetItemOffSet(node, 3);
    if (r.left >= sec0)
        return TRect();
    r.top = (itemHeight_ - gh) / 2;
    // Clipped at the end of column 0: with a left edge of 46 and a column of 50, only 4 remain.
    // The rectangle is relative to the row, so callers add the row's position.
    r.right = r.left + std::min(gw, sec0 - r.left);
    r.bottom = r.top + gh;
    return r;
}

TRect TKivExtTreeView::GetCheckRect(const TKivExtTreeViewNode* node) const {
    if (!node || !showCheckBoxes_)
        return TRect();
    TSize sz = checkSize_;
    // The piece is asked for with this node's state, so its size may differ between nodes; a
    // missing or empty piece leaves checkSize_.
    if (const TRect* g = look_->CheckPiece(node, hotNode_ == node->GetAbsoluteIndex(), Enabled()))
        if (!g->IsEmpty())
            sz = TSize{g->Width(), g->Height()};
    const int sec0 = GetSectionWidth(0);
    TRect r;
    r.left = GetItemOffSet(node, 2);
    if (r.left >= sec0)
        return TRect();
    r.top = (itemHeight_ - sz.cy) / 2;
    r.right = r.left + std::min<int>(sz.cx, sec0 - r.left);
    r.bottom = r.top + sz.cy;
    return r;
}

int TKivExtTreeView::TextWidthOf(const TKivExtTreeViewNode* node, const std::string& text) {
    if (MeasureText)
        return MeasureText(node, text);
    // The canvas measures with the font it currently holds, so the node's font has to be chosen
    // first.
    SelectFont(Canvas(), node);
    return Canvas()->TextWidth(text);
}

// Returns 0 for the expander, 1 for the check box, 2 for the icon, 3 for the text and 4 for none
// of them. Only column 0 is tested. Edges are inclusive, so where two parts touch, the one tested
// first wins.
int TKivExtTreeView::GetHitTestInfo(int X, int Y, TKivExtTreeViewNode* node) {
    if (!node || X < 0 || X > GetSectionWidth(0))
        return 4;
    // From here on Y is relative to the row, as the part rectangles are.
    Y -= GetItemPosition(node);
    auto inside = [&](const TRect& r) {
        return !r.IsEmpty() && X >= r.left && X <= r.right && Y >= r.top && Y <= r.bottom;
    };
    if (node->GetHasChildren() && inside(GetExpandRect(node)))
        return 0;
    if (showCheckBoxes_ && inside(GetCheckRect(node)))
        return 1;
    if (images_ && node->CurrentImageIndex() >= 0) {
        const int l = GetItemOffSet(node, 1), t = (itemHeight_ - images_->Height()) / 2;
        if (X >= l && X <= l + images_->Width() && Y >= t && Y <= t + images_->Height())
            return 2;
    }
    const int tl = GetItemOffSet(node, 0);
    // Looks at X alone, so the node passed in should be the one GetItemAt found for this Y.
    if (X >= tl && X <= tl + TextWidthOf(node, node->Text()))
        return 3;
    return 4;
}

bool TKivExtTreeView::EnableChildrens() const {
    for (auto* n = nodes_->GetFirstNode(); n; n = n->GetNext())
        if (n->GetHasChildren())
            return true;
    return false;
}

void TKivExtTreeView::ChangeScrollSize() {
    // The pointer is null while the destructor's nodes_.reset() deletes the list, so a call
    // arriving from there ends here.
    if (!nodes_ || nodes_->Updating())
        return;
    int avail = Width() - VBarWidth();
    const int sw = GetSectionsWidth();
    // The horizontal bar is settled first because its height is taken off the client height that
    // decides on the vertical one.
    const bool wantH = showHScroll_ && avail < sw;
    if (wantH != hScroll_->Visible()) {
        hScroll_->SetVisible(wantH);
        hScroll_->SetPosition(0);
    }
    const int total = GetHeight();
    const bool wantV = GetClientHeight() < total;
    if (wantV != vScroll_->Visible()) {
        vScroll_->SetVisible(wantV);
        // A bar that appears or disappears starts from 0, so an old offset does not shift the
        // rows.
        vScroll_->SetPosition(0);
        avail = Width() - VBarWidth();
        if (control_)
            control_->SetWidth(avail);
    }
    // When both bars show, each is shortened to leave the corner free: in a view of 200 by 200
    // with bars of 16, both are 184 long.
    if (vScroll_->Visible() && hScroll_->Visible()) {
        vScroll_->SetBounds(Width() - vScroll_->Width(), 0, vScroll_->Width(),
                            Height() - hScroll_->Height());
        hScroll_->SetBounds(0, Height() - hScroll_->Height(), avail, hScroll_->Height());
    } else {
        vScroll_->SetBounds(Width() - vScroll_->Width(), 0, vScroll_->Width(), Height());
        hScroll_->SetBounds(0, Height() - hScroll_->Height(), Width(), hScroll_->Height());
    }
    // The page is the part in view and the range is the whole content, columns across and rows
    // down.
    hScroll_->SetPageSize(avail);
    hScroll_->SetParams(hScroll_->Position(), 0, sw);
    vScroll_->SetPageSize(GetClientHeight());
    vScroll_->SetParams(vScroll_->Position(), 0, total);
    vScroll_->SmallChange = itemHeight_;
    vScroll_->LargeChange = total / 20;
}

void TKivExtTreeView::ResizeComponent() {
    vScroll_->SetBounds(Width() - vScroll_->Width(), 0, vScroll_->Width(), Height());
    hScroll_->SetBounds(0, Height() - hScroll_->Height(), Width(), hScroll_->Height());
    ChangeScrollSize();
    // Comes after ChangeScrollSize, which may have shown or hidden the vertical bar that VBarWidth
    // depends on.
    if (control_)
        control_->SetWidth(Width() - VBarWidth());
    Invalidate();
}

void TKivExtTreeView::BoundsChanged() {
    TspSkinCustomControl::BoundsChanged();
    // Bounds can change before the constructor has made the parts that the layout needs.
    if (nodes_ && vScroll_)
        ResizeComponent();
}

void TKivExtTreeView::SetControl(TWinControl* v) {
    if (v == control_)
        return;
    // The old control is returned hidden to the view's parent, not freed, and the view no longer
    // asks to be told of its end.
    if (control_) {
        control_->RemoveFreeNotification(this);
        control_->SetParent(Parent());
        control_->SetVisible(false);
    }
    control_ = v;
    if (v) {
        // Called after control_ is set, and trims the selection to one node at most, since only
        // one row can hold the control.
        SetMultiSelect(false);
        v->FreeNotification(this);
        v->SetVisible(false);
        v->SetParent(this);
        v->SetBounds(0, 0, Width() - VBarWidth(), v->Height());
    }
    ChangeScrollSize();
    Invalidate();
}

// ---- editing and checks ----

bool TKivExtTreeView::Editing() const {
    return edit_->Visible();
}

void TKivExtTreeView::StartEditing(TKivExtTreeViewNode* node) {
    if (!node)
        return;
    bool allow = true;
    std::string text = node->Text();
    // The handler gets the text before the edit does, and it can refuse the edit through allow.
    if (OnEditing)
        OnEditing(this, node, allow, text);
    if (!allow)
        return;
    int x = GetItemOffSet(node, 0) - Gap - 1;
    if (hScroll_->Visible())
        x = std::max(0, x - hScroll_->Position());
    // The edit overlaps the row by one pixel above and below. With a header of 18, a row at 40 and
    // a height of 20, it starts at 57 and is 22 high.
    const int y = hh() + GetItemPosition(node) - 1;
    // The width runs from x to the end of column 0 or to the vertical bar, whichever comes first.
    const int w = std::min(GetSectionWidth(0), Width() - VBarWidth()) - x;
    edit_->SetBounds(x, y, w, itemHeight_ + 2);
    edit_->SetText(text);
    // Set before the edit is shown: CommitEdit needs both the node and a visible edit to store
    // anything.
    editNode_ = node;
    edit_->SetVisible(true);
    if (edit_->CanFocus())
        edit_->SetFocus();
}

// The tree takes the focus back only when an edit was really open and committed.
void TKivExtTreeView::EndEditing() {
    if (CommitEdit() && CanFocus())
        SetFocus();
}

bool TKivExtTreeView::CommitEdit() {
    // The text goes to the node that was being edited, wherever the selection has moved.
    TKivExtTreeViewNode* node = editNode_;
    if (!node || !edit_->Visible())
        return false;
    std::string text = edit_->Text();
    // Cleared before the handler runs and before the edit is hidden. If either leads back here,
    // the second call returns false and OnEdited is not raised twice.
    editNode_ = nullptr;
    if (OnEdited)
        OnEdited(this, node, text);
    // The node may have gone in the handler.
    bool alive = false;
    // Searches the list by address, so the node is not touched until it is known to exist.
    for (int i = 0; i < nodes_->GetItemsCount() && !alive; ++i)
        alive = nodes_->GetItem(i) == node;
    if (alive)
        node->SetText(text);
    edit_->SetVisible(false);
    return true;
}

void TKivExtTreeView::CancelEditing() {
    // Cleared first, so that if hiding the edit leads to CommitEdit, no text is stored.
    editNode_ = nullptr;
    if (edit_->Visible())
        edit_->SetVisible(false);
}

void TKivExtTreeView::ChangeCheckState(TKivExtTreeViewNode* node) {
    if (!node)
        return;
    // A grayed node is not ckChecked, so it becomes checked, and the next call clears it.
    const TKivCheckState state = node->Checked() == ckChecked ? ckUnchecked : ckChecked;
    bool allow = true;
    // The handler is asked before the node changes, so it still sees the old state on the node and
    // can refuse the new one.
    if (OnChangeState)
        OnChangeState(this, node, state, allow);
    if (allow)
        node->SetChecked(state);
}
