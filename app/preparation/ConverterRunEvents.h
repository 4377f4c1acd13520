// What the batch converter's events do to the documents: the records' run state, progress
// and error, and the messages to the preview and the main window. The main window binds
// one to its converter sink and adds its own parts (overall progress, run state, failed
// count, tab strip) through the hooks. UI thread only, where the sink delivers the events.
#pragma once

#include "app/documents/DocumentList.h"
#include "app/documents/DocumentMessages.h"
#include "app/preparation/AppCOMEvents.h"

#include <functional>

class TConverterRunEvents {
public:
    TConverterRunEvents(CDocumentList* documents, const TDocumentNotifier* notifier)
        : FDocuments(documents), FNotifier(notifier) {}

    // Binds the six handlers to the sink (OnErrorWide stays unbound).
    void Bind(AppCOMEvents::CDocConverterEvents* sink);

    // OnProcess: the overall progress, for the window's progress display.
    void Converter_Process(TObject* Sender, int progress);
    // OnProcessFile: a converting record takes the progress; 1138 to the preview.
    void Converter_ProcessFile(TObject* Sender, int id, int progress);
    // OnDestinationFileStart: the record turns from selected into converting; 1147
    // (converting, start) to the preview.
    void Converter_DestinationFileStart(TObject* Sender, int id);
    void Converter_DestinationFileComplete(TObject* Sender, int id);
    // OnError: the record is in conversion error with the code; 1147 (error) to the preview.
    void Converter_Error(TObject* Sender, int code, int id);
    // OnComplete: 1151 to the main window.
    void Converter_Complete(TObject* Sender);

    // The window's own parts; each may be empty.
    std::function<void(int progress)> OnOverallProgress;
    std::function<void(TDocumentInfo* record)> OnDocumentBegun;
    std::function<void(TDocumentInfo* record)> OnDocumentFailed;
    // A document's file was written (the service reports only those that were).
    std::function<void(TDocumentInfo* record)> OnDocumentConverted;

private:
    CDocumentList* FDocuments;
    const TDocumentNotifier* FNotifier;
};
