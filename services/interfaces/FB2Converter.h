// The FictionBook converter library's class and interface: the services activate it by this
// class id through the registration, never by linking the library.
#pragma once

#include "platform/com/Guid.h"
#include "services/interfaces/RuvOfficeFileTemplate.h"

inline constexpr CLSID CLSID_CFB2File = com::MakeGuid("{8ECA9D11-4B18-439E-9B3B-69FFBE5D9FC5}");
inline constexpr IID IID_IFB2File = com::MakeGuid("{FD45D492-F30C-469A-9740-76C72D76BDB4}");
inline constexpr IID DIID__IFB2FileEvents = com::MakeGuid("{1A4E4CEB-A728-438C-91E3-73C3A1FB7574}");
// The type library identifier, which is also the application identifier.
inline constexpr GUID LIBID_fb2porter = com::MakeGuid("{C65A918C-5163-4F9F-ACBF-F1FFFE997801}");
inline constexpr GUID APPID_fb2porter = LIBID_fb2porter;

// LoadFromFile's answer for a book past a bound on what one conversion may make (its tables'
// spans); E_ABORT answers a conversion stopped through the parameter "Stop".
inline constexpr HRESULT FB2_E_TOOLARGE = FOLIOPORT_HR(0x80040801);

inline constexpr DISPID DISPID_FB2ParamName = 0;
inline constexpr DISPID DISPID_FB2ParamValue = 1;
inline constexpr DISPID DISPID_FB2SetAdditionalParam = 10;
inline constexpr DISPID DISPID_FB2GetAdditionalParam = 20;

struct IFB2File : IRuvOfficeFileTemplate {
    static constexpr IID Iid = IID_IFB2File;
    virtual HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) = 0;
};
