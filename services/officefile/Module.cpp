// The office-file service module: the format checker and the office-file object.
#include "platform/com/Module.h"
#include "services/officefile/OfficeFile.h"
#include "services/officefile/OfficeFormatChecker.h"

namespace {

using com::MemberDesc;

// What a client sees of the module through type information. The checker and office-file
// interfaces are dual, derived from IDispatch, so their methods can be called through the vtable
// or by DISPID. The events interface is dispatch-only, and the office-file class lists it as its
// default source: the object calls it and the client implements it. The coclasses have no members
// of their own and only name their interfaces. Member ids and parameter names here must agree with
// the interfaces' declarations, or late-bound callers would reach the wrong method.
const com::TypeLibDesc kTypeLib = {
    LIBID_KivOfficeFile,
    "KivOfficeFile",
    "KivOfficeFile 1.0 Type Library",
    1,
    0,
    {
        com::TypeDesc{IID_IKivOfficeFormatChecker,
                      "IKivOfficeFormatChecker",
                      "IKivOfficeFormatChecker Interface",
                      TKIND_INTERFACE,
                      TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
                      {MemberDesc{DISPID_KivGetFileFormat, "GetFileFormat", {"path"}, ""}},
                      {com::ImplTypeDesc{IID_IDispatch}}},
        com::TypeDesc{
            IID_IKivOfficeFile,
            "IKivOfficeFile",
            "IKivOfficeFile Interface",
            TKIND_INTERFACE,
            TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
            {MemberDesc{DISPID_KivOpenFile, "OpenFile", {"path", "password"}, ""},
             MemberDesc{DISPID_KivStartParse, "StartParse", {}, ""},
             MemberDesc{DISPID_KivStopParse, "StopParse", {}, ""},
             MemberDesc{DISPID_KivSuspendParse, "SuspendParse", {}, ""},
             MemberDesc{DISPID_KivResumeParse, "ResumeParse", {}, ""},
             MemberDesc{DISPID_KivGetPageCount, "GetPageCount", {"count"}, ""},
             MemberDesc{DISPID_KivGetPageSize, "GetPageSize", {"page", "width", "height"}, ""},
             MemberDesc{DISPID_KivReadPage, "ReadPage", {"page", "frame"}, ""},
             MemberDesc{DISPID_KivDrawPage, "DrawPage", {"page", "frame"}, ""},
             MemberDesc{DISPID_KivPrintPage, "PrintPage", {"page", "dc", "settings"}, ""},
             MemberDesc{DISPID_KivGetAdditionalParam, "GetAdditionalParam", {"name", "value"}, ""},
             MemberDesc{DISPID_KivCloseFile, "CloseFile", {}, ""}},
            {com::ImplTypeDesc{IID_IDispatch}}},
        com::TypeDesc{
            DIID__IKivOfficeFileEvents,
            "_IKivOfficeFileEvents",
            "_IKivOfficeFileEvents Interface",
            TKIND_DISPATCH,
            0,
            {MemberDesc{DISPID_KivOnError, "OnError", {"nError"}, ""},
             MemberDesc{DISPID_KivOnCompleteParseFile, "OnCompleteParseFile", {}, ""},
             MemberDesc{DISPID_KivOnProgressParseFile,
                        "OnProgressParseFile",
                        {"nID", "lProgressPage", "Cancel"},
                        ""},
             MemberDesc{DISPID_KivOnProgressParsePage, "OnProgressParsePage", {"nPage"}, ""},
             MemberDesc{DISPID_KivOnCompleteParsePage, "OnCompleteParsePage", {}, ""}},
            {}},
        com::TypeDesc{CLSID_CKivOfficeFormatChecker,
                      "KivOfficeFormatChecker",
                      "KivOfficeFormatChecker Class",
                      TKIND_COCLASS,
                      TYPEFLAG_FCANCREATE,
                      {},
                      {com::ImplTypeDesc{IID_IKivOfficeFormatChecker, IMPLTYPEFLAG_FDEFAULT}}},
        com::TypeDesc{CLSID_CKivOfficeFile,
                      "KivOfficeFile",
                      "KivOfficeFile Class",
                      TKIND_COCLASS,
                      TYPEFLAG_FCANCREATE,
                      {},
                      {com::ImplTypeDesc{IID_IKivOfficeFile, IMPLTYPEFLAG_FDEFAULT},
                       com::ImplTypeDesc{DIID__IKivOfficeFileEvents,
                                         IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
    }};

// Both factories have the form a ClassEntry takes and differ only in the class they create. outer,
// iid and ppv are handed on unchanged, so nothing about aggregation or the wanted interface is
// decided here.
HRESULT CreateChecker(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CKivOfficeFormatChecker>::CreateInstance(module, outer, iid, ppv);
}
HRESULT CreateOfficeFile(com::ServerModule* module, IUnknown* outer, REFIID iid, void** ppv) {
    return com::Object<CKivOfficeFile>::CreateInstance(module, outer, iid, ppv);
}

// Each entry ties a CLSID to its factory and its ProgIDs, first the one with a version and then
// the constant without. "Both" is the COM threading model that lets an object be created in either
// kind of apartment. The CLSIDs must be those of the coclasses in kTypeLib, or a client going by
// the type library would ask for a class not listed here.
const com::ClassEntry kClasses[] = {
    {&CLSID_CKivOfficeFormatChecker, &CreateChecker, "KivOfficeFormatChecker Object",
     "KivOfficeFile.KivOfficeFormatChecker.1", kOfficeFormatCheckerProgId, "Both", true},
    {&CLSID_CKivOfficeFile, &CreateOfficeFile, "KivOfficeFile Object",
     "KivOfficeFile.KivOfficeFile.1", kOfficeFileProgId, "Both", true},
};

// Defined after kTypeLib and kClasses because objects of one source file are initialised in the
// order they are written, and this one is built from both.
com::ServerModule
    g_module({.classes = kClasses, .libid = &LIBID_KivOfficeFile, .typeLib = &kTypeLib});

} // namespace

// Stands outside the unnamed namespace, whose names have internal linkage and could not be
// exported; g_module is still visible from here.
FOLIOPORT_COM_SERVER_EXPORTS(g_module)
