// The package text: the XML parts of an unpacked WordprocessingML package gathered into one
// oox:package document for the stylesheet, followed by the properties part.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace Ruv {

inline constexpr IID IID_IStringStream = com::MakeGuid("{0B6E3F52-9C17-4A8D-A5E4-71D2C83B96F0}");

struct IStringStream : IUnknown {
    static constexpr IID Iid = IID_IStringStream;
    virtual HRESULT STDMETHODCALLTYPE GetString(std::string* out) = 0;
};

// An in-memory byte sink for the XML writer. The count starts at 1.
class StringStreamImpl final : public IStringStream {
public:
    static HRESULT Create(StringStreamImpl** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetString(std::string* out) override;
    // Appends the bytes; `written` may be null.
    HRESULT Write(const void* data, ULONG size, ULONG* written);

private:
    StringStreamImpl() = default;
    ~StringStreamImpl() = default;
    std::atomic<ULONG> m_refs{1};
    std::string m_buffer;
};

} // namespace Ruv

namespace foporter {

// The nine parts every package text lists first, in this order.
const std::vector<std::string>& FixedPackageParts();

// The parts that word/_rels/document.xml.rels names for footers, headers, the theme,
// footnotes and endnotes, each followed by its own relationships part. Targets that are
// external, absolute or leave the package folder are refused.
HRESULT CollectPackageParts(std::u16string_view folder, std::vector<std::string>& parts);
// True for a relationship target that names a file inside the "word" folder of the package.
bool IsSafePartTarget(std::string_view target);

// The main writer: parts copied node by node by the XML writer.
// Answers FOPORTER_E_PART_NOT_WELLFORMED for a part that does not parse.
HRESULT WritePackageXml(std::string& out, std::u16string_view outputFileName,
                        std::u16string_view folder, const std::vector<std::string>& related);
// The package DOM built straight from the parts, each parsed once and moved under its
// oox:part (no package text written and parsed again); the same tree the main writer's text
// loads into, and the same refusals. Answers FOPORTER_E_PART_NOT_WELLFORMED for a part that
// does not parse, has a document type or nests too deep for the package; other failures
// leave the choice of another way to the caller.
HRESULT BuildPackageDocument(MSXML2::IXMLDOMDocument3Ptr& out, std::u16string_view outputFileName,
                             std::u16string_view folder, const std::vector<std::string>& related);
// The fallback writer: parts copied as text after their declaration.
HRESULT WritePackageText(std::string& out, std::u16string_view outputFileName,
                         const char16_t* folder, const std::vector<std::string>& related);

// The last piece of a path split at "\" and "/" (empty when it ends with a separator).
std::u16string FileNameOfPath(std::u16string_view path);

inline constexpr HRESULT FOPORTER_E_PART_NOT_WELLFORMED = FOLIOPORT_HR(0x80040A01);

} // namespace foporter
