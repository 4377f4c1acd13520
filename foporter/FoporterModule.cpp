// The foporter.so server module: the COfficeFOFile class, its type library and registration.
#include "foporter/OfficeFOFile.h"
#include "platform/com/Module.h"

namespace {

// Describes the interfaces and the class to type library clients. IOfficeFOFile lists
// IRuvOfficeFileTemplate as its base, which in turn lists IDispatch, so the method entries must
// follow the same inheritance as the C++ declarations. Parameter names stand in call order:
// ParamName before ParamValue matches the positions 0 and 1 that the class gives for them in its
// dispatch names.
const com::TypeLibDesc kTypeLib = {
    LIBID_foporter,
    "foporter",
    "foporter 1.0 Type Library",
    1,
    0,
    {
        {IID_IRuvOfficeFileTemplate,
         "IRuvOfficeFileTemplate",
         "IRuvOfficeFileTemplate Interface",
         TKIND_INTERFACE,
         TYPEFLAG_FDUAL,
         {{DISPID_RuvLoadFromFile,
           "LoadFromFile",
           {"sSrcFileName", "sDstPath", "sXMLOptions"},
           "method LoadFromFile"},
          {DISPID_RuvSaveToFile,
           "SaveToFile",
           {"sDstFileName", "sSrcPath", "sXMLOptions"},
           "method SaveToFile"}},
         {{IID_IDispatch}}},
        {IID_IOfficeFOFile,
         "IOfficeFOFile",
         "IOfficeFOFile Interface",
         TKIND_INTERFACE,
         TYPEFLAG_FDUAL,
         {{DISPID_SetAdditionalParam,
           "SetAdditionalParam",
           {"ParamName", "ParamValue"},
           "method SetAdditionalParam"},
          {DISPID_GetAdditionalParam,
           "GetAdditionalParam",
           {"ParamName", "ParamValue"},
           "method GetAdditionalParam"},
          {DISPID_GetFOXml, "GetFOXml", {"SrcFile", "FOXML"}, "method GetFOXml"}},
         {{IID_IRuvOfficeFileTemplate}}},
        {DIID__IRuvOfficeFileTemplateEvents,
         "_IRuvOfficeFileTemplateEvents",
         "_IRuvOfficeFileTemplateEvents Interface",
         TKIND_DISPATCH,
         0,
         {{DISPID_RuvOnProgress, "OnProgress", {"nID", "nPercent"}, "method OnProgress"}},
         {}},
        {DIID__IRuvOfficeFileTemplateEvents2,
         "_IRuvOfficeFileTemplateEvents2",
         "_IRuvOfficeFileTemplateEvents2 Interface",
         TKIND_DISPATCH,
         0,
         {{DISPID_RuvOnProgressEx,
           "OnProgressEx",
           {"nID", "nPercent", "Cancel"},
           "method OnProgressEx"}},
         {}},
        {DIID__IOfficeFOFileEvents,
         "_IOfficeFOFileEvents",
         "_IOfficeFOFileEvents Interface",
         TKIND_DISPATCH,
         0,
         {},
         {}},
        {CLSID_COfficeFOFile,
         "COfficeFOFile",
         "OfficeFOFile Class",
         TKIND_COCLASS,
         0,
         {},
         {{IID_IOfficeFOFile, IMPLTYPEFLAG_FDEFAULT},
          {IID_IRuvOfficeFileTemplate, 0},
          {DIID__IOfficeFOFileEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
    }};

// "Apartment" is the COM threading model that delivers calls on the thread of the object's own
// apartment. COfficeFOFile relies on it, as it keeps its package DOM and encoder between calls
// without a lock.
const com::ClassEntry kClasses[] = {
    {&CLSID_COfficeFOFile, &com::Object<COfficeFOFile>::CreateInstance, "COfficeFOFile Object",
     kFoporterProgId, kFoporterVersionIndependentProgId, "Apartment", true},
};

// Keeps pointers to the tables above, so they need static storage. They must also be defined
// before it, because objects in one source file are initialized from top to bottom.
com::ServerModule g_module({.classes = kClasses,
                            .libid = &LIBID_foporter,
                            .typeLib = &kTypeLib,
                            .appId = &APPID_foporter,
                            .appName = "foporter",
                            .appIdModuleKey = "foporter.DLL"});

} // namespace

// Stands outside the unnamed namespace but must stay in this file, as g_module has internal
// linkage.
FOLIOPORT_COM_SERVER_EXPORTS(g_module)
