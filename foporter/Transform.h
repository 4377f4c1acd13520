// The DOM side of the converter: DOM creation, the package DOM and the XSLT transform.
#pragma once

#include "platform/xml/XmlDom.h"

#include <string>
#include <string_view>

class COfficeFOFile;

namespace foporter {

// Version 6 falls back to version 4; other versions answer E_INVALIDARG.
HRESULT CreateDomDocument(MSXML2::IXMLDOMDocument3Ptr& document, int version);
// Builds the package text of the folder and loads it; on success the object's package DOM
// is the new one, otherwise the previous one stays.
HRESULT BuildPackageDom(std::u16string_view folder, std::u16string_view outputFileName,
                        COfficeFOFile* object);
HRESULT TransformPackage(MSXML2::IXMLDOMDocument3* stylesheet, MSXML2::IXMLDOMDocument3* package,
                         std::u16string& out);

} // namespace foporter
