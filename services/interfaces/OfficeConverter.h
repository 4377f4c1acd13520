// The batch conversion service and the files cache: class and interface ids, dispids,
// event ids and result codes.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"

inline constexpr GUID LIBID_KivOfficeUniversalConverter =
    com::MakeGuid("{5C3E1A70-2B9D-4E61-8F4A-7D21C6B0E901}");
inline constexpr CLSID CLSID_CKivOfficeUniversalConverter =
    com::MakeGuid("{5C3E1A71-2B9D-4E61-8F4A-7D21C6B0E901}");
inline constexpr CLSID CLSID_CKivOfficeFilesCache =
    com::MakeGuid("{5C3E1A72-2B9D-4E61-8F4A-7D21C6B0E901}");
inline constexpr IID IID_IKivOfficeUniversalConverter =
    com::MakeGuid("{5C3E1A73-2B9D-4E61-8F4A-7D21C6B0E901}");
inline constexpr IID IID_IKivOfficeFilesCache =
    com::MakeGuid("{5C3E1A74-2B9D-4E61-8F4A-7D21C6B0E901}");
inline constexpr IID DIID__IKivOfficeUniversalConverterEvents =
    com::MakeGuid("{5C3E1A75-2B9D-4E61-8F4A-7D21C6B0E901}");

inline constexpr char16_t kOfficeUniversalConverterProgId[] =
    u"KivOfficeUniversalConverter.CKivOfficeUniversalConverter";
inline constexpr char16_t kOfficeFilesCacheProgId[] =
    u"KivOfficeUniversalConverter.CKivOfficeFilesCache";

// Events of _IKivOfficeUniversalConverterEvents (arguments in declared order).
inline constexpr DISPID DISPID_ConvOnProcess = 10;                 // (long overall 0..1000000)
inline constexpr DISPID DISPID_ConvOnErrorWide = 20;               // (BSTR xml, short* cancel)
inline constexpr DISPID DISPID_ConvOnComplete = 30;                // ()
inline constexpr DISPID DISPID_ConvOnDestinationFileStart = 40;    // (long id)
inline constexpr DISPID DISPID_ConvOnDestinationFileComplete = 50; // (long id)
inline constexpr DISPID DISPID_ConvOnProcessFile = 60;             // (long progress, long id)
inline constexpr DISPID DISPID_ConvOnError = 800;                  // (long code, long id)

// Members of IKivOfficeUniversalConverter through IDispatch.
inline constexpr DISPID DISPID_ConvTempDirectory = 1;
inline constexpr DISPID DISPID_ConvOfficeFilesCache = 2;
inline constexpr DISPID DISPID_ConvStart = 3;
inline constexpr DISPID DISPID_ConvStop = 4;

// Members of IKivOfficeFilesCache through IDispatch.
inline constexpr DISPID DISPID_CacheAddFile = 1;
inline constexpr DISPID DISPID_CacheGetFile = 2;
inline constexpr DISPID DISPID_CacheRemoveFile = 3;
inline constexpr DISPID DISPID_CacheRemoveAll = 4;

// Progress values of OnProcess and OnProcessFile run from 0 to this.
inline constexpr LONG kConvProgressMax = 1000000;

// Format code of the image-extraction destination.
inline constexpr LONG kConvExtractImages = 2049;

// Result codes: Start's refusals and the codes OnError reports for one document.
// The task XML is unusable (bad XML, missing attributes); nothing is started.
inline constexpr HRESULT KIVCONV_E_BADTASK = FOLIOPORT_HR(0x80040501);
// A run is going on.
inline constexpr HRESULT KIVCONV_E_BUSY = FOLIOPORT_HR(0x80040502);
// No engine converts this pair of formats; nothing is written.
inline constexpr HRESULT KIVCONV_E_UNSUPPORTED = FOLIOPORT_HR(0x80040510);
// The source is missing, unreadable or not of its format.
inline constexpr HRESULT KIVCONV_E_SOURCE = FOLIOPORT_HR(0x80040511);
// The engine the pair needs is not installed.
inline constexpr HRESULT KIVCONV_E_NOENGINE = FOLIOPORT_HR(0x80040512);
// The engine failed.
inline constexpr HRESULT KIVCONV_E_ENGINE = FOLIOPORT_HR(0x80040513);
// The engine ran over its time limit and was ended.
inline constexpr HRESULT KIVCONV_E_TIMEOUT = FOLIOPORT_HR(0x80040514);
// The destination could not be written.
inline constexpr HRESULT KIVCONV_E_WRITE = FOLIOPORT_HR(0x80040515);
// The source needs a password.
inline constexpr HRESULT KIVCONV_E_PASSWORD = FOLIOPORT_HR(0x80040516);
// The run was stopped (never reported by OnError).
inline constexpr HRESULT KIVCONV_E_STOPPED = FOLIOPORT_HR(0x80040517);
// The source passes one of the bounds on what one document may bring (pages, pictures,
// frames, bytes); it may well be sound, only too large.
inline constexpr HRESULT KIVCONV_E_TOOLARGE = FOLIOPORT_HR(0x80040518);
// The files cache keeps nothing under the id.
inline constexpr HRESULT KIVCACHE_E_NOTFOUND = FOLIOPORT_HR(0x80040520);

struct IKivOfficeFilesCache : IDispatch {
    static constexpr IID Iid = IID_IKivOfficeFilesCache;
    // Keeps `file` under `id`, replacing what was kept there.
    virtual HRESULT STDMETHODCALLTYPE AddFile(LONG id, IUnknown* file) = 0;
    // The kept object with a reference added; KIVCACHE_E_NOTFOUND when none.
    virtual HRESULT STDMETHODCALLTYPE GetFile(LONG id, IUnknown** file) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFile(LONG id) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAll() = 0;
};

struct IKivOfficeUniversalConverter : IDispatch {
    static constexpr IID Iid = IID_IKivOfficeUniversalConverter;
    virtual HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR* folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_OfficeFilesCache(IKivOfficeFilesCache* cache) = 0;
    // S_OK when a background run started; its progress then arrives only as events.
    virtual HRESULT STDMETHODCALLTYPE Start(BSTR taskXml) = 0;
    // Ends the run; OnComplete still follows.
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};
