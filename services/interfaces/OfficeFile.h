// The office-file service: a format checker that names a file's format from its content, and
// an office-file object that opens, parses (on a thread of its own, reporting by events) and
// renders documents page by page. Class and interface ids are the settings below; the module
// is officefile.so.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"
#include "services/interfaces/FormatTable.h"

// ---- class, interface and library ids -------------------------------------------------------
inline constexpr CLSID CLSID_CKivOfficeFormatChecker =
    com::MakeGuid("{5B8E2C1A-7D34-4F61-A2C9-0E1F6B3D8A71}");
inline constexpr CLSID CLSID_CKivOfficeFile =
    com::MakeGuid("{9C41F7E2-3A58-4B0D-8E16-D27A5C94B3F0}");
inline constexpr IID IID_IKivOfficeFormatChecker =
    com::MakeGuid("{2E7D9A40-C1B5-4C83-9F2A-61E8D03B7C59}");
inline constexpr IID IID_IKivOfficeFile = com::MakeGuid("{A3F06B2D-58C9-4E17-B4D1-7C92E5A08F63}");
inline constexpr IID DIID__IKivOfficeFileEvents =
    com::MakeGuid("{D61C8E3F-0B47-4A92-8C5D-3F7E1A96B24C}");
inline constexpr GUID LIBID_KivOfficeFile = com::MakeGuid("{7F2A5D91-E6C3-4B08-A1F4-95D3C8E72B16}");

inline constexpr char kOfficeFormatCheckerProgId[] = "KivOfficeFile.KivOfficeFormatChecker";
inline constexpr char kOfficeFileProgId[] = "KivOfficeFile.KivOfficeFile";

// ---- format codes (the format table's, under the service's names) ---------------------------
inline constexpr LONG KIV_FMT_UNKNOWN = 0;
inline constexpr LONG KIV_FMT_DOCX = formats::Docx;
inline constexpr LONG KIV_FMT_DOC = formats::Doc;
inline constexpr LONG KIV_FMT_ODT = formats::Odt;
inline constexpr LONG KIV_FMT_RTF = formats::Rtf;
inline constexpr LONG KIV_FMT_TXT = formats::Txt;
inline constexpr LONG KIV_FMT_HTML = formats::Html;
inline constexpr LONG KIV_FMT_MHT = formats::Mht;
inline constexpr LONG KIV_FMT_EPUB = formats::Epub;
inline constexpr LONG KIV_FMT_FB2 = formats::Fb2;
inline constexpr LONG KIV_FMT_MOBI = formats::Mobi;
inline constexpr LONG KIV_FMT_PPTX = formats::Pptx;
inline constexpr LONG KIV_FMT_PPT = formats::Ppt;
inline constexpr LONG KIV_FMT_ODP = formats::Odp;
inline constexpr LONG KIV_FMT_XLSX = formats::Xlsx;
inline constexpr LONG KIV_FMT_XLS = formats::Xls;
inline constexpr LONG KIV_FMT_PDF = formats::Pdf;
inline constexpr LONG KIV_FMT_DJVU = formats::Djvu;
inline constexpr LONG KIV_FMT_XPS = formats::Xps;
inline constexpr LONG KIV_FMT_IMAGE =
    formats::Image; // an image of a kind without a code of its own
inline constexpr LONG KIV_FMT_JPEG = formats::Jpeg;
inline constexpr LONG KIV_FMT_TIFF = formats::Tiff;
inline constexpr LONG KIV_FMT_GIF = formats::Gif;
inline constexpr LONG KIV_FMT_PNG = formats::Png;

// ---- result codes ---------------------------------------------------------------------------
inline constexpr HRESULT KIV_E_NOTOPEN = FOLIOPORT_HR(0x80040301);      // no file is open
inline constexpr HRESULT KIV_E_PAGE = FOLIOPORT_HR(0x80040302);         // page not (yet) there
inline constexpr HRESULT KIV_E_UNSUPPORTED = FOLIOPORT_HR(0x80040303);  // unknown format, damaged
                                                                        // file or no engine for it
inline constexpr HRESULT KIV_E_ENGINE = FOLIOPORT_HR(0x80040304);       // engine missing, failed
                                                                        // or out of time
inline constexpr HRESULT KIV_E_PASSWORD = FOLIOPORT_HR(0x80040305);     // needs a (right) password
inline constexpr HRESULT KIV_E_TOOLARGE = FOLIOPORT_HR(0x80040306);     // past a bound on size,
                                                                        // not damaged
inline constexpr HRESULT KIV_E_NOTPRINTABLE = FOLIOPORT_HR(0x8004037A); // outside printable area

// ---- permissions (get_Permissions), the bits a PDF's permission word uses -------------------
inline constexpr LONG KIV_PERM_PRINT = 4;
inline constexpr LONG KIV_PERM_MODIFY = 8;
inline constexpr LONG KIV_PERM_COPY = 16;
inline constexpr LONG KIV_PERM_ANNOTATE = 32;
inline constexpr LONG KIV_PERM_ALL =
    KIV_PERM_PRINT | KIV_PERM_MODIFY | KIV_PERM_COPY | KIV_PERM_ANNOTATE;

// ---- resize modes (set_ResizeMode) ----------------------------------------------------------
inline constexpr LONG KIV_RESIZE_FIT = 0;   // fitted inside width x height, aspect kept
inline constexpr LONG KIV_RESIZE_EXACT = 1; // exactly width x height

// ---- dispatch ids ---------------------------------------------------------------------------
inline constexpr DISPID DISPID_KivGetFileFormat = 1;

inline constexpr DISPID DISPID_KivTempDirectory = 1;
inline constexpr DISPID DISPID_KivOpenFile = 2;
inline constexpr DISPID DISPID_KivPassword = 3;
inline constexpr DISPID DISPID_KivPermissions = 4;
inline constexpr DISPID DISPID_KivWidth = 5;
inline constexpr DISPID DISPID_KivHeight = 6;
inline constexpr DISPID DISPID_KivResizeMode = 7;
inline constexpr DISPID DISPID_KivStartParse = 8;
inline constexpr DISPID DISPID_KivStopParse = 9;
inline constexpr DISPID DISPID_KivSuspendParse = 10;
inline constexpr DISPID DISPID_KivResumeParse = 11;
inline constexpr DISPID DISPID_KivGetPageCount = 12;
inline constexpr DISPID DISPID_KivIsParseFileComplete = 13;
inline constexpr DISPID DISPID_KivGetPageSize = 14;
inline constexpr DISPID DISPID_KivReadPage = 15;
inline constexpr DISPID DISPID_KivDrawPage = 16;
inline constexpr DISPID DISPID_KivPrintPage = 17;
inline constexpr DISPID DISPID_KivGetAdditionalParam = 18;
inline constexpr DISPID DISPID_KivCloseFile = 19;

// Events of _IKivOfficeFileEvents.
inline constexpr DISPID DISPID_KivOnError = 0;             // (long code)
inline constexpr DISPID DISPID_KivOnCompleteParseFile = 1; // ()
inline constexpr DISPID DISPID_KivOnProgressParseFile =
    5; // (long nID, long progress, short* Cancel)
inline constexpr DISPID DISPID_KivOnProgressParsePage = 6; // (long page)
inline constexpr DISPID DISPID_KivOnCompleteParsePage = 7; // ()

// Progress of OnProgressParseFile runs from 0 to this value.
inline constexpr LONG KIV_PROGRESS_FULL = 1000000;

struct IKivOfficeFormatChecker : IDispatch {
    static constexpr IID Iid = IID_IKivOfficeFormatChecker;
    // S_OK with the format code found in the file's content. A file whose content names no
    // known format answers KIV_E_UNSUPPORTED with code 0; a file that cannot be read answers
    // its system error with code 0.
    virtual HRESULT STDMETHODCALLTYPE GetFileFormat(BSTR path, LONG* code) = 0;
};

struct IKivOfficeFile : IDispatch {
    static constexpr IID Iid = IID_IKivOfficeFile;
    // Where conversions are made (a private folder is made inside); the system's by default.
    virtual HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR folder) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR* folder) = 0;
    // S_OK when opened; KIV_E_PASSWORD when the file needs a password it was not given (the
    // argument, else the one of set_Password); KIV_E_UNSUPPORTED when no engine reads it.
    virtual HRESULT STDMETHODCALLTYPE OpenFile(BSTR path, BSTR password) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Password(BSTR password) = 0;
    // KIV_PERM_* bits; every bit for a document that does not restrict its use.
    virtual HRESULT STDMETHODCALLTYPE get_Permissions(LONG* permissions) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Width(LONG width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_Height(LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_ResizeMode(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResizeMode(LONG* mode) = 0;
    // S_OK when parsing runs in the background (S_FALSE when it already ran or runs).
    virtual HRESULT STDMETHODCALLTYPE StartParse() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopParse() = 0;
    virtual HRESULT STDMETHODCALLTYPE SuspendParse() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResumeParse() = 0;
    // Pages parsed so far.
    virtual HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsParseFileComplete(VARIANT_BOOL* complete) = 0;
    // Millimetres.
    virtual HRESULT STDMETHODCALLTYPE GetPageSize(LONG page, double* width, double* height) = 0;
    // A new IKivUncompressedVideoFrame (BGRA, top-down) made by the media core.
    virtual HRESULT STDMETHODCALLTYPE ReadPage(LONG page, IUnknown** frame) = 0;
    // Draws the page fitted and centred into the frame's own size and colour space.
    virtual HRESULT STDMETHODCALLTYPE DrawPage(LONG page, IUnknown* frame) = 0;
    // Draws the page (0-based) on a printer's device context, on the calling thread (the one
    // driving the printer). deviceContext points at storage holding the HDC itself, which is
    // pointer-sized: `HDC dc = Printer()->Canvas()->Handle();` then
    // `PrintPage(page, reinterpret_cast<LONG*>(&dc), settings)`. settings: the
    // <PrintSettings> XML (services/officefile/PrintSettings.h). Page -1 draws nothing and
    // checks every parsed page (against A4 when the context has no job yet). S_OK;
    // KIV_E_NOTPRINTABLE when a page does not fit the printable area at the asked size;
    // E_INVALIDARG for bad settings or a context without a device; KIV_E_PAGE, KIV_E_NOTOPEN.
    virtual HRESULT STDMETHODCALLTYPE PrintPage(LONG page, LONG* deviceContext, BSTR settings) = 0;
    // "ImagesCount": VT_I4, the number of images of the document.
    virtual HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR name, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseFile() = 0;
};

// In-process only, never through IDispatch: the conversion service asks an open document for
// the password it was opened with, so a file the user unlocked in the preview converts
// without asking again. The caller wipes the answer after use.
inline constexpr IID IID_IKivOfficeFileSource =
    com::MakeGuid("{A3F06B2E-58C9-4E17-B4D1-7C92E5A08F63}");
struct IKivOfficeFileSource : IUnknown {
    static constexpr IID Iid = IID_IKivOfficeFileSource;
    // S_OK with the password ("" for a file without one); KIV_E_NOTOPEN when nothing is open.
    virtual HRESULT STDMETHODCALLTYPE GetOpenPassword(BSTR* password) = 0;
};
