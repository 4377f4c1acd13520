// The language data module: the program's language dispatcher, to which every form's
// translation component is attached, loaded from the language file beside the program.
#pragma once

#include <string>

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"

class TLanguageData : public TDataModule {
public:
    // Reads "CurLang" (HKEY_LOCAL_MACHINE, application key) and loads the language file found
    // beside `programPath` (the running program when empty). The dispatcher becomes the
    // program's global one.
    explicit TLanguageData(TComponent* AOwner, const std::string& programPath = {});
    ~TLanguageData() override;

    // Seven languages, English active, English standing in for missing texts.
    TsiLangDispatcher* LangDispatcher;
    // The captions of the standard dialogs ("Warning", "Yes", "NoToAll", ...).
    TsiLang* Lang;

    // The language file read, empty when there was none.
    const std::string& LanguageFile() const { return languageFile_; }
    // Why the language file could not be read; empty when it was read or there was none.
    const std::string& LoadError() const { return loadError_; }

private:
    std::string languageFile_;
    std::string loadError_;
};

// The program's instance; the entry point creates it before any form.
extern TLanguageData* LanguageData;

namespace appshell {
// "CurLang" from the machine settings (0 when missing or unreadable).
int ReadCurLang();
} // namespace appshell
