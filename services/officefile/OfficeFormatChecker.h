// CKivOfficeFormatChecker: names a file's format from its content.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/OfficeFile.h"

// A COM object with one method of its own, GetFileFormat, reachable in two ways: directly through
// the interface, or late-bound through IDispatch, where DispatchNames supplies the member names
// and InvokeMember serves a call by its DISPID.
class CKivOfficeFormatChecker
    : public com::ObjectRoot,
      public com::DispatchImpl<CKivOfficeFormatChecker, IKivOfficeFormatChecker> {
public:
    BEGIN_COM_MAP(CKivOfficeFormatChecker)
    COM_INTERFACE_ENTRY(IKivOfficeFormatChecker)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFormatChecker)
    END_COM_MAP()

    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    HRESULT STDMETHODCALLTYPE GetFileFormat(BSTR path, LONG* code) override;
};
