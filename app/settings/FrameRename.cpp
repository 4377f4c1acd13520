/*
 * Composes output names from a chosen preset and clears up clashes before a run. The panel half
 * keeps the example line in step with the preset and its text, using the edit's tag to tell typed
 * changes from its own. The run half, PrepareOutputNames, gathers a name for each document taken,
 * lets ResolveNameClashes question the user and number names, and then writes the settled names
 * back to the documents. The message texts it shows are cached at each change of language, so the
 * language has to be set up before a run.
 */
#include "app/settings/FrameRename.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "app/dialogs/CaptionFitting.h"
#include "app/documents/FrameParts.h"
#include "app/settings/SettingsHooks.h"
#include "platform/text/Text.h"

namespace {

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty: it would be found at every position and
// the loop would not end.
std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
    return s;
}

// Keys and English texts of the name edit's warnings, in the order of their fields.
const char* const kNameWarnings[][2] = {
    {"msgCheckDrive", "Name must contain disc or network path."},
    {"msgErrorDelimiter", "A file name cannot contain \\\\."},
    {"msgErrorDriveName", "Wrong drive name."},
    {"msgErrorNetName", "Wrong network name."},
    {"msgReservedWord", "Name cannot contain reserved words."},
    {"msgSpacings", "Name cannot contain spacings."},
    {"msgFollowingCharacters",
     "A file name cannot contain any of the following characters: \\/:*?\"<>|"}};

} // namespace

TFrameRename::TFrameRename(TComponent* AOwner) : TFrame(AOwner) {
    siLang = AppFrames::SetUpFrame(this, "FrameRename", "TFrameRename", 300, 100);

    LabelPreset = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelPreset", 8, 10, 80, 16);
    LabelPreset->SetCaption("Preset:");
    cmbPresetName = vcl::MakeChild<TspSkinComboBox>(this, this, "cmbPresetName", 92, 8, 200, 21);
    lblText = vcl::MakeChild<TspSkinStdLabel>(this, this, "lblText", 8, 38, 80, 16);
    lblText->SetCaption("Text:");
    txtRenameCaption =
        vcl::MakeChild<TKivFileNameEdit>(this, this, "txtRenameCaption", 92, 36, 200, 21);
    txtRenameCaption->SetFileNameType(fntFileNameOnly);
    txtRenameCaption->SetMaxLength(100);
    txtRenameCaption->Notifications()->ReservedWordEnabled = false;
    // The edit's warnings, in the language's words.
    for (const auto& [key, english] : kNameWarnings)
        siLang->AddString(key, english);
    LabelOutput = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelOutput", 8, 66, 80, 16);
    LabelOutput->SetCaption("Output name:");
    LabelExample = vcl::MakeChild<TspSkinStdLabel>(this, this, "LabelExample", 92, 66, 200, 16);
    LabelExample->SetCaption("Example");

    // The profiles must be in place before ChangeLanguage, whose handler walks them to caption the
    // items and fill the combo.
    profiles_.AddDefaultProfiles();
    txtRenameCaption->OnChange = [this](TObject* s) { RenameText_Change(s); };
    cmbPresetName->OnChange = [this](TObject* s) { cmbPresetName_Change(s); };
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    // Fills the captions and the combo, and selects the first preset.
    siLang->ChangeLanguage();
    if (cmbPresetName->ItemIndex() < 0)
        cmbPresetName->SetItemIndex(0);
}

TFrameRename::~TFrameRename() = default;

NameProfiles::NameProfile* TFrameRename::SelectedProfile() const {
    return profiles_.Items(cmbPresetName->ItemIndex());
}

// Switches the panel to the chosen preset. A preset with a single item takes no user text, so the
// edit is emptied and disabled and the item's caption serves as the example; otherwise the text
// goes into item 0 and the example is composed anew.
void TFrameRename::cmbPresetName_Change(TObject*) {
    NameProfiles::NameProfile* p = SelectedProfile();
    if (!p || p->GetItemCount() == 0)
        return;
    if (p->GetItemCount() == 1) {
        // A tag of 0 makes RenameText_Change return at once, so clearing the edit does not write
        // into a profile item.
        txtRenameCaption->SetTag(0);
        txtRenameCaption->SetText("");
        txtRenameCaption->SetEnabled(false);
        lblText->SetEnabled(false);
        LabelExample->SetCaption(p->GetItem(0)->GetValueCaption());
        return;
    }
    txtRenameCaption->SetEnabled(true);
    lblText->SetEnabled(true);
    txtRenameCaption->SetTag(0); // the edit's change below is not the user's
    txtRenameCaption->SetText(renameText_);
    // The tag is the 1-based position of the text item, so 1 sends later typing to item 0.
    txtRenameCaption->SetTag(1);
    if (auto* t = dynamic_cast<NameProfiles::NameItem_Text*>(p->GetItem(0)))
        t->Text = text::Utf8ToUtf16(renameText_);
    std::u16string example;
    if (p->Compose(u"", 0, example))
        LabelExample->SetCaption(text::Utf16ToUtf8(example));
    else
        LabelExample->SetCaption(txtRenameCaption->Text());
}

void TFrameRename::RenameText_Change(TObject*) {
    if (txtRenameCaption->Tag() <= 0)
        return;
    NameProfiles::NameProfile* p = SelectedProfile();
    if (!p)
        return;
    // Tag 1 gives item 0. The cast yields null for an item that is not a text item, and the typing
    // is then ignored.
    auto* t = dynamic_cast<NameProfiles::NameItem_Text*>(
        p->GetItem(static_cast<int>(txtRenameCaption->Tag()) - 1));
    if (!t)
        return;
    t->Text = text::Utf8ToUtf16(txtRenameCaption->Text());
    std::u16string example;
    if (p->Compose(u"", 0, example))
        LabelExample->SetCaption(text::Utf16ToUtf8(example));
}

// Caches the texts that ResolveNameClashes shows; siLang_ChangeLanguage calls it again so that
// they follow the language.
void TFrameRename::LoadTexts() {
    warnSimilarNames_ = siLang->GetText("warnSimilarNames");
    warnExistsNames_ = siLang->GetText("warnExistsNames");
    msgBtnRename_ = siLang->GetText("msgBtnRename");
    msgBtnReplace_ = siLang->GetText("msgBtnReplace");
    msgCheckApplyAll_ = siLang->GetText("msgCheckApplyAll");
    // The message dialog's own "Cancel".
    TsiLang dialogTexts(nullptr);
    // A temporary language object reads from the other dialog's section. It joins this frame's
    // dispatcher if there is one, and otherwise takes over the active language directly.
    dialogTexts.SetSection("TFormMessageDlg");
    dialogTexts.SetLangDispatcher(siLang->LangDispatcher());
    if (!siLang->LangDispatcher())
        dialogTexts.SetActiveLanguage(siLang->ActiveLanguage());
    btnCancel_ = dialogTexts.GetText("IDS_6");
    // Detached before the temporary object goes out of scope at the end of this method.
    dialogTexts.SetLangDispatcher(nullptr);
}

// The items get their new captions first, because the combo entries added below are read from the
// profiles' captions.
void TFrameRename::siLang_ChangeLanguage(TObject*) {
    for (int i = 0; i < profiles_.Count(); ++i) {
        NameProfiles::NameProfile* p = profiles_.Items(i);
        for (int j = 0; j < p->GetItemCount(); ++j) {
            NameProfiles::NameItem* item = p->GetItem(j);
            const std::string description = item->DescriptionKey.empty()
                                                ? std::string()
                                                : siLang->GetText(item->DescriptionKey);
            item->SetCaptions(siLang->GetText(item->NameKey), description);
        }
    }
    // Clearing the combo loses the selection. The index can be restored because the profiles are
    // added back in the same order.
    const int selected = cmbPresetName->ItemIndex();
    cmbPresetName->Items()->Clear();
    for (int i = 0; i < profiles_.Count(); ++i)
        cmbPresetName->Items()->Add(profiles_.Items(i)->GetCaption());
    if (selected >= 0)
        cmbPresetName->SetItemIndex(selected);
    TAppCaptionFitting::FitAfterLabel(LabelOutput, LabelExample, 92);
    TKivFileNameMessages* m = txtRenameCaption->WarningMessages();
    // The order must match kNameWarnings, as one index runs over both: entry 0 pairs CheckDrive
    // with msgCheckDrive.
    std::string* const fields[] = {&m->CheckDrive,         &m->ErrorDelimiter, &m->ErrorDriveName,
                                   &m->ErrorNetName,       &m->ReservedWord,   &m->Spacings,
                                   &m->FollowingCharacters};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = siLang->GetText(kNameWarnings[i][0]);
    LoadTexts();
}

// Works in two steps: each document taken gets its composed name, then the names are written again
// once clashes are settled. When the user cancels in between, false comes back while the documents
// already hold the composed names.
bool TFrameRename::PrepareOutputNames(CDocumentList* list, _tagConvertionParams& request) {
    NameProfiles::NameProfile* profile = SelectedProfile();
    if (!list || !profile)
        return false;
    _CheckFileParams params;
    params.OutputFolder = request.OutputFolder;
    params.OutputExt = request.OutputExt;
    auto take = [&](int index) {
        TDocumentInfo* doc = list->Get(index);
        // Documents in the error state, or whose source format is not among the requested ones,
        // get no name and take no part in the clash check.
        if (!doc || doc->HasState(dsError) ||
            !FormatSetContains(&request.Formats, doc->SourceFormat()))
            return;
        const std::string display = doc->GetDisplayName();
        std::u16string composed;
        // If the profile cannot compose a name, the document's display name is used instead.
        std::string name = profile->Compose(text::Utf8ToUtf16(display), index, composed)
                               ? text::Utf16ToUtf8(composed)
                               : display;
        doc->Output.BaseName = name;
        // Stored 1-based, so the write-back below subtracts 1 again.
        params.Names.emplace_back(std::move(name), index + 1);
    };
    if (request.DocumentIndex == kAllDocuments) {
        for (int i = 0; i < list->Count(); ++i)
            take(i);
    } else {
        take(request.DocumentIndex);
    }
    if (!ResolveNameClashes(params))
        return false;
    for (const auto& [name, docIndex] : params.Names)
        if (TDocumentInfo* doc = list->Get(docIndex - 1))
            doc->Output.BaseName = name;
    return true;
}

bool TFrameRename::FileExistsFor(const _CheckFileParams& params, const std::string& name) const {
    std::error_code ec;
    // The extension is appended as it is, so it must bring its own dot. With the error code, a
    // failed lookup counts as "no such file" instead of throwing.
    return std::filesystem::exists(text::PathJoin(params.OutputFolder, name + params.OutputExt),
                                   ec);
}

// Compares without regard to case and skips the entry at `index`, which would otherwise match
// itself.
TFrameRename::Clash TFrameRename::TestNameClash(const _CheckFileParams& params, int index,
                                                const std::string& name) const {
    Clash c;
    for (int i = 0; i < static_cast<int>(params.Names.size()); ++i)
        if (i != index && text::EqualsNoCase(params.Names[i].first, name))
            c.duplicate = true;
    c.exists = FileExistsFor(params, name);
    return c;
}

// Renames all entries of that name, the first included: two entries "Report" become "Report_001"
// and "Report_002". The number moves on after each try, so if a file "Report_001" exists, the same
// entry is found again and tried with 002.
bool TFrameRename::RenameEntries(_CheckFileParams& params, const std::string& name) {
    auto firstNamed = [&]() -> int {
        for (int i = 0; i < static_cast<int>(params.Names.size()); ++i)
            if (text::EqualsNoCase(params.Names[i].first, name))
                return i;
        return -1;
    };
    int j = 0;
    for (int entry = firstNamed(); entry >= 0; entry = firstNamed()) {
        // Numbers up to 1000 are tried; the three-digit format is a minimum width, so 1000 is
        // still written in full.
        if (j >= 1000)
            return false;
        char number[16];
        std::snprintf(number, sizeof number, "%03d", 1 + j);
        const std::string candidate = name + "_" + number;
        ++j;
        const Clash c = TestNameClash(params, entry, candidate);
        if (!c.duplicate && !c.exists)
            params.Names[static_cast<size_t>(entry)].first = candidate;
    }
    return true;
}

// Goes through the names in order and asks about each clash until the user ticks "apply to all"
// for that kind. The flags live outside the loop so that an answer carries over to later names.
bool TFrameRename::ResolveNameClashes(_CheckFileParams& params) {
    bool renameDuplicates = false, allDuplicates = false;
    bool renameExisting = false, allExisting = false;
    for (int i = 0; i < static_cast<int>(params.Names.size()); ++i) {
        params.Index = i;
        const std::string name = params.Names[static_cast<size_t>(i)].first;
        const Clash c = TestNameClash(params, i, name);
        if (c.duplicate && !allDuplicates) {
            bool checked = false;
            // The only button is OK; any other result, such as closing the dialog, cancels the
            // run. No separate question about an existing file follows here, since the numbered
            // names are tested against the folder too.
            const int r =
                settings::ShowMessageDlgEx(warnSimilarNames_, mtInformation, TMsgDlgButtons{mbOK},
                                           {}, msgCheckApplyAll_, checked);
            if (r != mrOk)
                return false;
            renameDuplicates = true;
            allDuplicates = checked;
        } else if (c.exists && !allExisting) {
            bool checked = false;
            const int r = settings::ShowMessageDlgEx(
                ReplaceAll(warnExistsNames_, "%1", name + params.OutputExt), mtInformation,
                TMsgDlgButtons{}, {msgBtnRename_, msgBtnReplace_, btnCancel_}, msgCheckApplyAll_,
                checked);
            // The extra buttons return kMrExtraButton plus their position: rename, then replace.
            // The third, Cancel, falls to the last branch.
            if (r == settings::kMrExtraButton)
                renameExisting = true;
            else if (r == settings::kMrExtraButton + 1)
                renameExisting = false; // replace: the file is overwritten
            else
                return false;
            allExisting = checked;
        }
        // Duplicates are always numbered once agreed: two documents never share one output.
        const bool rename = (c.duplicate && renameDuplicates) || (c.exists && renameExisting);
        // One call renumbers the whole group, so its later members no longer clash when the loop
        // reaches them.
        if (rename && !RenameEntries(params, name))
            return false;
    }
    return true;
}
