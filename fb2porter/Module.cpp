// The module of the FictionBook converter library: class table, type library and the four
// server exports.
#include "platform/com/Module.h"
#include "fb2porter/FB2File.h"

namespace {

using com::ImplTypeDesc;
using com::MemberDesc;
using com::TypeDesc;

// What a client can learn about the library at run time; each type gives its id, name, help text,
// kind, flags, members and bases. IFB2File extends IRuvOfficeFileTemplate, which extends
// IDispatch, so one object serves both direct and late-bound calls. The member ids and the order
// of the parameter names must agree with the interface declarations, because late-bound callers
// reach the methods through them. The class entry makes IFB2File the default interface and
// _IFB2FileEvents the default source, the one the object calls out on.
const com::TypeLibDesc kTypeLib = {
    LIBID_fb2porter,
    "fb2porter",
    "fb2porter 1.0 Type Library",
    1,
    0,
    {
        TypeDesc{IID_IRuvOfficeFileTemplate,
                 "IRuvOfficeFileTemplate",
                 "IRuvOfficeFileTemplate Interface",
                 TKIND_INTERFACE,
                 TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
                 {MemberDesc{DISPID_RuvLoadFromFile,
                             "LoadFromFile",
                             {"sSrcFileName", "sDstPath", "sXMLOptions"},
                             "method LoadFromFile"},
                  MemberDesc{DISPID_RuvSaveToFile,
                             "SaveToFile",
                             {"sDstFileName", "sSrcPath", "sXMLOptions"},
                             "method SaveToFile"}},
                 {ImplTypeDesc{IID_IDispatch}}},
        TypeDesc{IID_IFB2File,
                 "IFB2File",
                 "IFB2File Interface",
                 TKIND_INTERFACE,
                 TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
                 {MemberDesc{DISPID_FB2SetAdditionalParam,
                             "SetAdditionalParam",
                             {"ParamName", "ParamValue"},
                             "method SetAdditionalParam"},
                  MemberDesc{DISPID_FB2GetAdditionalParam,
                             "GetAdditionalParam",
                             {"ParamName", "ParamValue"},
                             "method GetAdditionalParam"}},
                 {ImplTypeDesc{IID_IRuvOfficeFileTemplate}}},
        TypeDesc{DIID__IFB2FileEvents,
                 "_IFB2FileEvents",
                 "_IFB2FileEvents Interface",
                 TKIND_DISPATCH,
                 0,
                 {MemberDesc{1, "OnProgress", {"progress"}, ""},
                  MemberDesc{2, "OnComplete", {"status"}, "method OnComplete"}},
                 {}},
        TypeDesc{DIID__IRuvOfficeFileTemplateEvents,
                 "_IRuvOfficeFileTemplateEvents",
                 "_IRuvOfficeFileTemplateEvents Interface",
                 TKIND_DISPATCH,
                 0,
                 {MemberDesc{
                     DISPID_RuvOnProgress, "OnProgress", {"nID", "nPercent"}, "method OnProgress"}},
                 {}},
        TypeDesc{DIID__IRuvOfficeFileTemplateEvents2,
                 "_IRuvOfficeFileTemplateEvents2",
                 "_IRuvOfficeFileTemplateEvents2 Interface",
                 TKIND_DISPATCH,
                 0,
                 {MemberDesc{DISPID_RuvOnProgressEx,
                             "OnProgressEx",
                             {"nID", "nPercent", "Cancel"},
                             "method OnProgressEx"}},
                 {}},
        TypeDesc{
            CLSID_CFB2File,
            "CFB2File",
            "FB2File Class",
            TKIND_COCLASS,
            TYPEFLAG_FCANCREATE,
            {},
            {ImplTypeDesc{IID_IFB2File, IMPLTYPEFLAG_FDEFAULT},
             ImplTypeDesc{DIID__IFB2FileEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
    }};

// Fits the factory slot of the class table. The outer object, null unless the caller aggregates,
// is passed on without a check here, and the result of CreateInstance goes back unchanged.
HRESULT CreateFB2File(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CFB2File>::CreateInstance(module, outer, iid, ppv);
}

// The program id with a number names one version of the class, the one without stands for the
// current version. Under the "apartment" threading model COM keeps an object in a single-threaded
// apartment and marshals calls from other apartments.
const com::ClassEntry kClasses[] = {
    {&CLSID_CFB2File, &CreateFB2File, "CFB2File Object", "fb2porter.FB2File.1", "fb2porter.FB2File",
     "apartment", true},
};

// Defined after kTypeLib and kClasses, which it refers to: objects in one source file are
// initialised in order of definition, so both tables are ready when the constructor runs. The
// designated members must keep the order in which the struct declares them.
com::ServerModule g_module({.classes = kClasses,
                            .libid = &LIBID_fb2porter,
                            .typeLib = &kTypeLib,
                            .appId = &APPID_fb2porter,
                            .appName = "fb2porter",
                            .appIdModuleKey = "fb2porter.DLL"});

} // namespace

// Stands outside the unnamed namespace, where functions would get internal linkage and could not
// be exported; g_module is still visible here.
FOLIOPORT_COM_SERVER_EXPORTS(g_module)
