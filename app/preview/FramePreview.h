// The preview frame: one rendered page of the document on show with scroll bars, zoom and
// page turns, or its thumbnails; a bottom bar for page number and zoom; a cover with state
// texts while the document is opened, printed or converted, or after an error.
#pragma once

#include "app/documents/DocumentInfo.h"
#include "app/documents/DocumentMessages.h"
#include "app/documents/VectorList.h"
#include "app/preparation/OfficeServices.h"
#include "app/preview/PreviewBindings.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <string>

class CPreviewScreenshot;
using TPreviewOverlay = CPreviewScreenshot;
namespace AppCtrlEvents {
class CAdditionalEvents;
}
class TFrameStartPage2;
class TBitmap;
class TCanvas;
class TImageList;
class TImageView5;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TShape;
class TsiLang;
class TspSkinBevel;
class TspSkinComboBox;
class TspSkinNumericEdit;
class TspSkinPanel;
class TspSkinScrollBar;
class TspSkinSpeedButton;
class TspSkinStdLabel;

class TFrameDocumentPreview : public TFrame {
public:
    // Zoom codes (1 and more: a percentage).
    static constexpr LONG kZoomFitPage = -247, kZoomFitWidth = -246, kZoomKeep = -245,
                          kZoomIn = -244, kZoomOut = -243;
    // Page references (0 and more: a page index).
    static constexpr int kPagePrev = -255, kPageNext = -254, kPageFirst = -253;
    static constexpr int kModeThumbnails = -248, kModePage = -249;
    // Source format of records that have no office-file object.
    static constexpr SHORT kNoPreviewFormat = 1030;
    // Zoom presets, in the order of the zoom box and menu.
    static constexpr LONG kZoomPresets[] = {kZoomFitPage, kZoomFitWidth, 50, 75, 100, 150, 200};
    static constexpr int kDragCursor = 2;
    static constexpr TColor kViewColor = static_cast<TColor>(0x656565);

    explicit TFrameDocumentPreview(TComponent* AOwner);
    ~TFrameDocumentPreview() override;

    // Binding (before the first document).
    TPreviewBindings Bindings;
    void SetActions(const TPreviewActions& actions);
    // Takes ownership; null leaves thumbnail mode empty. With the thumbnail part in the build
    // the frame makes its own grid at construction.
    void SetThumbnails(IPreviewThumbnails* thumbnails);
    IPreviewThumbnails* Thumbnails() const { return thumbs_.get(); }

    void InitImageView();
    void SetDocument(IUnknown* officeFile, TDocumentInfo* record);
    void ReleaseDocument();
    void ShowDocument();
    // What the view shows once the page is cleared.
    enum class ClearMode { NoFiles = 1, PageView = 2 };
    void ClearPage(ClearMode mode);
    void Shutdown();
    TDocumentInfo* GetDocument() const { return record_; }
    int GetPageIndex() const { return curPage_; }
    void SetViewState(TPreviewState state);
    TPreviewState ViewState() const { return viewState_; }
    void UpdateControls(bool reset);
    void SetViewMode(int mode);
    bool PageMode() const { return pageMode_; }

    // Page display, zoom and navigation.
    void GoToPage(int reference);
    void ShowPage(int reference, LONG zoomCode, double x, double y);
    void SetZoom(LONG zoomCode);
    void RefitPage();
    bool ApplyZoom(LONG zoomCode, bool updateBox);
    void ReadPageSize(int page);
    void DrawPage();
    void UpdateScrollBars();
    void ApplyViewCentre();
    void KeepCentre(double from, double to);
    void ShowPageNumber(int n);

    // Keys and the wheel, forwarded by the main window.
    void MouseWheel(TMessage& Message);
    void AppDeactivate(TMessage& Message);
    void KeyDown(TMessage& Message, bool& Handled);
    using TWinControl::KeyDown;

    // What the frame holds, for the main window and tests.
    int PageCount() const;
    double ZoomScale() const { return scale_; }
    int PageWidth() const { return pageW_; }
    int PageHeight() const { return pageH_; }
    double CenterXPercent() const { return cx_; }
    double CenterYPercent() const { return cy_; }
    LONG SelectedZoomCode() const;
    const AppServices::KivOfficeFile& OfficeFile() const { return file_; }
    // The page-number edit's text as shown.
    std::string PageNumberText() const;

    // Handlers.
    void Frame_Resize(TObject* Sender);
    void cmbZoomPreset_Change(TObject* Sender);
    void cmbZoomPreset_ComboBoxDrawItem(TObject* Sender, TCanvas* Canvas, int Index,
                                        const TRect& Rect, bool IsFace);
    // The zoom box's face: the scale in percent for the fit modes, else the entry's text.
    std::string ZoomFaceText(int Index) const;
    void sbarPreviewH_Change(TObject* Sender);
    void sbarPreviewV_Change(TObject* Sender);
    void sbtnPreviewMode_Click(TObject* Sender);
    void txtPageNumber_KeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    void txtPageNumber_Exit(TObject* Sender);
    void ImageView_MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageView_MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageView_MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PanelHideBorder_Click(TObject* Sender);
    void LineView_SelectionChange(int Index, bool Deselected);
    void LineView_DblClick();
    void Overlay_MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void siLang_ChangeLanguage(TObject* Sender);

    TShape* Shape = nullptr;
    TspSkinPanel* PanelView = nullptr;
    TspSkinPanel* PanelImageView = nullptr;
    TspSkinScrollBar* sbarPreviewH = nullptr;
    TspSkinScrollBar* sbarPreviewV = nullptr;
    TspSkinPanel* PanelImageViewBackground = nullptr;
    TspSkinPanel* PanelHideBorder = nullptr;
    TImageView5* ImageView = nullptr;
    TspSkinPanel* PanelPagesContainer = nullptr;
    TspSkinPanel* PanelNoFiles = nullptr;
    TspSkinStdLabel* LabelClickHere = nullptr;
    TspSkinStdLabel* LabelDragnDrop = nullptr;
    TspSkinPanel* PanelBottom = nullptr;
    TspSkinPanel* PanelButtonsAlign = nullptr;
    TspSkinStdLabel* LabelPages = nullptr;
    TspSkinSpeedButton* sbtnPrevPage = nullptr;
    TspSkinSpeedButton* sbtnNextPage = nullptr;
    TspSkinNumericEdit* txtPageNumber = nullptr;
    TspSkinStdLabel* LabelPageNum = nullptr;
    TspSkinBevel* Bevel1 = nullptr;
    TspSkinStdLabel* LabelZoom = nullptr;
    TspSkinComboBox* cmbZoomPreset = nullptr;
    TspSkinBevel* Bevel2 = nullptr;
    TspSkinSpeedButton* sbtnPreviewMode = nullptr;
    TspSkinSpeedButton* sbtnPrint = nullptr;
    TPopupMenu* PopupMenuPreview = nullptr;
    TMenuItem* ppiNextPage = nullptr;
    TMenuItem* ppiPrevPage = nullptr;
    TMenuItem* ppiZoom = nullptr;
    TMenuItem* ppiZoomIn = nullptr;
    TMenuItem* ppiZoomOut = nullptr;
    TMenuItem* ppiConvertCurrent = nullptr;
    TMenuItem* ppiSetFormat = nullptr;
    TMenuItem* ppiFindTarget = nullptr;
    TMenuItem* ppiPrint = nullptr;
    TMenuItem* ppiAddFiles = nullptr;
    TMenuItem* ppiClose = nullptr;
    TsiLang* siLang = nullptr;
    TImageList* ilControls24 = nullptr;
    TFrameStartPage2* FrameStartPage = nullptr;
    TPreviewOverlay* Overlay = nullptr;
    // The zoom menu's preset items, in preset order (not owned: the menu owns them).
    std::vector<TMenuItem*> ZoomItems;

protected:
    BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_FIRSTPAGEREADY, TMessage, WMFirstPageReady)
    VCL_MESSAGE_HANDLER(WM_DRAWTHUMBNAIL, TMessage, WMDrawThumbnail)
    VCL_MESSAGE_HANDLER(WM_NEXTPAGE, TMessage, WMNextPage)
    VCL_MESSAGE_HANDLER(WM_PREVPAGE, TMessage, WMPrevPage)
    VCL_MESSAGE_HANDLER(WM_PARSECOMPLETE, TMessage, WMParseComplete)
    VCL_MESSAGE_HANDLER(WM_PREPAREERROR, TMessage, WMPrepareError)
    VCL_MESSAGE_HANDLER(WM_CONVERTPROGRESS, TMessage, WMConvertProgress)
    VCL_MESSAGE_HANDLER(WM_REDRAWPAGE, TMessage, WMRedrawPage)
    VCL_MESSAGE_HANDLER(WM_DOCSTATECHANGED, TMessage, WMDocStateChanged)
    VCL_MESSAGE_HANDLER(WM_PAGEPARSED, TMessage, WMIgnore)
    VCL_MESSAGE_HANDLER(WM_PARSEPROGRESS, TMessage, WMIgnore)
    END_MESSAGE_MAP(TFrame)

private:
    // The constructor's steps, in order.
    void BuildTexts();
    void BuildToolbar();
    void BuildView();
    void BuildPopupMenu();
    void BuildOverlay();
    void WireEvents();
    void LoadCursors();
    void SetInitialState();

    void WMFirstPageReady(TMessage& m);
    void WMDrawThumbnail(TMessage& m);
    void WMNextPage(TMessage& m);
    void WMPrevPage(TMessage& m);
    void WMParseComplete(TMessage& m);
    void WMPrepareError(TMessage& m);
    void WMConvertProgress(TMessage& m);
    void WMRedrawPage(TMessage& m);
    void WMDocStateChanged(TMessage& m);
    void WMIgnore(TMessage& m) { m.Result = 0; }

    bool IsShown(WPARAM id) const;
    void DisplayPage(int target, LONG zoomCode);
    void ApplyWatermark();
    void SelectZoomEntry(int index);
    void RefreshOverlay();
    void ShowOverlay();
    void HideOverlay();
    std::string Text(const std::string& key) const;
    std::string ProgressText(LONG documentProgress) const;
    int ViewWidth() const;
    int ViewHeight() const;
    void ScrollBy(TspSkinScrollBar* bar, int d);
    void PostNext();
    void PostPrevious(LPARAM v);
    void SetEnabledPair(bool back, bool forward);

    TDocumentInfo* record_ = nullptr;
    AppServices::KivOfficeFile file_;
    std::unique_ptr<IPreviewThumbnails> thumbs_;
    TPreviewActions actions_;
    int curPage_ = -1;
    int selThumb_ = -1;
    int pageW_ = 0, pageH_ = 0;
    double scale_ = 0;
    double cx_ = 0, cy_ = 0;
    double dragX_ = -1, dragY_ = -1;
    TPreviewState viewState_ = pvNoDocuments;
    bool pageMode_ = true;
    std::u16string wmText_, wmXml_;
    std::unique_ptr<TBitmap> shade_;
    TControl* pageNumberControl_ = nullptr;
    std::unique_ptr<AppCtrlEvents::CAdditionalEvents> focusHook_;
};
