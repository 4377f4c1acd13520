// What the program holds and calls of the office-file service (officefile.so): the format
// checker and one office-file object per open document.
//
// The wrappers hold one counted reference each. Calls whose answer steers the caller
// (reading a format code, opening, starting the parse, reading or drawing a page, the page
// size, printing) answer the HRESULT for the caller to test; calls the program makes without
// a test (sizes, stopping, closing) answer nothing; the other calls go through the
// failed-call report (platform/com/FailedCall.h): a Stop answer raises com::ComError, a
// Continue answer gives the stated fallback.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "services/interfaces/OfficeFile.h"

#include <string>

namespace AppServices {

// Creates an outside service as the main window does: CoCreateInstance of IUnknown in any
// server context, OleRun, then QueryInterface for `iid`. On failure *ppv is null.
HRESULT CreateOutsideService(REFCLSID clsid, REFIID iid, void** ppv);

template <typename I> HRESULT CreateOutsideService(REFCLSID clsid, com::ComPtr<I>& out) {
    out.Reset();
    return CreateOutsideService(clsid, IidOf<I>(), reinterpret_cast<void**>(&out));
}

class KivOfficeFormatChecker {
public:
    KivOfficeFormatChecker() = default;
    explicit KivOfficeFormatChecker(IKivOfficeFormatChecker* checker) : p_(checker) {}

    // Creates CKivOfficeFormatChecker through its registration.
    HRESULT Create();
    IKivOfficeFormatChecker* Get() const { return p_.Get(); }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { p_.Reset(); }

    // S_OK with the file's format code; *code is 0 otherwise.
    HRESULT GetFileFormat(const std::string& path, LONG* code) const;

private:
    com::ComPtr<IKivOfficeFormatChecker> p_;
};

class KivOfficeFile {
public:
    KivOfficeFile() = default;
    explicit KivOfficeFile(IKivOfficeFile* file) : p_(file) {}
    // Any interface of an office-file object; empty when it is not one.
    static KivOfficeFile FromUnknown(IUnknown* object);

    // Creates CKivOfficeFile through its registration and gives it its temporary folder
    // (when one is given). The object is not opened.
    HRESULT Create(const std::string& tempDirectory = {});
    IKivOfficeFile* Get() const { return p_.Get(); }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { p_.Reset(); }

    // Tested by the caller.
    HRESULT OpenFile(const std::string& path, const std::string& password = {}) const;
    HRESULT StartParse() const;
    HRESULT GetPageSize(LONG page, double* widthMm, double* heightMm) const;
    HRESULT ReadPage(LONG page, com::ComPtr<IUnknown>& frame) const;
    HRESULT DrawPage(LONG page, IUnknown* frame) const;
    HRESULT PrintPage(LONG page, LONG* deviceContext, const std::u16string& settings) const;

    // Made without a test.
    void SetWidth(LONG width) const;
    void SetHeight(LONG height) const;
    void SetResizeMode(LONG mode) const;
    void StopParse() const;
    void SuspendParse() const;
    void ResumeParse() const;
    void CloseFile() const;

    // Reported calls.
    void SetTempDirectory(const std::string& folder) const;
    std::string TempDirectory() const; // "" after a continued failure
    void SetPassword(const std::string& password) const;
    LONG Permissions() const;         // 0 after a continued failure
    LONG GetPageCount() const;        // 0 after a continued failure
    bool IsParseFileComplete() const; // false after a continued failure
    com::Variant GetAdditionalParam(const std::string& name) const; // empty after one
    // "ImagesCount" as a 32-bit integer (0 when the answer is not a number).
    LONG ImagesCount() const;

private:
    com::ComPtr<IKivOfficeFile> p_;
};

} // namespace AppServices
