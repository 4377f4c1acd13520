// CKivOfficeFilesCache: the open documents' office-file objects by document id.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/OfficeConverter.h"

#include <map>
#include <mutex>
#include <span>

// DispatchImpl takes the class itself as a template argument, so it can reach DispatchNames and
// InvokeMember below without virtual calls.
class CKivOfficeFilesCache : public com::ObjectRoot,
                             public com::DispatchImpl<CKivOfficeFilesCache, IKivOfficeFilesCache> {
public:
    BEGIN_COM_MAP(CKivOfficeFilesCache)
    COM_INTERFACE_ENTRY(IKivOfficeFilesCache)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFilesCache)
    END_COM_MAP()

    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    HRESULT STDMETHODCALLTYPE AddFile(LONG id, IUnknown* file) override;
    // Answers KIVCACHE_E_NOTFOUND with a null `file` for an unknown id, and otherwise hands out a
    // reference the caller must release.
    HRESULT STDMETHODCALLTYPE GetFile(LONG id, IUnknown** file) override;
    HRESULT STDMETHODCALLTYPE RemoveFile(LONG id) override;
    HRESULT STDMETHODCALLTYPE RemoveAll() override;

    void FinalRelease();

private:
    std::mutex mutex_;
    // Guarded by mutex_. Holds one reference per id; adding under a used id replaces the old
    // object.
    std::map<LONG, com::ComPtr<IUnknown>> files_;
};
