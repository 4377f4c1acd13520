/*
 * Serves translated texts to forms and swaps them while the program runs. The dispatcher holds the
 * languages and the file's texts; a load or a change of the active language calls ChangeLanguage
 * on the attached TsiLang objects, which rewrite captions and hints and then run their handlers. A
 * text request goes through Lookup to the dispatcher's FindText and then to the texts stored in
 * the component. The links between the two classes are plain pointers without ownership, so
 * whichever side is destroyed first has to undo them. Nothing here takes a lock.
 */
#include "platform/lang/SiLang.h"

#include <algorithm>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

namespace {
// Not owned; the destructor of the dispatcher it points to resets it.
TsiLangDispatcher* g_global = nullptr;
}

TsiLangDispatcher::TsiLangDispatcher(TComponent* AOwner)
    : TComponent(AOwner), names_{"English", "Russian", "German",   "French",
                                 "Spanish", "Italian", "Hungarian"} {}

// Clears the back pointers directly, since going through SetLangDispatcher would call Detach and
// change langs_ during the loop.
TsiLangDispatcher::~TsiLangDispatcher() {
    for (TsiLang* l : langs_)
        l->dispatcher_ = nullptr;
    langs_.clear();
    if (g_global == this)
        g_global = nullptr;
}

TsiLangDispatcher* TsiLangDispatcher::Global() {
    return g_global;
}
void TsiLangDispatcher::SetGlobal(TsiLangDispatcher* d) {
    g_global = d;
}

// The list is kept non-empty because std::clamp needs an upper bound of at least 1. Cutting seven
// names to three turns active language 5 into 3. No broadcast follows.
void TsiLangDispatcher::SetLangNames(const std::vector<std::string>& names) {
    names_ = names;
    if (names_.empty())
        names_.push_back("English");
    active_ = std::clamp(active_, 1, NumOfLanguages());
    default_ = std::clamp(default_, 1, NumOfLanguages());
}

void TsiLangDispatcher::SetActiveLanguage(int language) {
    if (language < 1 || language > NumOfLanguages() || language == active_)
        return;
    active_ = language;
    Broadcast();
}

void TsiLangDispatcher::SetDefaultLanguage(int language) {
    if (language >= 1 && language <= NumOfLanguages())
        default_ = language;
}

void TsiLangDispatcher::Broadcast() {
    // A handler may attach or detach components; work on a copy.
    const std::vector<TsiLang*> copy = langs_;
    // Membership is tested again in the live list, because an earlier handler may have freed l and
    // left a dangling pointer in the copy.
    for (TsiLang* l : copy)
        if (std::find(langs_.begin(), langs_.end(), l) != langs_.end())
            l->ChangeLanguage();
}

void TsiLangDispatcher::LoadAllFromFile() {
    LoadAllFromFile(fileName_);
}

void TsiLangDispatcher::LoadAllFromFile(const std::string& path) {
    if (path.empty())
        throw ELangFileError("no language file is named");
    // Loading finishes before Apply starts, so an error while reading or parsing also leaves
    // fileName_ as it was.
    Apply(lang::LoadLangFile(path));
    fileName_ = path;
}

void TsiLangDispatcher::LoadAllFromText(std::string_view text, const std::string& sourceName) {
    Apply(lang::ParseLangFile(text, sourceName));
}

// The broadcast comes last, as the components read the new fields during it, and it runs even when
// the active number stays the same, since the texts may differ. A number beyond the new table
// falls back to 1.
void TsiLangDispatcher::Apply(const lang::LangFileData& data) {
    names_ = data.Languages;
    sections_ = data.Sections;
    default_ = data.DefaultLanguage;
    if (active_ > NumOfLanguages())
        active_ = 1;
    Broadcast();
}

// The pointer leads into sections_ and is good only until the next load replaces that map.
const std::string* TsiLangDispatcher::FindText(const std::string& section, int language,
                                               const std::string& key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end())
        return nullptr;
    const auto l = s->second.find(language);
    if (l == s->second.end())
        return nullptr;
    const auto t = l->second.find(key);
    return t == l->second.end() ? nullptr : &t->second;
}

// A second entry for the same component would run its handler twice per change.
void TsiLangDispatcher::Attach(TsiLang* l) {
    if (std::find(langs_.begin(), langs_.end(), l) == langs_.end())
        langs_.push_back(l);
}

void TsiLangDispatcher::Detach(TsiLang* l) {
    langs_.erase(std::remove(langs_.begin(), langs_.end(), l), langs_.end());
}

TsiLang::TsiLang(TComponent* AOwner) : TComponent(AOwner) {}

TsiLang::~TsiLang() {
    SetLangDispatcher(nullptr);
}

// Detaches from the old dispatcher before the new pointer is stored, so that a component is listed
// by one dispatcher at most. Attaching does not translate anything by itself; captions change with
// the next ChangeLanguage.
void TsiLang::SetLangDispatcher(TsiLangDispatcher* d) {
    if (d == dispatcher_)
        return;
    if (dispatcher_) {
        dispatcher_->Detach(this);
        dispatcher_->RemoveFreeNotification(this);
    }
    dispatcher_ = d;
    if (dispatcher_) {
        dispatcher_->Attach(this);
        dispatcher_->FreeNotification(this);
    }
}

void TsiLang::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Only the pointer is cleared; no call is made on the dispatcher that is going away.
    if (Operation == opRemove && AComponent == dispatcher_)
        dispatcher_ = nullptr;
}

std::string TsiLang::Section() const {
    if (!section_.empty())
        return section_;
    return Owner() ? Owner()->ClassName() : std::string();
}

int TsiLang::ActiveLanguage() const {
    return dispatcher_ ? dispatcher_->ActiveLanguage() : ownLanguage_;
}

void TsiLang::SetActiveLanguage(int language) {
    if (dispatcher_) {
        dispatcher_->SetActiveLanguage(language);
        return;
    }
    // Without a dispatcher there is no language table, so only the lower bound can be checked.
    if (language < 1 || language == ownLanguage_)
        return;
    ownLanguage_ = language;
    ChangeLanguage();
}

int TsiLang::DefaultLanguage() const {
    return dispatcher_ ? dispatcher_->DefaultLanguage() : 1;
}

void TsiLang::AddString(const std::string& key, const std::string& text, int language) {
    stored_[language][key] = text;
}

// A text that exists but is empty still counts as found and ends the search.
const std::string* TsiLang::Lookup(const std::string& key, int language) const {
    if (dispatcher_)
        if (const std::string* t = dispatcher_->FindText(Section(), language, key))
            return t;
    const auto l = stored_.find(language);
    if (l == stored_.end())
        return nullptr;
    const auto t = l->second.find(key);
    return t == l->second.end() ? nullptr : &t->second;
}

// Both sources are tried for one language before the next: with active 3 and default 1 the order
// is file 3, stored 3, file 1, stored 1, def.
std::string TsiLang::GetTextOrDefault(const std::string& key, const std::string& def) const {
    if (const std::string* t = Lookup(key, ActiveLanguage()))
        return *t;
    if (const std::string* t = Lookup(key, DefaultLanguage()))
        return *t;
    return def;
}

bool TsiLang::HasText(const std::string& key) const {
    return Lookup(key, ActiveLanguage()) || Lookup(key, DefaultLanguage());
}

namespace {

// Looks at directly owned components only, not deeper.
bool OwnsTranslation(const TComponent* c) {
    for (int i = 0; i < c->ComponentCount(); ++i)
        if (dynamic_cast<TsiLang*>(c->Components(i)))
            return true;
    return false;
}

} // namespace

void TsiLang::TranslateComponents() {
    if (Owner())
        TranslateOwned(Owner());
}

void TsiLang::TranslateOwned(TComponent* owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        // What a component owns (the items of a popup menu) is the form's too, unless it
        // has texts of its own (a frame).
        if (component != this && component->ComponentCount() > 0 && !OwnsTranslation(component))
            TranslateOwned(component);
        // Exclusion covers this component alone; what it owns has already been visited above.
        const std::string& name = component->Name();
        if (name.empty() || excluded_.count(name))
            continue;
        // A text found only in the default language counts as well, so a caption falls back to
        // that language instead of keeping the one shown before.
        const bool caption = HasText(name + ".Caption"), hint = HasText(name + ".Hint");
        if (!caption && !hint)
            continue;
        // Controls, menu items and actions carry captions and hints.
        if (auto* c = dynamic_cast<TControl*>(component)) {
            if (caption)
                c->SetCaption(GetText(name + ".Caption"));
            if (hint)
                c->SetHint(GetText(name + ".Hint"));
        } else if (auto* m = dynamic_cast<TMenuItem*>(component)) {
            if (caption)
                m->SetCaption(GetText(name + ".Caption"));
            if (hint)
                m->Hint = GetText(name + ".Hint");
        } else if (auto* a = dynamic_cast<TAction*>(component)) {
            if (caption)
                a->SetCaption(GetText(name + ".Caption"));
            if (hint)
                a->SetHint(GetText(name + ".Hint"));
        }
    }
}

// The handler runs after the captions are set, so it can adjust or override them.
void TsiLang::ChangeLanguage() {
    TranslateComponents();
    if (OnChangeLanguage)
        OnChangeLanguage(this);
}

// The owner frees the result. The global dispatcher is looked up once, here; one set later is not
// picked up by this component.
TsiLang* CreateFormLang(TComponent* owner, const std::string& section, const std::string& name) {
    auto* lang = new TsiLang(owner);
    lang->SetName(name);
    lang->SetSection(section);
    if (TsiLangDispatcher::Global())
        lang->SetLangDispatcher(TsiLangDispatcher::Global());
    return lang;
}
