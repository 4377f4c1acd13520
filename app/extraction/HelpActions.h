// The help, web page, question mail and about box actions that the action module runs. Help
// goes to the help viewer, pages and the mail to the desktop opener (appdlg::ShellOpen); no
// program is ever started through a command line.
#pragma once

#include <string>

class CHelpViewer;
class TComponent;
class TFormAbout;

namespace appext {

// The maker's addresses (settings of the program; these are the shipped values).
struct SiteSettings {
    std::string HomePage = "https://www.dravemont.example";
    std::string SupportPage = "https://www.dravemont.example/support/paperwick/";
    std::string SiteDomain = "dravemont.example";
    std::string SupportEmail = "support@dravemont.example";
};

// The question mail: recipient, subject (the version text goes at "%2") and body texts.
inline constexpr const char* kQuestionSubjectFormat = "question Dravemont %2 ";

// Site language code of a language of the language table by its name ("German" -> "de");
// empty for English and for languages the site has no pages in.
std::string SiteLanguageCode(const std::string& languageName);
// The address with "<code>/" inserted after the first "/" that follows the domain; unchanged
// when the code is empty or nothing follows the domain.
std::string LocalizeUrl(const std::string& address, const std::string& domain,
                        const std::string& code);
// RFC 3986 percent-encoding of UTF-8 text: everything but letters, digits and "-._~";
// line breaks ("\n", "\r\n") become "%0D%0A".
std::string PercentEncode(const std::string& text);
// "mailto:" URL with the address and percent-encoded subject and body.
std::string MailtoUrl(const std::string& address, const std::string& subject,
                      const std::string& body);

class TAppHelpActions {
public:
    // `viewer` (the action module's, its help file set) may be null: Help then does nothing.
    // `owner` owns the about box while it is shown.
    TAppHelpActions(CHelpViewer* viewer, TComponent* owner);
    TAppHelpActions(const TAppHelpActions&) = delete;
    TAppHelpActions& operator=(const TAppHelpActions&) = delete;

    SiteSettings Site;
    // Where "About.rtf", "EULA.rtf" and "Paperwick.chm" are; the program's folder when empty.
    std::string ProgramFolder;

    bool ShowDefaultHelp() { return ShowHelp({}); }
    // Nothing when the viewer has no existing help file; see appshell::ShowHelp for the topic.
    bool ShowHelp(const std::string& topic);

    // The site code of the dispatcher's active language (empty without a dispatcher).
    std::string GetLanguageCode() const;
    std::string LocalizeUrl(const std::string& address) const;
    // Hands a web address to the desktop opener; answers whether it took it.
    bool OpenWebPage(const std::string& address);

    bool actHomePageExecute();
    bool actSupportExecute();
    // The question mail's URL; actEmailExecute opens it.
    std::string QuestionMailUrl() const;
    bool actEmailExecute();
    // Shows the about box modally (TFormAbout::ShowHook sees it) and frees it.
    void actAbout_Execute();

    // The about box while actAbout_Execute shows it, else null.
    static TFormAbout* AboutBox();

private:
    std::string Folder() const;
    CHelpViewer* viewer_;
    TComponent* owner_;
};

} // namespace appext
