// What the preview needs of the rest of the program, bound by the main window and the action
// module: the notices, the watermark of the preview, the run's overall progress, Add Files,
// the page and zoom actions, and the thumbnail part. Anything left unbound is skipped.
#pragma once

#include "app/preparation/OfficeServices.h"
#include "platform/vcl/Messages.h"

#include <functional>
#include <string>

class TAction;
class TGraphic;
class TWinControl;

// The thumbnail grid and its worker, owned by the preview once given to it.
class IPreviewThumbnails {
public:
    virtual ~IPreviewThumbnails() = default;
    // A new worker for the document, created suspended (the previous one is let go first).
    virtual void CreateThread(IKivOfficeFile* file, HWND target) = 0;
    virtual bool ThreadSuspended() const = 0;
    virtual void ResumeThread() = 0;
    // Ends the worker (a never-started one is freed with its reference).
    virtual void TerminateThread() = 0;
    // Clears the target window first, so no further thumbnail message arrives.
    virtual void DetachThread() = 0;
    // The thumbnail message: renders page `page` through the object and appends it.
    virtual void DrawThumbnail(const AppServices::KivOfficeFile& file, LPARAM page) = 0;
    virtual int Count() const = 0;
    virtual int Selected() const = 0;
    // Selects the thumbnail and scrolls it into view.
    virtual void Select(int index) = 0;
    // Frees every thumbnail picture and empties the collection.
    virtual void Clear() = 0;
    // Centres the grid in its container (the frame was resized).
    virtual void Centre() = 0;
    // The control that takes the focus in thumbnail mode.
    virtual TWinControl* FocusControl() const = 0;

    // A thumbnail was selected (or deselected); a thumbnail is to be opened.
    std::function<void(int index, bool deselected)> OnSelectionChange;
    std::function<void()> OnOpen;
};

struct TPreviewBindings {
    // TAppDataModule::PostNotify: to the main window, then to the preview.
    std::function<void(UINT msg, WPARAM w, LPARAM l)> PostNotify;
    // TAppDataModule::GetWatermarkText and GetPreviewWatermarkXml (rendered size, scale).
    std::function<std::u16string()> GetWatermarkText;
    std::function<std::u16string(int width, int height, double scale)> GetPreviewWatermarkXml;
    // Overall progress of the run, 0 to 1,000,000.
    std::function<long()> OverallProgress;
    // The actAddFiles action.
    std::function<void()> RunAddFiles;
    // The cover's shade (the action module's first shadow image); a plain dark shade without.
    std::function<TGraphic*()> ShadePicture;
};

// The action module's actions the preview enables and carries on its buttons and menu.
struct TPreviewActions {
    TAction* actPrevPage = nullptr;
    TAction* actNextPage = nullptr;
    TAction* actZoomIn = nullptr;
    TAction* actZoomOut = nullptr;
    TAction* actZoomToPage = nullptr;
    TAction* actZoomToWidth = nullptr;
    TAction* actConvertCurrent = nullptr;
    TAction* actSetFormat = nullptr;
    TAction* actFindTarget = nullptr;
    TAction* actPrint = nullptr;
    TAction* actAddFiles = nullptr;
    TAction* actClose = nullptr;
};
