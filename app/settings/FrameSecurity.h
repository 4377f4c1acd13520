// The PDF security panel: owner and user passwords and three restrictions, written as the
// PDFOptions element of the options XML. The passwords live only in the edits: nothing here
// logs or stores them.
#pragma once

#include <string>

#include "platform/lang/SiLang.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Forms.h"

class TFrameSecurity : public TFrame {
public:
    explicit TFrameSecurity(TComponent* AOwner);

    // The PDFOptions element. It carries the passwords because the service's task format
    // needs them there; callers hand it on and never log it.
    std::u16string GetSecurityXml() const;
    // True when a PDF run may start; asks or warns through the message dialog otherwise.
    bool Validate();

    void chSecurityEnabled_Click(TObject* Sender);
    void siLang_ChangeLanguage(TObject* Sender);

    TspSkinCheckBox* chSecurityEnabled;
    TspSkinStdLabel* lblOwner;
    TspSkinEdit* txtOwnerPass;
    TspSkinEdit* txtOwnerPassConfirm;
    TspSkinStdLabel* lblUser;
    TspSkinEdit* txtUserPass;
    TspSkinEdit* txtUserPassConfirm;
    TspSkinStdLabel* lblRestrict;
    TspSkinCheckBox* chAllowEdit;
    TspSkinCheckBox* chAllowPrint;
    TspSkinCheckBox* chAllowCopy;
    TsiLang* siLang;

    // The height the frame needs: the rights take a second row in languages whose words for
    // them do not fit beside "Restrict:".
    int NeededHeight() const { return neededHeight_; }
    // Runs after a change of language has laid the rights out again.
    TNotifyEvent OnLayout;

    // The longest password accepted without a question.
    static constexpr size_t kMaxPasswordLength = 32;

private:
    void LayoutRights();
    int neededHeight_ = 112;
};
