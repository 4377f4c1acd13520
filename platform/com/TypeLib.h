// A minimal type library built from a static description in the module: names, dispatch
// ids, parameter names and help strings; enough for GetIDsOfNames, documentation and the
// class information of IProvideClassInfo2.
#pragma once

#include "platform/com/Interfaces.h"

#include <string>
#include <vector>

namespace com {

struct MemberDesc {
    DISPID id;
    std::string name;
    std::vector<std::string> params; // parameter names in declaration order
    std::string help;
    INVOKEKIND kind = INVOKE_FUNC;
    VARTYPE returns = VT_HRESULT;
};

struct ImplTypeDesc {
    GUID iid;      // a type of the same library, or a standard interface
    INT flags = 0; // IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE
};

struct TypeDesc {
    GUID guid;
    std::string name;
    std::string help;
    TYPEKIND kind = TKIND_INTERFACE; // TKIND_INTERFACE (dual with TYPEFLAG_FDUAL),
                                     // TKIND_DISPATCH, TKIND_COCLASS
    WORD flags = 0;
    std::vector<MemberDesc> members;
    // Interfaces: the base interface (its members are found by name too).
    // Coclasses: the implemented and source interfaces.
    std::vector<ImplTypeDesc> implTypes;
};

struct TypeLibDesc {
    GUID libid;
    std::string name; // "lib"
    std::string help; // "lib 1.0 Type Library"
    WORD major = 1;
    WORD minor = 0;
    std::vector<TypeDesc> types;
};

// Builds a type library from a copy of `desc`.
HRESULT CreateTypeLibFromDesc(const TypeLibDesc& desc, ITypeLib** lib);

} // namespace com
