// Groups: named sections of a collection, each shown under a header that can be collapsed or
// hidden. The group model, the grouped position, the change records of groups, the
// collection that owns groups and translates between collection indexes and grouped
// positions, and the standard group list and group. An item may be in any number of groups.
#pragma once

#include <string>
#include <vector>

#include "itemview/UcpCollection.h"

class UcpGroups;
class UcpGroupedCollection;

// (index within the group, group index); (-1, -1) is none.
struct UcpGroupedItemInfo {
    UcpGroupedItemInfo() = default;
    UcpGroupedItemInfo(int AIndex, int AGroup) : Index(AIndex), Group(AGroup) {}
    bool operator==(const UcpGroupedItemInfo& o) const {
        return Index == o.Index && Group == o.Group;
    }
    int Index = -1;
    int Group = -1;
};

// A group added, inserted (-1, new), deleted (old, -1) or moved (old, new).
class UcpGroupsEventDesc : public UcpEventDescription {
public:
    UcpGroupsEventDesc(int OldIndex, int NewIndex) : OldIndex(OldIndex), NewIndex(NewIndex) {}
    int OldIndex, NewIndex;
};

// An item added or inserted in a group (-1, new), deleted (old, -1) or moved (old, new).
class UcpGroupEventDesc : public UcpEventDescription {
public:
    UcpGroupEventDesc(int Group, int OldIndex, int NewIndex)
        : Group(Group), OldIndex(OldIndex), NewIndex(NewIndex) {}
    int Group, OldIndex, NewIndex;
};

class UcpGroupStateEventDesc : public UcpEventDescription {
public:
    enum UcpStateChangeKind : unsigned char { sckExpanded = 0, sckVisible = 1 };
    UcpGroupStateEventDesc(int Group, UcpStateChangeKind Kind) : Group(Group), Kind(Kind) {}
    int Group;
    UcpStateChangeKind Kind;
};

class UcpGroup : public TObject {
public:
    explicit UcpGroup(UcpGroups* Owner) : owner_(Owner) {}
    virtual int IndexOf(const UcpItem* Item) const = 0;
    virtual int GetItemsCount() const = 0;
    virtual UcpItem* GetItem(int Index) const = 0;
    virtual int GetIndex() const;
    // An unchanged value is ignored; otherwise a state record goes out.
    virtual void SetExpanded(bool Value);
    virtual void SetVisible(bool Value);
    virtual void GroupChanged(UcpEventDescription* Desc);
    virtual void OnCollectionRemoveItem(UcpItem*) {}
    bool Expanded() const { return expanded_; }
    bool Visible() const { return visible_; }
    UcpGroups* Owner() const { return owner_; }

private:
    UcpGroups* owner_;
    bool expanded_ = true;
    bool visible_ = true;
};

class UcpGroups : public TObject {
public:
    explicit UcpGroups(UcpGroupedCollection* Collection) : collection_(Collection) {}
    virtual int IndexOf(const UcpGroup* Group) const = 0;
    virtual UcpGroup* GetItem(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual void GroupChanged(UcpEventDescription* Desc);
    virtual void GroupsChanged(UcpEventDescription* Desc);
    UcpGroupedCollection* Collection() const { return collection_; }

private:
    UcpGroupedCollection* collection_;
};

// A collection with groups. The grouped order puts the groups' items one after another,
// group 0 first; an item in two groups occurs twice.
class UcpGroupedCollection : public UcpCollection {
public:
    explicit UcpGroupedCollection(TComponent* AOwner) : UcpCollection(AOwner) {}
    virtual UcpItem* FindGroupedItem(int Position);
    virtual int ComputeGroupedItemsCount();
    virtual int IndexOfGroupedItem(const UcpItem* Item, int From);
    // The item's first occurrence at or after From (in From's group at From's index or later,
    // in later groups anywhere).
    virtual UcpGroupedItemInfo TranslateIndexToGroup(int Index, UcpGroupedItemInfo From);
    virtual int TranslateIndexToGlobal(UcpGroupedItemInfo Info);
    virtual UcpGroups* GetGroups() = 0;
    virtual void OnGroupsChanged(UcpEventDescription* Desc) { CollectionChange(Desc); }
    virtual void OnGroupChanged(UcpEventDescription* Desc) { CollectionChange(Desc); }
    // Every group drops the item (the list collection calls it as it deletes one).
    virtual void CollectionRemoveItem(UcpItem* Item);
};

// An ordered list of groups; it does not own them.
class UcpStandardGroups : public UcpGroups {
public:
    using UcpGroups::UcpGroups;
    int Add(UcpGroup* Group);
    void Insert(int Index, UcpGroup* Group);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    int IndexOf(const UcpGroup* Group) const override;
    UcpGroup* GetItem(int Index) const override;
    int GetCount() const override { return static_cast<int>(groups_.size()); }

private:
    std::vector<UcpGroup*> groups_;
};

// A captioned group holding references to items (the same item may be added twice).
class UcpStandardGroup : public UcpGroup {
public:
    using UcpGroup::UcpGroup;
    int Add(UcpItem* Item);
    void Insert(int Index, UcpItem* Item);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    int IndexOf(const UcpItem* Item) const override;
    int GetItemsCount() const override { return static_cast<int>(items_.size()); }
    UcpItem* GetItem(int Index) const override;
    // Removes the item's first occurrence.
    void OnCollectionRemoveItem(UcpItem* Item) override;
    const std::string& Caption() const { return caption_; }
    virtual void SetCaption(const std::string& Value);

private:
    void Raise(int OldIndex, int NewIndex);

    std::string caption_;
    std::vector<UcpItem*> items_;
};
