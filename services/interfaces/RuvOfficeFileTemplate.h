// The converter interface that the office converter libraries implement and that the
// outside conversion services call: LoadFromFile and SaveToFile through the vtable.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"

inline constexpr IID IID_IRuvOfficeFileTemplate =
    com::MakeGuid("{65153F88-9DCD-47AC-8F6A-C2011EFE3349}");
// Event dispinterfaces declared with the interface; no converter fires them.
inline constexpr IID DIID__IRuvOfficeFileTemplateEvents =
    com::MakeGuid("{FA4C6A76-C77E-4B35-9F30-46E14FE00504}");
inline constexpr IID DIID__IRuvOfficeFileTemplateEvents2 =
    com::MakeGuid("{9953EC53-6FCF-44B0-ACF9-6BBB0FFD2F3E}");

inline constexpr DISPID DISPID_RuvLoadFromFile = 1;
inline constexpr DISPID DISPID_RuvSaveToFile = 2;
// OnProgress(nID, nPercent) and OnProgressEx(nID, nPercent, Cancel) of the two dispinterfaces.
inline constexpr DISPID DISPID_RuvOnProgress = 1;
inline constexpr DISPID DISPID_RuvOnProgressEx = 2;

struct IRuvOfficeFileTemplate : IDispatch {
    static constexpr IID Iid = IID_IRuvOfficeFileTemplate;
    virtual HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR sSrcFileName, BSTR sDstPath,
                                                   BSTR sXMLOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToFile(BSTR sDstFileName, BSTR sSrcPath,
                                                 BSTR sXMLOptions) = 0;
};
