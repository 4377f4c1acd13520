// CFB2File, the library's one creatable class: LoadFromFile turns a book into an unpacked
// WordprocessingML package and keeps the book's metadata text for GetAdditionalParam.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/FB2Converter.h"
#include "services/interfaces/ZipExtractor.h"

#include <atomic>
#include <span>
#include <string>

class CFB2File : public com::ObjectRoot,
                 public com::DispatchImpl<CFB2File, IFB2File>,
                 public com::ConnectionPointContainerImpl,
                 public com::ProvideClassInfo2Impl<CFB2File, CLSID_CFB2File> {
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

    // Late binding knows the parameter methods and their argument names only; the conversion
    // is reached through the vtable.
    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR sSrcFileName, BSTR sDstPath,
                                           BSTR sXMLOptions) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR sDstFileName, BSTR sSrcPath,
                                         BSTR sXMLOptions) override;
    HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) override;
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) override;

private:
    com::ComPtr<IZipExtractor> zipExtractor_;
    std::u16string metadata_;
    // "Stop" may come from another thread while LoadFromFile runs.
    std::atomic<bool> stop_{false};
};
