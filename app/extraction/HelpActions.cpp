/*
 * Carries out the help menu's actions: help topics, web pages in the user's language, a support
 * mail with its subject and note filled in, and the about box. Web actions pass through
 * LocalizeUrl, which adds a language code taken from the active language's name, and then
 * ShellOpen. The free functions build the address strings from their arguments alone. The only
 * state shared between instances is the pointer to the about box on show.
 */
#include "app/extraction/HelpActions.h"

#include <memory>

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FormAbout.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/KivHelp.h"
#include "components/KivShell.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"

namespace appext {

namespace {
// Does not own the form; it is set only while actAbout_Execute is showing it.
TFormAbout* g_aboutBox = nullptr;
} // namespace

// Case does not matter: "German" gives "de". A name not in the table gives an empty code, which
// LocalizeUrl takes as "leave the address alone".
std::string SiteLanguageCode(const std::string& languageName) {
    // Keyed by name, not by position, so a language table in another order (or a language
    // the site lacks) never sends the user to pages in some other language.
    static const struct {
        const char* name;
        const char* code;
    } kCodes[] = {{"russian", "ru"}, {"german", "de"},  {"french", "fr"},
                  {"spanish", "es"}, {"italian", "it"}, {"japanese", "jp"}};
    const std::string lower = text::AsciiLower(languageName);
    for (const auto& c : kCodes)
        if (lower == c.name)
            return c.code;
    return {};
}

std::string LocalizeUrl(const std::string& address, const std::string& domain,
                        const std::string& code) {
    if (code.empty() || domain.empty())
        return address;
    // The slash is part of the search, so an address that ends at the bare domain is answered
    // unchanged.
    const size_t at = address.find(domain + "/");
    if (at == std::string::npos)
        return address;
    std::string out = address;
    // The + 1 steps over the slash: domain "D", code "de" and address "D/help" give "D/de/help".
    out.insert(at + domain.size() + 1, code + "/");
    return out;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". Line ends, whether LF or CR LF, come out as
// "%0D%0A", the form mail bodies use.
std::string PercentEncode(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        // Without the unsigned cast, a byte above 127 could be negative and index kHex out of
        // range.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
            // Skips the LF of a CR LF pair so that it is not written as a second line break. A CR
            // on its own is encoded as "%0D".
            if (c == '\r')
                ++i;
            out += "%0D%0A";
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string MailtoUrl(const std::string& address, const std::string& subject,
                      const std::string& body) {
    // The address is an addr-spec; "@" stays as it is, anything else unusual is encoded.
    std::string to;
    // Encoded one character at a time, because PercentEncode would turn "@" into "%40".
    for (const char c : address)
        to += c == '@' ? std::string("@") : PercentEncode(std::string(1, c));
    return "mailto:" + to + "?Subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

TAppHelpActions::TAppHelpActions(CHelpViewer* viewer, TComponent* owner)
    : viewer_(viewer), owner_(owner) {}

// A ProgramFolder that is set wins. Otherwise it is the executable's folder, or "." when its name
// has no slash.
std::string TAppHelpActions::Folder() const {
    if (!ProgramFolder.empty())
        return ProgramFolder;
    const std::string exe = Application->ExeName();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

bool TAppHelpActions::ShowHelp(const std::string& topic) {
    if (!viewer_)
        return false;
    return appshell::ShowHelp(*viewer_, topic);
}

std::string TAppHelpActions::GetLanguageCode() const {
    TsiLangDispatcher* d = TsiLangDispatcher::Global();
    if (!d)
        return {};
    // The active language counts from 1, hence the range check and the - 1 on the index below.
    const int active = d->ActiveLanguage();
    if (active < 1 || active > d->NumOfLanguages())
        return {};
    return SiteLanguageCode(d->LangNames()[static_cast<size_t>(active - 1)]);
}

std::string TAppHelpActions::LocalizeUrl(const std::string& address) const {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return appext::LocalizeUrl(address, Site.SiteDomain, GetLanguageCode());
}

bool TAppHelpActions::OpenWebPage(const std::string& address) {
    return appdlg::ShellOpen(address);
}

bool TAppHelpActions::actHomePageExecute() {
    return OpenWebPage(LocalizeUrl(Site.HomePage));
}

bool TAppHelpActions::actSupportExecute() {
    return OpenWebPage(LocalizeUrl(Site.SupportPage));
}

std::string TAppHelpActions::QuestionMailUrl() const {
    std::string note;
    {
        // Only for its localised note text.
        std::unique_ptr<TFormAbout> about(new TFormAbout(nullptr));
        note = about->MailNoteText();
    }
    // Product name and version come from VersionFile when it is set, else from the running
    // program.
    const std::string file =
        TFormAbout::VersionFile.empty() ? Application->ExeName() : TFormAbout::VersionFile;
    const std::string version = "(" + KIVUTILS::GetVersionInfo(file, "ProductName") + " " +
                                KIVUTILS::GetVersionInfo(file, "FileVersion") + ")";
    return MailtoUrl(Site.SupportEmail, KIVUTILS::FormatString(kQuestionSubjectFormat, "", version),
                     note);
}

bool TAppHelpActions::actEmailExecute() {
    return appdlg::ShellOpen(QuestionMailUrl());
}

void TAppHelpActions::actAbout_Execute() {
    // ShowModal keeps handling events, so the action can be called again while the box is open;
    // the second call must not create another.
    if (g_aboutBox)
        return; // already showing
    std::unique_ptr<TFormAbout> about(new TFormAbout(owner_));
    g_aboutBox = about.get();
    const std::string folder = Folder();
    KivHelp::Initialize(text::PathJoin(folder, "Paperwick.chm"), KivHelp::khtFile);
    about->SetDocuments(text::PathJoin(folder, "About.rtf"), text::PathJoin(folder, "EULA.rtf"));
    about->ShowModal();
    // Cleared before `about` frees the form on return, so AboutBox never answers a deleted form.
    g_aboutBox = nullptr;
}

// Null whenever the about box is not on show; the caller must not delete or keep the pointer.
TFormAbout* TAppHelpActions::AboutBox() {
    return g_aboutBox;
}

} // namespace appext
