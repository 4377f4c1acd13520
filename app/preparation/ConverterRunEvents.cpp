/*
 * Turns the batch converter's events into changes on document records and messages for the
 * windows. Bind attaches the handlers to the sink; the ones that carry an id look the record up
 * again on each event and drop the event when the list no longer has it. A file's start sets the
 * converting bit, and that bit is what lets later progress for the same id through. The hooks run
 * inside the handlers, before any message is posted.
 */
#include "app/preparation/ConverterRunEvents.h"

// The lambdas capture this object by pointer, so it must outlive their use by the sink. A null
// sink leaves everything unbound.
void TConverterRunEvents::Bind(AppCOMEvents::CDocConverterEvents* sink) {
    if (!sink)
        return;
    sink->OnProcess = [this](TObject* s, int progress) { Converter_Process(s, progress); };
    sink->OnProcessFile = [this](TObject* s, int id, int progress) {
        Converter_ProcessFile(s, id, progress);
    };
    sink->OnDestinationFileStart = [this](TObject* s, int id) {
        Converter_DestinationFileStart(s, id);
    };
    sink->OnDestinationFileComplete = [this](TObject* s, int id) {
        Converter_DestinationFileComplete(s, id);
    };
    sink->OnError = [this](TObject* s, int code, int id) { Converter_Error(s, code, id); };
    sink->OnComplete = [this](TObject* s) { Converter_Complete(s); };
}

void TConverterRunEvents::Converter_Process(TObject*, int progress) {
    if (OnOverallProgress)
        OnOverallProgress(progress);
}

void TConverterRunEvents::Converter_ProcessFile(TObject*, int id, int progress) {
    TDocumentInfo* record = FDocuments ? FDocuments->FindById(static_cast<DWORD>(id)) : nullptr;
    // Progress for a record without the converting bit is dropped, so an event that comes before
    // the file's start changes nothing.
    if (!record || !record->HasState(dsConverting))
        return;
    record->SetProgress(progress);
    if (FNotifier)
        FNotifier->PostToPreview(WM_CONVERTPROGRESS, static_cast<WPARAM>(id), progress);
}

void TConverterRunEvents::Converter_DestinationFileStart(TObject*, int id) {
    TDocumentInfo* record = FDocuments ? FDocuments->FindById(static_cast<DWORD>(id)) : nullptr;
    if (!record)
        return;
    // The hook runs before the bits change, so it is handed the record before this handler clears
    // the selection.
    if (OnDocumentBegun)
        OnDocumentBegun(record);
    record->ClearStateBits(dsSelectedForRun);
    record->SetStateBits(dsConverting);
    if (FNotifier)
        FNotifier->PostToPreview(WM_DOCSTATECHANGED, static_cast<WPARAM>(id),
                                 MakeDocStateParam(dskConverting, kPhaseStart));
}

void TConverterRunEvents::Converter_DestinationFileComplete(TObject*, int id) {
    TDocumentInfo* record = FDocuments ? FDocuments->FindById(static_cast<DWORD>(id)) : nullptr;
    if (record && OnDocumentConverted)
        OnDocumentConverted(record);
}

void TConverterRunEvents::Converter_Error(TObject*, int code, int id) {
    TDocumentInfo* record = FDocuments ? FDocuments->FindById(static_cast<DWORD>(id)) : nullptr;
    if (!record)
        return;
    // Not dsError: the document stays convertible, to this target again or to another one.
    record->SetStateBits(dsConvertError);
    // The progress field doubles as the place for the error code, so readers have to check the
    // error bit before taking it as progress.
    record->SetProgress(code);
    if (OnDocumentFailed)
        OnDocumentFailed(record);
    if (FNotifier)
        FNotifier->PostToPreview(WM_DOCSTATECHANGED, static_cast<WPARAM>(id),
                                 MakeDocStateParam(dskError, kPhaseStart));
}

void TConverterRunEvents::Converter_Complete(TObject*) {
    if (FNotifier)
        FNotifier->PostToMain(WM_CONVERTCOMPLETE, 0, 0);
}
