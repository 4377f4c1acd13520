// The zip extractor service: one call unpacks a whole archive into a folder.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"

inline constexpr CLSID CLSID_ZipExtractor = com::MakeGuid("{0CE43C63-84C0-4AF4-9418-6C48B2A75BE5}");
inline constexpr IID IID_IZipExtractor = com::MakeGuid("{85EA88E3-B012-4BF0-8884-1F77D9120278}");
inline constexpr char16_t kZipExtractorProgId[] = u"Folioport.ZipExtractor";
inline constexpr char16_t kZipExtractorVersionedProgId[] = u"Folioport.ZipExtractor.1";

inline constexpr DISPID DISPID_ZipExtract = 1;

struct IZipExtractor : IDispatch {
    static constexpr IID Iid = IID_IZipExtractor;
    // Unpacks `archive` under `folder` with the archive's paths; `reserved1` and `reserved2`
    // are 0. Refuses, writing nothing, an archive with an entry that would leave the folder.
    virtual HRESULT STDMETHODCALLTYPE Extract(BSTR archive, BSTR folder, LONG reserved1,
                                              LONG reserved2) = 0;
};
