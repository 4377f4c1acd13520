// The end-of-run message: tells how a conversion or extraction run ended, offers to open the
// output folder and hands the main window back its Convert and Extract buttons. What it needs
// of the action module and the main window comes through IRunEndHost, which the action
// module implements.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Application state bits of the action module that the message reads and clears.
inline constexpr int kStateExtractionRun = 2;
inline constexpr int kStateStoppedByUser = 5;
inline constexpr int kStateMessagePending = 6;

class IRunEndHost {
public:
    virtual ~IRunEndHost() = default;
    // The program-wide closing flag.
    virtual bool ApplicationClosing() const = 0;
    virtual bool StateBit(int bit) const = 0;
    virtual void ClearStateBit(int bit) = 0;
    // The extraction frame's destination folder.
    virtual std::string ExtractDestinationFolder() const = 0;
    // The main window's output folder field.
    virtual std::string OutputFolder() const = 0;
    // Clears the run marks, restores the Convert and Extract buttons, tells the preview.
    virtual void ResetConvertControls() = 0;
    // The action module's text for a key ("sConvertFinish", ...).
    virtual std::string ModuleText(const std::string& key) const = 0;
    // The main window's text for a key ("btnHelp").
    virtual std::string MainWindowText(const std::string& key) const = 0;
    // The documents of the run that failed: display name and the service's code.
    virtual std::vector<std::pair<std::string, long>> FailedDocuments() const { return {}; }
};

namespace TRunEndMessage {

// The texts: shown when the dialog's help button is pressed after a failed run.
inline constexpr char kHelpUnderConstruction[] = "Help is under construction!";

// Shows the message for a run of `total` documents of which `failed` failed and `converted`
// were written (the kept event record of kind 1151); the failed documents are named with the
// reason of each. A run that wrote fewer than the documents that did not fail was cut short
// (documents closed during it): it is told as stopped, with the number converted, like a run
// the user stopped. A negative `converted` is not known and counts as all that did not fail.
void ShowConvertFinished(IRunEndHost& host, int total, int failed, int converted = -1);
// The run's text followed by the list of failed documents (at most ten, then how many more).
std::string WithFailedDocuments(const std::string& text,
                                const std::vector<std::pair<std::string, long>>& failed);

} // namespace TRunEndMessage
