// The object model of the class library: TObject, TPersistent, TComponent (ownership and
// free notification), TList, TStrings / TStringList and TCollection.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Types.h"

class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
public:
    TObject() = default;
    // Copying is ruled out for the whole hierarchy; contents are transferred with
    // TPersistent::Assign instead.
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    // Virtual, so that Free and the owning containers can delete through a base pointer.
    virtual ~TObject() = default;
    // The most derived class's own name, without namespaces.
    std::string ClassName() const;
    // Message dispatch by id (see the message-map macros); unknown ids reach DefaultHandler.
    virtual void Dispatch(void* Message);
    // Does nothing here; override it to handle messages that no message map claimed.
    virtual void DefaultHandler(void* Message);
    // Only for objects created with new; the pointer is dangling afterwards.
    void Free() { delete this; }
};

// Clears the variable before the delete, so a destructor that reaches it sees null rather than a
// half-dead object. A null p is harmless.
template <typename T> void FreeAndNil(T*& p) {
    T* old = p;
    p = nullptr;
    delete old;
}

// Message maps in the class library's own style:
//   BEGIN_MESSAGE_MAP
//     VCL_MESSAGE_HANDLER(WM_SIZE, TMessage, WMSize)
//   END_MESSAGE_MAP(TCustomControl)
#define BEGIN_MESSAGE_MAP                                                                          \
    void Dispatch(void* Message) override {                                                        \
        switch (static_cast<TMessage*>(Message)->Msg) {
// The handler gets a reference to the caller's own message, so a result written into it reaches
// the sender. `type` must share its layout with TMessage, and each msg may appear once per map,
// since it becomes a case label.
#define VCL_MESSAGE_HANDLER(msg, type, meth)                                                       \
    case msg:                                                                                      \
        this->meth(*static_cast<type*>(Message));                                                  \
        break;
#define MESSAGE_HANDLER VCL_MESSAGE_HANDLER
// Closes the switch and the function. `base` must be the direct parent, or the handlers of the
// classes between are skipped.
#define END_MESSAGE_MAP(base)                                                                      \
    default:                                                                                       \
        base::Dispatch(Message);                                                                   \
        break;                                                                                     \
        }                                                                                          \
        }

// Adds copying between objects of different classes. Neither Assign nor AssignTo copies anything
// here; subclasses supply that.
class TPersistent : public TObject {
public:
    // Copies from Source; raises EConvertError when neither side knows the other.
    virtual void Assign(TPersistent* Source);
    virtual std::string GetNamePath() const { return ClassName(); }

protected:
    // The source's half of Assign: override it to teach this class to write itself into Dest.
    virtual void AssignTo(TPersistent* Dest);
};

enum TOperation { opInsert, opRemove };
// TComponent itself sets csLoading, csDestroying and csFreeNotification; other flags go through
// SetComponentState.
enum TComponentStateE {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = Set<TComponentStateE, 16>;

// A component deletes the components it owns, so create owned ones with new. One deleted early
// detaches itself from its owner, so deleting it by hand is fine.
class TComponent : public TPersistent {
public:
    // A null AOwner is allowed; the creator then has to delete the component.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    void DestroyComponents();

    const std::string& Name() const { return name_; }
    // EComponentError for a name that is not an identifier or is taken among siblings.
    virtual void SetName(const std::string& name);
    // Free for the application's use; TComponent only stores it.
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t t) { tag_ = t; }
    TComponentState ComponentState() const { return state_; }

    // `c` gets opRemove through Notification when this component is destroyed.
    void FreeNotification(TComponent* c);
    void RemoveFreeNotification(TComponent* c);

    // Marks the component and its owned components as loaded.
    void BeginLoading();
    void EndLoading();
    virtual void Loaded();
    void Destroying();

protected:
    // Tells of AComponent joining or leaving. On opRemove, overrides should drop any pointer they
    // hold to it, and they must not count on its derived part still existing.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void SetComponentState(TComponentStateE s, bool on);

private:
    TComponent* owner_ = nullptr;
    // Owned, in the order of insertion; for each entry c, c->owner_ is this component.
    std::vector<TComponent*> components_;
    // Not owned. The links are mutual: if A lists B, then B lists A.
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    intptr_t tag_ = 0;
    TComponentState state_;
    friend class TComponentAccess;
};

using TListSortCompare = std::function<int(void* a, void* b)>;

// A list of untyped pointers that it neither owns nor frees. Access by index is checked and throws
// EListError.
class TList : public TObject {
public:
    ~TList() override = default;
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item); // index it had, -1 when absent
    void* Extract(void* item);
    int IndexOf(void* item) const;
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    void SetCount(int n);
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    // Only ever reserves more room; a smaller or negative value changes nothing.
    void SetCapacity(int n) { items_.reserve(std::max(n, 0)); }
    void* Items(int index) const;
    void SetItem(int index, void* item);
    void* operator[](int index) const { return Items(index); }
    void* First() const { return Items(0); }
    // On an empty list this asks for index -1 and so throws, as First does for index 0.
    void* Last() const { return Items(Count() - 1); }
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Pack();
    void Sort(const TListSortCompare& compare);
    // The live storage, without index checks; changes made through it are changes to the list.
    std::vector<void*>& List() { return items_; }

private:
    void Check(int index) const;
    std::vector<void*> items_;
};

// A TList that owns its objects when OwnsObjects (the default).
class TObjectList : public TList {
public:
    explicit TObjectList(bool ownsObjects = true) : owns_(ownsObjects) {}
    ~TObjectList() override;
    bool OwnsObjects() const { return owns_; }
    void SetOwnsObjects(bool v) { owns_ = v; }
    // The cast from void* is sound only if each item was added as a TObject pointer.
    TObject* Items(int i) const { return static_cast<TObject*>(TList::Items(i)); }
    // Delete, Remove and Clear hide the TList versions rather than override them, so only calls
    // made through a TObjectList delete the objects.
    void Delete(int index);
    int Remove(TObject* o);
    void Clear();

private:
    bool owns_;
};

class TStream;
// What a sorted TStringList does on adding a string it already has: keep the old one, store both,
// or throw.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Strings, each with an optional object pointer that this class does not own. It serves as a plain
// list by itself and as the base of TStringList.
class TStrings : public TPersistent {
public:
    ~TStrings() override = default;
    virtual int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const;
    const std::string& operator[](int i) const { return Strings(i); }
    virtual void SetString(int i, const std::string& s);
    TObject* Objects(int i) const;
    void SetObject(int i, TObject* o);
    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* o);
    virtual void Insert(int index, const std::string& s);
    void InsertObject(int index, const std::string& s, TObject* o);
    virtual void Delete(int index);
    virtual void Clear();
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const TStrings* other);
    virtual int IndexOf(const std::string& s) const; // case-insensitive, as the library does
    int IndexOfName(const std::string& name) const;
    int IndexOfObject(TObject* o) const;
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(TPersistent* Source) override;
    bool Equals(const TStrings* other) const;

    // Lines joined by "\n" (a trailing line break after each line); SetText splits on CR, LF
    // and CRLF.
    std::string Text() const;
    void SetText(const std::string& text);
    // Comma- (or Delimiter-) separated, items quoted when they hold blanks, quotes or delimiters.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    // These four settings are read at the time of each call; changing them does not alter the
    // stored strings.
    char Delimiter = ',';
    char QuoteChar = '"';
    // When true, only Delimiter separates items and blanks are kept as part of the text.
    bool StrictDelimiter = false;
    char NameValueSeparator = '=';

    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(const std::string& name) const;
    // An empty value removes the entry.
    void SetValue(const std::string& name, const std::string& value);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Fires after a change, or once at the end of a batch closed by EndUpdate.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    void LoadFromFile(const std::string& path); // EFOpenError when unreadable
    void SaveToFile(const std::string& path) const;
    void LoadFromStream(TStream* s);
    void SaveToStream(TStream* s) const;

protected:
    struct Item {
        std::string s;
        TObject* o = nullptr;
    };
    void Changed();
    void Changing();
    void CheckIndex(int i) const;
    std::vector<Item> items_;
    // Depth of nested BeginUpdate calls; events are held back while it is above zero.
    int updateCount_ = 0;
    // Kept here because IndexOf reads it, though only TStringList offers a setter.
    bool caseSensitive_ = false;
};

// Adds sorting, a duplicate rule and optional ownership of the attached objects. While sorted, the
// list picks positions itself, so Insert and SetString throw.
class TStringList : public TStrings {
public:
    ~TStringList() override;
    int Add(const std::string& s) override { return AddObject(s, nullptr); }
    int AddObject(const std::string& s, TObject* o) override;
    void Insert(int index, const std::string& s) override; // EStringListError when sorted
    void SetString(int i, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const std::string& s) const override;
    // Binary search of a sorted list: true and the index, or false and the insertion index.
    bool Find(const std::string& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(TStringList*, int, int)>& compare);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return dup_; }
    void SetDuplicates(TDuplicates d) { dup_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool v);
    bool OwnsObjects() const { return owns_; }
    void SetOwnsObjects(bool v) { owns_ = v; }

private:
    int Compare(const std::string& a, const std::string& b) const;
    // While true, items_ must stay in Compare order, because Find uses a binary search.
    bool sorted_ = false;
    // When true, Delete, Clear and the destructor delete the attached objects, so an object must
    // not be attached twice or owned elsewhere.
    bool owns_ = false;
    // Consulted only while the list is sorted.
    TDuplicates dup_ = dupIgnore;
};

class TCollection;

// Belongs to at most one collection at a time, which deletes it; deleting the item directly also
// takes it out.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollection* Collection() const { return collection_; }
    void SetCollection(TCollection* c);
    int Index() const;
    void SetIndex(int i);
    // Stays the same when items are reordered, unlike Index.
    int ID() const { return id_; }
    virtual std::string DisplayName() const;

protected:
    void Changed(bool allItems);

private:
    // Written by the collection's InsertItem and RemoveItem only, so it always agrees with that
    // collection's items_.
    TCollection* collection_ = nullptr;
    int id_ = 0;
    friend class TCollection;
};

// cnAdded comes after the item is in the list and cnExtracting before it leaves, whatever the
// cause. cnDeleting comes only from TCollection::Delete, ahead of cnExtracting.
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// Owns its items and creates them through a factory, so one class can serve different item types.
class TCollection : public TPersistent {
public:
    using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
    // An empty factory is accepted; Add then creates plain TCollectionItem objects.
    explicit TCollection(ItemFactory factory);
    ~TCollection() override;
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;
    TCollectionItem* FindItemID(int id) const;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void Assign(TPersistent* Source) override;
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    // Called after a change; `item` is null when the whole collection changed.
    virtual void Update(TCollectionItem* item) {}
    // Unlike Update, this is called even between BeginUpdate and EndUpdate.
    virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
    void Changed();

private:
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    ItemFactory factory_;
    // Owned, in display order of Index; items enter and leave through InsertItem and RemoveItem.
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
    friend class TCollectionItem;
};

// Remembers the object it belongs to, for GetOwner. It does not delete that object, which has to
// outlive any use of the pointer.
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* owner, ItemFactory factory)
        : TCollection(std::move(factory)), owner_(owner) {}
    TPersistent* GetOwner() const override { return owner_; }

private:
    TPersistent* owner_;
};

// Makes a collection item factory for a TCollectionItem descendant.
template <typename T> TCollection::ItemFactory CollectionItemClass() {
    // T needs a constructor that takes a TCollection pointer and should pass it on to
    // TCollectionItem, which attaches the item.
    return [](TCollection* c) -> TCollectionItem* { return new T(c); };
}
