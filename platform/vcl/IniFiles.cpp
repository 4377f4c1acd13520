/*
 * Turns INI text into sections of keys and values and back. The typed methods of the base class
 * convert to and from strings and go through the virtual ReadString and WriteString. TMemIniFile
 * holds the sections in the order they were met, filled by Parse and turned into text again by
 * GetStrings. UpdateFile writes that text out; TIniFile calls it after each change of an entry or
 * section, so each such change rewrites the whole file.
 */
#include "platform/vcl/IniFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/text/Text.h"

int TCustomIniFile::ReadInteger(const std::string& s, const std::string& i, int def) {
    return StrToIntDef(Trim(ReadString(s, i, "")), def);
}
void TCustomIniFile::WriteInteger(const std::string& s, const std::string& i, int v) {
    WriteString(s, i, IntToStr(v));
}
bool TCustomIniFile::ReadBool(const std::string& s, const std::string& i, bool def) {
    return ReadInteger(s, i, def ? 1 : 0) != 0;
}
void TCustomIniFile::WriteBool(const std::string& s, const std::string& i, bool v) {
    WriteString(s, i, v ? "1" : "0");
}
double TCustomIniFile::ReadFloat(const std::string& s, const std::string& i, double def) {
    return StrToFloatDef(Trim(ReadString(s, i, "")), def);
}
void TCustomIniFile::WriteFloat(const std::string& s, const std::string& i, double v) {
    WriteString(s, i, FloatToStr(v));
}
bool TCustomIniFile::SectionExists(const std::string& section) {
    TStringList l;
    ReadSections(&l);
    return l.IndexOf(section) >= 0;
}
bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
    TStringList l;
    ReadSection(section, &l);
    return l.IndexOf(ident) >= 0;
}

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
    Load();
}

void TMemIniFile::Load() {
    // Cleared before the file is looked for, so loading a missing file leaves an empty store and
    // not the old content.
    sections_.clear();
    if (FileName().empty())
        return;
    std::ifstream in(text::ToPosixPath(FileName()), std::ios::binary);
    if (!in)
        return;
    std::stringstream ss;
    ss << in.rdbuf();
    Parse(ss.str());
}

void TMemIniFile::Parse(const std::string& data) {
    TStringList lines;
    std::string t = data;
    // The BOM would otherwise stick to the first line and hide a section header there.
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0)
        t.erase(0, 3);
    lines.SetText(t);
    Section* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Get returns the section already stored under that name, so a header that appears
            // twice is merged. The pointer stays good because sections_ grows only here during
            // parsing.
            current = &Get(line.substr(1, line.size() - 2));
            continue;
        }
        // Keys before the first header belong to no section and are dropped.
        if (!current)
            continue;
        // The first = splits the line, so a=b=c gives the key a and the value b=c. A line without
        // one becomes a key with an empty value.
        auto eq = line.find('=');
        std::string name = Trim(eq == std::string::npos ? line : line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        // Quoted values keep their blanks.
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                  (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        // Duplicate keys are all kept: ReadString and WriteString use the first, DeleteKey removes
        // every one.
        current->values.emplace_back(name, value);
    }
}

TMemIniFile::Section* TMemIniFile::Find(const std::string& name) {
    for (auto& s : sections_)
        if (SameText(s.name, name))
            return &s;
    return nullptr;
}
TMemIniFile::Section& TMemIniFile::Get(const std::string& name) {
    if (Section* s = Find(name))
        return *s;
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

// `def` is for a missing section or key only; a key stored with an empty value gives that empty
// value.
std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) {
    if (Section* s = Find(section))
        for (auto& [k, v] : s->values)
            if (SameText(k, ident))
                return v;
    return def;
}
void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
    Section& s = Get(section);
    for (auto& [k, v] : s.values)
        if (SameText(k, ident)) {
            v = value;
            return;
        }
    s.values.emplace_back(ident, value);
}
void TMemIniFile::ReadSection(const std::string& section, TStrings* idents) {
    idents->BeginUpdate();
    idents->Clear();
    if (Section* s = Find(section))
        for (auto& kv : s->values)
            idents->Add(kv.first);
    idents->EndUpdate();
}
void TMemIniFile::ReadSections(TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    for (auto& s : sections_)
        list->Add(s.name);
    list->EndUpdate();
}
void TMemIniFile::ReadSectionValues(const std::string& section, TStrings* values) {
    values->BeginUpdate();
    values->Clear();
    if (Section* s = Find(section))
        for (auto& [k, v] : s->values)
            values->Add(k + "=" + v);
    values->EndUpdate();
}
void TMemIniFile::EraseSection(const std::string& section) {
    std::erase_if(sections_, [&](const Section& s) { return SameText(s.name, section); });
}
void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    if (Section* s = Find(section))
        std::erase_if(s->values, [&](const auto& kv) { return SameText(kv.first, ident); });
}
void TMemIniFile::GetStrings(TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    for (auto& s : sections_) {
        list->Add("[" + s.name + "]");
        for (auto& [k, v] : s.values)
            list->Add(k + "=" + v);
        list->Add("");
    }
    list->EndUpdate();
}
void TMemIniFile::SetStrings(TStrings* list) {
    sections_.clear();
    Parse(list->Text());
}
// Without `reload` the store stays as it is and the next UpdateFile writes it under the new name;
// with it, changes not yet written are lost.
void TMemIniFile::Rename(const std::string& fileName, bool reload) {
    *const_cast<std::string*>(&FileName()) = fileName;
    if (reload)
        Load();
}
void TMemIniFile::UpdateFile() {
    TStringList l;
    GetStrings(&l);
    std::string path = text::ToPosixPath(FileName());
    // The temporary file sits beside the target so that rename stays within one file system and
    // replaces the old file in one step. The process id keeps two running programs from using the
    // same name.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << l.Text();
        // Buffered data may fail only when it is flushed, so the stream is tested after that. The
        // end of the block closes the file before the rename.
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            throw EIniFileException("Unable to write to " + FileName());
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw EIniFileException("Unable to write to " + FileName());
    }
}

void TIniFile::WriteString(const std::string& s, const std::string& i, const std::string& v) {
    // The store changes first, so it holds the new value even when UpdateFile throws.
    TMemIniFile::WriteString(s, i, v);
    UpdateFile();
}
void TIniFile::EraseSection(const std::string& s) {
    TMemIniFile::EraseSection(s);
    UpdateFile();
}
void TIniFile::DeleteKey(const std::string& s, const std::string& i) {
    TMemIniFile::DeleteKey(s, i);
    UpdateFile();
}
