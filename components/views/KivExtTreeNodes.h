// The content of the multi-column tree view: nodes linked into a tree, the node list that owns
// them (in creation order, which gives the absolute index), per-node column texts and the
// tri-state check marks that propagate up and down the tree.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/SkinListView.h"
#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/Geometry.h"

class TKivExtTreeView;
class TKivExtTreeViewNodes;

// A node's own mark. ckGrayed is a state a node can hold, but ChangeCheckState in the view asks
// only for ckChecked or ckUnchecked, so a grayed node turns checked there.
enum TKivCheckState { ckUnchecked = 0, ckChecked = 1, ckGrayed = 2 };

// Where MoveTo puts a node, relative to its destination.
enum TNodeAttachMode {
    naAdd = 0,
    naAddFirst = 1,
    naAddChild = 2,
    naAddChildFirst = 3,
    naInsert = 4
};

// The text and images of one column to the right of the tree column. Sub item 0 belongs to column
// 1, which is why the view reads sub item n - 1 when it sorts by column n.
class TKivExtTreeSubItem {
public:
    const std::string& Text() const { return text_; }
    int ImageIndex() const { return imageIndex_; }
    int SelectedIndex() const { return selectedIndex_; }
    void SetText(const std::string& v);
    void SetImageIndex(int v);
    void SetSelectedIndex(int v);

private:
    friend class TKivExtTreeSubItems;
    void Changed();
    std::string text_;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    // Private, but TKivExtTreeSubItems can reach it as a friend, so the container can hear of a
    // change made through an item pointer.
    std::function<void()> onChange_;
};

// Holds the items through unique_ptr, so a pointer from GetSubItem survives growth of the vector
// but not the removal of that item.
class TKivExtTreeSubItems {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TKivExtTreeSubItem* Add(const std::string& text);
    // Only for 0 <= index < Count.
    void Insert(int index, const std::string& text);
    void Delete(int index);
    void ClearSubItems();
    // A row may have fewer sub items than the view has columns, so callers test the result for
    // null before reading it, as DefaultCompare does.
    TKivExtTreeSubItem* GetSubItem(int index) const;
    std::function<void()> OnChange;

private:
    void Changed();
    std::vector<std::unique_ptr<TKivExtTreeSubItem>> items_;
};

class TKivExtTreeViewNode {
public:
    TKivExtTreeViewNode(TKivExtTreeViewNodes* owner);
    // Parents, siblings and the owner's list refer to a node by its address, so a copy would hold
    // links that no neighbour returns.
    TKivExtTreeViewNode(const TKivExtTreeViewNode&) = delete;
    TKivExtTreeViewNode& operator=(const TKivExtTreeViewNode&) = delete;

    int Data = 0; // the user's value; the tree never reads it

    TKivExtTreeViewNode* Parent() const { return parent_; }
    TKivExtTreeViewNode* GetFirstChild() const { return firstChild_; }
    TKivExtTreeViewNode* GetNextSibling() const { return nextSibling_; }
    TKivExtTreeViewNode* GetPrevSibling() const { return prevSibling_; }
    TKivExtTreeViewNode* GetLastChild() const;
    TKivExtTreeViewNodes* Owner() const { return owner_; }
    TKivExtTreeView* TreeView() const;

    const std::string& Text() const { return text_; }
    void SetText(const std::string& v);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    // Takes the place of ImageIndex while the node is selected, even at -1. With ImageIndex 3 and
    // SelectedIndex -1, the current image is 3 when unselected and -1 when selected, and the view
    // then reserves no icon width.
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int v);
    // The image shown now: SelectedIndex when selected, else ImageIndex.
    int CurrentImageIndex() const { return selected_ ? selectedIndex_ : imageIndex_; }
    TColor BGColor() const { return bgColor_; }
    void SetBGColor(TColor v);
    bool UseBGColor() const { return useBGColor_; }
    void SetUseBGColor(bool v);
    TKivCheckState Checked() const { return checked_; }
    bool Expanded() const { return expanded_; }
    bool Selected() const { return selected_; }
    TKivExtTreeSubItems* SubItems() { return &subItems_; }
    const TKivExtTreeSubItems* SubItems() const { return &subItems_; }

    bool GetVisible() const;
    int GetIndex() const;
    int GetCount() const;
    bool GetHasChildren() const { return firstChild_ != nullptr; }
    int GetLevel() const;
    // The place in the owner's list, not the row on screen. Sorting changes sibling links only and
    // leaves this number as it was.
    int GetAbsoluteIndex() const { return absIndex_; }
    TKivExtTreeViewNode* GetChildItem(int i) const;
    int IndexOf(const TKivExtTreeViewNode* child) const;
    TKivExtTreeViewNode* GetNext() const;
    TKivExtTreeViewNode* GetNextVisible() const;
    TKivExtTreeViewNode* GetNextChild(const TKivExtTreeViewNode* child) const;
    TKivExtTreeViewNode* GetPrevChild(const TKivExtTreeViewNode* child) const;
    TKivExtTreeViewNode* GetPrev() const;
    TKivExtTreeViewNode* GetPrevVisible() const;
    // True for the first root alone; the first child of some parent gives false.
    bool IsFirstNode() const { return !parent_ && !prevSibling_; }
    // Tests the direct parent only, so a grandparent gives false. The null test keeps a root node
    // from answering true for a null argument.
    bool HasAsParent(const TKivExtTreeViewNode* node) const { return node && parent_ == node; }
    // The last visible node of this node's displayed subtree (this node when collapsed).
    const TKivExtTreeViewNode* LastVisibleDescendant() const;

    void SetExpanded(bool v);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    void SetSelected(bool v);
    void SetChecked(TKivCheckState state);
    void SetCheckChild(TKivCheckState state);
    void Delete();
    void DeleteChildren();
    void MoveTo(TKivExtTreeViewNode* destination, TNodeAttachMode mode);
    void MakeVisible();
    void EditText();
    TRect DisplayRect(TDisplayCode code) const;

private:
    friend class TKivExtTreeViewNodes;
    // SortLevel in the view rewrites prevSibling_, nextSibling_ and firstChild_ directly, so a
    // change to how nodes are linked must be made there too.
    friend class TKivExtTreeView;
    void ItemChange();
    void Repaint() const;
    void Unlink();
    void LinkBefore(TKivExtTreeViewNode* sibling);
    void LinkAfterLastSibling(TKivExtTreeViewNode* sibling, TKivExtTreeViewNode* parent);
    void LinkAsFirstChild(TKivExtTreeViewNode* parent);

    TKivExtTreeViewNodes* owner_;
    TKivExtTreeViewNode* prevSibling_ = nullptr;
    TKivExtTreeViewNode* nextSibling_ = nullptr;
    TKivExtTreeViewNode* parent_ = nullptr;
    // Only the first child is stored and the rest hang on its nextSibling_ chain. Whoever reorders
    // children must also point this at the new head, or the nodes before the old head drop out of
    // the walk.
    TKivExtTreeViewNode* firstChild_ = nullptr;
    TColor bgColor_ = clWhite;
    TKivCheckState checked_ = ckUnchecked;
    bool expanded_ = false;
    int imageIndex_ = -1;
    // The flag on the node is what the view reads; its selection methods gather the selected nodes
    // by walking the tree.
    bool selected_ = false;
    int selectedIndex_ = -1;
    TKivExtTreeSubItems subItems_;
    std::string text_;
    bool useBGColor_ = false;
    // Starts at -1, the value the view's hotNode_ and dropTarget_ use for no node.
    int absIndex_ = -1;
};

// The check state a node's children give it (its own for a leaf).
TKivCheckState GetState(const TKivExtTreeViewNode* node);

class TKivExtTreeViewNodes {
public:
    // The view calls this from its initializer list, before its scroll bars and edit exist, so the
    // constructor may store the pointer but must not call into the view.
    explicit TKivExtTreeViewNodes(TKivExtTreeView* view) : view_(view) {}
    ~TKivExtTreeViewNodes();
    // The list holds raw pointers to nodes it owns, so a copy would lead to the same nodes being
    // freed twice.
    TKivExtTreeViewNodes(const TKivExtTreeViewNodes&) = delete;
    TKivExtTreeViewNodes& operator=(const TKivExtTreeViewNodes&) = delete;

    TKivExtTreeView* TreeView() const { return view_; }
    TKivExtTreeViewNode* GetItem(int i) const;
    int GetItemsCount() const { return static_cast<int>(list_.size()); }
    TKivExtTreeViewNode* GetFirstNode() const;
    // The last root node (none when empty).
    TKivExtTreeViewNode* GetLastRootNode() const;

    TKivExtTreeViewNode* Add(TKivExtTreeViewNode* sibling, const std::string& text);
    TKivExtTreeViewNode* AddFirst(TKivExtTreeViewNode* sibling, const std::string& text);
    TKivExtTreeViewNode* AddChild(TKivExtTreeViewNode* parent, const std::string& text);
    TKivExtTreeViewNode* AddChildFirst(TKivExtTreeViewNode* parent, const std::string& text);
    TKivExtTreeViewNode* Insert(TKivExtTreeViewNode* sibling, const std::string& text);
    void Delete(TKivExtTreeViewNode* node);
    void Clear();
    // Sets a flag, not a counter, so nested pairs are not tracked. While it is set, the view's
    // ChangeScrollSize returns at once.
    void BeginUpdate() { updating_ = true; }
    void EndUpdate();
    bool Updating() const { return updating_; }

private:
    TKivExtTreeViewNode* AddNode(TKivExtTreeViewNode* parent, TKivExtTreeViewNode* prev,
                                 TKivExtTreeViewNode* next, const std::string& text);
    void Changed();
    void FreeSubtree(TKivExtTreeViewNode* node, std::vector<bool>& gone);

    // Not owned: the view holds this list in a unique_ptr and so outlives it.
    TKivExtTreeView* view_;
    std::vector<TKivExtTreeViewNode*> list_;
    bool updating_ = false;
};
