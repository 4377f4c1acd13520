// The main window's conversion runs: the checks, the start, Stop, the service's completion.
#include "app/main/MainForm.h"

#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "app/extraction/FrameExtract.h"
#include "app/main/AppDataModule.h"
#include "app/preview/FramePreview.h"
#include "app/settings/FrameAdditional.h"
#include "app/settings/FrameRename.h"
#include "platform/skin/SkinControls.h"

#include <filesystem>
#include <unistd.h>

#include "components/KivStrings.h"

namespace {

// Runs conversions and image extractions against one shared converter. A start builds a request,
// passes it through ValidateConversion and StartConversion, then turns the button into Stop.
// Extraction follows the same path with its own checks and task. The two exclude each other
// through the kStateExtraction and kStateRunInProgress flags, which are tested before anything is
// started. Stop disables the buttons and asks the converter to end; ConvertFinished posts the
// totals as a deferred event, and ResetConvertControls later puts captions, handlers and document
// marks back.
uint16_t OkButton() {
    return static_cast<uint16_t>(MsgBtn(mbOK));
}

// Sources whose pictures the service can take out.
TFormatSet ExtractionSources() {
    return MakeFormatSet(
        {fcDOCX, fcDOC, fcODT, fcRTF, fcHTML, fcEPUB, fcFB2, fcMOBI, fcPresentation, fcPDF});
}

} // namespace

// Starts a run over the whole list. kAllDocuments in DocumentIndex makes ValidateConversion
// compare the convertible count with the number of tabs instead of with 1. The button is changed
// only after the converter has accepted the task, so a refusal leaves it as Start.
void TfrmMain::btnStartConvert_Click(TObject*) {
    _tagConvertionParams request;
    request.OutputFolder = txtOutputPath->Text();
    request.OutputExt = TAppDataModule::GetFormatExtension(target_);
    request.TargetFormat = target_;
    request.Formats = accepted_;
    request.DocumentIndex = kAllDocuments;
    if (!ValidateConversion(request) || !StartConversion(request))
        return;
    TDocumentInfo* record = nullptr;
    // The run covers many documents, but only the one on the selected tab is announced as queued
    // here. It must have a real format that the current target accepts; a skipped or unrecognised
    // one gets no notice.
    if ((GetDocument(tabFiles->TabIndex(), &record) & dfRecord) && record->SourceFormat() != 0 &&
        record->SourceFormat() != fcSkipped &&
        FormatSetContains(accepted_, record->SourceFormat())) {
        module_->PostNotify(WM_DOCSTATECHANGED, record->Id,
                            MakeDocStateParam(dskQueued, kPhaseStart));
        module_->Notifier.PostToPreview(WM_DOCSTATECHANGED, record->Id,
                                        MakeDocStateParam(dskQueued, kPhaseStart));
    }
    btnConvert->SetCaption(Text("btnStopConvert"));
    btnConvert->OnClick = [this](TObject* s) { StopConvert_Click(s); };
}

// Converts just the selected tab's document. The record is checked before the request is built,
// because DocumentIndex takes the tab index and relies on tab and record having the same position.
void TfrmMain::ConvertCurrent() {
    TDocumentInfo* record = nullptr;
    if (!(GetDocument(tabFiles->TabIndex(), &record) & dfRecord) || record->SourceFormat() == 0 ||
        record->SourceFormat() == fcSkipped)
        return;
    _tagConvertionParams request;
    request.OutputFolder = txtOutputPath->Text();
    request.OutputExt = TAppDataModule::GetFormatExtension(target_);
    request.TargetFormat = target_;
    request.Formats = accepted_;
    request.DocumentIndex = tabFiles->TabIndex();
    if (!ValidateConversion(request) || !StartConversion(request))
        return;
    if (FormatSetContains(accepted_, record->SourceFormat()))
        module_->Notifier.PostToPreview(WM_DOCSTATECHANGED, record->Id,
                                        MakeDocStateParam(dskQueued, kPhaseStart));
    btnConvert->SetCaption(Text("btnStopConvert"));
    btnConvert->OnClick = [this](TObject* s) { StopConvert_Click(s); };
}

// Decides whether a run may start, asking the user where needed. The run counters are reset only
// when every check has passed, so a refused request keeps the previous totals.
bool TfrmMain::ValidateConversion(_tagConvertionParams& request) {
    if (!module_)
        return false;
    if (module_->HasAppState(kStateExtraction)) {
        ShowMessageDlg(Text("errStartConvert1"), kMsgInformation, OkButton());
        return false;
    }
    if (module_->HasAppState(kStateRunInProgress)) {
        ShowMessageDlg(Text("errStartConvert2"), kMsgInformation, OkButton());
        return false;
    }
    // Compares how many documents can be converted with how many were asked for. With 5 tabs of
    // which 3 qualify, 3 < 5 leads to the "some files" question, and on OK the run total becomes
    // 3. With none qualifying the run is refused, and with no tabs the Add Files request is armed
    // instead.
    const int convertible = documents_.CountForRequest(&request);
    const int candidates = request.DocumentIndex == kAllDocuments ? GetTabCount() : 1;
    if (candidates == 0) {
        module_->Events->ArmAddFiles();
        return false;
    }
    tagTKivMsgDlgParams options;
    options.ShowCheckBox = false;
    options.Checked = false;
    // The extra button is Help. It comes back as mrMsgExtra, which opens the help and still ends
    // the attempt, so the user has to press Start again.
    options.ExtraButtons->Add(Text("btnHelp"));
    if (convertible == 0) {
        if (ShowMessageDlgEx(Text("warnAllFiles"), kMsgInformation, MsgBtn(mbOK), &options) ==
            mrMsgExtra)
            module_->ShowHelp("");
        return false;
    }
    if (convertible < candidates) {
        const int answer = ShowMessageDlgEx(Text("warnSomeFiles"), kMsgConfirmation,
                                            MsgBtn(mbOK) | MsgBtn(mbCancel), &options);
        if (answer != mrOk) {
            if (answer == mrMsgExtra)
                module_->ShowHelp("");
            return false;
        }
    }
    // The security settings matter for a PDF target alone, and a failed check stops the start
    // before any counter is touched.
    if (target_ == fcPDF && FrameAdditional->FrameSecurity &&
        !FrameAdditional->FrameSecurity->Validate())
        return false;
    runTotal_ = convertible;
    runFailed_ = 0;
    runConverted_ = 0;
    runFailures_.clear();
    return true;
}

// Turns a validated request into a running task. Output names and options are settled before
// BuildTaskXml because the task is built from the same documents and request. The application
// states and run marks are set only after the converter accepts, so an earlier failure needs no
// undoing, though a newly created output folder stays.
bool TfrmMain::StartConversion(_tagConvertionParams& request) {
    if (!FrameRename->PrepareOutputNames(&documents_, request))
        return false;
    request.OptionsXml = FrameAdditional->GetOptionsXml();
    const std::u16string task = documents_.BuildTaskXml(request);
    if (task.empty())
        return false;
    std::error_code ec;
    // The error_code overloads report failure without throwing. The result of create_directories
    // is not used: the second is_directory test decides, so a path that is still no directory,
    // such as one taken by a plain file, ends with the message.
    if (!std::filesystem::is_directory(request.OutputFolder, ec)) {
        std::filesystem::create_directories(request.OutputFolder, ec);
        if (!std::filesystem::is_directory(request.OutputFolder, ec)) {
            ShowMessageDlg(Text("errFileConvert1"), kMsgError, OkButton());
            return false;
        }
    }
    // Refused before the run: a folder we may not write to would fail every document.
    if (::access(request.OutputFolder.c_str(), W_OK | X_OK) != 0) {
        ShowMessageDlg(
            KIVUTILS::FormatString(appdlg::CommonText("errOutputFolder"), request.OutputFolder),
            kMsgError, OkButton());
        return false;
    }
    if (converter_.Start(task) != S_OK) {
        ShowMessageDlg(Text("errStartConvert2"), kMsgError, OkButton());
        return false;
    }
    module_->SetAppState(kStateRunInProgress);
    module_->SetAppState(kStateRunNoDocumentYet);
    documents_.MarkForRun(&request);
    return true;
}

// The range is tested first, so FormatSetContains is asked only about codes from 0 to
// kMaxFormatCode. A null record simply cannot be converted.
bool TfrmMain::CanConvertDocument(const TDocumentInfo* record) const {
    if (!record)
        return false;
    const int code = record->SourceFormat();
    return code >= 0 && code <= kMaxFormatCode && FormatSetContains(accepted_, code);
}

// Takes the pictures out of the open documents. It uses the same converter as a conversion, so it
// is refused while either kind of work is active. The checks then go from no tabs, to no suitable
// document, to no destination folder, and each has its own answer.
void TfrmMain::FrameExtractImages_btnExtract_Click(TObject*) {
    if (!module_)
        return;
    if (module_->HasAppState(kStateExtraction)) {
        ShowMessageDlg(Text("errStartExtract2"), kMsgInformation, OkButton());
        return;
    }
    if (module_->HasAppState(kStateRunInProgress)) {
        ShowMessageDlg(Text("errStartExtract1"), kMsgInformation, OkButton());
        return;
    }
    const TFormatSet sources = ExtractionSources();
    const int count = documents_.CountWithImages(&sources);
    if (GetTabCount() == 0) {
        module_->Events->ArmAddFiles();
        return;
    }
    if (count == 0) {
        tagTKivMsgDlgParams options;
        options.ExtraButtons->Add(Text("btnHelp"));
        if (ShowMessageDlgEx(Text("warnExtractNoFiles"), kMsgInformation, MsgBtn(mbOK), &options) ==
            mrMsgExtra)
            module_->ShowDefaultHelp();
        return;
    }
    // Without a folder of its own the output folder takes the pictures; with none at all the
    // user is told, not left with a button that does nothing.
    if (!FrameExtractImages->EnsureDestination(txtOutputPath->Text())) {
        ShowMessageDlg(appdlg::CommonText("errNoExtractFolder"), kMsgInformation, OkButton());
        return;
    }
    const std::u16string task = FrameExtractImages->BuildTaskXml(&documents_);
    if (task.empty() || converter_.Start(task) != S_OK)
        return; // a refused start leaves everything as it was
    module_->SetAppState(kStateExtraction);
    documents_.MarkByFormats(&sources);
    TDocumentInfo* record = nullptr;
    if ((GetDocument(tabFiles->TabIndex(), &record) & dfRecord) &&
        FormatSetContains(sources, record->SourceFormat()))
        module_->Notifier.PostToPreview(WM_DOCSTATECHANGED, record->Id,
                                        MakeDocStateParam(dskQueued, kPhaseStart));
    // Both buttons become Stop, since the converter has one job and either button must be able to
    // end it. ResetConvertControls gives each its own caption and handler back.
    for (TspSkinButton* b : {FrameExtractImages->btnExtract, btnConvert}) {
        b->SetCaption(Text("btnStopExtract"));
        b->OnClick = [this](TObject* s) { StopConvert_Click(s); };
    }
}

// Serves both kinds of work. The handlers are removed and the buttons disabled first, so a second
// click cannot send another stop. kStateStopped is set before Stop is called, so it is already
// visible to whatever the stop sets off. kStateExtraction is left as it is.
void TfrmMain::StopConvert_Click(TObject*) {
    btnConvert->OnClick = nullptr;
    FrameExtractImages->btnExtract->OnClick = nullptr;
    module_->ClearAppState(kStateRunInProgress);
    module_->ClearAppState(kStateRunNoDocumentYet);
    module_->SetAppState(kStateStopped);
    if (module_->HasAppState(kStateExtraction))
        FrameExtractImages->btnExtract->SetEnabled(false);
    btnConvert->SetEnabled(false);
    converter_.Stop();
}

// Handles the end of the work. The buttons stay disabled while the end message is pending, so no
// new start comes between. The totals travel inside the deferred event as total, failed and
// converted, in that order.
void TfrmMain::ConvertFinished() {
    if (!module_)
        return;
    if (module_->HasAppState(kStateExtraction))
        FrameExtractImages->btnExtract->SetEnabled(false);
    btnConvert->SetEnabled(false);
    module_->ClearAppState(kStateRunInProgress);
    module_->ClearAppState(kStateRunNoDocumentYet);
    module_->SetAppState(kStateEndMessagePending);
    module_->PostDeferredEvent({WM_CONVERTCOMPLETE, runTotal_, runFailed_, runConverted_}, 500);
}

// Brings the window back to its idle state: run marks are cleared from the documents, and both
// buttons get their start captions and handlers. The captions and handlers are set on both whether
// a conversion or an extraction has ended.
void TfrmMain::ResetConvertControls() {
    documents_.ClearConvertState();
    documents_.ClearRunMarks();
    TspSkinButton* extract = FrameExtractImages->btnExtract;
    extract->SetEnabled(true);
    extract->SetCaption(Text("btnExtractImage"));
    extract->OnClick = [this](TObject* s) { FrameExtractImages_btnExtract_Click(s); };
    btnConvert->SetEnabled(true);
    btnConvert->SetCaption(Text("btnStartConvert"));
    btnConvert->OnClick = [this](TObject* s) { btnStartConvert_Click(s); };
    // The preview may hold no document. When it does, it is sent a zero state so that it stops
    // showing progress, and the tabs are redrawn from the cleared records.
    if (TDocumentInfo* shown = preview_->GetDocument())
        module_->Notifier.PostToPreview(WM_DOCSTATECHANGED, shown->Id, 0);
    tabFiles->Invalidate();
}
