/*
 * Builds the preview frame's controls in code and keeps them in step with one document at a time.
 * SetDocument attaches a record and its office file, ShowDocument draws the saved page or leaves
 * that to the first-page message, and ReleaseDocument writes the position back into the record.
 * Notices about a document carry its id, which is checked against the shown record. The view state
 * picks the text laid over the page, while the page index, the selected thumbnail and the current
 * mode decide which page the controls act on. Thumbnails run on a thread that uses the same file,
 * so it is stopped or detached before the file is let go.
 */
#include "app/preview/FramePreview.h"

#include <QImage>
#include <QPainter>

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/FailureTexts.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FrameStartPage2.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preview/ImageView5.h"
#include "app/preview/PreviewThumbnails.h"
#include "app/thumbnails/ControlsEvents.h"
#include "app/thumbnails/PreviewScreenshot.h"
#include "components/KivStrings.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Cursors.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/win/Resource.h"
#include "services/mediacore/MediaCore.h"

#include <cmath>

namespace {

// Taken from the table itself, so the zoom box, the menu items and SelectedZoomCode share one
// range of indexes.
constexpr int kPresetCount = static_cast<int>(std::size(TFrameDocumentPreview::kZoomPresets));
// The record keeps the service's failure as its progress value.
constexpr DWORD kErrDamaged = static_cast<DWORD>(KIV_E_UNSUPPORTED),
                kErrPassword = static_cast<DWORD>(KIV_E_PASSWORD),
                kErrTooLarge = static_cast<DWORD>(KIV_E_TOOLARGE);

// Language texts write a line break as "\n".
std::string UnescapeBreaks(std::string s) {
    // Each hit is a backslash and an n, two characters replaced by one line break. The search goes
    // on from the same position, which now holds the break and cannot match again, so the loop
    // ends.
    for (size_t i = 0; (i = s.find("\\n", i)) != std::string::npos;)
        s.replace(i, 2, "\n");
    return s;
}

} // namespace

namespace {

// The pictures of the page buttons: 0 page view, 1 thumbnails, 3 previous, 4 next page.
QImage ControlGlyph(int index) {
    // The size matches the image list that BuildToolbar fills with these pictures.
    QImage img(24, 24, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so without this fill the glyph would stand on noise.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x40, 0x48, 0x58);
    p.setPen(QPen(ink, 1.5));
    switch (index) {
    case 0:
        p.drawRect(QRectF(6.5, 3.5, 11, 17));
        break;
    case 1:
        // Four squares of side 7 starting at 4.5 and 13.5, which leaves a gap of 2 between them.
        for (int y : {4, 13})
            for (int x : {4, 13})
                p.drawRect(QRectF(x + 0.5, y + 0.5, 7, 7));
        break;
    case 3:
    case 4: {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The two arrows mirror each other about x = 12: previous has its tip at 7 and its back at
        // 16, next has them at 17 and 8.
        const bool left = index == 3;
        const QPointF tip(left ? 7 : 17, 12), back1(left ? 16 : 8, 5), back2(left ? 16 : 8, 19);
        const QPointF points[] = {tip, back1, back2};
        p.drawPolygon(points, 3);
        break;
    }
    // Index 2 ends here and stays transparent. It must still be added to the list, or the arrows
    // would move from places 3 and 4.
    default:
        break;
    }
    return img;
}

} // namespace

// The order of the steps matters. The menu step fills the zoom box made by the toolbar step and
// attaches itself to the view's panel, the overlay takes its source from the view step, and the
// wiring needs the controls and the zoom items to exist. The initial state comes last because it
// touches nearly all of them.
TFrameDocumentPreview::TFrameDocumentPreview(TComponent* AOwner) : TFrame(AOwner) {
    SetName("FrameDocumentPreview");
    SetBounds(0, 0, 640, 480);
    SetAlign(alClient);
    SetColor(kViewColor);
    BuildTexts();
    BuildToolbar();
    BuildView();
    BuildPopupMenu();
    BuildOverlay();
    WireEvents();
    LoadCursors();
    SetInitialState();
}

// The language component and the texts the frame keeps in English.
void TFrameDocumentPreview::BuildTexts() {
    // Created first, since the later steps read their texts through it. The breaks are stored as a
    // backslash and an n, which Text turns into real ones, and ProgressText fills %1 and %2.
    siLang = CreateFormLang(this, "TFrameDocumentPreview", "siLang");
    const std::pair<const char*, const char*> stored[] = {
        {"sThumbsPreview", "Thumbnails"},
        {"sPagePreview", "Page Preview"},
        {"sPleaseWait", "Please wait..."},
        {"sDocState1", "<b>Document is opening</b>\\nPlease wait..."},
        {"sDocState2", "<b>Document is printing</b>\\nPlease wait..."},
        {"sDocState3", "<b>Preparing for conversion</b>\\nPlease wait..."},
        {"sDocState4",
         "<b>The document is being converted. Please wait...</b>\\nSummary process: %1 "
         "%\\nCurrent document: %2 %"}};
    for (const auto& [key, text] : stored)
        siLang->AddString(key, text);
}

// The rule along the top and the page and zoom bar along the bottom.
void TFrameDocumentPreview::BuildToolbar() {
    ilControls24 = new TImageList(this);
    ilControls24->SetName("ilControls24");
    ilControls24->SetWidth(24);
    ilControls24->SetHeight(24);
    // Five pictures, so that the indexes 0 to 4 used by the buttons agree with ControlGlyph.
    for (int i = 0; i < 5; ++i)
        ilControls24->AddImage(ControlGlyph(i));

    Shape = vcl::MakeChild<TShape>(this, this, "Shape");
    Shape->SetAlign(alTop);
    Shape->SetHeight(2);
    Shape->Pen()->SetColor(clWhite);

    PanelBottom = vcl::MakeChild<TspSkinPanel>(this, this, "PanelBottom");
    PanelBottom->SetSkinDataName("panel");
    PanelBottom->SetAlign(alBottom);
    PanelBottom->SetHeight(34);
    PanelButtonsAlign = vcl::MakeChild<TspSkinPanel>(this, PanelBottom, "PanelButtonsAlign");
    PanelButtonsAlign->SetSkinDataName("panel");
    // As wide as its contents: the print button starts at 456 and is 33 wide, which ends at 489. A
    // control added on the right needs a wider panel.
    PanelButtonsAlign->SetBounds(0, 0, 489, 34);
    // Anchored neither left nor right, so the group keeps its relative place across the bar when
    // the frame is resized.
    PanelButtonsAlign->SetAnchors(TAnchors{akTop});

    LabelPages = vcl::MakeChild<TspSkinStdLabel>(this, PanelButtonsAlign, "LabelPages");
    LabelPages->SetBounds(3, 10, 30, 13);
    LabelPages->SetCaption("Page");
    sbtnPrevPage = vcl::MakeChild<TspSkinSpeedButton>(this, PanelButtonsAlign, "sbtnPrevPage");
    sbtnPrevPage->SetSkinDataName("toolbutton");
    sbtnPrevPage->SetBounds(38, 2, 33, 30);
    sbtnPrevPage->ImageList = ilControls24;
    sbtnPrevPage->ImageIndex = 3;
    sbtnNextPage = vcl::MakeChild<TspSkinSpeedButton>(this, PanelButtonsAlign, "sbtnNextPage");
    sbtnNextPage->SetSkinDataName("toolbutton");
    // Right after the previous arrow: the two faces must not overlap.
    sbtnNextPage->SetBounds(71, 2, 33, 30);
    sbtnNextPage->ImageList = ilControls24;
    sbtnNextPage->ImageIndex = 4;
    txtPageNumber = vcl::MakeChild<TspSkinNumericEdit>(this, PanelButtonsAlign, "txtPageNumber");
    txtPageNumber->SetSkinDataName("edit");
    txtPageNumber->SetBounds(105, 6, 38, 21);
    // Page numbers are whole, so the field takes no decimals.
    txtPageNumber->Decimal = 0;
    txtPageNumber->SetValue(1);
    LabelPageNum = vcl::MakeChild<TspSkinStdLabel>(this, PanelButtonsAlign, "LabelPageNum");
    LabelPageNum->SetBounds(149, 10, 16, 13);
    LabelPageNum->SetCaption("/0");
    Bevel1 = vcl::MakeChild<TspSkinBevel>(this, PanelButtonsAlign, "Bevel1");
    Bevel1->SetBounds(167, 2, 10, 30);
    LabelZoom = vcl::MakeChild<TspSkinStdLabel>(this, PanelButtonsAlign, "LabelZoom");
    LabelZoom->SetBounds(185, 10, 30, 13);
    LabelZoom->SetCaption("Zoom");
    cmbZoomPreset = vcl::MakeChild<TspSkinComboBox>(this, PanelButtonsAlign, "cmbZoomPreset");
    cmbZoomPreset->SetSkinDataName("combobox");
    cmbZoomPreset->SetBounds(217, 6, 109, 22);
    Bevel2 = vcl::MakeChild<TspSkinBevel>(this, PanelButtonsAlign, "Bevel2");
    Bevel2->SetBounds(329, 2, 10, 30);
    sbtnPreviewMode =
        vcl::MakeChild<TspSkinSpeedButton>(this, PanelButtonsAlign, "sbtnPreviewMode");
    sbtnPreviewMode->SetSkinDataName("toolbutton");
    sbtnPreviewMode->SetBounds(345, 2, 110, 30);
    // Its picture is chosen in SetViewMode, which switches it together with the caption.
    sbtnPreviewMode->ImageList = ilControls24;
    sbtnPreviewMode->SetVisible(false);
    sbtnPrint = vcl::MakeChild<TspSkinSpeedButton>(this, PanelButtonsAlign, "sbtnPrint");
    sbtnPrint->SetSkinDataName("toolbutton");
    sbtnPrint->SetBounds(456, 2, 33, 30);
    sbtnPrint->SetVisible(false);
}

// The page view, the thumbnail container and the no-files notice, stacked in PanelView.
void TFrameDocumentPreview::BuildView() {
    PanelView = vcl::MakeChild<TspSkinPanel>(this, this, "PanelView");
    PanelView->SetAlign(alClient);
    PanelView->SetColor(kViewColor);

    PanelImageView = vcl::MakeChild<TspSkinPanel>(this, PanelView, "PanelImageView");
    PanelImageView->SetSkinDataName("flatpanel");
    PanelImageView->SetAlign(alClient);
    PanelImageView->SetColor(kViewColor);
    sbarPreviewH = vcl::MakeChild<TspSkinScrollBar>(this, PanelImageView, "sbarPreviewH");
    sbarPreviewH->SetKind(sbHorizontal);
    sbarPreviewH->SetHeight(19);
    sbarPreviewH->SetAlign(alBottom);
    // Both scroll bars start hidden, and ReleaseDocument hides them again.
    sbarPreviewH->SetVisible(false);
    sbarPreviewV = vcl::MakeChild<TspSkinScrollBar>(this, PanelImageView, "sbarPreviewV");
    sbarPreviewV->SetKind(sbVertical);
    sbarPreviewV->SetWidth(19);
    sbarPreviewV->SetAlign(alRight);
    sbarPreviewV->SetVisible(false);
    PanelImageViewBackground =
        vcl::MakeChild<TspSkinPanel>(this, PanelImageView, "PanelImageViewBackground");
    PanelImageViewBackground->SetAlign(alClient);
    PanelImageViewBackground->SetColor(kViewColor);
    PanelHideBorder =
        vcl::MakeChild<TspSkinPanel>(this, PanelImageViewBackground, "PanelHideBorder");
    PanelHideBorder->SetSkinDataName("panel");
    PanelHideBorder->SetColor(kViewColor);
    ImageView = vcl::MakeChild<TImageView5>(this, PanelHideBorder, "ImageView");
    ImageView->SetPopupMenu(nullptr);

    PanelPagesContainer = vcl::MakeChild<TspSkinPanel>(this, PanelView, "PanelPagesContainer");
    PanelPagesContainer->SetSkinDataName("panel");
    PanelPagesContainer->SetAlign(alClient);
    PanelPagesContainer->SetVisible(false);
    // Handed over for good: SetThumbnails stores the object in an owning pointer and connects its
    // callbacks.
    SetThumbnails(new TPreviewThumbnails(this, PanelPagesContainer));

    PanelNoFiles = vcl::MakeChild<TspSkinPanel>(this, PanelView, "PanelNoFiles");
    PanelNoFiles->SetSkinDataName("panel");
    PanelNoFiles->SetBounds(0, 0, 345, 127);
    PanelNoFiles->SetAnchors(TAnchors{});
    PanelNoFiles->SetVisible(false);
    LabelClickHere = vcl::MakeChild<TspSkinStdLabel>(this, PanelNoFiles, "LabelClickHere");
    LabelClickHere->SetSkinDataName("stdlabel");
    LabelClickHere->SetBounds(90, 70, 170, 16);
    LabelClickHere->SetCaption("Click here to add files");
    LabelDragnDrop = vcl::MakeChild<TspSkinStdLabel>(this, PanelNoFiles, "LabelDragnDrop");
    LabelDragnDrop->SetSkinDataName("stdlabel");
    LabelDragnDrop->SetBounds(80, 92, 190, 16);
    LabelDragnDrop->SetCaption("or drag'n'drop your files here");
}

// The view's context menu, with the zoom presets in the box and the menu.
void TFrameDocumentPreview::BuildPopupMenu() {
    PopupMenuPreview = new TPopupMenu(this);
    PopupMenuPreview->SetName("PopupMenuPreview");
    // Items are owned by the menu, so they are freed with it; the frame keeps plain pointers.
    const auto menuItem = [this](const char* name, const char* caption) {
        auto* item = new TMenuItem(PopupMenuPreview);
        item->SetName(name);
        item->SetCaption(caption);
        return item;
    };
    ppiNextPage = menuItem("ppiNextPage", "Next page");
    ppiPrevPage = menuItem("ppiPrevPage", "Previous page");
    ppiZoom = menuItem("ppiZoom", "Zoom");
    ppiZoomIn = menuItem("ppiZoomIn", "Zoom in");
    ppiZoomOut = menuItem("ppiZoomOut", "Zoom out");
    ppiZoom->Add(ppiZoomIn);
    ppiZoom->Add(ppiZoomOut);
    // One index serves three places: the line in the box, the entry in ZoomItems and the item's
    // tag. WireEvents relies on this when a menu item selects line i of the box. A plain code is
    // its own percentage, so a code of 75 would read "75 %".
    for (int i = 0; i < kPresetCount; ++i) {
        const LONG code = kZoomPresets[i];
        const std::string caption = code == kZoomFitPage    ? std::string("Fit page")
                                    : code == kZoomFitWidth ? std::string("Fit width")
                                                            : std::to_string(code) + " %";
        cmbZoomPreset->Items()->Add(caption);
        auto* item = new TMenuItem(PopupMenuPreview);
        item->SetCaption(caption);
        item->SetRadioItem(true);
        item->SetTag(i);
        ppiZoom->Add(item);
        ZoomItems.push_back(item);
    }
    ppiConvertCurrent = menuItem("ppiConvertCurrent", "Convert");
    ppiSetFormat = menuItem("ppiSetFormat", "Set available format");
    ppiFindTarget = menuItem("ppiFindTarget", "Find target");
    ppiPrint = menuItem("ppiPrint", "Print");
    ppiAddFiles = menuItem("ppiAddFiles", "Add files");
    ppiClose = menuItem("ppiClose", "Close");
    // The order of this list is the order in the menu. The item captioned "-" is drawn as a
    // separator line.
    for (TMenuItem* item :
         {ppiNextPage, ppiPrevPage, ppiZoom, menuItem("N1", "-"), ppiConvertCurrent, ppiSetFormat,
          ppiFindTarget, ppiPrint, ppiAddFiles, ppiClose})
        PopupMenuPreview->Items()->Add(item);
    PanelImageView->SetPopupMenu(PopupMenuPreview);
}

// What lies over the view: the state overlay and the welcome page.
void TFrameDocumentPreview::BuildOverlay() {
    Overlay = vcl::MakeChild<TPreviewOverlay>(this, this, "Overlay");
    Overlay->SetVisible(false);
    // Capture takes its picture of the view from this panel, which holds both the page and the
    // thumbnails.
    Overlay->SetSource(PanelView);
    {
        // Stands in until the action module's shadow picture is bound.
        QImage dark(8, 8, QImage::Format_ARGB32);
        // An alpha of 150 out of 255 darkens the view by about 59 percent and leaves the page
        // visible underneath.
        dark.fill(QColor(0, 0, 0, 150));
        // The overlay is given only a raw pointer, so the frame keeps the bitmap alive in shade_.
        shade_ = std::make_unique<TBitmap>();
        shade_->SetImage(dark);
        Overlay->SetShade(shade_.get());
    }
    Overlay->Font()->SetSize(14);
    Overlay->Font()->SetColor(clWhite);

    FrameStartPage = vcl::MakeChild<TFrameStartPage2>(this, this, "FrameStartPage");
    FrameStartPage->SetVisible(false);
}

// The handlers capture this frame, so they must not fire after it is gone; Shutdown clears those
// of the overlay and the zoom items.
void TFrameDocumentPreview::WireEvents() {
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    OnResize = [this](TObject* s) { Frame_Resize(s); };

    // Stands in until SetActions binds an action, which then takes over the click.
    sbtnPrevPage->OnClick = [this](TObject*) { GoToPage(kPagePrev); };
    sbtnNextPage->OnClick = [this](TObject*) { GoToPage(kPageNext); };
    txtPageNumber->OnKeyUp = [this](TObject* s, WORD& k, TShiftState sh) {
        txtPageNumber_KeyUp(s, k, sh);
    };
    pageNumberControl_ = txtPageNumber;
    focusHook_ = std::make_unique<AppCtrlEvents::CAdditionalEvents>(pageNumberControl_);
    // Only losing the focus matters: it applies a typed page number even when no key confirmed it.
    focusHook_->OnFocusChanged = [this](TControl* c, bool focused) {
        if (!focused)
            txtPageNumber_Exit(c);
    };
    cmbZoomPreset->OnChange = [this](TObject* s) { cmbZoomPreset_Change(s); };
    cmbZoomPreset->OnDrawItem = [this](TObject* s, TCanvas* c, int i, const TRect& r, bool face) {
        cmbZoomPreset_ComboBoxDrawItem(s, c, i, r, face);
    };
    sbtnPreviewMode->OnClick = [this](TObject* s) { sbtnPreviewMode_Click(s); };

    sbarPreviewH->OnChange = [this](TObject* s) { sbarPreviewH_Change(s); };
    sbarPreviewV->OnChange = [this](TObject* s) { sbarPreviewV_Change(s); };
    PanelHideBorder->OnClick = [this](TObject* s) { PanelHideBorder_Click(s); };
    ImageView->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageView_MouseDown(s, b, sh, x, y);
    };
    ImageView->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        ImageView_MouseMove(s, sh, x, y);
    };
    ImageView->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageView_MouseUp(s, b, sh, x, y);
    };
    // The two labels lie on top of the panel and receive clicks themselves, so all three need the
    // same handler.
    PanelNoFiles->OnClick = [this](TObject* s) { PanelHideBorder_Click(s); };
    LabelClickHere->OnClick = [this](TObject* s) { PanelHideBorder_Click(s); };
    LabelDragnDrop->OnClick = [this](TObject* s) { PanelHideBorder_Click(s); };

    // A zoom menu item selects its preset in the box, whose change applies it.
    for (int i = 0; i < static_cast<int>(ZoomItems.size()); ++i)
        ZoomItems[i]->OnClick = [this, i](TObject*) { cmbZoomPreset->SetItemIndex(i); };

    Overlay->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Overlay_MouseDown(s, b, sh, x, y);
    };
}

void TFrameDocumentPreview::LoadCursors() {
    // The drag cursor serves the whole program; the hand is the page's own. The program
    // carries the grab cursors; without them the system's shapes stand in.
    HCURSOR fist = LoadCursor(ThisModule(), "CURSOR_FIST4");
    Screen->SetCursors(kDragCursor, fist ? fist : LoadCursor(nullptr, IDC_SIZEALL));
    HCURSOR hand = LoadCursor(ThisModule(), "CURSOR_HAND4");
    Screen->SetCursors(kDragCursor + 1, hand ? hand : LoadCursor(nullptr, IDC_HAND));
    ImageView->SetCursor(kDragCursor + 1);
}

void TFrameDocumentPreview::SetInitialState() {
    // No record is set yet, so this turns the page and zoom controls off and shows the neutral "/
    // 1".
    UpdateControls(true);
    SetViewState(pvNoDocuments);
    siLang->ChangeLanguage();
}

// The thumbnail thread is let go before its object is freed. The focus hook goes here too, while
// the edit control it watches still exists; the child controls are destroyed later, by the base
// class.
TFrameDocumentPreview::~TFrameDocumentPreview() {
    if (thumbs_)
        thumbs_->DetachThread();
    thumbs_.reset();
    focusHook_.reset();
}

// Actions may be null. Buttons and menu items share them, so enabling an action in SetEnabledPair
// or UpdateControls reaches both.
void TFrameDocumentPreview::SetActions(const TPreviewActions& actions) {
    actions_ = actions;
    sbtnPrevPage->SetAction(actions.actPrevPage);
    sbtnNextPage->SetAction(actions.actNextPage);
    // The bound action now answers the click; keeping the direct handler as well could turn two
    // pages at once.
    if (actions.actPrevPage)
        sbtnPrevPage->OnClick = nullptr;
    if (actions.actNextPage)
        sbtnNextPage->OnClick = nullptr;
    ZoomItems[0]->SetAction(actions.actZoomToPage);
    ZoomItems[1]->SetAction(actions.actZoomToWidth);
    const std::pair<TMenuItem*, TAction*> bound[] = {{ppiNextPage, actions.actNextPage},
                                                     {ppiPrevPage, actions.actPrevPage},
                                                     {ppiZoomIn, actions.actZoomIn},
                                                     {ppiZoomOut, actions.actZoomOut},
                                                     {ppiConvertCurrent, actions.actConvertCurrent},
                                                     {ppiSetFormat, actions.actSetFormat},
                                                     {ppiFindTarget, actions.actFindTarget},
                                                     {ppiPrint, actions.actPrint},
                                                     {ppiAddFiles, actions.actAddFiles},
                                                     {ppiClose, actions.actClose}};
    for (const auto& [item, action] : bound)
        item->SetAction(action);
    // Run again because the captions of the actions could not be read before they were bound. The
    // update after it passes false and so leaves the page number alone.
    siLang_ChangeLanguage(siLang);
    UpdateControls(false);
}

// Takes ownership of the object, and null is allowed. The old object's thread is detached before
// the object is deleted, since it must not go on working for a freed owner.
void TFrameDocumentPreview::SetThumbnails(IPreviewThumbnails* thumbnails) {
    if (thumbs_)
        thumbs_->DetachThread();
    thumbs_.reset(thumbnails);
    if (thumbs_) {
        thumbs_->OnSelectionChange = [this](int i, bool d) { LineView_SelectionChange(i, d); };
        thumbs_->OnOpen = [this] { LineView_DblClick(); };
    }
}

// A deselection is ignored, so selThumb_ keeps the last chosen page. Indexes count from zero and
// the field from one: thumbnail 4 shows as page 5.
void TFrameDocumentPreview::LineView_SelectionChange(int Index, bool Deselected) {
    if (Deselected)
        return;
    selThumb_ = Index;
    ShowPageNumber(Index + 1);
}

void TFrameDocumentPreview::LineView_DblClick() {
    // -1 means that no thumbnail has been chosen for this document.
    if (selThumb_ < 0)
        return;
    ShowPage(selThumb_, kZoomKeep, 0, 0);
    SetViewMode(kModePage);
}

// ---- set-up and the document on show -------------------------------------------------------

void TFrameDocumentPreview::InitImageView() {
    // Each of these has a window of its own and must accept dropped files itself: the overlay
    // covers the view while it is up. It may be null, as Shutdown deletes it.
    for (TWinControl* c : std::initializer_list<TWinControl*>{this, PanelImageView, Overlay})
        if (c)
            DragAcceptFiles(c->Handle(), TRUE);
    // One pixel larger than its parent on every side, so the panel's own border falls outside the
    // visible area. A background of 600 by 400 gives a panel of 602 by 402 at -1, -1.
    PanelHideBorder->SetBounds(-1, -1, PanelImageViewBackground->Width() + 2,
                               PanelImageViewBackground->Height() + 2);
    PanelHideBorder->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    ImageView->formatWindowStyle = 0;
    ImageView->formatBackColor1 = kViewColor;
    ImageView->formatBackColor2 = kViewColor;
    ImageView->SetviewZoom(1);
    const TRect client = PanelHideBorder->ClientRect();
    // The view is inset by that same pixel: in a client area 602 wide it starts at 1 and is 600
    // wide. The anchors that follow keep these distances when the frame grows.
    ImageView->SetBounds(client.left + 1, client.top + 1, client.Width() - 2, client.Height() - 2);
    ImageView->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    ImageView->SetAdditionalParam("CustomizeScheme", 1);
    const std::u16string blanks20(20, u' '), blanks18(18, u' ');
    ImageView->SetAdditionalParam(
        "SetRenderModes", u"<render_modes>" + blanks20 + u"<mode ind =\"1\" enable =\"0\"/>" +
                              blanks20 + u"<mode ind =\"100\" enable =\"1\"/>" + blanks18 +
                              u"</render_modes>");
    FrameStartPage->UpdateSkin();
}

// Message parameters can be wider than the record's id, so the value is cut to a DWORD before
// comparing. With no record nothing counts as shown.
bool TFrameDocumentPreview::IsShown(WPARAM id) const {
    return record_ && static_cast<DWORD>(id) == record_->Id;
}

// Grows while the file is being parsed and is 0 until the first page is there, so callers must not
// take it for the final count.
int TFrameDocumentPreview::PageCount() const {
    return file_ ? static_cast<int>(file_.GetPageCount()) : 0;
}

// A cancelled record is refused and the current one stays. The same id keeps the open file and
// page, and only the controls are refreshed. A null record empties the frame. ReleaseDocument
// should come first when the document changes, because it stores the old position and clears the
// old shown mark.
void TFrameDocumentPreview::SetDocument(IUnknown* officeFile, TDocumentInfo* record) {
    if (record && record->HasState(dsCancelled))
        return;
    if (!record_ || !record || record->Id != record_->Id) {
        file_.Reset();
        record_ = record;
        if (record_) {
            record_->SetStateBits(dsShown);
            cx_ = record_->Preview.CenterX;
            cy_ = record_->Preview.CenterY;
        }
        // WMFirstPageReady reads -1 as "nothing drawn yet" and draws only then.
        curPage_ = -1;
        selThumb_ = -1;
        if (record_ && record_->SourceFormat() != kNoPreviewFormat && officeFile)
            file_ = AppServices::KivOfficeFile::FromUnknown(officeFile);
    }
    UpdateControls(true);
}

// Stores the position and lets go of the record and the file. With no record it still resets the
// view, so calling it twice does no harm.
void TFrameDocumentPreview::ReleaseDocument() {
    if (record_) {
        // Ends the thread before the file is released, because it was created with that file.
        if (thumbs_)
            thumbs_->TerminateThread();
        if (record_->SourceFormat() != kNoPreviewFormat) {
            file_.Reset();
            // The position is copied before the fields are reset below. If no page was drawn, -1
            // is stored as 0xFFFFFFFF, and ShowDocument turns that back into page 0.
            record_->Preview.PageIndex = static_cast<DWORD>(curPage_);
            // The centre is kept as whole numbers, so a value of 120.7 comes back as 120.
            record_->Preview.CenterX = static_cast<LONG>(cx_);
            record_->Preview.CenterY = static_cast<LONG>(cy_);
            record_->Preview.Zoom = SelectedZoomCode();
        }
        record_->ClearStateBits(dsShown);
    }
    // Covers the documents without a preview, which skip the block above.
    file_.Reset();
    record_ = nullptr;
    curPage_ = -1;
    selThumb_ = -1;
    pageW_ = pageH_ = 0;
    cx_ = cy_ = 0;
    sbarPreviewH->SetVisible(false);
    sbarPreviewV->SetVisible(false);
    if (thumbs_)
        thumbs_->Clear();
}

// Draws the document set before. When no page is parsed yet it stops halfway, and WMFirstPageReady
// does the rest.
void TFrameDocumentPreview::ShowDocument() {
    if (!record_ || record_->HasState(dsCancelled) || record_->SourceFormat() == 0 ||
        record_->SourceFormat() == kNoPreviewFormat)
        return;
    SetViewMode(kModePage);
    UpdateControls(true);
    // Created here but resumed only after a page has been drawn, either at the end of this method
    // or in WMFirstPageReady.
    if (thumbs_)
        thumbs_->CreateThread(file_.Get(), Handle());
    // A document that failed to prepare has no page to draw, so the error text is all it gets.
    if (record_->HasState(dsPrepareError)) {
        SetViewState(pvError);
        return;
    }
    if (PageCount() <= 0)
        return; // the first page notice continues
    // The order is a priority: a record that is both converting and selected shows the converting
    // text. Loading only sets the overlay's text and does not bring it up.
    if (record_->HasState(dsConverting))
        SetViewState(pvConverting);
    else if (record_->HasState(dsSelectedForRun))
        SetViewState(pvQueued);
    else if (record_->HasState(dsPrinting))
        SetViewState(pvPrinting);
    else
        SetViewState(pvLoading);
    // A saved 0xFFFFFFFF becomes -1 in a signed LONG and is then raised to 0, the first page.
    LONG saved = static_cast<LONG>(record_->Preview.PageIndex);
    if (saved < 0)
        saved = 0;
    DisplayPage(saved, record_->Preview.Zoom);
    ShowPageNumber(curPage_ + 1);
    // Checked after drawing, because a conversion failure is shown over the page and does not
    // remove it. A converting, queued or printing document keeps its overlay; the others lose it.
    if (record_->HasState(dsConvertError))
        SetViewState(pvError);
    else if (!record_->HasState(dsConverting | dsSelectedForRun | dsPrinting))
        SetViewState(pvNormal);
    if (thumbs_)
        thumbs_->ResumeThread();
}

// Both modes drop the page picture. Only NoFiles brings back the invitation to add files and
// resets the controls; the other just takes the overlay away.
void TFrameDocumentPreview::ClearPage(ClearMode mode) {
    ImageView->SetAdditionalParam("SetImageNULL", 0);
    if (mode == ClearMode::NoFiles) {
        SetViewState(pvNoDocuments);
        UpdateControls(true);
    } else {
        HideOverlay();
    }
}

// Early clean-up while the frame itself lives on. The thread is detached before the file goes, and
// the overlay is set to null, which is why the other methods test it. ZoomItems ends up empty, so
// SetActions, which uses its first two entries, must not be called afterwards.
void TFrameDocumentPreview::Shutdown() {
    if (thumbs_)
        thumbs_->DetachThread();
    file_.Reset();
    if (Overlay) {
        Overlay->OnMouseDown = nullptr;
        delete Overlay;
        Overlay = nullptr;
    }
    // The items belong to the menu and outlive this list, so their handlers, which capture the
    // frame, are removed first.
    for (TMenuItem* item : ZoomItems)
        item->OnClick = nullptr;
    ZoomItems.clear();
}

LONG TFrameDocumentPreview::SelectedZoomCode() const {
    const int i = cmbZoomPreset->ItemIndex();
    // With no line selected the index is -1 and fit width is used, so the record is given a valid
    // code in that case too.
    return i >= 0 && i < kPresetCount ? kZoomPresets[i] : kZoomFitWidth;
}

std::string TFrameDocumentPreview::PageNumberText() const {
    return txtPageNumber->Text();
}

// ---- view states and texts ------------------------------------------------------------------

std::string TFrameDocumentPreview::Text(const std::string& key) const {
    return UnescapeBreaks(siLang->GetText(key));
}

// Progress counts in ten-thousandths of a percent and integer division drops the rest: 456789
// shows as 45. A missing binding gives 0 for the overall part. Records with the extraction mark
// use another text.
std::string TFrameDocumentPreview::ProgressText(LONG documentProgress) const {
    const bool extraction = record_ && record_->HasState(dsExtractMark);
    const long overall = Bindings.OverallProgress ? Bindings.OverallProgress() : 0;
    return KIVUTILS::FormatString(Text(extraction ? "sDocState7" : "sDocState4"),
                                  std::to_string(overall / 10000),
                                  std::to_string(documentProgress / 10000), "");
}

void TFrameDocumentPreview::ShowOverlay() {
    if (!Overlay)
        return;
    // The picture is taken before the overlay appears, so its first paint already has the current
    // view behind the text.
    Overlay->Capture();
    Overlay->SetVisible(true);
    Overlay->BringToFront();
    Overlay->Repaint();
}

void TFrameDocumentPreview::HideOverlay() {
    if (Overlay)
        Overlay->SetVisible(false);
}

// Needed whenever the view beneath changes, since the overlay shows a captured picture and not the
// live page. A hidden overlay is left alone, as ShowOverlay captures afresh.
void TFrameDocumentPreview::RefreshOverlay() {
    if (Overlay && Overlay->Visible()) {
        Overlay->Capture();
        Overlay->Repaint();
    }
}

// Records the state and then sets up the controls for it. Apart from the two states for no
// document and opening, it is mostly a choice of overlay text, and it does nothing to the overlay
// once Shutdown has removed it.
void TFrameDocumentPreview::SetViewState(TPreviewState state) {
    viewState_ = state;
    switch (state) {
    case pvNoDocuments:
        HideOverlay();
        // The page view stays hidden until the opening state shows it again.
        ImageView->SetVisible(false);
        // In the middle of the view; without anchors it stays there as the view resizes.
        if (TWinControl* view = PanelNoFiles->Parent())
            PanelNoFiles->SetBounds((view->ClientWidth() - PanelNoFiles->Width()) / 2,
                                    (view->ClientHeight() - PanelNoFiles->Height()) / 2,
                                    PanelNoFiles->Width(), PanelNoFiles->Height());
        PanelNoFiles->SetVisible(true);
        PanelNoFiles->BringToFront();
        break;
    case pvLoading:
        // Changes the text only; an overlay that is hidden stays hidden.
        if (Overlay)
            Overlay->SetText(Text("sPleaseWait"));
        break;
    case pvError: {
        if (!Overlay)
            break;
        // The general text remains when no more exact reason is found below.
        std::string text = Text("sDocState6");
        if (record_ && record_->HasState(dsConvertError)) {
            // What went wrong, in words, instead of the service's error number.
            text = Text("sHideDescription") + "\n" +
                   appdlg::ConversionFailureReason(static_cast<LONG>(record_->Progress()));
        } else {
            // A document that could not be prepared has nothing valid to show, so the picture is
            // removed. A failed conversion skips this and keeps its page.
            ImageView->SetAdditionalParam("SetImageNULL", 0);
            // The record's progress holds the failure code here. Without a record it is 0, which
            // matches none of the three codes.
            const DWORD code = record_ ? static_cast<DWORD>(record_->Progress()) : 0;
            if (code == kErrDamaged)
                text = Text("errDocState1");
            else if (code == kErrPassword)
                text = Text("errDocState2");
            else if (code == kErrTooLarge)
                text = appdlg::CommonText("errConvTooLarge"); // a sound file, only too large
        }
        Overlay->SetText(text);
        ShowOverlay();
        break;
    }
    case pvNormal:
        HideOverlay();
        break;
    case pvOpening:
        // Undoes the no-documents state, then empties the picture so that the previous document
        // does not show through the overlay.
        ImageView->SetVisible(true);
        PanelNoFiles->SetVisible(false);
        PanelNoFiles->SendToBack();
        ImageView->SetAdditionalParam("SetImageNULL", 0);
        if (Overlay) {
            Overlay->SetText(Text("sDocState1"));
            ShowOverlay();
        }
        break;
    case pvPrinting:
        if (Overlay) {
            Overlay->Font()->SetSize(14);
            Overlay->SetText(Text("sDocState2"));
            ShowOverlay();
        }
        break;
    case pvConverting:
        if (Overlay) {
            // Starts from the progress already in the record, so a document shown in the middle of
            // a run does not begin at zero; WMConvertProgress replaces the text later.
            Overlay->SetText(ProgressText(record_ ? record_->Progress() : 0));
            ShowOverlay();
        }
        break;
    case pvQueued:
        if (Overlay) {
            Overlay->Font()->SetSize(14);
            Overlay->SetText(Text("sDocState3"));
            ShowOverlay();
        }
        break;
    default:
        break;
    }
}

// Also called by SetActions, so it must cope with actions that are still null.
void TFrameDocumentPreview::siLang_ChangeLanguage(TObject*) {
    // 217 is the zoom box's left edge in BuildToolbar, so the two values must change together.
    TAppCaptionFitting::FitAfterLabel(LabelZoom, cmbZoomPreset, 217);
    if (actions_.actZoomToPage)
        cmbZoomPreset->Items()->SetString(0, actions_.actZoomToPage->Caption());
    if (actions_.actZoomToWidth)
        cmbZoomPreset->Items()->SetString(1, actions_.actZoomToWidth->Caption());
    // The button names the mode it leads to, not the current one.
    sbtnPreviewMode->SetCaption(Text(pageMode_ ? "sThumbsPreview" : "sPagePreview"));
    // The wider label stays centred.
    const int wide = std::max(LabelClickHere->Width(), LabelDragnDrop->Width());
    // With labels 170 and 190 wide in a panel of 345, the block of 190 starts at 77 and the
    // narrower label at 77 + 10 = 87.
    const int left = (PanelNoFiles->Width() - wide) / 2;
    LabelClickHere->SetLeft(left + (wide - LabelClickHere->Width()) / 2);
    LabelDragnDrop->SetLeft(left + (wide - LabelDragnDrop->Width()) / 2);
}

// ---- controls --------------------------------------------------------------------------------

void TFrameDocumentPreview::SetEnabledPair(bool back, bool forward) {
    // The buttons are set as well as the actions because a button may have no action bound.
    sbtnPrevPage->SetEnabled(back);
    sbtnNextPage->SetEnabled(forward);
    if (actions_.actPrevPage)
        actions_.actPrevPage->SetEnabled(back);
    if (actions_.actNextPage)
        actions_.actNextPage->SetEnabled(forward);
}

// Derives what is enabled from the record, the file and the mode, so it is called after a change
// in them. reset matters only in the disabled case, where it also blanks the zoom box and the page
// number.
void TFrameDocumentPreview::UpdateControls(bool reset) {
    TAction* zoomActions[] = {actions_.actZoomIn, actions_.actZoomOut, actions_.actZoomToPage,
                              actions_.actZoomToWidth};
    if (!record_ || record_->SourceFormat() == kNoPreviewFormat || record_->HasState(dsError)) {
        if (reset) {
            // The handler is taken off while the selection is cleared, otherwise the change would
            // be handled as if the user had picked a zoom.
            auto keep = cmbZoomPreset->OnChange;
            cmbZoomPreset->OnChange = nullptr;
            cmbZoomPreset->SetItemIndex(-1);
            cmbZoomPreset->OnChange = keep;
            txtPageNumber->SetValue(1);
            LabelPageNum->SetCaption("/ 1");
        }
        ppiZoom->SetEnabled(false);
        cmbZoomPreset->SetEnabled(false);
        txtPageNumber->SetEnabled(false);
        SetEnabledPair(false, false);
        for (TAction* a : zoomActions)
            if (a)
                a->SetEnabled(false);
        // Leaves before the part below, which relies on a usable record.
        return;
    }
    cmbZoomPreset->SetEnabled(true);
    txtPageNumber->SetEnabled(true);
    ppiZoom->SetEnabled(true);
    bool back, forward;
    // Both branches follow one rule on zero-based indexes. With 3 pages, index 0 allows only
    // forward and index 2 only back, since 2 + 1 is not below 3. Thumbnail mode goes by the
    // selected thumbnail and the number of thumbnails instead of the drawn page.
    if (pageMode_) {
        const int count = PageCount();
        back = file_ && curPage_ > 0;
        forward = file_ && curPage_ + 1 < count;
    } else {
        const int count = thumbs_ ? thumbs_->Count() : 0;
        back = file_ && selThumb_ > 0;
        forward = file_ && selThumb_ + 1 < count;
    }
    SetEnabledPair(back, forward);
    for (TAction* a : zoomActions)
        if (a)
            a->SetEnabled(true);
}

// Takes a number counted from one. The total is read anew at each call because it can grow during
// parsing. Without a file the old text stays.
void TFrameDocumentPreview::ShowPageNumber(int n) {
    if (!file_)
        return;
    txtPageNumber->SetValue(n);
    LabelPageNum->SetCaption("/ " + std::to_string(PageCount()));
}

// Switches between page and thumbnails and carries the position across: the drawn page becomes the
// selected thumbnail on the way in, and the selected thumbnail is opened on the way back.
void TFrameDocumentPreview::SetViewMode(int mode) {
    if (mode == kModeThumbnails) {
        const int count = thumbs_ ? thumbs_->Count() : 0;
        // The page may not have a thumbnail yet, or no page may be drawn; the earlier selection
        // then stands.
        if (curPage_ >= 0 && curPage_ < count) {
            thumbs_->Select(curPage_);
            selThumb_ = curPage_;
        }
        pageMode_ = false;
        PanelPagesContainer->SetVisible(true);
        PanelPagesContainer->BringToFront();
        PanelImageView->SetVisible(false);
        // Focusing a hidden or disabled control raises an error in the VCL, hence the question
        // before it. The panel is made visible first for the same reason.
        if (TWinControl* f = thumbs_ ? thumbs_->FocusControl() : PanelPagesContainer; f->CanFocus())
            f->SetFocus();
        sbtnPreviewMode->SetCaption(Text("sPagePreview"));
        sbtnPreviewMode->ImageIndex = 0;
        // Zoom applies to the page view only.
        cmbZoomPreset->SetEnabled(false);
        LabelZoom->SetEnabled(false);
    } else {
        // Drawn before the panel comes to the front, so the page seen before is not shown first.
        if (selThumb_ >= 0)
            ShowPage(selThumb_, kZoomKeep, 0, 0);
        pageMode_ = true;
        PanelImageView->SetVisible(true);
        PanelPagesContainer->SetVisible(false);
        PanelPagesContainer->SendToBack();
        if (ImageView->CanFocus())
            ImageView->SetFocus();
        sbtnPreviewMode->SetCaption(Text("sThumbsPreview"));
        sbtnPreviewMode->ImageIndex = 1;
        cmbZoomPreset->SetEnabled(true);
        LabelZoom->SetEnabled(true);
    }
    // The overlay still holds a picture of the other mode and must take a new one.
    RefreshOverlay();
}

void TFrameDocumentPreview::sbtnPreviewMode_Click(TObject*) {
    SetViewMode(pageMode_ ? kModeThumbnails : kModePage);
}

void TFrameDocumentPreview::Frame_Resize(TObject*) {
    // The thumbnails are placed anew first, so the overlay's fresh picture shows them where they
    // now are.
    if (thumbs_)
        thumbs_->Centre();
    RefreshOverlay();
}

void TFrameDocumentPreview::PanelHideBorder_Click(TObject*) {
    // A click on the empty view offers to add files only while no document is shown and the
    // program is not closing.
    if (!ApplicationClosing && !record_ && Bindings.RunAddFiles)
        Bindings.RunAddFiles();
}

void TFrameDocumentPreview::Overlay_MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // A click dismisses only a conversion failure. Other overlays, such as progress or a
    // preparation error, stay.
    if (!record_ || !record_->HasState(dsConvertError))
        return;
    record_->ClearStateBits(dsConvertError);
    // The general error bit also stands for a failed preparation, so it may go only when there is
    // none. UpdateControls tests that bit, so the controls come back after it is cleared.
    if (!record_->HasState(dsPrepareError))
        record_->ClearStateBits(dsError);
    HideOverlay();
    UpdateControls(false);
}

// ---- messages ----------------------------------------------------------------------------------

void TFrameDocumentPreview::WMFirstPageReady(TMessage& m) {
    m.Result = 0;
    // The notice can come more than once for a document. A page that is already drawn is left
    // alone, so a later notice does not throw the user back to the first page.
    if (!IsShown(m.WParam) || curPage_ >= 0 || !file_)
        return;
    // Parsing pauses while the page is drawn, so the two do not work on the file at the same time;
    // it has to be resumed right after.
    file_.SuspendParse();
    DisplayPage(0, record_->Preview.Zoom);
    file_.ResumeParse();
    // With a second page already there the user can start reading, so the overlay goes. With a
    // single page it stays if it was up, now over the new picture, until WMParseComplete removes
    // it.
    if (PageCount() > 1) {
        HideOverlay();
        UpdateControls(true);
    } else {
        RefreshOverlay();
    }
    // ShowDocument created the thread but returned before resuming it, as there was no page then.
    if (thumbs_ && thumbs_->ThreadSuspended())
        thumbs_->ResumeThread();
    ShowPageNumber(curPage_ + 1);
}

void TFrameDocumentPreview::WMDrawThumbnail(TMessage& m) {
    m.Result = 0;
    // A request can still be in the queue when the document has changed. It carries no check of an
    // id here, so the file and the page range are tested instead.
    if (thumbs_ && file_ && m.LParam < PageCount())
        thumbs_->DrawThumbnail(file_, m.LParam);
}

void TFrameDocumentPreview::WMNextPage(TMessage& m) {
    m.Result = 0;
    // A queued page turn may arrive while the program closes or after another document is shown;
    // both are dropped.
    if (!ApplicationClosing && IsShown(m.WParam))
        ShowPage(kPageNext, kZoomKeep, 0, 0);
}

void TFrameDocumentPreview::WMPrevPage(TMessage& m) {
    m.Result = 0;
    // Unlike the next-page message, this one passes its LParam on as the last argument of
    // ShowPage.
    if (!ApplicationClosing && IsShown(m.WParam))
        ShowPage(kPagePrev, kZoomKeep, 0, static_cast<double>(m.LParam));
}

void TFrameDocumentPreview::WMParseComplete(TMessage& m) {
    m.Result = 0;
    if (!IsShown(m.WParam))
        return;
    // The page count is final now, so the total beside the field is brought up to date before the
    // overlay goes.
    ShowPageNumber(curPage_ + 1);
    SetViewState(pvNormal);
}

void TFrameDocumentPreview::WMPrepareError(TMessage& m) {
    m.Result = 0;
    if (IsShown(m.WParam))
        SetViewState(pvError);
}

void TFrameDocumentPreview::WMConvertProgress(TMessage& m) {
    m.Result = 0;
    if (!IsShown(m.WParam) || !Overlay)
        return;
    // The message brings this document's progress only; ProgressText asks the binding for the
    // overall figure.
    Overlay->SetText(ProgressText(static_cast<LONG>(m.LParam)));
    RefreshOverlay();
    Overlay->Repaint();
}

// Fetches the text and its effect for the current size and hands both to the view without drawing
// the page again. The size is cut to whole pixels: a page 595 wide at scale 1.5 gives 892. Without
// the bindings both strings are empty.
void TFrameDocumentPreview::ApplyWatermark() {
    wmText_ = Bindings.GetWatermarkText ? Bindings.GetWatermarkText() : std::u16string();
    const int W = static_cast<int>(pageW_ * scale_), H = static_cast<int>(pageH_ * scale_);
    wmXml_ = Bindings.GetPreviewWatermarkXml ? Bindings.GetPreviewWatermarkXml(W, H, scale_)
                                             : std::u16string();
    ImageView->SetAdditionalParam("SetText", wmText_);
    ImageView->SetAdditionalParam("SetTextXmlEffect", wmXml_);
    ImageView->Refresh();
}

void TFrameDocumentPreview::WMRedrawPage(TMessage& m) {
    m.Result = 0;
    if (!record_ || record_->SourceFormat() == kNoPreviewFormat || !file_)
        return;
    // A changed watermark needs only its text and effect replaced; any other value draws the whole
    // page again.
    if (m.WParam == kRedrawWatermark)
        ApplyWatermark();
    else
        DrawPage();
}

void TFrameDocumentPreview::WMDocStateChanged(TMessage& m) {
    m.Result = 0;
    const WORD kind = DocStateKind(m.LParam), phase = DocStatePhase(m.LParam);
    // An opening document is not the shown record yet, so its notice is let through here. Other
    // notices about documents that are not shown are dropped.
    if (!IsShown(m.WParam)) {
        if (kind == dskOpening && phase == kPhaseOpening)
            SetViewState(pvOpening);
        return;
    }
    // Zero names no particular change: the view state is worked out from the record's own bits.
    if (m.LParam == 0) {
        SetViewState(ViewStateFromRecord(record_->State()));
        return;
    }
    switch (kind) {
    case dskPrinting:
        // The same rule holds for the next two kinds: the start phase raises the overlay and any
        // other phase takes it down.
        SetViewState(phase == kPhaseStart ? pvPrinting : pvNormal);
        break;
    case dskConverting:
        SetViewState(phase == kPhaseStart ? pvConverting : pvNormal);
        break;
    case dskQueued:
        SetViewState(phase == kPhaseStart ? pvQueued : pvNormal);
        break;
    case dskError:
        // The phase plays no part for an error. The controls follow because the record's error bit
        // disables them, and false keeps the page number shown.
        SetViewState(pvError);
        UpdateControls(false);
        break;
    // Kinds without a case, such as preparing, leave the shown document's view as it is.
    default:
        break;
    }
}
