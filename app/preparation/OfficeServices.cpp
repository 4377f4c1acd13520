/*
 * Wraps the format checker and the office-file object, and holds the shared routine that creates
 * service objects. Calls that answer an HRESULT give E_POINTER when there is no object, while the
 * setters and parse controls do nothing then and drop their results. Property reads go through
 * CheckCall and fall back to a zero, false or empty value when it returns a failure. ImagesCount
 * is built on GetAdditionalParam and converts whatever type comes back.
 */
#include "app/preparation/OfficeServices.h"

#include "app/preparation/ServiceCalls.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/FailedCall.h"

namespace AppServices {

namespace {

// In-process server, in-process handler, local server and remote server.
constexpr DWORD kAnyServer = 0x17;

} // namespace

using detail::Present;

// Creates the object as plain IUnknown, has OleRun bring it to the running state, and only then
// asks for the wanted interface. The out pointer is cleared first, so it is null on each early
// failure after that. On success the caller owns the reference that QueryInterface added.
HRESULT CreateOutsideService(REFCLSID clsid, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    com::ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, kAnyServer, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr))
        return hr;
    if (!object)
        return E_NOINTERFACE;
    hr = OleRun(object);
    if (FAILED(hr))
        return hr;
    return object->QueryInterface(iid, ppv);
}

// ---- format checker -------------------------------------------------------------------------

HRESULT KivOfficeFormatChecker::Create() {
    return CreateOutsideService(CLSID_CKivOfficeFormatChecker, p_);
}

// The code is zeroed before the object is tested, so a caller that ignores the result reads 0 and
// not an old value.
HRESULT KivOfficeFormatChecker::GetFileFormat(const std::string& path, LONG* code) const {
    if (!code)
        return E_POINTER;
    *code = 0;
    if (!p_)
        return E_POINTER;
    return p_->GetFileFormat(com::Bstr(path), code);
}

// ---- office-file object ---------------------------------------------------------------------

KivOfficeFile KivOfficeFile::FromUnknown(IUnknown* object) {
    KivOfficeFile file;
    // The result is not tested because a failed QueryInterface leaves the pointer null. Callers
    // such as HoldDocument test the returned wrapper instead.
    if (object)
        object->QueryInterface(IID_PPV_ARGS(&file.p_));
    return file;
}

HRESULT KivOfficeFile::Create(const std::string& tempDirectory) {
    HRESULT hr = CreateOutsideService(CLSID_CKivOfficeFile, p_);
    if (FAILED(hr))
        return hr;
    // An empty folder leaves the object's own setting alone. The answer is still the result of the
    // creation, whatever becomes of the folder.
    if (!tempDirectory.empty())
        SetTempDirectory(tempDirectory);
    return hr;
}

HRESULT KivOfficeFile::OpenFile(const std::string& path, const std::string& password) const {
    if (!p_)
        return E_POINTER;
    return p_->OpenFile(com::Bstr(path), com::Bstr(password));
}

HRESULT KivOfficeFile::StartParse() const {
    return p_ ? p_->StartParse() : E_POINTER;
}

// Without an object the two sizes are left unwritten, so test the result before using them.
HRESULT KivOfficeFile::GetPageSize(LONG page, double* widthMm, double* heightMm) const {
    return p_ ? p_->GetPageSize(page, widthMm, heightMm) : E_POINTER;
}

HRESULT KivOfficeFile::ReadPage(LONG page, com::ComPtr<IUnknown>& frame) const {
    // Drops the caller's previous frame first, so a missing object cannot leave an old page
    // looking like the new one.
    frame.Reset();
    return p_ ? p_->ReadPage(page, &frame) : E_POINTER;
}

HRESULT KivOfficeFile::DrawPage(LONG page, IUnknown* frame) const {
    return p_ ? p_->DrawPage(page, frame) : E_POINTER;
}

HRESULT KivOfficeFile::PrintPage(LONG page, LONG* deviceContext,
                                 const std::u16string& settings) const {
    return p_ ? p_->PrintPage(page, deviceContext, com::Bstr(settings)) : E_POINTER;
}

void KivOfficeFile::SetWidth(LONG width) const {
    if (p_)
        p_->set_Width(width);
}

void KivOfficeFile::SetHeight(LONG height) const {
    if (p_)
        p_->set_Height(height);
}

void KivOfficeFile::SetResizeMode(LONG mode) const {
    if (p_)
        p_->set_ResizeMode(mode);
}

void KivOfficeFile::StopParse() const {
    if (p_)
        p_->StopParse();
}

void KivOfficeFile::SuspendParse() const {
    if (p_)
        p_->SuspendParse();
}

void KivOfficeFile::ResumeParse() const {
    if (p_)
        p_->ResumeParse();
}

void KivOfficeFile::CloseFile() const {
    if (p_)
        p_->CloseFile();
}

void KivOfficeFile::SetTempDirectory(const std::string& folder) const {
    detail::SetTempDirectoryOn(p_, folder, "IKivOfficeFile");
}

std::string KivOfficeFile::TempDirectory() const {
    return detail::TempDirectoryOf(p_, "IKivOfficeFile");
}

void KivOfficeFile::SetPassword(const std::string& password) const {
    if (Present(p_, "IKivOfficeFile::set_Password"))
        com::CheckCall(p_->set_Password(com::Bstr(password)), "IKivOfficeFile::set_Password");
}

LONG KivOfficeFile::Permissions() const {
    LONG permissions = 0;
    if (Present(p_, "IKivOfficeFile::get_Permissions") &&
        FAILED(
            com::CheckCall(p_->get_Permissions(&permissions), "IKivOfficeFile::get_Permissions")))
        permissions = 0;
    return permissions;
}

// A result of 0 can also mean that the call failed and the program went on, so it does not prove
// that the document is empty.
LONG KivOfficeFile::GetPageCount() const {
    LONG count = 0;
    if (Present(p_, "IKivOfficeFile::GetPageCount") &&
        FAILED(com::CheckCall(p_->GetPageCount(&count), "IKivOfficeFile::GetPageCount")))
        count = 0;
    return count;
}

bool KivOfficeFile::IsParseFileComplete() const {
    VARIANT_BOOL complete = VARIANT_FALSE;
    if (Present(p_, "IKivOfficeFile::get_IsParseFileComplete") &&
        FAILED(com::CheckCall(p_->get_IsParseFileComplete(&complete),
                              "IKivOfficeFile::get_IsParseFileComplete")))
        return false;
    // Compared with VARIANT_FALSE because VARIANT_TRUE is -1; this way a service that writes 1
    // also counts as complete.
    return complete != VARIANT_FALSE;
}

com::Variant KivOfficeFile::GetAdditionalParam(const std::string& name) const {
    com::Variant value;
    if (Present(p_, "IKivOfficeFile::GetAdditionalParam") &&
        FAILED(com::CheckCall(p_->GetAdditionalParam(com::Bstr(name), &value),
                              "IKivOfficeFile::GetAdditionalParam")))
        VariantClear(&value);
    return value;
}

// The value is converted in place to a 32-bit integer: the text "12" gives 12, an empty variant
// gives 0, and text that is no number fails the conversion and also gives 0.
LONG KivOfficeFile::ImagesCount() const {
    com::Variant value = GetAdditionalParam("ImagesCount");
    if (FAILED(VariantChangeType(&value, &value, 0, VT_I4)))
        return 0;
    return value.lVal;
}

} // namespace AppServices
