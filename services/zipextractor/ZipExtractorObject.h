// The zip extractor COM class.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/ZipExtractor.h"

#include <span>

// Implements one interface reachable in two ways: directly through Extract, or by name through
// IDispatch, where InvokeMember ends in the same Extract. The map answers IDispatch through
// IZipExtractor because the dual interface derives from it.
class CZipExtractor : public com::ObjectRoot,
                      public com::DispatchImpl<CZipExtractor, IZipExtractor> {
public:
    BEGIN_COM_MAP(CZipExtractor)
    COM_INTERFACE_ENTRY(IZipExtractor)
    COM_INTERFACE_ENTRY2(IDispatch, IZipExtractor)
    END_COM_MAP()

    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    // The two reserved numbers are part of the signature, so callers must pass them, but the
    // implementation ignores their values.
    HRESULT STDMETHODCALLTYPE Extract(BSTR archive, BSTR folder, LONG reserved1,
                                      LONG reserved2) override;
};
