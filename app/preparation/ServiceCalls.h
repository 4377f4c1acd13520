#pragma once

// Calls shared by the wrappers of the outside services (OfficeServices, ConverterServices).

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/FailedCall.h"

#include <string>
#include <string_view>

namespace AppServices::detail {

// A call on a service that was never created is a failed call like any other.
template <typename I> bool Present(const com::ComPtr<I>& p, std::string_view call) {
    if (p)
        return true;
    com::CheckCall(E_POINTER, call);
    return false;
}

// `iface` is the interface's name as the failed-call report shows it.
template <typename I>
void SetTempDirectoryOn(const com::ComPtr<I>& p, const std::string& folder,
                        std::string_view iface) {
    const std::string call = std::string(iface) + "::set_TempDirectory";
    if (Present(p, call))
        com::CheckCall(p->set_TempDirectory(com::Bstr(folder)), call);
}

template <typename I> std::string TempDirectoryOf(const com::ComPtr<I>& p, std::string_view iface) {
    const std::string call = std::string(iface) + "::get_TempDirectory";
    if (!Present(p, call))
        return {};
    com::Bstr folder;
    if (FAILED(com::CheckCall(p->get_TempDirectory(&folder), call)))
        return {};
    return folder.Utf8();
}

} // namespace AppServices::detail
