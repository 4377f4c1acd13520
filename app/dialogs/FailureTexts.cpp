/*
 * Looks up failure texts by key and turns conversion codes into such texts.
 * ConversionFailureReason maps a code to a key and hands it to CommonText, which asks the active
 * language and falls back on the English table. Placeholders such as %1 stay in the text for the
 * caller to fill, as ConversionFailureReason does for an unlisted code.
 */
#include "app/dialogs/FailureTexts.h"

#include <cstdio>
#include <memory>

#include "app/dialogs/DialogEnv.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "services/interfaces/OfficeConverter.h"

namespace appdlg {

namespace {

// English, for a language file that lacks a text.
constexpr const char* kEnglish[][2] = {
    {"errConvUnsupported", "This format cannot be converted to the chosen target format."},
    {"errConvSource", "The document could not be read: it is missing, damaged or not of its "
                      "format."},
    {"errConvTooLarge", "The document is too large to convert."},
    {"errConvNoEngine", "The converter this document needs is not installed."},
    {"errConvEngine", "The converter failed on this document."},
    {"errConvTimeout", "The conversion took too long and was stopped."},
    {"errConvWrite", "The converted file could not be written. Check that you may write to the "
                     "output folder and that the disk is not full."},
    {"errConvPassword", "The document is protected by a password."},
    {"errConvOther", "The conversion failed (code %1)."},
    {"sFailedDocuments", "Documents not converted:"},
    {"errOutputFolder", "You may not write to the output folder %1. Choose another folder with "
                        "Browse..."},
    {"errListFile", "The file list could not be read: %1"},
    {"errOpenFailed", "These documents could not be opened; they are damaged or their format "
                      "is not supported:"},
    {"errUnexpected", "Something failed and was stopped:\n%1\nThe window stays usable."},
    {"errFileDamaged", "%1\n\nThe file is damaged or incomplete: its content cannot be read."},
    {"errNoExtractFolder", "There is no folder to put the extracted images in. Choose one with "
                           "Browse..."},
    {"sConvertedCount", "Documents converted: %1 of %2."},
    {"msgFilesSkipped", "These files were not opened: files of their type open only through "
                        "Add Files:"},
};

// Searches the table in order. An unknown key gives an empty string, which CommonText then passes
// on as the default.
std::string English(const std::string& key) {
    for (const auto& t : kEnglish)
        if (key == t[0])
            return t[1];
    return {};
}

} // namespace

std::string CommonText(const std::string& key) {
    // Read afresh: the program's dispatcher and its active language may change.
    if (!TsiLangDispatcher::Global())
        return English(key);
    // The language object is created without an owner, so the unique_ptr has to delete it after
    // the lookup.
    std::unique_ptr<TsiLang> lang(CreateFormLang(nullptr, "TLanguageData", "siFailureTexts"));
    return lang->GetTextOrDefault(key, English(key));
}

std::string ConversionFailureReason(long code) {
    struct Reason {
        HRESULT code;
        const char* key;
    };
    // Each key here must also stand in kEnglish, or the reason has no English text to fall back
    // on.
    static const Reason kReasons[] = {
        {KIVCONV_E_UNSUPPORTED, "errConvUnsupported"}, {KIVCONV_E_SOURCE, "errConvSource"},
        {KIVCONV_E_NOENGINE, "errConvNoEngine"},       {KIVCONV_E_ENGINE, "errConvEngine"},
        {KIVCONV_E_TIMEOUT, "errConvTimeout"},         {KIVCONV_E_WRITE, "errConvWrite"},
        {KIVCONV_E_PASSWORD, "errConvPassword"},       {KIVCONV_E_TOOLARGE, "errConvTooLarge"},
    };
    for (const Reason& r : kReasons)
        if (static_cast<long>(r.code) == code)
            return CommonText(r.key);
    char hex[16];
    // The mask keeps the low 32 bits, because a negative code in a 64-bit long would print with
    // leading Fs: 0x80004005 stays at eight digits. With "0x" and the closing null that takes 11
    // of the 16 bytes.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code) & 0xFFFFFFFFul);
    return KIVUTILS::FormatString(CommonText("errConvOther"), hex);
}

} // namespace appdlg
