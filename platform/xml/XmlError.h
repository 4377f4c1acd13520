// Failures of the XML layer: every failed DOM call is raised as an XmlError carrying the
// HRESULT that the call would have answered.
#pragma once

#include "platform/win/WinTypes.h"

#include <stdexcept>
#include <string>

namespace xml {

// MSXML-style codes the layer answers besides the generic ones of WinTypes.h.
inline constexpr HRESULT XML_E_PARSEERROR = FOLIOPORT_HR(0xC00CE500);    // not well-formed
inline constexpr HRESULT XML_E_ENTITYREFUSED = FOLIOPORT_HR(0xC00CE501); // DTD entities refused
inline constexpr HRESULT XML_E_TOODEEP = FOLIOPORT_HR(0xC00CE502);       // nesting bound hit
inline constexpr HRESULT XML_E_BADXPATH = FOLIOPORT_HR(0x80004005);      // E_FAIL, as MSXML
inline constexpr HRESULT XML_E_XSLT = FOLIOPORT_HR(0x80004005);          // E_FAIL, as MSXML
inline constexpr HRESULT XML_E_HIERARCHY = FOLIOPORT_HR(0x80004005);     // insertion not allowed
inline constexpr HRESULT XML_E_NOTCHILD = FOLIOPORT_HR(0x80070057);      // E_INVALIDARG

class XmlError : public std::runtime_error {
public:
    XmlError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
    HRESULT hr() const noexcept { return hr_; }
    // The spelling of the COM error class, so catch blocks read the same.
    HRESULT Error() const noexcept { return hr_; }

private:
    HRESULT hr_;
};

[[noreturn]] void ThrowXmlError(HRESULT hr, const std::string& what);

} // namespace xml
