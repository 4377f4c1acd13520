/*
 * Tells the user how a conversion or extraction run ended. The host's state bits and the counts
 * select a message, the bits are cleared and the controls reset, and then a dialog is shown. Where
 * there is an output folder the dialog offers to open it; when everything failed it offers help
 * instead.
 */
#include "app/dialogs/RunEndMessage.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "components/KivStrings.h"
#include "platform/vcl/Classes.h"

namespace TRunEndMessage {

std::string WithFailedDocuments(const std::string& text,
                                const std::vector<std::pair<std::string, long>>& failed) {
    if (failed.empty())
        return text;
    // Limits the dialog's height: with 13 failures ten are listed and "(+3)" follows.
    constexpr size_t kListed = 10;
    std::string out = text + "\n\n" + appdlg::CommonText("sFailedDocuments");
    for (size_t i = 0; i < failed.size() && i < kListed; ++i)
        out += "\n" + failed[i].first + ": " + appdlg::ConversionFailureReason(failed[i].second);
    if (failed.size() > kListed)
        out += "\n(+" + std::to_string(failed.size() - kListed) + ")";
    return out;
}

void ShowConvertFinished(IRunEndHost& host, int total, int failed, int converted) {
    // Leaves before any state bit is touched.
    if (host.ApplicationClosing())
        return;
    // A negative count means not given. With 10 documents and 3 failures it becomes 7, so the
    // shortfall test below then cannot be true.
    if (converted < 0)
        converted = total - failed;
    std::string folder;
    std::string key;
    bool hasFolder = true;
    // The order of the tests matters: extraction outranks the rest, and a stopped run is reported
    // as such even if its documents all failed. With 5 documents, 2 failed and 1 converted, 3 < 5
    // also counts as skipped.
    if (host.StateBit(kStateExtractionRun)) {
        host.ClearStateBit(kStateExtractionRun);
        folder = host.ExtractDestinationFolder();
        key = "sExtractFinish";
    } else if (host.StateBit(kStateStoppedByUser) || converted + failed < total) {
        folder = host.OutputFolder();
        key = "sConvertSkip";
    } else if (failed == total) {
        hasFolder = false;
        key = "sConvertFailed1";
    } else {
        folder = host.OutputFolder();
        key = failed != 0 ? "sConvertFailed2" : "sConvertFinish";
    }
    // Cleared after the choice above has read the stop bit, and before the dialog blocks, so the
    // controls are already reset while it is open.
    host.ClearStateBit(kStateMessagePending);
    host.ClearStateBit(kStateStoppedByUser);
    host.ResetConvertControls();

    tagTKivMsgDlgParams options;
    std::string text = host.ModuleText(key);
    if (key == "sConvertSkip")
        text += "\n" + KIVUTILS::FormatString(appdlg::CommonText("sConvertedCount"),
                                              std::to_string(converted), std::to_string(total));
    if (failed != 0 && key != "sExtractFinish")
        text = WithFailedDocuments(text, host.FailedDocuments());
    if (hasFolder) {
        const int answer = ShowMessageDlgEx(text, kMsgInformation,
                                            MsgBtn(kMsgBtnOpenFolder) | MsgBtn(mbCancel), &options);
        // The folder opens through the desktop, never through a command line.
        if (answer == mrMsgOpenFolder)
            appdlg::ShellOpen(folder);
        return;
    }
    // The sole extra button, so it answers mrMsgExtra itself.
    options.ExtraButtons->Add(host.MainWindowText("btnHelp"));
    const int answer = ShowMessageDlgEx(text, kMsgWarning, MsgBtn(mbOK), &options);
    if (answer == mrMsgExtra)
        ShowMessageDlg(kHelpUnderConstruction, kMsgInformation, MsgBtn(mbOK));
}

} // namespace TRunEndMessage
