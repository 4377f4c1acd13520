/*
 * Wraps the files cache and the converter so that callers need not test for a missing object or
 * handle raw results. Each class holds one COM pointer, which is null until Create succeeds or a
 * pointer is passed in. The calls differ in how they treat failure: Start hands its HRESULT back,
 * AddFile and Stop drop theirs, and the others pass it to CheckCall under the name of the
 * interface and method. The cache is handed to the converter through SetOfficeFilesCache.
 */
#include "app/preparation/ConverterServices.h"

#include "app/preparation/ServiceCalls.h"
#include "platform/com/Bstr.h"
#include "platform/com/FailedCall.h"

namespace AppServices {

using detail::Present;

// ---- files cache ----------------------------------------------------------------------------

HRESULT KivOfficeFilesCache::Create() {
    return CreateOutsideService(CLSID_CKivOfficeFilesCache, p_);
}

// The result is dropped, so a caller that must know whether the file was stored has to ask with
// GetFile.
void KivOfficeFilesCache::AddFile(LONG id, IUnknown* file) const {
    if (p_)
        p_->AddFile(id, file);
}

com::ComPtr<IUnknown> KivOfficeFilesCache::GetFile(LONG id) const {
    com::ComPtr<IUnknown> file;
    // On failure the pointer is reset, so callers have just null to test for. On success the
    // returned pointer owns its own reference.
    if (Present(p_, "IKivOfficeFilesCache::GetFile") &&
        FAILED(com::CheckCall(p_->GetFile(id, &file), "IKivOfficeFilesCache::GetFile")))
        file.Reset();
    return file;
}

void KivOfficeFilesCache::RemoveFile(LONG id) const {
    if (Present(p_, "IKivOfficeFilesCache::RemoveFile"))
        com::CheckCall(p_->RemoveFile(id), "IKivOfficeFilesCache::RemoveFile");
}

void KivOfficeFilesCache::RemoveAll() const {
    if (Present(p_, "IKivOfficeFilesCache::RemoveAll"))
        com::CheckCall(p_->RemoveAll(), "IKivOfficeFilesCache::RemoveAll");
}

// ---- converter ------------------------------------------------------------------------------

HRESULT KivOfficeUniversalConverter::Create() {
    return CreateOutsideService(CLSID_CKivOfficeUniversalConverter, p_);
}

// Without a converter the answer is E_POINTER, which callers can treat like any other refused
// start. The temporary BSTR lives until the call returns.
HRESULT KivOfficeUniversalConverter::Start(const std::u16string& taskXml) const {
    return p_ ? p_->Start(com::Bstr(taskXml)) : E_POINTER;
}

void KivOfficeUniversalConverter::Stop() const {
    if (p_)
        p_->Stop();
}

void KivOfficeUniversalConverter::SetTempDirectory(const std::string& folder) const {
    detail::SetTempDirectoryOn(p_, folder, "IKivOfficeUniversalConverter");
}

std::string KivOfficeUniversalConverter::TempDirectory() const {
    return detail::TempDirectoryOf(p_, "IKivOfficeUniversalConverter");
}

void KivOfficeUniversalConverter::SetOfficeFilesCache(const KivOfficeFilesCache& cache) const {
    if (Present(p_, "IKivOfficeUniversalConverter::set_OfficeFilesCache"))
        com::CheckCall(p_->set_OfficeFilesCache(cache.Get()),
                       "IKivOfficeUniversalConverter::set_OfficeFilesCache");
}

} // namespace AppServices
