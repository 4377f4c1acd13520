// The zip extractor COM class.
#pragma once

#include "platform/com/Object.h"
#include "services/interfaces/ZipExtractor.h"

class CZipExtractor : public com::ObjectRoot, public IZipExtractor {
public:
    BEGIN_COM_MAP(CZipExtractor)
    COM_INTERFACE_ENTRY(IZipExtractor)
    COM_INTERFACE_ENTRY2(IDispatch, IZipExtractor)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* argErr) override;

    HRESULT STDMETHODCALLTYPE Extract(BSTR archive, BSTR folder, LONG reserved1,
                                      LONG reserved2) override;
};
