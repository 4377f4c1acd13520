// The owning vector of item pointers that the program's lists derive from.
#pragma once

#include <cstddef>
#include <vector>

template <class T> class CVectorList {
public:
    CVectorList() = default;
    CVectorList(const CVectorList&) = delete;
    CVectorList& operator=(const CVectorList&) = delete;

    // Frees the storage only: an owner that must free the items clears the list first.
    virtual ~CVectorList() = default;

    // Deletes the item at the index and erases its slot; an index out of range does nothing.
    virtual void Delete(int index) {
        if (index < 0 || index >= Count())
            return;
        T* item = FItems[static_cast<size_t>(index)];
        FItems.erase(FItems.begin() + index);
        delete item;
    }

    // Deletes every item, then frees the storage.
    virtual void Clear() {
        std::vector<T*> items;
        items.swap(FItems);
        for (T* item : items)
            delete item;
        FPos = 0;
    }

    virtual void Exchange(int a, int b) {
        if (a < 0 || b < 0 || a >= Count() || b >= Count())
            return;
        std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
    }

    // Index of the first slot holding the pointer, or -1.
    virtual int IndexOf(const T* item) const {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == item)
                return static_cast<int>(i);
        return -1;
    }

    // Appends the item (the list takes it) and answers its index.
    int Add(T* item) {
        FItems.push_back(item);
        return Count() - 1;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Null for an index out of range.
    T* Get(int index) const {
        return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)] : nullptr;
    }
    T* operator[](int index) const { return Get(index); }

    // The list's own walk: one position per list, so two walks cannot be nested.
    T* First() {
        FPos = 0;
        return Next();
    }
    T* Next() {
        if (FPos >= FItems.size())
            return nullptr;
        return FItems[FPos++];
    }

protected:
    // Drops the slot without deleting the item.
    void EraseSlot(int index) { FItems.erase(FItems.begin() + index); }

    std::vector<T*> FItems;
    size_t FPos = 0;
};
