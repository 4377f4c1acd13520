/*
 * Turns failed HRESULTs into readable messages and lets one process-wide handler decide whether
 * work goes on. CheckCall passes a failure to ReportFailedCall, which asks the installed handler
 * or, without one, prints to stderr and answers Stop; on Stop, CheckCall throws. The handler is
 * shared by all threads and is read and replaced under g_mutex.
 */
#include "platform/com/FailedCall.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace com {
namespace {

std::mutex g_mutex;
// Callers hold g_mutex while they use the reference. The object is never deleted, so a failure
// reported during program exit still finds it.
FailedCallHandler& Handler() {
    static auto* h = new FailedCallHandler;
    return *h;
}

const char* KnownText(HRESULT hr) {
    switch (hr) {
    case E_NOTIMPL:
        return "Not implemented";
    case E_NOINTERFACE:
        return "No such interface supported";
    case E_POINTER:
        return "Invalid pointer";
    case E_ABORT:
        return "Operation aborted";
    case E_FAIL:
        return "Unspecified error";
    case E_UNEXPECTED:
        return "Catastrophic failure";
    case E_ACCESSDENIED:
        return "Access is denied";
    case E_OUTOFMEMORY:
        return "Not enough memory";
    case E_INVALIDARG:
        return "The parameter is incorrect";
    case CO_E_NOTINITIALIZED:
        return "CoInitialize has not been called";
    case CO_E_DLLNOTFOUND:
        return "DLL for class not found";
    case CO_E_ERRORINDLL:
        return "Error in the DLL";
    case CO_E_CLASSSTRING:
        return "Invalid class string";
    case REGDB_E_CLASSNOTREG:
        return "Class not registered";
    case REGDB_E_READREGDB:
        return "Could not read key from registry";
    case CLASS_E_NOAGGREGATION:
        return "Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE:
        return "ClassFactory cannot supply requested class";
    case DISP_E_MEMBERNOTFOUND:
        return "Member not found";
    case DISP_E_UNKNOWNNAME:
        return "Unknown name";
    case DISP_E_TYPEMISMATCH:
        return "Type mismatch";
    case DISP_E_BADPARAMCOUNT:
        return "Invalid number of parameters";
    case DISP_E_OVERFLOW:
        return "Out of present range";
    case DISP_E_EXCEPTION:
        return "Exception occurred";
    default:
        return nullptr;
    }
}

} // namespace

std::string HResultText(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    std::string s = buf;
    // Codes without a text stay bare hex; E_FAIL gives "0x80004005 (Unspecified error)".
    if (const char* t = KnownText(hr))
        s += std::string(" (") + t + ")";
    return s;
}

std::string FailedCall::Message() const {
    std::string m = call + " failed: " + HResultText(hr);
    if (!description.empty())
        m += "\n" + description;
    return m;
}

FailedCallHandler SetFailedCallHandler(FailedCallHandler handler) {
    std::lock_guard lock(g_mutex);
    // The handler replaced is handed back so the caller can restore it later; installing an empty
    // one returns to the stderr report.
    return std::exchange(Handler(), std::move(handler));
}

FailedCallAnswer ReportFailedCall(std::string_view call, HRESULT hr, std::string_view description) {
    FailedCall report{std::string(call), hr, std::string(description)};
    FailedCallHandler handler;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that it runs with the mutex free: a handler may install another or report a
        // failure itself, which would deadlock under the lock.
        handler = Handler();
    }
    if (handler)
        return handler(report);
    std::fprintf(stderr, "folioport: %s\n", report.Message().c_str());
    return FailedCallAnswer::Stop;
}

// Success codes such as S_FALSE come back unchanged. A failed `hr` comes back too when the answer
// is not Stop, so callers still have to check the result.
HRESULT CheckCall(HRESULT hr, std::string_view call) {
    if (SUCCEEDED(hr))
        return hr;
    if (ReportFailedCall(call, hr) == FailedCallAnswer::Stop)
        throw ComError(hr, std::string(call) + " failed: " + HResultText(hr));
    return hr;
}

} // namespace com
