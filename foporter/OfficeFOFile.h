// COfficeFOFile: turns an unpacked WordprocessingML package into enciphered XSL-FO, with
// the session key handed out wrapped through GetAdditionalParam("Password").
#pragma once

#include "foporter/FoporterIds.h"
#include "foporter/XMLEncoder.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"
#include "services/interfaces/RuvOfficeFileTemplate.h"

#include <span>
#include <string>
#include <string_view>

struct IOfficeFOFile : IRuvOfficeFileTemplate {
    static constexpr IID Iid = IID_IOfficeFOFile;
    virtual HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFOXml(BSTR SrcFile, BSTR* FOXML) = 0;
};

class COfficeFOFile : public com::ObjectRoot,
                      public com::DispatchImpl<COfficeFOFile, IOfficeFOFile>,
                      public com::SupportErrorInfoImpl<IID_IOfficeFOFile>,
                      public com::ConnectionPointContainerImpl,
                      public com::ProvideClassInfo2Impl<COfficeFOFile, CLSID_COfficeFOFile> {
public:
    COfficeFOFile();
    ~COfficeFOFile();

    BEGIN_COM_MAP(COfficeFOFile)
    COM_INTERFACE_ENTRY(IOfficeFOFile)
    COM_INTERFACE_ENTRY2(IRuvOfficeFileTemplate, IOfficeFOFile)
    COM_INTERFACE_ENTRY2(IDispatch, IOfficeFOFile)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    COM_INTERFACE_ENTRY(IProvideClassInfo2)
    COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)
    END_COM_MAP()

    HRESULT FinalConstruct();

    // IRuvOfficeFileTemplate
    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR sSrcFileName, BSTR sDstPath,
                                           BSTR sXMLOptions) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR sDstFileName, BSTR sSrcPath,
                                         BSTR sXMLOptions) override;
    // IOfficeFOFile
    HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) override;
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) override;
    HRESULT STDMETHODCALLTYPE GetFOXml(BSTR SrcFile, BSTR* FOXML) override;

    // IDispatch: the names and members that IOfficeFOFile itself declares.
    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    // Loads the stylesheet from the module's "CRPT" 208 resource; called once at
    // construction.
    HRESULT LoadStylesheet();
    // The same from given resource bytes and decoder key record (the resource of another
    // build, or a test's own stylesheet).
    HRESULT LoadStylesheetFrom(std::string_view resource, std::string_view decoderRecord);
    bool HasStylesheet() const { return m_stylesheet != nullptr; }

    // Package folder and destination file name to FO text.
    HRESULT Convert(std::u16string_view folder, std::u16string_view destination,
                    std::u16string& fo);

    MSXML2::IXMLDOMDocument3Ptr& PackageDom() { return m_packageDom; }
    const CXMLEncoder& Encoder() const { return m_encoder; }

private:
    MSXML2::IXMLDOMDocument3Ptr m_stylesheet;
    MSXML2::IXMLDOMDocument3Ptr m_packageDom;
    CXMLEncoder m_encoder;
};
