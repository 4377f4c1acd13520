/*
 * Turns the dispatch calls of two event sources into calls of bound handlers. Invoke picks the
 * event by its id, reads the arguments and passes them on with the owner given at construction.
 * Arguments come either raw by slot, counted from the last declared one, or converted by declared
 * position, so the two ways of reading number them in opposite directions. The parse progress
 * event alone also carries a value back to the sender.
 */
#include "app/preparation/AppCOMEvents.h"

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace AppCOMEvents {

LONG ArgSlot(const DISPPARAMS* params, UINT n) {
    // A sender that passes fewer arguments than the event declares gets 0, not a stray read.
    if (!params || !params->rgvarg || n >= params->cArgs)
        return 0;
    // The variant's type is neither checked nor converted, so this suits arguments sent as 32-bit
    // integers; FetchLong is the converting way.
    return params->rgvarg[n].lVal;
}

namespace {

// The declared argument at `position` coerced to `vt`, as the standard dispatch fetch does;
// 0 when it is missing or does not convert.
LONG FetchLong(DISPPARAMS* params, UINT position, VARTYPE vt) {
    if (!params)
        return 0;
    com::DispArgs args(params);
    com::Variant v;
    if (FAILED(args.Get(position, vt, &v)))
        return 0;
    // After conversion just the member matching the type is valid. A 16-bit value keeps its sign
    // when widened.
    return vt == VT_I2 ? v.iVal : v.lVal;
}

// Stores through the sender's pointer in the type the sender chose. An argument passed by value,
// or a null pointer, is left alone because there is nowhere to write.
void WriteBack(VARIANT* arg, SHORT value) {
    if (!arg || !(arg->vt & VT_BYREF))
        return;
    // Removing the by-reference bit leaves the plain type, so VT_BYREF with VT_I2 selects the
    // 16-bit branch.
    switch (arg->vt & ~VT_BYREF) {
    case VT_I2:
        if (arg->piVal)
            *arg->piVal = value;
        break;
    case VT_I4:
        if (arg->plVal)
            *arg->plVal = value;
        break;
    case VT_BOOL:
        // Automation's true is -1, not 1, so any nonzero value is translated rather than copied.
        if (arg->pboolVal)
            *arg->pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        break;
    }
}

} // namespace

// A known event answers S_OK even with no handler bound, so the sender cannot tell whether anyone
// listened; an unknown id answers E_NOTIMPL.
HRESULT STDMETHODCALLTYPE CDocConverterEvents::Invoke(DISPID id, REFIID, LCID, WORD,
                                                      DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                                      UINT*) {
    switch (id) {
    case DISPID_ConvOnProcess:
        if (OnProcess)
            OnProcess(owner_, ArgSlot(params, 0));
        return S_OK;
    case DISPID_ConvOnErrorWide:
        if (OnErrorWide)
            OnErrorWide(owner_, ArgSlot(params, 0), ArgSlot(params, 1));
        return S_OK;
    case DISPID_ConvOnComplete:
        if (OnComplete)
            OnComplete(owner_);
        return S_OK;
    case DISPID_ConvOnDestinationFileStart:
        if (OnDestinationFileStart)
            OnDestinationFileStart(owner_, ArgSlot(params, 0));
        return S_OK;
    case DISPID_ConvOnDestinationFileComplete:
        if (OnDestinationFileComplete)
            OnDestinationFileComplete(owner_, ArgSlot(params, 0));
        return S_OK;
    // For a declared pair of progress 500000 and id 7, slot 0 is 7 and slot 1 is 500000, so the
    // handler receives the id first.
    case DISPID_ConvOnProcessFile:
        // Declared (progress, id); slot 0 holds the last one.
        if (OnProcessFile)
            OnProcessFile(owner_, ArgSlot(params, 0), ArgSlot(params, 1));
        return S_OK;
    // Read by declared position, so the code and the id arrive in declared order, without the swap
    // seen in the slot reads.
    case DISPID_ConvOnError:
        if (OnError)
            OnError(owner_, FetchLong(params, 0, VT_I4), FetchLong(params, 1, VT_I4));
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

// Drops the handlers and whatever they captured but leaves the connection alone; events that still
// arrive are accepted and go nowhere.
void CDocConverterEvents::ClearHandlers() {
    OnProcess = nullptr;
    OnErrorWide = nullptr;
    OnError = nullptr;
    OnDestinationFileStart = nullptr;
    OnDestinationFileComplete = nullptr;
    OnProcessFile = nullptr;
    OnComplete = nullptr;
}

HRESULT STDMETHODCALLTYPE CDocFileEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                                 VARIANT*, EXCEPINFO*, UINT*) {
    switch (id) {
    case DISPID_KivOnError:
        if (OnError)
            OnError(owner_, ArgSlot(params, 0));
        return S_OK;
    case DISPID_KivOnCompleteParseFile:
        if (OnCompleteParseFile)
            OnCompleteParseFile(owner_);
        return S_OK;
    case DISPID_KivOnProgressParseFile:
        if (OnProgressParseFile) {
            const int fileId = FetchLong(params, 0, VT_I4);
            const int progress = FetchLong(params, 1, VT_I4);
            // Starts from the sender's own value, so a handler that does not touch the flag sends
            // it back unchanged. A missing or unconvertible argument starts as 0.
            SHORT cancel = static_cast<SHORT>(FetchLong(params, 2, VT_I2));
            OnProgressParseFile(owner_, fileId, progress, &cancel);
            // The handler runs even without parameters, receiving zeros, but then there is nothing
            // to write back to. Position 2 is the last of three declared arguments, which the raw
            // array holds first.
            if (params)
                WriteBack(com::DispArgs(params).At(2), cancel);
        }
        return S_OK;
    case DISPID_KivOnProgressParsePage:
        if (OnProgressParsePage)
            OnProgressParsePage(owner_, ArgSlot(params, 0));
        return S_OK;
    case DISPID_KivOnCompleteParsePage:
        if (OnCompleteParsePage)
            OnCompleteParsePage(owner_);
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

void CDocFileEvents::ClearHandlers() {
    OnError = nullptr;
    OnProgressParseFile = nullptr;
    OnProgressParsePage = nullptr;
    OnCompleteParseFile = nullptr;
    OnCompleteParsePage = nullptr;
}

} // namespace AppCOMEvents
