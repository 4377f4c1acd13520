// INI files: TCustomIniFile, TMemIniFile (in memory until UpdateFile) and TIniFile (writes
// through). Sections and keys compare case-insensitively; files are UTF-8 (a BOM is skipped).
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

// A new storage class has to supply the pure virtual methods; the typed ones are not virtual and
// reach the storage through them.
class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(const std::string& fileName) : fileName_(fileName) {}
    const std::string& FileName() const { return fileName_; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& def) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    // Like the two readers below, replaces the content of the list it is given, which must not be
    // null. An unknown section leaves the list empty.
    virtual void ReadSection(const std::string& section, TStrings* idents) = 0;
    virtual void ReadSections(TStrings* sections) = 0;
    virtual void ReadSectionValues(const std::string& section, TStrings* values) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void UpdateFile() = 0;

    // Blanks around the text are trimmed before the conversion, so " 12 " reads as 12, while "abc"
    // gives `def`.
    int ReadInteger(const std::string& section, const std::string& ident, int def);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    // Any integer but 0 is true; text that is no integer gives the default.
    bool ReadBool(const std::string& section, const std::string& ident, bool def);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    double ReadFloat(const std::string& section, const std::string& ident, double def);
    void WriteFloat(const std::string& section, const std::string& ident, double value);
    // This and ValueExists build a full list of names on each call, so they cost more than a plain
    // read.
    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& ident);

private:
    std::string fileName_;
};

// No destructor writes the store back, so changes are lost unless UpdateFile is called first.
class TMemIniFile : public TCustomIniFile {
public:
    // Reads the file when it exists; a missing file gives an empty store.
    explicit TMemIniFile(const std::string& fileName);
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void ReadSection(const std::string& section, TStrings* idents) override;
    void ReadSections(TStrings* sections) override;
    void ReadSectionValues(const std::string& section, TStrings* values) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Writes the whole store back (write to a temporary file, then rename).
    void UpdateFile() override;
    // Empties the store only; the file keeps its content until UpdateFile runs, in TIniFile too.
    void Clear() { sections_.clear(); }
    void GetStrings(TStrings* list);
    void SetStrings(TStrings* list);
    void Rename(const std::string& fileName, bool reload);

private:
    struct Section {
        std::string name;
        // Pairs of key and value in the order they were added; the order is kept when the file is
        // written.
        std::vector<std::pair<std::string, std::string>> values;
    };
    // Null when no section has the name. The pointer is valid only until sections_ changes.
    Section* Find(const std::string& name);
    // Adds an empty section when the name is new, so it is meant for writing; the readers use Find
    // and add nothing.
    Section& Get(const std::string& name);
    void Load();
    // Adds to the sections already stored, so callers clear them first for a fresh store.
    void Parse(const std::string& text);
    std::vector<Section> sections_;
};

// WriteInteger, WriteBool and WriteFloat write through as well, because they call the overridden
// WriteString.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(const std::string& fileName) : TMemIniFile(fileName) {}
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
};
