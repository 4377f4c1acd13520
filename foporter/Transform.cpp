/*
 * Turns an unpacked package folder into a DOM and runs the stylesheet over a DOM. BuildPackageDom
 * tries up to three ways in turn, from direct building to copied text, and stores the result in
 * the caller's object. TransformPackage takes both documents as arguments and touches no shared
 * state. Both turn XML errors and lack of memory into HRESULTs.
 */
#include "foporter/Transform.h"

#include "foporter/OfficeFOFile.h"
#include "foporter/PackageText.h"
#include "platform/text/Text.h"

#include <new>

namespace foporter {

namespace {

const char kDomDocument60[] = "{88D96A05-F192-11D4-A65F-0040963251E5}";
const char kDomDocument40[] = "{88D969C0-F192-11D4-A65F-0040963251E5}";

} // namespace

HRESULT CreateDomDocument(MSXML2::IXMLDOMDocument3Ptr& document, int version) {
    document = nullptr;
    // Version 6 recurses once into case 4, whose result then replaces the first error. Any other
    // number, such as 5, leaves document null.
    switch (version) {
    case 6: {
        HRESULT hr = MSXML2::CreateDOMDocument(std::string_view(kDomDocument60), document);
        if (SUCCEEDED(hr)) {
            return hr;
        }
        return CreateDomDocument(document, 4);
    }
    case 4:
        return MSXML2::CreateDOMDocument(std::string_view(kDomDocument40), document);
    default:
        return E_INVALIDARG;
    }
}

HRESULT BuildPackageDom(std::u16string_view folder, std::u16string_view outputFileName,
                        COfficeFOFile* object) {
    if (!object) {
        return E_POINTER;
    }
    try {
        std::vector<std::string> related;
        CollectPackageParts(folder, related); // without it only the fixed parts are read

        // The parts straight into the DOM; the package text is only written and parsed when
        // that way fails for another reason than a bad part.
        MSXML2::IXMLDOMDocument3Ptr direct;
        HRESULT built = BuildPackageDocument(direct, outputFileName, folder, related);
        // A malformed part ends the work here, as it does after each writer below: another way of
        // gathering the same parts would not mend it.
        if (built == FOPORTER_E_PART_NOT_WELLFORMED) {
            return E_FAIL;
        }
        if (SUCCEEDED(built)) {
            object->PackageDom() = direct;
            return S_OK;
        }

        std::string text;
        HRESULT hr = WritePackageXml(text, outputFileName, folder, related);
        if (hr == FOPORTER_E_PART_NOT_WELLFORMED) {
            return E_FAIL;
        }
        if (FAILED(hr)) {
            // The view need not end in a null character, but the fallback writer takes a bare
            // pointer, so it gets a terminated copy.
            std::u16string folderText(folder);
            hr = WritePackageText(text, outputFileName, folderText.c_str(), related);
            if (hr == FOPORTER_E_PART_NOT_WELLFORMED) {
                return E_FAIL;
            }
            if (FAILED(hr)) {
                return hr;
            }
            // Raw part bytes may be in another encoding: the parser gets well-formed UTF-8,
            // each stray byte read as U+FFFD. The writer's text is UTF-8 already.
            text = *text::DecodeToUtf8(text, "utf-8");
        }

        MSXML2::IXMLDOMDocument3Ptr dom;
        hr = CreateDomDocument(dom, 6);
        if (FAILED(hr)) {
            return hr;
        }
        // Set before loadXML because it governs the parse: the text must be well-formed but is not
        // checked against a document type.
        dom->put_validateOnParse(false);
        // The parser gets only what precedes the first NUL, a character XML does not allow.
        size_t nul = text.find('\0');
        if (nul != std::string::npos) {
            text.resize(nul);
        }
        if (!dom->loadXML(std::string_view(text))) {
            return E_FAIL;
        }
        // Assigned only after a successful load, so every earlier return leaves the object's
        // previous DOM in place.
        object->PackageDom() = dom;
        return S_OK;
    } catch (const xml::XmlError& e) {
        return e.hr();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT TransformPackage(MSXML2::IXMLDOMDocument3* stylesheet, MSXML2::IXMLDOMDocument3* package,
                         std::u16string& out) {
    if (!stylesheet || !package) {
        return E_POINTER;
    }
    try {
        // The transform is given the stylesheet's root element, not its document node.
        MSXML2::IXMLDOMElementPtr root = stylesheet->documentElement();
        out = package->transformNode(root.get());
        return S_OK;
    } catch (const xml::XmlError& e) {
        return e.hr();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace foporter
