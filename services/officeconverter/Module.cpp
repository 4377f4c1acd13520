// The batch conversion service module: the converter and the files cache.
#include "platform/com/Module.h"
#include "services/officeconverter/OfficeFilesCache.h"
#include "services/officeconverter/UniversalConverter.h"

namespace {

// The parameter list is moved into the descriptor, and the event's name fills the last field as
// well, where the converter's methods carry a text such as "method Start".
com::MemberDesc Event(DISPID id, const char* name, std::vector<std::string> params) {
    return com::MemberDesc{id, name, std::move(params), name};
}

// Type information that clients read to find members and their ids. The ids and the parameter
// order must agree with what the objects answer: CKivOfficeFilesCache reads nId as argument 0 and
// pFile as argument 1 of AddFile. The two FDUAL interfaces can be called through the vtable or
// through IDispatch, while the events interface is dispatch-only. In the converter's class entry
// IMPLTYPEFLAG_FSOURCE marks that interface as one the object calls and the client implements.
// Published ids are a contract, since clients bind to them.
const com::TypeLibDesc kTypeLib = {
    LIBID_KivOfficeUniversalConverter,
    "KivOfficeUniversalConverter",
    "KivOfficeUniversalConverter 1.0 Type Library",
    1,
    0,
    {
        com::TypeDesc{
            IID_IKivOfficeUniversalConverter,
            "IKivOfficeUniversalConverter",
            "IKivOfficeUniversalConverter Interface",
            TKIND_INTERFACE,
            TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
            {com::MemberDesc{DISPID_ConvTempDirectory, "TempDirectory", {}, "property"},
             com::MemberDesc{DISPID_ConvOfficeFilesCache, "OfficeFilesCache", {}, "property"},
             com::MemberDesc{DISPID_ConvStart, "Start", {"TaskXml"}, "method Start"},
             com::MemberDesc{DISPID_ConvStop, "Stop", {}, "method Stop"}},
            {com::ImplTypeDesc{IID_IDispatch}}},
        com::TypeDesc{IID_IKivOfficeFilesCache,
                      "IKivOfficeFilesCache",
                      "IKivOfficeFilesCache Interface",
                      TKIND_INTERFACE,
                      TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
                      {com::MemberDesc{DISPID_CacheAddFile, "AddFile", {"nId", "pFile"}, ""},
                       com::MemberDesc{DISPID_CacheGetFile, "GetFile", {"nId"}, ""},
                       com::MemberDesc{DISPID_CacheRemoveFile, "RemoveFile", {"nId"}, ""},
                       com::MemberDesc{DISPID_CacheRemoveAll, "RemoveAll", {}, ""}},
                      {com::ImplTypeDesc{IID_IDispatch}}},
        com::TypeDesc{
            DIID__IKivOfficeUniversalConverterEvents,
            "_IKivOfficeUniversalConverterEvents",
            "_IKivOfficeUniversalConverterEvents Interface",
            TKIND_DISPATCH,
            0,
            {Event(DISPID_ConvOnProcess, "OnProcess", {"lPercent"}),
             Event(DISPID_ConvOnErrorWide, "OnErrorWide", {"XmlDescription", "Cancel"}),
             Event(DISPID_ConvOnComplete, "OnComplete", {}),
             Event(DISPID_ConvOnDestinationFileStart, "OnDestinationFileStart", {"nId"}),
             Event(DISPID_ConvOnDestinationFileComplete, "OnDestinationFileComplete", {"nId"}),
             Event(DISPID_ConvOnProcessFile, "OnProcessFile", {"lPercent", "nId"}),
             Event(DISPID_ConvOnError, "OnError", {"nError", "nFileId"})},
            {}},
        com::TypeDesc{CLSID_CKivOfficeUniversalConverter,
                      "CKivOfficeUniversalConverter",
                      "CKivOfficeUniversalConverter Class",
                      TKIND_COCLASS,
                      TYPEFLAG_FCANCREATE,
                      {},
                      {com::ImplTypeDesc{IID_IKivOfficeUniversalConverter, IMPLTYPEFLAG_FDEFAULT},
                       com::ImplTypeDesc{DIID__IKivOfficeUniversalConverterEvents,
                                         IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
        com::TypeDesc{CLSID_CKivOfficeFilesCache,
                      "CKivOfficeFilesCache",
                      "CKivOfficeFilesCache Class",
                      TKIND_COCLASS,
                      TYPEFLAG_FCANCREATE,
                      {},
                      {com::ImplTypeDesc{IID_IKivOfficeFilesCache, IMPLTYPEFLAG_FDEFAULT}}},
    }};

// A plain function with the signature the class table expects; it binds the template's
// CreateInstance to one component. `outer` is the aggregating object in COM, null for an ordinary
// creation, and is passed on unchanged.
HRESULT CreateConverter(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CKivOfficeUniversalConverter>::CreateInstance(module, outer, iid, ppv);
}
HRESULT CreateCache(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CKivOfficeFilesCache>::CreateInstance(module, outer, iid, ppv);
}

// Each row ties a class id to its creator and to two ProgIDs, the one ending in .1 naming this
// version and the other staying the same across versions. "Both" is the COM threading model that
// lets an object live in either kind of apartment, so calls can come from several threads; the
// cache guards its map with a mutex.
const com::ClassEntry kClasses[] = {
    {&CLSID_CKivOfficeUniversalConverter, &CreateConverter, "CKivOfficeUniversalConverter Object",
     "KivOfficeUniversalConverter.CKivOfficeUniversalConverter.1",
     "KivOfficeUniversalConverter.CKivOfficeUniversalConverter", "Both", true},
    {&CLSID_CKivOfficeFilesCache, &CreateCache, "CKivOfficeFilesCache Object",
     "KivOfficeUniversalConverter.CKivOfficeFilesCache.1",
     "KivOfficeUniversalConverter.CKivOfficeFilesCache", "Both", true},
};

// Stores the addresses of the tables above, so they have to be defined earlier in this unit and
// last as long as the module does. kTypeLib holds vectors built at start-up, and definition order
// within one unit makes it ready first.
com::ServerModule g_module({.classes = kClasses,
                            .libid = &LIBID_KivOfficeUniversalConverter,
                            .typeLib = &kTypeLib});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
