// The base of the tests' office-file objects: every call answers as a plain, fully parsed
// file would (or E_NOTIMPL where nothing plain exists); a test's fake overrides the calls it
// drives or watches. T is the fake itself, as com::DispatchImpl wants it.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/OfficeFile.h"

#include <atomic>

namespace apptest {

// Holds a page count and a completion flag, which GetPageCount and get_IsParseFileComplete read
// afresh at each call, so a fake can move a parse forward from another thread while a caller
// polls. StartParse, StopParse and the other parse calls change neither value: a new object
// reports 0 pages and an unfinished parse until the fake sets them.
template <class T> class OfficeFileStub : public com::DispatchImpl<T, IKivOfficeFile> {
public:
    // Set pages before complete: a caller that sees the parse finished and then asks for the count
    // gets the final one.
    std::atomic<LONG> pages{0};
    std::atomic<bool> complete{false};

    HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE set_Password(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Permissions(LONG* p) override {
        *p = KIV_PERM_ALL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_Width(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Width(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE set_Height(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Height(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE set_ResizeMode(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_ResizeMode(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SuspendParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeParse() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) override {
        *count = pages;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsParseFileComplete(VARIANT_BOOL* c) override {
        *c = complete ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Nothing is written to the width and height here; a caller has to check the result before it
    // reads them.
    HRESULT STDMETHODCALLTYPE GetPageSize(LONG, double*, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadPage(LONG, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrawPage(LONG, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrintPage(LONG, LONG*, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseFile() override { return S_OK; }
};

} // namespace apptest
