/*
 * Keeps COM objects by document id in a map that several threads may use at once. Late-bound calls
 * arrive at InvokeMember, which unpacks the arguments and forwards to the same four methods that
 * vtable callers use. Those methods hold the mutex around map access but let go of removed
 * references only after unlocking, since a release can run foreign code that calls back into the
 * cache.
 */
#include "services/officeconverter/OfficeFilesCache.h"

std::span<const com::DispatchName> CKivOfficeFilesCache::DispatchNames() {
    static const com::DispatchName names[] = {{u"AddFile", DISPID_CacheAddFile},
                                              {u"GetFile", DISPID_CacheGetFile},
                                              {u"RemoveFile", DISPID_CacheRemoveFile},
                                              {u"RemoveAll", DISPID_CacheRemoveAll}};
    return names;
}

HRESULT CKivOfficeFilesCache::InvokeMember(DISPID id, WORD flags, com::DispArgs& args,
                                           VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    LONG fileId = 0;
    HRESULT hr = S_OK;
    // The method's own HRESULT goes back as the call's value while the call itself succeeds, so a
    // script sees S_FALSE from RemoveFile as a number, not as an error.
    auto answer = [&](HRESULT value) {
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return S_OK;
    };
    switch (id) {
    case DISPID_CacheAddFile: {
        if (FAILED(hr = args.Expect(2)) || FAILED(hr = args.GetLong(0, fileId, argErr)))
            return hr;
        com::Variant file;
        if (FAILED(hr = args.Get(1, VT_UNKNOWN, &file, argErr)))
            return hr;
        return answer(AddFile(fileId, file.punkVal));
    }
    case DISPID_CacheGetFile: {
        if (FAILED(hr = args.Expect(1)) || FAILED(hr = args.GetLong(0, fileId, argErr)))
            return hr;
        IUnknown* file = nullptr;
        if (FAILED(hr = GetFile(fileId, &file)))
            return hr;
        // The reference from GetFile passes to the caller's variant; with no variant it has to be
        // released here. It is not null, because AddFile refuses null objects.
        if (result) {
            VariantInit(result);
            result->vt = VT_UNKNOWN;
            result->punkVal = file;
        } else {
            file->Release();
        }
        return S_OK;
    }
    case DISPID_CacheRemoveFile:
        if (FAILED(hr = args.Expect(1)) || FAILED(hr = args.GetLong(0, fileId, argErr)))
            return hr;
        return answer(RemoveFile(fileId));
    case DISPID_CacheRemoveAll:
        if (FAILED(hr = args.Expect(0)))
            return hr;
        return answer(RemoveAll());
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKivOfficeFilesCache::AddFile(LONG id, IUnknown* file) {
    if (!file)
        return E_POINTER;
    com::ComPtr<IUnknown> old;
    {
        std::lock_guard lock(mutex_);
        auto& slot = files_[id];
        old = std::move(slot);
        slot = file;
    }
    return S_OK; // `old` is released outside the lock: its release may call back in
}

HRESULT CKivOfficeFilesCache::GetFile(LONG id, IUnknown** file) {
    if (!file)
        return E_POINTER;
    *file = nullptr;
    std::lock_guard lock(mutex_);
    auto it = files_.find(id);
    if (it == files_.end())
        return KIVCACHE_E_NOTFOUND;
    return it->second.CopyTo(file);
}

HRESULT CKivOfficeFilesCache::RemoveFile(LONG id) {
    // Declared before the lock, so it is destroyed after it: the mutex is free again when the
    // object is released.
    com::ComPtr<IUnknown> old;
    std::lock_guard lock(mutex_);
    auto it = files_.find(id);
    if (it == files_.end())
        return S_FALSE;
    old = std::move(it->second);
    files_.erase(it);
    return S_OK;
}

HRESULT CKivOfficeFilesCache::RemoveAll() {
    std::map<LONG, com::ComPtr<IUnknown>> old;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the map in one step; the objects go when `old` leaves scope, past the
        // lock.
        old.swap(files_);
    }
    return S_OK;
}

void CKivOfficeFilesCache::FinalRelease() {
    RemoveAll();
}
