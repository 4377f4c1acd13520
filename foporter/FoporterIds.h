// Identifiers of the XSL-FO converter library: its class, type library (also its AppID) and
// interfaces, with the dispatch ids of the methods that IOfficeFOFile adds.
#pragma once

#include "platform/com/Guid.h"
#include "platform/win/WinTypes.h"

inline constexpr CLSID CLSID_COfficeFOFile =
    com::MakeGuid("{3D7C1B2E-8A41-4F6B-9E0C-5B2D7A91C4E8}");
inline constexpr GUID LIBID_foporter = com::MakeGuid("{A8E2F5C1-3B94-4D27-8C61-0F4E9B7D2A35}");
inline constexpr GUID APPID_foporter = LIBID_foporter;
inline constexpr IID IID_IOfficeFOFile = com::MakeGuid("{5E91C4A7-2D36-48B0-B7F2-9A1C6E3D8F04}");
inline constexpr IID DIID__IOfficeFOFileEvents =
    com::MakeGuid("{C2F0B8D9-61E4-4A7C-93B5-7D8E2A4F1C60}");

inline constexpr DISPID DISPID_SetAdditionalParam = 2000;
inline constexpr DISPID DISPID_GetAdditionalParam = 2002;
inline constexpr DISPID DISPID_GetFOXml = 3001;

inline constexpr char kFoporterProgId[] = "foporter.OfficeFOFile.1";
inline constexpr char kFoporterVersionIndependentProgId[] = "foporter.OfficeFOFile";
