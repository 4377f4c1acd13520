// The translation component of a form or frame (TsiLang) and the program's language
// dispatcher (TsiLangDispatcher) to which every translation component is attached.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/lang/LangFile.h"
#include "platform/vcl/Classes.h"

class TsiLang;

// Holds the languages and the texts of the language file; its active language (1-based) is
// the language of every attached translation component.
class TsiLangDispatcher : public TComponent {
public:
    explicit TsiLangDispatcher(TComponent* AOwner);
    ~TsiLangDispatcher() override;

    // Seven languages by default: English, Russian, German, French, Spanish, Italian, Hungarian.
    const std::vector<std::string>& LangNames() const { return names_; }
    void SetLangNames(const std::vector<std::string>& names);
    int NumOfLanguages() const { return static_cast<int>(names_.size()); }
    int ActiveLanguage() const { return active_; }
    // Out-of-range values are ignored; a change makes every attached component reload.
    void SetActiveLanguage(int language);
    // The language whose texts stand in for missing ones (1-based).
    int DefaultLanguage() const { return default_; }
    void SetDefaultLanguage(int language);

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& path) { fileName_ = path; }
    // Reads every language from FileName. On a damaged or missing file raises ELangFileError
    // and keeps the languages and texts it had.
    void LoadAllFromFile();
    void LoadAllFromFile(const std::string& path);
    // Same from text already in memory (the file's content).
    void LoadAllFromText(std::string_view text, const std::string& sourceName = "language text");

    // A text of the file: the section's text for the language, or null.
    const std::string* FindText(const std::string& section, int language,
                                const std::string& key) const;

    int LangCount() const { return static_cast<int>(langs_.size()); }
    TsiLang* Langs(int i) const { return langs_.at(i); }

    // The program's dispatcher (the language data module's); null until one is made.
    static TsiLangDispatcher* Global();
    static void SetGlobal(TsiLangDispatcher* d);

private:
    friend class TsiLang;
    void Attach(TsiLang* l);
    void Detach(TsiLang* l);
    void Apply(const lang::LangFileData& data);
    void Broadcast();

    std::vector<std::string> names_;
    int active_ = 1;
    int default_ = 1;
    std::string fileName_;
    std::map<std::string, std::map<int, lang::KeyTexts>> sections_;
    std::vector<TsiLang*> langs_;
};

// Texts by key for one form: the current language's, else the default language's, else the
// caller's default. The file's texts win over the texts stored in the program.
class TsiLang : public TComponent {
public:
    explicit TsiLang(TComponent* AOwner);
    ~TsiLang() override;

    TsiLangDispatcher* LangDispatcher() const { return dispatcher_; }
    void SetLangDispatcher(TsiLangDispatcher* d);
    // The language-file section of this component.
    // The owner's class name when not set (every instance of a frame shares its texts).
    std::string Section() const;
    void SetSection(const std::string& s) { section_ = s; }

    // The dispatcher's active language, or the component's own without one.
    int ActiveLanguage() const;
    void SetActiveLanguage(int language);
    int DefaultLanguage() const;

    // Texts stored in the program (the form's own table), by 1-based language.
    void AddString(const std::string& key, const std::string& text, int language = 1);

    std::string GetText(const std::string& key) const { return GetTextOrDefault(key, {}); }
    std::string GetTextOrDefault(const std::string& key, const std::string& def) const;
    bool HasText(const std::string& key) const;

    // Components of the owner whose captions and hints stay as they are.
    void ExcludeComponent(const std::string& name) { excluded_.insert(name); }

    // Sets "<component>.Caption" and "<component>.Hint" texts on the owner's controls and
    // runs OnChangeLanguage. The dispatcher calls it on every language change.
    void ChangeLanguage();

    TNotifyEvent OnChangeLanguage;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TsiLangDispatcher;
    const std::string* Lookup(const std::string& key, int language) const;
    void TranslateComponents();
    void TranslateOwned(TComponent* owner);

    TsiLangDispatcher* dispatcher_ = nullptr;
    std::string section_;
    int ownLanguage_ = 1;
    std::map<int, lang::KeyTexts> stored_;
    std::set<std::string> excluded_;
};

// The language component every form, frame and data module makes: owned by `owner`, named
// `name`, reading `section` and following the program's dispatcher once there is one.
TsiLang* CreateFormLang(TComponent* owner, const std::string& section, const std::string& name);
