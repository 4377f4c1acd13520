// The password prompt for protected inputs: asks for a document's password, asks again while
// it is wrong, and warns when the opened document withholds permissions. The password is
// handed to the office-file object only; it is never logged or kept after the dialog is freed.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Forms.h"

struct IUnknown;
class TImage;
class TsiLang;
class TspDynamicSkinForm;
class TspSkinBevel;
class TspSkinButton;
class TspSkinEdit;
class TspSkinStdLabel;
class TKivRichEdit;
class TLabel;

class TfrmCheckSecurity : public TForm {
public:
    explicit TfrmCheckSecurity(TComponent* AOwner);
    ~TfrmCheckSecurity() override;

    // True when the file at `path` is open in the office-file object and may be used.
    // `openResult`, when given, receives the last open's result (E_ABORT when the user
    // cancelled the password prompt).
    static bool CheckDocument(IUnknown* officeFile, const std::string& path,
                              long* openResult = nullptr);

    // 1 first question, 2 wrong password, 3 permissions notice.
    void SetMode(int mode);
    int Mode() const { return mode_; }
    void siLang_ChangeLanguage(TObject* Sender);

    TImage* Image1 = nullptr;
    // In the skin's text colour, like the other labels.
    TspSkinStdLabel* LabelDescription = nullptr;
    TKivRichEdit* reDescription = nullptr;
    TspSkinStdLabel* LabelPassword = nullptr;
    TspSkinEdit* EditPassword = nullptr;
    TspSkinButton* btnOK = nullptr;
    TspSkinButton* btnCancel = nullptr;
    TspSkinBevel* spSkinBevel1 = nullptr;
    TspDynamicSkinForm* SkinForm = nullptr;
    TsiLang* siLang = nullptr;

    // Runs once each question is on the screen, inside its modal loop (tests answer it here).
    static std::function<void(TfrmCheckSecurity*)> ShowHook;

private:
    void LoadTexts();
    std::string filePath_;
    std::string startPassword_;
    std::string warnWrongPass_;
    int mode_ = 1;
};
