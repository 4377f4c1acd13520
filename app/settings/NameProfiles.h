// Name profiles: ordered name items (fixed text, the source's own name, a running number)
// from which the rename panel builds output file names.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace NameProfiles {

enum NameItemKind { nikText = 0, nikFileName = 1, nikCounter = 3 };

class NameItem {
public:
    virtual ~NameItem() = default;
    // The item's piece for the source file name and the document's index; false on failure.
    virtual bool Compose(const std::u16string& source, int index, std::u16string& out) const = 0;
    virtual int GetKind() const = 0;
    virtual std::string GetValueCaption() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SetCaptions(const std::string& name, const std::string& description) = 0;

    std::string Prefix;
    std::string Suffix;
    std::string NameKey;
    std::string DescriptionKey;
};

class NameItem_Text : public NameItem {
public:
    NameItem_Text();
    bool Compose(const std::u16string& source, int index, std::u16string& out) const override;
    int GetKind() const override { return nikText; }
    std::string GetValueCaption() const override;
    std::string GetName() const override;
    void SetCaptions(const std::string& name, const std::string& description) override;
    std::u16string Text;

private:
    std::string name_;
};

class NameItem_FileName : public NameItem {
public:
    NameItem_FileName();
    bool Compose(const std::u16string& source, int index, std::u16string& out) const override;
    int GetKind() const override { return nikFileName; }
    std::string GetValueCaption() const override;
    std::string GetName() const override;
    void SetCaptions(const std::string& name, const std::string& description) override;
    // The file-name part of a path without its extension.
    static std::u16string BaseName(const std::u16string& source);

private:
    std::string name_;
    std::string valueCaption_;
};

class NameItem_Counter : public NameItem {
public:
    NameItem_Counter();
    bool Compose(const std::u16string& source, int index, std::u16string& out) const override;
    int GetKind() const override { return nikCounter; }
    std::string GetValueCaption() const override;
    std::string GetName() const override;
    void SetCaptions(const std::string& name, const std::string& description) override;
    std::string Format = "%03d";
    int StartValue = 1;

private:
    std::string Formatted(long long value) const;
    std::string name_;
};

class NameProfile {
public:
    // Appends a new item of the kind; null (and nothing added) for an unknown kind.
    NameItem* AddItem(int kind);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    NameItem* GetItem(int index) const;
    // The items' pieces joined; an empty result falls back to the source's own name.
    bool Compose(const std::u16string& source, int index, std::u16string& out) const;
    // The items' names joined by " + ".
    std::string GetCaption() const;

private:
    std::vector<std::unique_ptr<NameItem>> items_;
};

class NameProfileList {
public:
    // Original Name; Text + Counter with the counter prefixed by "_".
    void AddDefaultProfiles();
    NameProfile* Add();
    int Count() const { return static_cast<int>(profiles_.size()); }
    NameProfile* Items(int index) const;
    void Clear() { profiles_.clear(); }

private:
    std::vector<std::unique_ptr<NameProfile>> profiles_;
};

} // namespace NameProfiles
