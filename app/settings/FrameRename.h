// The panel for output names: a name preset, the preset's text and an example line; before a
// run it computes every document's output base name and settles clashes with the user.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/documents/DocumentList.h"
#include "app/settings/NameProfiles.h"
#include "components/kivcontrols/KivFileNameEdit.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Forms.h"

class TFrameRename : public TFrame {
public:
    // What the clash check works on: the names (each with the 1-based list index of its
    // document), the output folder and extension, the entry being checked.
    struct _CheckFileParams {
        std::vector<std::pair<std::string, int>> Names;
        std::string OutputFolder;
        std::string OutputExt;
        int Index = -1;
    };

    explicit TFrameRename(TComponent* AOwner);
    ~TFrameRename() override;

    // Sets the output base name of every document of the run; false when the user cancelled.
    bool PrepareOutputNames(CDocumentList* list, _tagConvertionParams& request);
    // Settles duplicate names and names of existing files, asking the user; false when
    // cancelled (or no free numbered name was found).
    bool ResolveNameClashes(_CheckFileParams& params);

    NameProfiles::NameProfileList* Profiles() { return &profiles_; }
    NameProfiles::NameProfile* SelectedProfile() const;
    const std::string& RenameText() const { return renameText_; }

    void cmbPresetName_Change(TObject* Sender);
    void RenameText_Change(TObject* Sender);
    void siLang_ChangeLanguage(TObject* Sender);

    TspSkinStdLabel* LabelPreset;
    TspSkinComboBox* cmbPresetName;
    TspSkinStdLabel* lblText;
    TKivFileNameEdit* txtRenameCaption;
    TspSkinStdLabel* LabelOutput;
    TspSkinStdLabel* LabelExample;
    TsiLang* siLang;

private:
    struct Clash {
        bool duplicate = false;
        bool exists = false;
    };
    Clash TestNameClash(const _CheckFileParams& params, int index, const std::string& name) const;
    bool FileExistsFor(const _CheckFileParams& params, const std::string& name) const;
    // Gives every entry named `name` a numbered name; false when none is left.
    bool RenameEntries(_CheckFileParams& params, const std::string& name);
    void LoadTexts();

    std::string renameText_ = "Converted_Document";
    NameProfiles::NameProfileList profiles_;
    std::string warnSimilarNames_, warnExistsNames_, msgBtnRename_, msgBtnReplace_,
        msgCheckApplyAll_, btnCancel_;
};
