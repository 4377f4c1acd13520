// CKivOfficeFile: one document opened by an engine, parsed on a thread of its own (events
// through a connection point) and rendered page by page into media-core video frames.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/PageEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTemporaryDir;

class CKivOfficeFile : public com::ObjectRoot,
                       public com::DispatchImpl<CKivOfficeFile, IKivOfficeFile>,
                       public com::ConnectionPointContainerImpl,
                       public IKivOfficeFileSource,
                       public com::ProvideClassInfo2Impl<CKivOfficeFile, CLSID_CKivOfficeFile> {
public:
    BEGIN_COM_MAP(CKivOfficeFile)
    COM_INTERFACE_ENTRY(IKivOfficeFile)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeFile)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    COM_INTERFACE_ENTRY(IKivOfficeFileSource)
    COM_INTERFACE_ENTRY(IProvideClassInfo2)
    COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)
    END_COM_MAP()

    CKivOfficeFile();
    ~CKivOfficeFile();
    void FinalRelease();

    // How long LibreOffice may take for one document.
    static void SetConversionTimeLimit(std::chrono::milliseconds limit);

    HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR folder) override;
    HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR* folder) override;
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR path, BSTR password) override;
    HRESULT STDMETHODCALLTYPE set_Password(BSTR password) override;
    HRESULT STDMETHODCALLTYPE GetOpenPassword(BSTR* password) override;
    HRESULT STDMETHODCALLTYPE get_Permissions(LONG* permissions) override;
    HRESULT STDMETHODCALLTYPE set_Width(LONG width) override;
    HRESULT STDMETHODCALLTYPE get_Width(LONG* width) override;
    HRESULT STDMETHODCALLTYPE set_Height(LONG height) override;
    HRESULT STDMETHODCALLTYPE get_Height(LONG* height) override;
    HRESULT STDMETHODCALLTYPE set_ResizeMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE get_ResizeMode(LONG* mode) override;
    HRESULT STDMETHODCALLTYPE StartParse() override;
    HRESULT STDMETHODCALLTYPE StopParse() override;
    HRESULT STDMETHODCALLTYPE SuspendParse() override;
    HRESULT STDMETHODCALLTYPE ResumeParse() override;
    HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_IsParseFileComplete(VARIANT_BOOL* complete) override;
    HRESULT STDMETHODCALLTYPE GetPageSize(LONG page, double* width, double* height) override;
    HRESULT STDMETHODCALLTYPE ReadPage(LONG page, IUnknown** frame) override;
    HRESULT STDMETHODCALLTYPE DrawPage(LONG page, IUnknown* frame) override;
    HRESULT STDMETHODCALLTYPE PrintPage(LONG page, LONG* deviceContext, BSTR settings) override;
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR name, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE CloseFile() override;

private:
    void Parse();
    void JoinParse();
    // The page as ARGB32 at exactly width x height; null when it cannot be rendered.
    QImage RenderPage(LONG page, int width, int height);
    void Fire(DISPID id, std::vector<com::Variant> args);
    bool Stopping();
    // The size and resize-mode properties: read, or checked and set, under the lock.
    HRESULT GetSetting(const LONG& field, LONG* out);
    HRESULT PutSetting(LONG& field, LONG value, bool valid);

    com::ConnectionPoint* events_ = nullptr;

    std::mutex mutex_; // the fields below up to the engine
    std::condition_variable wake_;
    std::string tempRoot_;
    std::string path_;
    std::string password_;
    LONG format_ = KIV_FMT_UNKNOWN;
    bool open_ = false;
    bool complete_ = false;
    bool suspended_ = false;
    LONG permissions_ = KIV_PERM_ALL;
    LONG width_ = 200;
    LONG height_ = 200;
    LONG resizeMode_ = KIV_RESIZE_EXACT;
    std::vector<std::pair<double, double>> sizes_; // pages parsed so far, millimetres
    std::unique_ptr<QTemporaryDir> work_;
    std::thread parser_;
    std::atomic<bool> stop_{false};

    std::mutex engineMutex_; // serialises the engine
    std::unique_ptr<officefile::PageEngine> engine_;
};
