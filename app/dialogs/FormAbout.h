// The about box: product name, version and copyright line, and the credits or the licence
// agreement scrolling in a document view.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Forms.h"

class TsiLang;
class TspDynamicSkinForm;
class TspSkinBevel;
class TspSkinButton;
class TspSkinPanel;
class TspSkinStdLabel;
class TKivDocumentView;
class TKivFormShadow;

class TFormAbout : public TForm {
public:
    explicit TFormAbout(TComponent* AOwner);
    ~TFormAbout() override;

    // Each path is taken only when it differs from the one held and names an existing file.
    void SetDocuments(const std::string& credits, const std::string& license);
    const std::string& CreditsPath() const { return credits_; }
    const std::string& LicensePath() const { return license_; }
    // The mail note text ("IDS_8") of the active language.
    std::string MailNoteText() const;
    // The copyright and version line: product name, file version and copyright of the
    // program's version record ("0.0.0.0" when it has none).
    std::string CopyrightText() const;

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                        bool& Handled);
    void btnCreditsClick(TObject* Sender);
    void btnLicenseClick(TObject* Sender);
    void btnCloseClick(TObject* Sender);
    void LangChangeLanguage(TObject* Sender);

    TspSkinPanel* Panel = nullptr;
    TKivDocumentView* KivDocumentView = nullptr;
    TspSkinStdLabel* labCopyright = nullptr;
    TspSkinBevel* Bevel = nullptr;
    TspSkinButton* btnLicense = nullptr;
    TspSkinButton* btnCredits = nullptr;
    TspSkinButton* btnClose = nullptr;
    TspDynamicSkinForm* DynamicSkinForm = nullptr;
    TsiLang* Lang = nullptr;
    TKivFormShadow* FormShadow = nullptr;

    // The program file whose version record the box shows (the running program by default).
    static std::string VersionFile;
    // Runs once the box is on the screen, inside its modal loop (tests answer it here).
    static std::function<void(TFormAbout*)> ShowHook;

private:
    void UpdateTexts();
    void UpdateButtons();
    void ShowDocument(const std::string& path);
    std::string credits_;
    std::string license_;
};
