// The preview's thumbnail grid (`PagesContainer` viewed through `LineView` over
// `ListCollection`, drawn by the thumbnail painter) and the worker that asks for one
// thumbnail per page while the document parses.
#pragma once

#include "app/preview/PreviewBindings.h"

#include <memory>

class CCustomItemView;
class TComponent;
class TThreadWaitThumbnail;
class UcpContainer;
class UcpStandardListCollection;
class UcpWrappedLineView;

class TPreviewThumbnails : public IPreviewThumbnails {
public:
    // The grid is created on `panel` (client-aligned), its parts owned by `owner`.
    TPreviewThumbnails(TComponent* owner, TWinControl* panel);
    ~TPreviewThumbnails() override;

    void CreateThread(IKivOfficeFile* file, HWND target) override;
    bool ThreadSuspended() const override;
    void ResumeThread() override;
    void TerminateThread() override;
    void DetachThread() override;
    void DrawThumbnail(const AppServices::KivOfficeFile& file, LPARAM page) override;
    int Count() const override;
    int Selected() const override;
    void Select(int index) override;
    void Clear() override;
    void Centre() override;
    TWinControl* FocusControl() const override;

    UcpContainer* PagesContainer = nullptr;
    UcpWrappedLineView* LineView = nullptr;
    UcpStandardListCollection* ListCollection = nullptr;
    TThreadWaitThumbnail* Thread() const { return thread_; }

private:
    std::unique_ptr<CCustomItemView> painter_;
    TThreadWaitThumbnail* thread_ = nullptr;
};
