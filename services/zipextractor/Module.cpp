// The zip extractor service module.
#include "platform/com/Module.h"
#include "services/zipextractor/ZipExtractorObject.h"

namespace {

// The same identifier appears in the type library description and in the module settings below, so
// both refer to one library.
inline constexpr GUID LIBID_ZipExtractor = com::MakeGuid("{F8D5B369-5A74-4313-9C84-C986BB907783}");

// Describes a dual interface that derives from IDispatch with one method, and a creatable class
// whose default interface it is. The argument names are listed in call order.
const com::TypeLibDesc kTypeLib = {
    LIBID_ZipExtractor,
    "ZipExtractor",
    "ZipExtractor 1.0 Type Library",
    1,
    0,
    {
        com::TypeDesc{IID_IZipExtractor,
                      "IZipExtractor",
                      "IZipExtractor Interface",
                      TKIND_INTERFACE,
                      TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
                      {com::MemberDesc{DISPID_ZipExtract,
                                       "Extract",
                                       {"archive", "folder", "reserved1", "reserved2"},
                                       "method Extract"}},
                      {com::ImplTypeDesc{IID_IDispatch}}},
        com::TypeDesc{CLSID_ZipExtractor,
                      "ZipExtractor",
                      "ZipExtractor Class",
                      TKIND_COCLASS,
                      TYPEFLAG_FCANCREATE,
                      {},
                      {com::ImplTypeDesc{IID_IZipExtractor, IMPLTYPEFLAG_FDEFAULT}}},
    }};

// Serves as the class entry's creation callback. The outer object is handed on, so the object
// template decides how to answer a request for aggregation.
HRESULT CreateZipExtractor(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CZipExtractor>::CreateInstance(module, outer, iid, ppv);
}

// Ties the class identifier to its creation function, its versioned and version-independent
// ProgIDs and the "Both" threading model.
const com::ClassEntry kClasses[] = {
    {&CLSID_ZipExtractor, &CreateZipExtractor, "ZipExtractor Object", "Folioport.ZipExtractor.1",
     "Folioport.ZipExtractor", "Both", true},
};

com::ServerModule
    g_module({.classes = kClasses, .libid = &LIBID_ZipExtractor, .typeLib = &kTypeLib});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
