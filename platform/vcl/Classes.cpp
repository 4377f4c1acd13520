/*
 * Implements how components own one another and how lists, string lists and collections keep and
 * report their contents. Component links are stored on both ends: owner_ with components_, and
 * freeNotifies_ on each of two partners, so a dying component can unhook itself from its owner and
 * partners. String lists and collections report edits through Changed, which a nesting counter
 * silences between BeginUpdate and EndUpdate, so that a batch ends in one report. Collection items
 * join and leave their collection from their own constructor and destructor. Assign first tries
 * the target, then asks the source through AssignTo, and finally throws.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "platform/vcl/Streams.h"

std::string vclDemangle(const char* mangled);

std::string TObject::ClassName() const {
    // typeid on a polymorphic object gives its dynamic type. Called from a constructor or
    // destructor, it gives the class whose constructor or destructor is running.
    return vclDemangle(typeid(*this).name());
}
void TObject::Dispatch(void* Message) {
    DefaultHandler(Message);
}
void TObject::DefaultHandler(void*) {}

// Overrides handle the sources they know and call this for the rest, which gives the source its
// chance through AssignTo. A null Source ends in AssignTo(nullptr) on the target itself, so
// AssignTo overrides must cope with a null Dest.
void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    AssignTo(nullptr);
}
// The fallback of the Assign chain, which always throws. A class that can copy itself into a
// foreign type overrides it and calls this version for a Dest it does not know.
void TPersistent::AssignTo(TPersistent* Dest) {
    std::string from = Dest ? ClassName() : "nil";
    throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                        (Dest ? Dest->ClassName() : std::string("nil")));
}

// TComponent
TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Flags the whole owned tree first, so handlers called below can see csDestroying in
    // ComponentState. Partners are told next, then the children are deleted, and the owner is left
    // last.
    Destroying();
    // Tell everyone who asked; they may unlink themselves meanwhile.
    while (!freeNotifies_.empty()) {
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        // The link is cut on both sides before the call, so the loop shrinks by itself and c keeps
        // no entry for the dying component.
        auto& back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        // Derived destructors have already run, so a handler should only compare this pointer with
        // its own; a dynamic_cast to the derived class would fail by now.
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    // Skipped when the owner is doing the deleting, because DestroyComponents has already detached
    // this component and owner_ is null.
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int i) const {
    if (i < 0 || i >= ComponentCount())
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return components_[i];
}

// Position in the owner's list, found by a linear search; -1 without an owner.
int TComponent::ComponentIndex() const {
    if (!owner_)
        return -1;
    auto& v = owner_->components_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Looks at direct children only, not at their children. The empty name matches nothing, otherwise
// it would find the first unnamed component.
TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (auto* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

// Takes ownership of c: from here on DestroyComponents will delete it. A null c, or one already
// owned here, is ignored.
void TComponent::InsertComponent(TComponent* c) {
    if (!c || c->owner_ == this)
        return;
    if (!c->name_.empty() && FindComponent(c->name_))
        throw EComponentError("A component named " + c->name_ + " already exists");
    // Comes after the name check, so that a clash throws while c still belongs to its old owner.
    if (c->owner_)
        c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
    // c is already linked here, so handlers can find it through this owner. The siblings hear of
    // it first, then the owner; c itself is not told.
    for (auto* other : components_)
        if (other != c)
            other->Notification(c, opInsert);
    Notification(c, opInsert);
}

// Detaches c without deleting it; the caller becomes responsible for its lifetime. A component
// that is not in the list is ignored.
void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end())
        return;
    // The owner and siblings are told while c is still in the list and its owner_ is still set.
    Notification(c, opRemove);
    for (auto* other : components_)
        if (other != c)
            other->Notification(c, opRemove);
    it = std::find(components_.begin(), components_.end(), c); // handlers may have changed it
    if (it != components_.end())
        components_.erase(it);
    c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    // Deletes the newest component first. Detaching it before the delete clears its owner_, so its
    // destructor does not call back into this list.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        RemoveComponent(c);
        delete c;
    }
}

// Accepts ASCII-style identifiers such as "Edit1" or "_x" and rejects "1Edit" and the empty
// string. The casts to unsigned char are needed because isalpha and isalnum are undefined for
// negative char values.
static bool IsIdent(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'))
            return false;
    return true;
}

void TComponent::SetName(const std::string& name) {
    if (name == name_)
        return;
    // The empty name is allowed and makes the component unnamed; such components are exempt from
    // the uniqueness check.
    if (!name.empty() && !IsIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_ && !name.empty()) {
        TComponent* other = owner_->FindComponent(name);
        // The lookup ignores case, so renaming "edit1" to "Edit1" finds this very component, which
        // must not count as a clash.
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    name_ = name;
}

// Registers each partner once, however often it is called. Null and self are ignored, since a
// component needs no notice of its own death.
void TComponent::FreeNotification(TComponent* c) {
    if (!c || c == this)
        return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
        freeNotifies_.push_back(c);
        c->freeNotifies_.push_back(this); // both ways, so either side's death unlinks
    }
    // Set on the side that made the call only, and RemoveFreeNotification leaves it set.
    state_ << csFreeNotification;
}

// Undoes both halves of the link, whichever side calls it. No Notification is sent.
void TComponent::RemoveFreeNotification(TComponent* c) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c),
                        freeNotifies_.end());
    if (c)
        c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this),
                               c->freeNotifies_.end());
}

// Sets csLoading from this component down through everything it owns.
void TComponent::BeginLoading() {
    state_ << csLoading;
    for (auto* c : components_)
        c->BeginLoading();
}
// Children finish first, so by the time Loaded runs on a parent, its owned components have had
// theirs.
void TComponent::EndLoading() {
    for (auto* c : components_)
        c->EndLoading();
    Loaded();
}
void TComponent::Loaded() {
    // This clears the flag that BeginLoading set, so an override of Loaded must call the base
    // version or the component stays in csLoading.
    state_ >> csLoading;
}
void TComponent::Destroying() {
    // The flag doubles as a guard: when an owner has already marked its tree, each child's
    // destructor stops here instead of walking its subtree again.
    if (state_.Contains(csDestroying))
        return;
    state_ << csDestroying;
    for (auto* c : components_)
        c->Destroying();
}
void TComponent::Notification(TComponent*, TOperation) {}
void TComponent::SetComponentState(TComponentStateE s, bool on) {
    if (on)
        state_ << s;
    else
        state_ >> s;
}

// TList
void TList::Check(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}
int TList::Add(void* item) {
    items_.push_back(item);
    return Count() - 1;
}
// An index equal to Count is valid and appends.
void TList::Insert(int index, void* item) {
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    items_.insert(items_.begin() + index, item);
}
void TList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
}
int TList::Remove(void* item) {
    int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
    return i;
}
// Takes the item out and hands it back, or returns null if it was not in the list.
void* TList::Extract(void* item) {
    return Remove(item) >= 0 ? item : nullptr;
}
int TList::IndexOf(void* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}
// Growing fills the new slots with null; shrinking drops the tail and frees nothing it points to.
void TList::SetCount(int n) {
    if (n < 0)
        throw EListError("List count out of bounds (" + IntToStr(n) + ")");
    items_.resize(n, nullptr);
}
void* TList::Items(int index) const {
    Check(index);
    return items_[index];
}
void TList::SetItem(int index, void* item) {
    Check(index);
    items_[index] = item;
}
void TList::Exchange(int a, int b) {
    Check(a);
    Check(b);
    std::swap(items_[a], items_[b]);
}
// `to` is the final position, counted after the item has been taken out. Moving 0 to 2 in [A, B,
// C] leaves [B, C] after the erase and gives [B, C, A].
void TList::Move(int from, int to) {
    if (from == to)
        return;
    Check(from);
    Check(to);
    void* p = items_[from];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, p);
}
// Drops the null entries and keeps the order of the others, so the indexes behind a null shift
// down.
void TList::Pack() {
    items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}
void TList::Sort(const TListSortCompare& compare) {
    // compare returns a negative, zero or positive number; only a negative one means "a goes
    // first". Items that compare equal keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](void* a, void* b) { return compare(a, b) < 0; });
}

TObjectList::~TObjectList() {
    // The base destructor only drops the pointers, so owned objects have to be deleted here.
    Clear();
}
void TObjectList::Delete(int index) {
    TObject* o = Items(index);
    // Unlinked before the delete, so a destructor that looks at this list no longer finds the
    // dying object.
    TList::Delete(index);
    if (owns_)
        delete o;
}
int TObjectList::Remove(TObject* o) {
    int i = IndexOf(o);
    if (i >= 0)
        Delete(i);
    return i;
}
void TObjectList::Clear() {
    // Works from the end, so nothing has to be shifted, and goes through Delete so that ownership
    // is honoured for each object.
    while (Count() > 0)
        Delete(Count() - 1);
}

// TStrings
void TStrings::CheckIndex(int i) const {
    if (i < 0 || i >= Count())
        throw EStringListError("List index out of bounds (" + IntToStr(i) + ")");
}
// Silent while an update is open; EndUpdate calls it again once the counter is back to zero.
void TStrings::Changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange(this);
}
void TStrings::Changing() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging(this);
}
const std::string& TStrings::Strings(int i) const {
    CheckIndex(i);
    return items_[i].s;
}
void TStrings::SetString(int i, const std::string& s) {
    CheckIndex(i);
    Changing();
    items_[i].s = s;
    Changed();
}
TObject* TStrings::Objects(int i) const {
    CheckIndex(i);
    return items_[i].o;
}
void TStrings::SetObject(int i, TObject* o) {
    CheckIndex(i);
    Changing();
    items_[i].o = o;
    Changed();
}
int TStrings::Add(const std::string& s) {
    return AddObject(s, nullptr);
}
// Appends at the end. TStringList overrides this to choose the position itself when it is sorted.
int TStrings::AddObject(const std::string& s, TObject* o) {
    int i = Count();
    InsertObject(i, s, o);
    return i;
}
void TStrings::Insert(int index, const std::string& s) {
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    Changing();
    items_.insert(items_.begin() + index, Item{s, nullptr});
    Changed();
}
void TStrings::InsertObject(int index, const std::string& s, TObject* o) {
    // Insert is virtual and checks the index, so a sorted TStringList throws here before any
    // object is stored.
    Insert(index, s);
    items_[index].o = o;
}
void TStrings::Delete(int index) {
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}
void TStrings::Clear() {
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}
// Copies strings and object pointers through the virtual AddObject, so a sorted target places each
// item and applies its duplicate rule. The objects themselves are shared, not cloned.
void TStrings::AddStrings(const TStrings* other) {
    if (!other)
        return;
    BeginUpdate();
    for (int i = 0; i < other->Count(); ++i)
        AddObject(other->items_[i].s, other->items_[i].o);
    EndUpdate();
}
int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (caseSensitive_ ? items_[i].s == s : SameText(items_[i].s, s))
            return i;
    return -1;
}
// Finds "Name=Value" lines by the part before the first separator, ignoring case whatever
// caseSensitive_ says. A line without a separator never matches.
int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        auto p = items_[i].s.find(NameValueSeparator);
        if (p != std::string::npos && SameText(items_[i].s.substr(0, p), name))
            return i;
    }
    return -1;
}
int TStrings::IndexOfObject(TObject* o) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].o == o)
            return i;
    return -1;
}
void TStrings::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(items_[a], items_[b]);
    Changed();
}
void TStrings::Move(int from, int to) {
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    Changing();
    // A copy is needed because the erase destroys the original. As in TList::Move, `to` is the
    // position after removal.
    Item it = items_[from];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, it);
    Changed();
}
void TStrings::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TStrings*>(Source)) {
        // Without this check, Clear below would empty the source before it is copied.
        if (s == this)
            return;
        BeginUpdate();
        Clear();
        AddStrings(s);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}
// Compares the text exactly, case included, and ignores the attached objects.
bool TStrings::Equals(const TStrings* other) const {
    if (!other || other->Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (items_[i].s != other->items_[i].s)
            return false;
    return true;
}
std::string TStrings::Text() const {
    std::string r;
    for (auto& it : items_)
        r += it.s + "\n";
    return r;
}
// Splits at line breaks, with "\r\n" counted as one. "a\r\n\nb" gives "a", "" and "b", while a
// break at the very end adds no empty line, so "a\n" gives just "a". That matches the break Text
// puts after each line.
void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            Add(text.substr(i));
            break;
        }
        Add(text.substr(i, j - i));
        i = j + ((text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1);
    }
    EndUpdate();
}
std::string TStrings::DelimitedText() const {
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[i].s;
        // A single empty item is written as a pair of quotes, since otherwise it would look the
        // same as an empty list.
        bool quote = s.empty() && Count() == 1;
        for (char c : s)
            if (c == Delimiter || c == QuoteChar ||
                (!StrictDelimiter && static_cast<unsigned char>(c) <= ' '))
                quote = true;
        if (i)
            r += Delimiter;
        if (quote) {
            r += QuoteChar;
            // Quotes inside an item are doubled, which SetDelimitedText turns back into one: with
            // the default quote, a"b is written as "a""b".
            for (char c : s) {
                r += c;
                if (c == QuoteChar)
                    r += c;
            }
            r += QuoteChar;
        } else {
            r += s;
        }
    }
    return r;
}
// Unless StrictDelimiter is set, blanks and control characters also end an item: with the
// defaults, 'a b, "c ""d""",' gives a, b, c "d" and an empty last item. An unclosed quote runs to
// the end of the text.
void TStrings::SetDelimitedText(const std::string& text) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [&](char c) { return !StrictDelimiter && static_cast<unsigned char>(c) <= ' '; };
    while (i < n && blank(text[i]))
        ++i;
    while (i < n) {
        std::string item;
        if (text[i] == QuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    // Two quotes in a row stand for one literal quote; a single one closes the
                    // quoted part.
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text glued after the closing quote belongs to the item.
            while (i < n && text[i] != Delimiter && !blank(text[i]))
                item += text[i++];
        } else {
            while (i < n && text[i] != Delimiter && !blank(text[i]))
                item += text[i++];
        }
        Add(item);
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && text[i] == Delimiter) {
            ++i;
            while (i < n && blank(text[i]))
                ++i;
            // A delimiter at the very end announces one more item, which is empty; the outer loop
            // would stop without adding it.
            if (i == n)
                Add("");
        }
    }
    EndUpdate();
}
// Borrows DelimitedText by switching the separator fields to the comma format and putting the old
// values back before it returns.
std::string TStrings::CommaText() const {
    TStrings* self = const_cast<TStrings*>(this);
    char d = Delimiter, q = QuoteChar;
    bool strict = StrictDelimiter;
    self->Delimiter = ',';
    self->QuoteChar = '"';
    self->StrictDelimiter = false;
    std::string r = DelimitedText();
    self->Delimiter = d;
    self->QuoteChar = q;
    self->StrictDelimiter = strict;
    return r;
}
void TStrings::SetCommaText(const std::string& text) {
    char d = Delimiter, q = QuoteChar;
    bool strict = StrictDelimiter;
    Delimiter = ',';
    QuoteChar = '"';
    StrictDelimiter = false;
    // Runs with the comma settings in place; the caller's delimiter, quote and strictness return
    // afterwards.
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}
// Text before the first separator, or empty if the line has none.
std::string TStrings::Names(int i) const {
    const std::string& s = Strings(i);
    auto p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}
// Only the first separator splits, so "a=b=c" has the name "a" and the value "b=c".
std::string TStrings::ValueFromIndex(int i) const {
    const std::string& s = Strings(i);
    auto p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}
// A missing name and an entry with an empty value both return an empty string; use IndexOfName to
// tell them apart.
std::string TStrings::Values(const std::string& name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}
void TStrings::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line = name + NameValueSeparator + value;
    if (i < 0)
        Add(line);
    else
        SetString(i, line);
}
void TStrings::BeginUpdate() {
    if (updateCount_++ == 0)
        Changing();
}
// Only the outermost call reports the change; an extra call without a matching BeginUpdate does
// nothing.
void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}
void TStrings::LoadFromFile(const std::string& path) {
    TFileStream fs(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&fs);
}
void TStrings::SaveToFile(const std::string& path) const {
    TFileStream fs(path, fmCreate);
    SaveToStream(&fs);
}
void TStrings::LoadFromStream(TStream* s) {
    // Reads from the current position to the end, not the whole stream.
    std::string data(static_cast<size_t>(s->Size() - s->Position()), '\0');
    if (!data.empty())
        s->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // Strips the UTF-8 byte order mark, which would otherwise become part of the first line.
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
        data.erase(0, 3);
    SetText(data);
}
void TStrings::SaveToStream(TStream* s) const {
    std::string t = Text();
    if (!t.empty())
        s->WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

// TStringList
TStringList::~TStringList() {
    // Deletes the objects directly rather than through Clear, so no change events fire during
    // destruction.
    if (owns_)
        for (auto& it : items_)
            delete it.o;
}
// The one ordering that Find, IndexOf and Sort share; they must agree, or the binary search misses
// items.
int TStringList::Compare(const std::string& a, const std::string& b) const {
    return caseSensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}
// Relies on the items being in Compare order. For "b" in [a, b, b, c] with dupAccept, mid 1
// matches and hi becomes 0, then "a" moves lo to 1, so index is 1, the first match.
bool TStringList::Find(const std::string& s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = Compare(items_[mid].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // When duplicates are not accepted one match is enough: with hi already at mid -
                // 1, setting lo to mid ends the loop.
                if (dup_ != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}
// Unsorted lists append and never look at dup_. Sorted lists insert where Find points, which with
// dupAccept is in front of the equal items.
int TStringList::AddObject(const std::string& s, TObject* o) {
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            // Returns the existing item's index and drops o without storing or deleting it, so the
            // caller still has to deal with that object.
            if (dup_ == dupIgnore)
                return index;
            if (dup_ == dupError)
                throw EStringListError("String list does not allow duplicates");
        }
    }
    Changing();
    items_.insert(items_.begin() + index, Item{s, o});
    Changed();
    return index;
}
void TStringList::Insert(int index, const std::string& s) {
    if (sorted_)
        throw EStringListError("Operation not allowed on sorted list");
    TStrings::Insert(index, s);
}
void TStringList::SetString(int i, const std::string& s) {
    // New text in place could break the order that Find depends on; delete the item and add it
    // again instead.
    if (sorted_)
        throw EStringListError("Operation not allowed on sorted list");
    TStrings::SetString(i, s);
}
void TStringList::Delete(int index) {
    CheckIndex(index);
    // Fetched before the item goes and deleted only after the change events, so handlers never
    // meet a freed object.
    TObject* o = items_[index].o;
    TStrings::Delete(index);
    if (owns_)
        delete o;
}
void TStringList::Clear() {
    if (owns_)
        for (auto& it : items_)
            delete it.o;
    // TStrings::Clear fires OnChanging while the items are still listed, so the freed pointers are
    // nulled first.
    for (auto& it : items_)
        it.o = nullptr;
    TStrings::Clear();
}
int TStringList::IndexOf(const std::string& s) const {
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i)
            if (Compare(items_[i].s, s) == 0)
                return i;
        return -1;
    }
    // Left unset on purpose: Find writes it on every path before it is read.
    int i;
    return Find(s, i) ? i : -1;
}
void TStringList::Sort() {
    CustomSort(
        [](TStringList* l, int a, int b) { return l->Compare(l->items_[a].s, l->items_[b].s); });
}
void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& compare) {
    if (Count() < 2)
        return;
    Changing();
    // Sort a permutation so the comparer sees indexes into the unsorted list.
    std::vector<int> order(Count());
    for (int i = 0; i < Count(); ++i)
        order[i] = i;
    // Sorting [c, a, b] turns the order 0, 1, 2 into 1, 2, 0. items_ stays untouched until the
    // sort is done, so the indexes given to compare remain valid.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(order.size());
    for (int i : order)
        sorted.push_back(items_[i]);
    items_ = std::move(sorted);
    Changed();
}
void TStringList::SetSorted(bool v) {
    if (v == sorted_)
        return;
    // Sorts before the flag is set, so Find never searches an unordered list. Duplicates already
    // present are kept.
    if (v)
        Sort();
    sorted_ = v;
}
void TStringList::SetCaseSensitive(bool v) {
    if (v == caseSensitive_)
        return;
    caseSensitive_ = v;
    // The order depends on case sensitivity, so a sorted list must be rebuilt for Find to keep
    // working.
    if (sorted_)
        Sort();
}

// Collections
TCollectionItem::TCollectionItem(TCollection* collection) {
    // Registers the item from its base constructor, so the cnAdded and Update handlers see an item
    // whose derived part is not built yet.
    SetCollection(collection);
}
TCollectionItem::~TCollectionItem() {
    // Leaving the collection here keeps items_ free of dead pointers, however the item is deleted.
    SetCollection(nullptr);
}
// Moves the item between collections; null takes it out. RemoveItem and InsertItem maintain
// collection_ on the way.
void TCollectionItem::SetCollection(TCollection* c) {
    if (c == collection_)
        return;
    if (collection_)
        collection_->RemoveItem(this);
    if (c)
        c->InsertItem(this);
}
int TCollectionItem::Index() const {
    if (!collection_)
        return -1;
    auto& v = collection_->items_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}
// Ignored for a negative index or an item without a collection.
void TCollectionItem::SetIndex(int i) {
    int cur = Index();
    if (cur < 0 || i == cur || i < 0)
        return;
    auto& v = collection_->items_;
    // Indexes past the end mean the last place: with 3 items, 9 becomes 2, which is still a valid
    // insert position after the erase has left 2.
    i = std::min(i, static_cast<int>(v.size()) - 1);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + i, this);
    Changed(true);
}
std::string TCollectionItem::DisplayName() const {
    return ClassName();
}
// Passes null to Update when several items are affected, as when a move shifts the others.
void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->updateCount_ == 0)
        collection_->Update(allItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory factory) : factory_(std::move(factory)) {}
TCollection::~TCollection() {
    // Keeps the counter above zero so that Clear cannot reach Update; the derived part of the
    // collection is already gone.
    updateCount_ = 1;
    Clear();
}
TCollectionItem* TCollection::Add() {
    // The factory must return an item, not null. It need not attach it: the check below does so if
    // the item's constructor has not.
    TCollectionItem* item = factory_ ? factory_(this) : new TCollectionItem(this);
    if (item->collection_ != this)
        item->SetCollection(this);
    // InsertItem already reported once, while the item was under construction; this report comes
    // when it is complete.
    Changed();
    return item;
}
TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    // Moves the new item from the end into place; a negative index leaves it last.
    item->SetIndex(index);
    return item;
}
void TCollection::Delete(int index) {
    TCollectionItem* item = Items(index);
    // Sent while the item is still whole. The delete then leads through its destructor to
    // RemoveItem, which sends cnExtracting.
    Notify(item, cnDeleting);
    delete item;
}
void TCollection::Clear() {
    if (items_.empty())
        return;
    BeginUpdate();
    // Each destructor removes its item from items_, which is what ends the loop.
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}
TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[index];
}
TCollectionItem* TCollection::FindItemID(int id) const {
    for (auto* i : items_)
        if (i->id_ == id)
            return i;
    return nullptr;
}
void TCollection::BeginUpdate() {
    ++updateCount_;
}
void TCollection::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}
void TCollection::Changed() {
    if (updateCount_ == 0)
        Update(nullptr);
}
void TCollection::Assign(TPersistent* Source) {
    if (auto* c = dynamic_cast<TCollection*>(Source)) {
        if (c == this)
            return;
        BeginUpdate();
        Clear();
        // Builds new items with this collection's own factory and copies into them. The item class
        // must override Assign or AssignTo, or the copy throws EConvertError.
        for (auto* src : c->items_)
            Add()->Assign(src);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}
void TCollection::InsertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // Ids are counted up and not reused after a removal; an item that joins another collection
    // gets a new one there.
    item->id_ = nextId_++;
    Notify(item, cnAdded);
    Changed();
}
void TCollection::RemoveItem(TCollectionItem* item) {
    // Sent before the erase, so handlers can still ask the item for its Index and Collection.
    Notify(item, cnExtracting);
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    item->collection_ = nullptr;
    Changed();
}
