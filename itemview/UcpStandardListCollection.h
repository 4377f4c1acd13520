// The ordinary data source: items in one ordered list, a change notice for every insertion,
// removal and move; and the ordinary item: a caption, a hint, sub-item texts and a shared
// picture holder. The list does not own its items unless AllowItemsDestroying is set.
#pragma once

#include <string>
#include <vector>

#include "itemview/UcpCollection.h"
#include "itemview/UcpGraphicContainer.h"
#include "itemview/UcpGroups.h"

#include <memory>

class TStringList;

class UcpStandardListItem : public UcpItem {
public:
    UcpStandardListItem();
    explicit UcpStandardListItem(const std::string& Caption);
    // Gives its picture holder reference back.
    ~UcpStandardListItem() override;

    const std::string& GetCaption() const { return caption_; }
    // An equal text changes nothing.
    void SetCaption(const std::string& Value);
    virtual std::string GetHint() const { return hint_; }
    // Only stored: a hint never repaints.
    virtual void SetHint(const std::string& Value) { hint_ = Value; }
    const std::vector<std::string>& GetSubItems() const { return subItems_; }
    void SetSubItems(const std::vector<std::string>& Value);
    // Takes a reference to the new holder and gives the old one back; drawing into the
    // holder's picture repaints the item.
    void SetGraphicContainer(UcpGraphicContainer* Value);
    UcpGraphicContainer* GetGraphicContainer() const { return graphic_; }
    // False for an entry that cannot be used (a file item that cannot be read); the standard
    // painter greys such items.
    virtual bool IsAvailable() const { return true; }

private:
    void GraphicChange();

    std::string caption_;
    std::string hint_;
    std::vector<std::string> subItems_;
    UcpGraphicContainer* graphic_ = nullptr;
};

class UcpStandardListCollection : public UcpGroupedCollection {
public:
    explicit UcpStandardListCollection(TComponent* AOwner);
    // Clears first (destroying the items only when AllowItemsDestroying is set).
    ~UcpStandardListCollection() override;

    // -1 for a null item or one that already belongs to a collection (this one included).
    virtual int Add(UcpItem* Item);
    // 0 <= Index <= count; otherwise nothing.
    virtual void Insert(int Index, UcpItem* Item);
    // Hands the item back to the caller; null out of range.
    virtual UcpItem* Extract(int Index);
    // Destroys the item only when AllowItemsDestroying is set.
    virtual void Delete(int Index);
    virtual void Move(int CurIndex, int NewIndex);
    // Nothing at all (no update bracket) for an empty list.
    virtual void Clear();

    UcpItem* GetFirstItem() override;
    UcpItem* GetNextItem(UcpItem* Item) override;
    int IndexOf(const UcpItem* Item) const override;
    UcpItem* GetItem(int Index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    // Made on first use; owned by the collection (the groups in it are not).
    UcpGroups* GetGroups() override;
    UcpStandardGroups* StandardGroups();

protected:
    virtual UcpStandardGroups* CreateGroups();

private:
    void Raise(int OldIndex, int NewIndex);

    std::vector<UcpItem*> items_;
    std::unique_ptr<UcpStandardGroups> groups_;
};
