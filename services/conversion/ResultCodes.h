// The result codes the conversion services report for the pipeline's statuses.
#pragma once

#include "services/conversion/PageImport.h"
#include "services/conversion/WebPage.h"
#include "services/interfaces/OfficeConverter.h"

namespace conversion {

// Turns the outcome of a page import or of an HTML page's preparation into the HRESULT the service
// reports, through two overloads that give the same trouble the same code, so that Locked and
// Encrypted both end as KIVCONV_E_PASSWORD.
inline HRESULT ConversionCode(ImportStatus st) {
    switch (st) {
    case ImportStatus::Ok:
        return S_OK;
    case ImportStatus::NoEngine:
        return KIVCONV_E_NOENGINE;
    case ImportStatus::TooLarge:
        return KIVCONV_E_TOOLARGE;
    case ImportStatus::Failed:
        return KIVCONV_E_SOURCE;
    case ImportStatus::Locked:
        return KIVCONV_E_PASSWORD;
    case ImportStatus::TimedOut:
        return KIVCONV_E_TIMEOUT;
    case ImportStatus::Stopped:
        return KIVCONV_E_STOPPED;
    case ImportStatus::WriteFailed:
        return KIVCONV_E_WRITE;
    }
    // Reached only by a value outside the enumeration, since every status above returns.
    return KIVCONV_E_ENGINE;
}

inline HRESULT ConversionCode(PageStatus st) {
    switch (st) {
    case PageStatus::Ok:
        return S_OK;
    case PageStatus::WriteFailed:
        return KIVCONV_E_WRITE;
    case PageStatus::Encrypted:
        return KIVCONV_E_PASSWORD;
    case PageStatus::Unsupported:
        return KIVCONV_E_UNSUPPORTED;
    case PageStatus::TooLarge:
        return KIVCONV_E_TOOLARGE;
    // Unreadable and Malformed arrive here, as would a status added later without its own case.
    default:
        return KIVCONV_E_SOURCE;
    }
}

} // namespace conversion
