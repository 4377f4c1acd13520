/*
 * Builds the program's language module: a dispatcher, the standard dialog captions, and the texts
 * of the language file found for the program. The stored language number is read first, but it is
 * applied only after the file has loaded, because the range check needs the number of languages.
 * Without a file, or with one that fails to load, the constructor returns early and no language is
 * selected.
 */
#include "app/shell/LanguageData.h"

#include "app/shell/AppKeys.h"
#include "components/KivRegistry.h"

TLanguageData* LanguageData = nullptr;

namespace appshell {

int ReadCurLang() {
    try {
        return KivRegistry(HKEY_LOCAL_MACHINE, kAppKey).ReadInteger(kValueCurLang, 0);
    } catch (const std::exception&) {
        return 0; // a value of the wrong type counts as missing
    }
}

} // namespace appshell

TLanguageData::TLanguageData(TComponent* AOwner, const std::string& programPath)
    : TDataModule(AOwner), LangDispatcher(new TsiLangDispatcher(this)), Lang(new TsiLang(this)) {
    LangDispatcher->SetName("LangDispatcher");
    Lang->SetName("Lang");
    Lang->SetLangDispatcher(LangDispatcher);
    static const char* const kDialogTexts[][2] = {{"Warning", "Warning"},
                                                  {"Error", "Error"},
                                                  {"Information", "Information"},
                                                  {"Confirm", "Confirm"},
                                                  {"Yes", "&Yes"},
                                                  {"No", "&No"},
                                                  {"OK", "OK"},
                                                  {"Cancel", "Cancel"},
                                                  {"Abort", "&Abort"},
                                                  {"Retry", "&Retry"},
                                                  {"Ignore", "&Ignore"},
                                                  {"All", "&All"},
                                                  {"NoToAll", "N&o to All"},
                                                  {"YesToAll", "Yes to &All"},
                                                  {"Help", "&Help"}};
    for (const auto& t : kDialogTexts)
        Lang->AddString(t[0], t[1]);
    // The first module made supplies the global dispatcher; a later one leaves it in place.
    if (!TsiLangDispatcher::Global())
        TsiLangDispatcher::SetGlobal(LangDispatcher);

    const int curLang = appshell::ReadCurLang();
    const std::string program = programPath.empty() ? Application->ExeName() : programPath;
    languageFile_ = lang::FindLanguageFile(program);
    if (languageFile_.empty())
        return; // the forms keep their stored English texts
    try {
        LangDispatcher->SetFileName(languageFile_);
        LangDispatcher->LoadAllFromFile();
    } catch (const std::exception& e) {
        // A damaged file must not stop the program: it starts in English.
        loadError_ = e.what();
        return;
    }
    const int count = LangDispatcher->NumOfLanguages();
    // The stored number counts from 0 and the dispatcher from 1. With seven languages, 0 gives 1
    // and 6 gives 7, while -1 or 7 falls back to 1.
    if (count >= 1)
        LangDispatcher->SetActiveLanguage(curLang >= 0 && curLang < count ? curLang + 1 : 1);
}

TLanguageData::~TLanguageData() {
    // Destroying another instance must not clear the pointer to the program's own.
    if (LanguageData == this)
        LanguageData = nullptr;
}
