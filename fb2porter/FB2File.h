// CFB2File, the library's one creatable class: LoadFromFile turns a book into an unpacked
// WordprocessingML package and keeps the book's metadata text for GetAdditionalParam.
#pragma once

#include "fb2porter/FB2Ids.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Object.h"
#include "services/interfaces/ZipExtractor.h"

#include <string>

class CFB2File : public com::ObjectRoot,
                 public IFB2File,
                 public com::ConnectionPointContainerImpl,
                 public IProvideClassInfo2 {
public:
    BEGIN_COM_MAP(CFB2File)
    COM_INTERFACE_ENTRY(IFB2File)
    COM_INTERFACE_ENTRY2(IRuvOfficeFileTemplate, IFB2File)
    COM_INTERFACE_ENTRY2(IDispatch, IFB2File)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    COM_INTERFACE_ENTRY(IProvideClassInfo2)
    COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)
    END_COM_MAP()

    CFB2File();
    HRESULT FinalConstruct();
    void FinalRelease();

    // IDispatch: names and calls of SetAdditionalParam and GetAdditionalParam only.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* argErr) override;

    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR sSrcFileName, BSTR sDstPath,
                                           BSTR sXMLOptions) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR sDstFileName, BSTR sSrcPath,
                                         BSTR sXMLOptions) override;
    HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) override;
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) override;

    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

private:
    com::ComPtr<IZipExtractor> zipExtractor_;
    std::u16string metadata_;
};
