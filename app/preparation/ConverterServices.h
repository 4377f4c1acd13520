// What the program holds and calls of the batch conversion service (officeconverter.so):
// the converter that runs task XML in the background and reports by events, and the files
// cache that keeps each open document's office-file object under the document's id.
//
// Same conventions as OfficeServices.h: tested calls answer their HRESULT, untested ones
// answer nothing, the rest go through the failed-call report.
#pragma once

#include "app/preparation/OfficeServices.h"
#include "services/interfaces/OfficeConverter.h"

#include <string>

namespace AppServices {

class KivOfficeFilesCache {
public:
    KivOfficeFilesCache() = default;
    explicit KivOfficeFilesCache(IKivOfficeFilesCache* cache) : p_(cache) {}

    HRESULT Create();
    IKivOfficeFilesCache* Get() const { return p_.Get(); }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { p_.Reset(); }

    // Made without a test.
    void AddFile(LONG id, IUnknown* file) const;
    // Reported calls.
    com::ComPtr<IUnknown> GetFile(LONG id) const; // null after a continued failure
    void RemoveFile(LONG id) const;
    void RemoveAll() const;

private:
    com::ComPtr<IKivOfficeFilesCache> p_;
};

class KivOfficeUniversalConverter {
public:
    KivOfficeUniversalConverter() = default;
    explicit KivOfficeUniversalConverter(IKivOfficeUniversalConverter* converter) : p_(converter) {}

    HRESULT Create();
    IKivOfficeUniversalConverter* Get() const { return p_.Get(); }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { p_.Reset(); }

    // S_OK when the run started; any other answer means no run.
    HRESULT Start(const std::u16string& taskXml) const;
    // Made without a test; OnComplete still follows.
    void Stop() const;

    // Reported calls.
    void SetTempDirectory(const std::string& folder) const;
    std::string TempDirectory() const; // "" after a continued failure
    void SetOfficeFilesCache(const KivOfficeFilesCache& cache) const;

private:
    com::ComPtr<IKivOfficeUniversalConverter> p_;
};

} // namespace AppServices
