// The in-memory form of one hive and its `.reg` text form.
//
// The text form is the `.reg` export format: a version line, then one `[ROOT\path]` header
// per key (keys without values included) followed by its values: `"Name"="text"`,
// `@=...` for the default value, `dword:0000000a`, `hex:..` for REG_BINARY and `hex(N):..`
// for every other type. Text the quoted form cannot carry (control characters, bytes that
// are not UTF-8) is written as hex(1). REG_EXPAND_SZ and REG_MULTI_SZ bytes are UTF-8.
// Reading also accepts comments, `\` continuation lines, a UTF-8 or UTF-16LE byte-order
// mark, "REGEDIT4", and the `[-key]` / `"Name"=-` deletions.
#pragma once

#include "platform/win/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

struct HiveValue {
    std::string name; // "" is the default value
    DWORD type = 0;
    // REG_SZ / REG_EXPAND_SZ: the text without any NUL. Other types: the bytes as given.
    std::string data;

    bool operator==(const HiveValue&) const = default;
};

class HiveKey {
public:
    explicit HiveKey(std::string name = {}) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::vector<HiveValue>& Values() const { return values_; }
    // Ordered by case-folded name: the enumeration order.
    const std::map<std::string, std::unique_ptr<HiveKey>>& Children() const { return children_; }

    HiveKey* Child(std::string_view name) const;
    // Returns the existing child (keeping its spelling) or a new one.
    HiveKey* AddChild(std::string_view name, bool* created = nullptr);
    bool RemoveChild(std::string_view name);
    void Clear();

    const HiveValue* FindValue(std::string_view name) const;
    // Adds or replaces (keeping the stored spelling). Answers false when nothing changed.
    bool SetValue(std::string_view name, DWORD type, std::string data);
    bool RemoveValue(std::string_view name);

    std::unique_ptr<HiveKey> Clone() const;
    // Same names (spelling included), values in order and subtrees.
    bool SameAs(const HiveKey& other) const;

private:
    std::string name_;
    std::vector<HiveValue> values_;
    std::map<std::string, size_t> valueIndex_; // folded name -> position in values_
    std::map<std::string, std::unique_ptr<HiveKey>> children_;
};

// The key used to compare names.
std::string FoldName(std::string_view name);

// `rootName` is the hive's root as headers spell it ("HKEY_CURRENT_USER"). Answers false
// with a message naming the line when the text is not a hive of that root.
bool ParseHive(std::string_view text, std::string_view rootName, HiveKey& root, std::string* error);
std::string SerializeHive(const HiveKey& root, std::string_view rootName);

} // namespace registry
