// The main window's documents: opening, switching and closing them.
#include "app/main/MainForm.h"

#include "app/dialogs/FailureTexts.h"

#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/SecurityForm.h"
#include "app/main/AppDataModule.h"
#include "app/main/ProgramFlags.h"
#include "app/preparation/DocumentPrepare.h"
#include "app/preview/FramePreview.h"
#include "app/settings/ControlExpander.h"
#include "app/settings/FrameAdditional.h"
#include "app/shell/FileIntake.h"
#include "components/KivStrings.h"
#include "platform/skin/SkinControls.h"
#include "platform/text/Text.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Opens, shows and closes documents, keeping tab i and record i the same document throughout.
// OpenFiles passes each path to OpenOne, which checks the format, opens the file, adds a record,
// caches the open file under the record's Id and starts its preparation; the tabs are added
// afterwards in one go. tabFiles_Change moves the selected document into the preview and options.
// Closing cancels the record, then closes the file, then drops it from the cache and the list.
// closingAll_ holds tab changes back while Close All has the two lists out of step.
constexpr const char* kSupportedPatterns =
    "*.docx;*.doc;*.odt;*.odp;*.rtf;*.html;*.htm;*.mht;*.txt;*.ppt;*.pptx;*.pdf;*.epub;*.xps;"
    "*.fb2;*.djvu;*.djv;*.prc;*.mobi;*.azw;*.tif;*.tiff";

// Whether the file's extension is one of the types the Add Files dialog offers.
bool HasReadableExtension(const std::string& path) {
    const std::string ext = text::AsciiLower(ExtractFileExt(path));
    // No extension, or a lone dot, can match nothing.
    if (ext.size() < 2)
        return false;
    const std::string pattern = "*" + ext;
    std::string_view patterns = kSupportedPatterns;
    // Walks the list one pattern at a time and compares whole patterns, so ".doc" cannot match
    // "*.docx". A file "A.DOCX" gives ".docx", then "*.docx", which equals the first entry. The
    // last pattern has no semicolon: find returns npos, and both min calls cut that to the
    // remaining size, so the view ends empty and the loop stops.
    while (!patterns.empty()) {
        const size_t end = std::min(patterns.find(';'), patterns.size());
        if (patterns.substr(0, end) == pattern)
            return true;
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
    return false;
}

// Joins the flags in a wider integer and narrows once at the end, as the message dialogs take the
// buttons as a 16-bit set.
uint16_t Buttons(std::initializer_list<TMsgDlgBtn> list) {
    uint32_t bits = 0;
    for (TMsgDlgBtn b : list)
        bits |= MsgBtn(b);
    return static_cast<uint16_t>(bits);
}

} // namespace

// Builds the filter, runs the dialog and hands the chosen files to OpenFiles. The dialog's Tag
// keeps the filter the user had at the last accepted choice, so the next opening starts with it; a
// cancelled dialog does not change it.
void TfrmMain::ShowAddFilesDialog() {
    const std::string doc = Text("cDocument"), file = Text("cFile"), pres = Text("cPresentation");
    // Each type with its patterns, which the label shows separated by commas.
    const std::pair<std::string, std::string_view> types[] = {
        {"PDF " + file, "*.pdf"},
        {"DjVu " + file, "*.djvu;*.djv"},
        {"ePub " + file, "*.epub"},
        {"MS Word 97-2003 " + doc, "*.doc"},
        {"MS Word 2007 " + doc, "*.docx"},
        {"OpenOffice " + doc, "*.odt;*.odp"},
        {"RTF " + doc, "*.rtf"},
        {"MS XPS " + doc, "*.xps"},
        {Text("sWebPage"), "*.htm;*.html;*.mht"},
        {"TXT " + file, "*.txt"},
        {"Mobipocket e-book " + file, "*.prc;*.mobi;*.azw"},
        {"FictionBook " + file, "*.fb2"},
        {"MS PowerPoint " + pres, "*.ppt;*.pps"},
        {"MS PowerPoint 2007 " + pres, "*.pptx;*.ppsx"},
        {Text("sFileTiff"), "*.tif;*.tiff"},
    };
    std::string filter = Text("sAllSupported") + " |" + kSupportedPatterns + "|";
    // A filter entry is a label and its patterns with a bar between them. The DjVu entry, for
    // example, gets "(*.djvu, *.djv)|*.djvu;*.djv|" after its label. The closing bar separates it
    // from the next entry, which is why the last one, for all files, has none.
    for (const auto& [label, patterns] : types) {
        std::string shown;
        for (char c : patterns)
            shown += c == ';' ? std::string(", ") : std::string(1, c);
        filter += label + " (" + shown + ")|" + std::string(patterns) + "|";
    }
    filter += Text("sAllFiles") + " (*.*)|*.*";
    OpenDialog->Filter = filter;
    OpenDialog->FilterIndex = static_cast<int>(OpenDialog->Tag());
    if (OpenDialog->Execute()) {
        Repaint();
        // The names are copied to a list of their own because OpenFiles may shorten the list it is
        // given.
        auto files = std::make_unique<TStringList>();
        files->AddStrings(OpenDialog->Files());
        if (files->Count() > 0)
            OpenFiles(files.get());
        else
            ShowMessageDlg(KIVUTILS::FormatString(Text("msgFormatUnsupport"), OpenDialog->FileName),
                           kMsgInformation, Buttons({mbOK}));
        OpenDialog->SetTag(OpenDialog->FilterIndex);
    }
    if (tabFiles->Visible())
        tabFiles->SetFocus();
}

// Opens a batch in two stages: first every path goes through OpenOne, then the tabs for the new
// documents are added together. Captions are collected in the order the records are added, which
// keeps tabs and records paired. If the batch brought anything new, the newest tab is selected;
// otherwise a file that was already open is brought forward.
void TfrmMain::OpenFiles(TStrings* paths) {
    if (!paths || !module_)
        return;
    // The count in the warning is read after the list has been trimmed, so it is the number of
    // files that will be tried.
    if (module_->Events->TrimToFreeSlots(paths)) {
        ShowMessageDlg(
            KIVUTILS::FormatString(Text("warnFilesLimit"), std::to_string(paths->Count())),
            kMsgWarning, Buttons({mbOK}));
        Repaint();
    }
    std::vector<std::string> captions, unopened;
    int lastFound = -1;
    for (int i = 0; i < paths->Count(); ++i)
        OpenOne(paths->Strings(i), captions, lastFound, unopened);
    if (!captions.empty()) {
        // This has to be asked before the tabs are added: only the step from no tabs to some must
        // show the strip and clear the empty page.
        if (GetTabCount() == 0) {
            tabFiles->SetVisible(true);
            preview_->ClearPage(TFrameDocumentPreview::ClearMode::PageView);
        }
        for (const std::string& c : captions)
            tabFiles->Tabs()->Add(c);
        UpdateTabWidth();
        LayoutTabStrip();
        Repaint();
        if (TDocumentInfo* last =
                documents_.Count() ? documents_.Get(documents_.Count() - 1) : nullptr)
            module_->Notifier.SendToPreview(WM_DOCSTATECHANGED, last->Id,
                                            MakeDocStateParam(dskOpening, kPhaseOpening));
        // Passing module_ as the sender makes tabFiles_Change show the document at once instead of
        // deferring it. The opening state was sent to the preview just before.
        tabFiles->SetTabIndex(GetTabCount() - 1);
        tabFiles_Change(module_);
    } else if (lastFound >= 0 && lastFound != tabFiles->TabIndex()) {
        tabFiles->SetTabIndex(lastFound);
        tabFiles_Change(module_);
    }
    UpdateStatusLine();
    // Documents the office-file service could not open are named, not dropped in silence.
    if (!unopened.empty()) {
        std::string text = appdlg::CommonText("errOpenFailed");
        for (const std::string& path : unopened)
            text += "\n" + path;
        ShowMessageDlg(text, kMsgError, Buttons({mbOK}));
    }
    UpdateDocumentActions();
}

void TfrmMain::UpdateDocumentActions() {
    if (!module_)
        return;
    // Actions on open documents offer nothing while none is open.
    for (TAction* a : {module_->actDeleteFiles, module_->actDeleteAll, module_->actPrint})
        a->SetEnabled(GetTabCount() > 0);
}

// Opens one file or reports why not. A new document adds its caption to captions; one already open
// leaves its index in lastFound; a failed open, other than a cancelled one, goes to unopened.
// lastFound is overwritten by each path that passes the format check, so a batch of two open files
// at indexes 2 and 0 ends with 0.
void TfrmMain::OpenOne(const std::string& given, std::vector<std::string>& captions, int& lastFound,
                       std::vector<std::string>& unopened) {
    // One file, one name: the services run elsewhere, and "a.pdf" and "./a.pdf" are the same.
    const std::string path = appshell::ResolvedPath(given);
    LONG code = 0;
    const HRESULT checked = checker_.GetFileFormat(path, &code);
    // The code is range-checked before the set lookup, and a failed call is turned away before its
    // code is looked at.
    if (checked != S_OK || code < 0 || code > kMaxFormatCode ||
        !FormatSetContains(readable_, code)) {
        // Named as a document we read but not readable as any: the file is damaged, and
        // saying "not supported" would send the user looking for another program.
        if (checked == KIV_E_UNSUPPORTED && HasReadableExtension(path))
            ShowMessageDlg(KIVUTILS::FormatString(appdlg::CommonText("errFileDamaged"), path),
                           kMsgError, Buttons({mbOK}));
        else
            ShowMessageDlg(path + "\n\nFile format not supported", kMsgError, Buttons({mbOK}));
        return;
    }
    lastFound = documents_.IndexOfFile(path);
    if (lastFound >= 0)
        return;
    AppServices::KivOfficeFile file;
    if (file.Create() != S_OK || !file)
        return;
    // The temporary folder is set before CheckDocument, which is the step that opens the file and
    // may ask for a password.
    file.SetTempDirectory(converter_.TempDirectory());
    long opened = S_OK;
    if (!TfrmCheckSecurity::CheckDocument(file.Get(), path, &opened)) {
        if (opened != E_ABORT) // a cancelled password prompt is the user's own choice
            unopened.push_back(path);
        return;
    }
    TDocumentInfo* record = documents_.Add(path);
    if (!record)
        return;
    record->SetSourceFormat(static_cast<SHORT>(code));
    record->Preview.IconIndex = IconIndexForFormat(static_cast<SHORT>(code));
    // The open file is cached under the record's Id, not its index, because indexes shift when
    // other documents are closed. Tab changes and the closing code fetch it from there.
    cache_.AddFile(static_cast<LONG>(record->Id), file.Get());
    auto* thread = new TDocumentPrepare(&module_->Notifier);
    thread->SetDocument(file.Get(), record);
    // The handler is in place before Start, so the end of the thread is counted however short its
    // work is. preparations_ goes up only for a thread that started; one that did not is deleted
    // here.
    thread->OnTerminate = [this](TObject*) { --preparations_; };
    if (thread->Start())
        ++preparations_;
    else
        delete thread;
    captions.push_back(record->GetDisplayName());
}

// Has two ways in. With module_ as the sender it switches the preview and options immediately;
// with another sender it posts WM_TABCHANGED with the current index, so quick tab changes do not
// each load a document on the spot.
void TfrmMain::tabFiles_Change(TObject* Sender) {
    // While Close All runs, tabs and records are not yet paired again: a tab change that
    // arrives meanwhile (a deferred one, run by a question's dialog) waits for its end.
    if (closingAll_)
        return;
    if (Sender == module_) {
        TDocumentInfo* record = nullptr;
        // A record without a format or already cancelled is not shown, and the preview keeps what
        // it has.
        if ((GetDocument(tabFiles->TabIndex(), &record) & dfRecord) &&
            record->SourceFormat() != 0 && !record->HasState(dsCancelled)) {
            preview_->ReleaseDocument();
            Repaint();
            // A skipped document has no file to fetch, so the options and the preview are given a
            // null file, and the preview still gets the record.
            com::ComPtr<IUnknown> file;
            if (record->SourceFormat() != fcSkipped)
                file = cache_.GetFile(static_cast<LONG>(record->Id));
            FrameAdditional->SetDocument(file.Get());
            preview_->SetDocument(file.Get(), record);
            preview_->ShowDocument();
        }
    } else if (module_) {
        module_->PostDeferredEvent({WM_TABCHANGED, tabFiles->TabIndex(), 0, 0}, 500);
    }
    UpdateFilesMenuCheck();
}

// Selects a tab by index or by a relative constant, wrapping at both ends. With 4 tabs, Previous
// from tab 0 gives 3 and Next from tab 3 gives 0. Out-of-range targets are ignored. The sender is
// the tab control, so the document itself follows by the deferred way.
void TfrmMain::SelectFile(int which) {
    const int selected = tabFiles->TabIndex();
    const int count = GetTabCount();
    if (selected < 0 || which == selected || count == 0)
        return;
    int target = which;
    switch (which) {
    case kPreviousTab:
        target = selected == 0 ? count - 1 : selected - 1;
        break;
    case kNextTab:
        target = selected + 1 >= count ? 0 : selected + 1;
        break;
    case kFirstTab:
        target = 0;
        break;
    default:
        break;
    }
    if (target >= 0 && target < count && target != selected) {
        tabFiles->SetTabIndex(target);
        tabFiles_Change(tabFiles);
    }
}

// Looks up a record and, on request, its open file; the result is a set of flags for what was
// found. A bad index returns 0 and leaves *record unwritten, so callers must test dfRecord before
// using it. A missing file still leaves dfRecord set.
int TfrmMain::GetDocument(int index, TDocumentInfo** record, IUnknown** officeFile) {
    if (officeFile)
        *officeFile = nullptr;
    if (!record || index < 0 || index >= documents_.Count())
        return 0;
    int found = 0;
    *record = documents_.Get(index);
    if (*record)
        found |= dfRecord;
    if (*record && officeFile && (*record)->SourceFormat() != 0 &&
        (*record)->SourceFormat() != fcSkipped) {
        // Detach hands the reference to the caller, who has to release it.
        com::ComPtr<IUnknown> file = cache_.GetFile(static_cast<LONG>((*record)->Id));
        if (file) {
            *officeFile = file.Detach();
            found |= dfOfficeFile;
        }
    }
    return found;
}

// Asks what the record's state needs and, when it may go, cancels it and takes it out of the
// list and the cache. The tab stays for the caller.
bool TfrmMain::CloseAt(int index) {
    TDocumentInfo* record = index < documents_.Count() ? documents_.Get(index) : nullptr;
    // A tab without a record has nothing to ask or release, so it may close.
    if (!record)
        return true;
    // Printing is asked about first, and its question names the document. A document that is part
    // of a run gets the other question, and a yes there stops the whole run, not just this
    // document.
    if (record->HasState(dsPrinting)) {
        const std::string text =
            KIVUTILS::FormatString(Text("wrnFileClose1"), record->GetDisplayName());
        if (ShowMessageDlg(text, kMsgConfirmation, Buttons({mbYes, mbNo})) != mrYes)
            return false;
    } else if (record->HasState(dsSelectedForRun | dsConverting)) {
        if (ShowMessageDlg(Text("wrnFileClose3"), kMsgConfirmation, Buttons({mbYes, mbNo})) !=
            mrYes)
            return false;
        if (module_ && module_->HasAppState(kStateRunInProgress)) {
            module_->SetAppState(kStateStopped); // the run's end says it was stopped
            converter_.Stop();
        }
    }
    // Read before ReplaceState puts dsCancelled in place of the old state; afterwards it could no
    // longer be told whether parsing has to be stopped.
    const bool preparing = record->HasState(dsPreparing);
    record->ReplaceState(dsCancelled);
    if (record->SourceFormat() != 0 && record->SourceFormat() != fcSkipped && cache_) {
        // The order matters: parsing is stopped before the file is closed, the file is closed
        // before its cache entry goes, and the record is deleted last because its Id is the cache
        // key.
        AppServices::KivOfficeFile file = AppServices::KivOfficeFile::FromUnknown(
            cache_.GetFile(static_cast<LONG>(record->Id)).Get());
        if (file) {
            if (preparing)
                file.StopParse();
            file.CloseFile();
        }
        cache_.RemoveFile(static_cast<LONG>(record->Id));
    }
    documents_.Delete(index);
    return true;
}

// The options and the preview let go of their document before CloseAt closes files. A refused
// question keeps the tab through canClose. On success the index is stored in the Tag, where
// tabFiles_AfterClose picks it up once the tab is gone.
void TfrmMain::tabFiles_TabClose(int index, bool& canClose) {
    if (index < GetTabCount()) {
        FrameAdditional->SetDocument(nullptr);
        preview_->ReleaseDocument();
        if (!CloseAt(index)) {
            canClose = false;
            return;
        }
        tabFiles->SetTag(index);
    }
}

void TfrmMain::tabFiles_AfterClose(TObject*) {
    const int remembered = static_cast<int>(tabFiles->Tag());
    // Selects the left neighbour of the closed tab. Closing tab 3 of 5 gives min(2, 3) = 2, and
    // closing tab 0 gives 0 as long as a tab remains. After the last tab the result is -1, which
    // ShowAfterClose does not use.
    ShowAfterClose(std::min(remembered > 0 ? remembered - 1 : 0, GetTabCount() - 1));
}

// Refreshes the window after one or many tabs have gone. With tabs left, the selected document is
// shown immediately; the change must be called by hand because the selected index may not have
// changed although the document behind it has.
void TfrmMain::ShowAfterClose(int select) {
    UpdateTabWidth();
    LayoutTabStrip();
    UpdateDocumentActions();
    if (GetTabCount() > 0) {
        tabFiles->SetTabIndex(select); // nothing happens when it is already the selected tab
        tabFiles_Change(module_);
        UpdateStatusLine();
    } else {
        LabelAppStatus->SetCaption(Text("capNoteStatus2"));
        preview_->ClearPage(TFrameDocumentPreview::ClearMode::NoFiles);
    }
}

// Closes the selected tab through the tab control, or all documents in two passes of its own.
// Other references are ignored. Skipped documents and those the user wants to keep stay open.
void TfrmMain::CloseDocument(TTabRef which) {
    if (which == kCurrentTab) {
        const int selected = tabFiles->TabIndex();
        if (selected >= 0 && selected < GetTabCount())
            tabFiles->CloseTab(selected);
        return;
    }
    if (which != kAllTabs)
        return;
    FrameAdditional->SetDocument(nullptr);
    preview_->ReleaseDocument();
    bool ask = true;
    std::vector<TDocumentInfo*> taken;
    // From here until the second pass ends, tabs are removed while their records remain, so index
    // i may mean two different documents. The flag makes tabFiles_Change return early in that
    // time.
    closingAll_ = true;
    // First pass, from the last to the first: ask what must be asked and take the tabs off.
    for (int i = std::min(GetTabCount(), documents_.Count()) - 1; i >= 0; --i) {
        TDocumentInfo* record = documents_.Get(i);
        if (!record || record->SourceFormat() == fcSkipped)
            continue;
        if (ask) {
            if (record->HasState(dsPrinting)) {
                const int answer = ShowMessageDlg(
                    KIVUTILS::FormatString(Text("wrnFileClose1"), record->GetDisplayName()),
                    kMsgConfirmation, Buttons({mbYes, mbNo, mbYesToAll}));
                if (answer == mrYesToAll)
                    ask = false;
                else if (answer != mrYes)
                    continue; // stays open
            } else if (module_ && module_->HasAppState(kStateRunInProgress)) {
                // Cleared before the question, so the run is asked about once and a yes covers the
                // remaining documents too.
                ask = false;
                if (ShowMessageDlg(Text("wrnFileClose2"), kMsgConfirmation,
                                   Buttons({mbYes, mbNo})) != mrYes)
                    break; // the whole operation ends; what was taken off still goes below
                module_->SetAppState(kStateStopped);
                converter_.Stop();
            }
        }
        // The cancelled bit is added first, leaving dsPreparing readable for the test below.
        // ReplaceState then drops the remaining bits once parsing has been told to stop.
        record->SetStateBits(dsCancelled);
        if (cache_ && record->SourceFormat() != 0) {
            AppServices::KivOfficeFile file = AppServices::KivOfficeFile::FromUnknown(
                cache_.GetFile(static_cast<LONG>(record->Id)).Get());
            if (file && record->HasState(dsPreparing))
                file.StopParse();
        }
        record->ReplaceState(dsCancelled);
        taken.push_back(record);
        tabFiles->Tabs()->Delete(i);
    }
    // Second pass: the cancelled documents leave the list and the cache before any tab is
    // shown again, so tab i and record i stay the same document.
    for (int i = documents_.Count() - 1; i >= 0; --i) {
        TDocumentInfo* record = documents_.Get(i);
        // The records are matched by pointer, because the ones kept open lie between the taken
        // ones and positions shift with each deletion.
        if (std::find(taken.begin(), taken.end(), record) == taken.end())
            continue;
        if (cache_ && record->SourceFormat() != 0 && record->SourceFormat() != fcSkipped) {
            AppServices::KivOfficeFile file = AppServices::KivOfficeFile::FromUnknown(
                cache_.GetFile(static_cast<LONG>(record->Id)).Get());
            if (file)
                file.CloseFile();
            cache_.RemoveFile(static_cast<LONG>(record->Id));
        }
        documents_.Delete(i);
    }
    // Must be cleared before ShowAfterClose, whose call to tabFiles_Change would otherwise return
    // without showing the remaining document.
    closingAll_ = false;
    RefreshTabCaptions();
    ShowAfterClose(GetTabCount() - 1);
    Repaint();
}

// Cancels the work on the open documents before the window closes. It does not touch the close
// permission, so it cannot hold the window open. Records and cache entries are not removed here;
// only the files are closed.
void TfrmMain::Form_CloseQuery(TObject*, bool&) {
    if (closeQueried_)
        return;
    // The flags are set before ProcessMessages, so handlers run by it already see that the
    // application is closing, and a second close request among those messages returns at once.
    closeQueried_ = true;
    ApplicationClosing = true;
    ExpanderRunFlag = false; // ends any expand or collapse in progress
    Application->ProcessMessages();
    for (int i = documents_.Count() - 1; i >= 0; --i) {
        TDocumentInfo* record = documents_.Get(i);
        if (!record)
            continue;
        // As in CloseAt, the preparing state is kept aside before the record's state is replaced,
        // and parsing is stopped before the file is closed.
        const bool preparing = record->HasState(dsPreparing);
        record->SetStateBits(dsCancelled);
        if (cache_ && record->SourceFormat() != 0 && record->SourceFormat() != fcSkipped) {
            AppServices::KivOfficeFile file = AppServices::KivOfficeFile::FromUnknown(
                cache_.GetFile(static_cast<LONG>(record->Id)).Get());
            if (file) {
                if (preparing)
                    file.StopParse();
                file.CloseFile();
            }
        }
        record->ReplaceState(dsCancelled);
    }
}
