/*
 * Builds output file names by asking the items of a profile, in order, for their pieces and
 * joining them. Each item receives the same source path and document index and uses only what it
 * needs. Prefixes, suffixes and captions are UTF-8 while composed names are UTF-16, so text is
 * converted on the way. A list owns its profiles and a profile owns its items; the pointers handed
 * out are borrowed.
 */
#include "app/settings/NameProfiles.h"

#include <cstdio>

#include "platform/text/Text.h"

namespace NameProfiles {

namespace {
std::u16string W(const std::string& s) {
    return text::Utf8ToUtf16(s);
}
} // namespace

NameItem_Text::NameItem_Text() {
    NameKey = "IDS_RenameItemText";
}
bool NameItem_Text::Compose(const std::u16string&, int, std::u16string& out) const {
    out = W(Prefix) + Text + W(Suffix);
    return true;
}
std::string NameItem_Text::GetValueCaption() const {
    return text::Utf16ToUtf8(Text);
}
std::string NameItem_Text::GetName() const {
    return name_.empty() ? "Text" : name_;
}
void NameItem_Text::SetCaptions(const std::string& name, const std::string&) {
    name_ = name;
}

NameItem_FileName::NameItem_FileName() {
    NameKey = "IDS_RenameItemFileName";
    DescriptionKey = "IDS_RenameItemFNDescrip";
}
// Only the last dot after the last slash or backslash counts, so "C:\a.b\report.v2.pdf" gives
// "report.v2", and a dot in a folder name does no harm.
std::u16string NameItem_FileName::BaseName(const std::u16string& source) {
    const size_t slash = source.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? source : source.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}
bool NameItem_FileName::Compose(const std::u16string& source, int, std::u16string& out) const {
    out = BaseName(source);
    return true;
}
std::string NameItem_FileName::GetValueCaption() const {
    return valueCaption_.empty() ? "Original Name" : valueCaption_;
}
std::string NameItem_FileName::GetName() const {
    return name_.empty() ? "Original Name" : name_;
}
void NameItem_FileName::SetCaptions(const std::string& name, const std::string& description) {
    name_ = name;
    valueCaption_ = description;
}

NameItem_Counter::NameItem_Counter() {
    NameKey = "IDS_RenameItemCounter";
}
std::string NameItem_Counter::Formatted(long long value) const {
    // The format is fixed in code; only its zero-padded width is honoured.
    int width = 0;
    // The width is read from behind "%0": "%03d" gives 3, so 7 becomes "007", while 1234 keeps its
    // four digits. A Format without that start leaves the width 0, which means no padding.
    if (Format.size() >= 3 && Format[0] == '%' && Format[1] == '0')
        width = std::atoi(Format.c_str() + 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}
bool NameItem_Counter::Compose(const std::u16string&, int index, std::u16string& out) const {
    // Index 0 yields StartValue itself. The sum is widened first so that a large StartValue plus
    // the index cannot overflow an int.
    out = W(Prefix + Formatted(static_cast<long long>(StartValue) + index) + Suffix);
    return true;
}
std::string NameItem_Counter::GetValueCaption() const {
    return Formatted(StartValue);
}
std::string NameItem_Counter::GetName() const {
    return name_.empty() ? "Counter" : name_;
}
void NameItem_Counter::SetCaptions(const std::string& name, const std::string&) {
    name_ = name;
}

NameItem* NameProfile::AddItem(int kind) {
    std::unique_ptr<NameItem> item;
    switch (kind) {
    case nikText:
        item = std::make_unique<NameItem_Text>();
        break;
    case nikFileName:
        item = std::make_unique<NameItem_FileName>();
        break;
    case nikCounter:
        item = std::make_unique<NameItem_Counter>();
        break;
    default:
        return nullptr;
    }
    // The items live on the heap, so a returned pointer stays valid when the vector grows, for as
    // long as the profile keeps the item.
    items_.push_back(std::move(item));
    return items_.back().get();
}

NameItem* NameProfile::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? items_[index].get() : nullptr;
}

bool NameProfile::Compose(const std::u16string& source, int index, std::u16string& out) const {
    // Pieces gather in a local string, so `out` is left untouched when an item fails.
    std::u16string name;
    for (const auto& item : items_) {
        std::u16string piece;
        if (!item->Compose(source, index, piece))
            return false;
        name += piece;
    }
    if (name.empty())
        name = NameItem_FileName::BaseName(source);
    out = std::move(name);
    return true;
}

std::string NameProfile::GetCaption() const {
    std::string caption;
    for (const auto& item : items_) {
        if (!caption.empty())
            caption += " + ";
        caption += item->GetName();
    }
    return caption;
}

// Appends to whatever the list already holds. With Text set to "Scan", the second profile names
// the first document "Scan_001".
void NameProfileList::AddDefaultProfiles() {
    Add()->AddItem(nikFileName);
    NameProfile* p = Add();
    p->AddItem(nikText);
    p->AddItem(nikCounter)->Prefix = "_";
}

NameProfile* NameProfileList::Add() {
    profiles_.push_back(std::make_unique<NameProfile>());
    return profiles_.back().get();
}

NameProfile* NameProfileList::Items(int index) const {
    return index >= 0 && index < Count() ? profiles_[index].get() : nullptr;
}

} // namespace NameProfiles
