// The preview frame against a page source of plain-coloured pages: the page shown, zoom,
// page turns by message, the wheel and keys at page ends, and the state texts.
#include "app/preview/tests/PreviewTestSupport.h"
#include "platform/text/Text.h"

#include "app/dialogs/FailureTexts.h"
#include "app/thumbnails/PreviewScreenshot.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinPanels.h"
#include "platform/skin/StoredSkins.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/interfaces/OfficeFile.h"
#include "services/mediacore/VideoFrame.h"

#include <QCursor>

#include "app/preview/PreviewThumbnails.h"
#include "app/thumbnails/ThreadWaitThumbnail.h"

using prevtest::Host;
using prevtest::PageColour;

namespace {

// Pages of a given size in millimetres, rendered at the size last set as one colour each.
class PageSource : public preptest::FakeOfficeFile {
public:
    // The default is an A4 page. Tests change these fields before showing a document, since the
    // frame may read the size once and keep it.
    double widthMm = 210, heightMm = 297;
    bool sizeFails = false;
    // Both counters go up before the arguments are checked, so failed calls count too.
    std::atomic<int> sizeReads{0}, reads{0};

    // Page 2 of the default source is 210 + 2 = 212 mm wide. A test can thus tell a size read for
    // that page from one kept from page 0.
    HRESULT STDMETHODCALLTYPE GetPageSize(LONG page, double* w, double* h) override {
        ++sizeReads;
        if (sizeFails || page < 0 || page >= pages)
            return E_FAIL;
        *w = widthMm + page; // pages differ slightly, so a re-read shows
        *h = heightMm;
        return S_OK;
    }
    // Renders at the width and height last set on the source, so a read before a size has been set
    // fails with E_INVALIDARG. The out pointer is null on every failing path before the final
    // QueryInterface.
    HRESULT STDMETHODCALLTYPE ReadPage(LONG page, IUnknown** out) override {
        ++reads;
        *out = nullptr;
        if (page < 0 || page >= pages || width <= 0 || height <= 0)
            return E_INVALIDARG;
        auto f = com::MakeObject<mediacore::CKivUncompressedVideoFrame>();
        f->set_Width(width);
        f->set_Height(height);
        f->set_ColorSpace(KIV_CS_BGRA32);
        f->SetDefaultStrides();
        if (FAILED(f->AllocateBuffer(KIV_IMPLIED_SIZE)))
            return E_OUTOFMEMORY;
        BYTE* p = nullptr;
        f->get_Plane(0, &p);
        const QRgb c = PageColour(page);
        // Walks the plane as one run of width x height pixels with no step between rows, so it
        // relies on default strides without padding. The bytes go in as blue, green, red and an
        // opaque alpha.
        for (LONG i = 0; i < width * height; ++i, p += 4) {
            p[0] = qBlue(c);
            p[1] = qGreen(c);
            p[2] = qRed(c);
            p[3] = 255;
        }
        // QueryInterface adds the reference that the caller receives, so the frame outlives the
        // local pointer.
        return f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    }
};

// Gives each test a four-page source, a document list and a host window with the preview frame in
// it. Tests call Show to bind a record and then drive the frame through messages or by calling its
// handlers directly.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        // This flag is global and makes the frame ignore page turns, so it is reset in case an
        // earlier test left it set.
        ApplicationClosing = false;
        source = com::MakeObject<PageSource>();
        source->pages = 4;
    }
    // Binds and shows a record of the format at the zoom it keeps.
    TDocumentInfo* Show(SHORT format = fcPDF, LONG zoom = kZoomFitWidth) {
        TDocumentInfo* r = list.Add("empty"); // a record without a file behind it
        // A fatal ASSERT needs a function returning void, and this one returns the record, so a
        // plain expectation is used.
        EXPECT_NE(r, nullptr);
        r->SetSourceFormat(format);
        r->SetStateBits(dsAdded | dsParsed);
        // The zoom is stored in the record before binding, because the frame takes its starting
        // zoom from there when the document is shown.
        r->Preview.Zoom = zoom;
        // The main window announces the opened document first.
        host.preview->Perform(WM_DOCSTATECHANGED, r->Id,
                              MakeDocStateParam(dskOpening, kPhaseOpening));
        // Binding comes before showing: SetDocument hands over the source and the record, and
        // ShowDocument then works on that pair.
        host.preview->SetDocument(static_cast<IKivOfficeFile*>(source.Get()), r);
        host.preview->ShowDocument();
        return r;
    }
    // Expected page sizes are computed from the screen's real resolution, so most tests do not
    // depend on 96 pixels per inch.
    int Dpi() const { return Screen->PixelsPerInch(); }

    // The host goes first: the frame still points at a record and holds the source.
    CDocumentList list;
    com::ComPtr<PageSource> source;
    Host host;
};

TEST_F(Preview, ShowsTheFirstPageAtItsZoomAndHidesTheCover) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    EXPECT_TRUE(r->HasState(dsShown));
    EXPECT_EQ(p->GetPageIndex(), 0);
    // The factor is 1 / 25.4, inches per millimetre. At 96 pixels per inch, 210 mm gives 793.7 and
    // 297 mm gives 1122.5, cut to 793 and 1122.
    EXPECT_EQ(p->PageWidth(), static_cast<int>(Dpi() * 210 * 0.03937007874015748));
    EXPECT_EQ(p->PageHeight(), static_cast<int>(Dpi() * 297 * 0.03937007874015748));
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 1.0);
    // At scale 1.0 the size asked of the source equals the unscaled page size.
    EXPECT_EQ(source->width.load(), p->PageWidth());
    EXPECT_EQ(source->resizeMode.load(), 1);
    EXPECT_EQ(p->SelectedZoomCode(), 100);
    EXPECT_EQ(p->ViewState(), 5);
    EXPECT_FALSE(p->Overlay->Visible());
    // Every page is one flat colour, so a single pixel tells which page was really drawn, not just
    // which index is kept.
    EXPECT_EQ(host.CentrePixel(), PageColour(0));
    // The index counts from 0 while the number shown to the user counts from 1.
    EXPECT_EQ(p->PageNumberText(), "1");
    // The page is taller than the view at 100 %: the vertical bar shows.
    EXPECT_TRUE(p->sbarPreviewV->Visible());
    EXPECT_EQ(p->sbarPreviewV->LargeChange, 10);
}

TEST_F(Preview, ZoomCodesFollowThePresets) {
    Show(fcPDF, 100);
    auto* p = host.preview;
    // Each row sets its own starting zoom, so the rows do not depend on each other. Stepping in
    // from 100 gives 150 and stepping out from 60 gives 50. At the ends, 50 and 200, a further
    // step returns false and leaves the scale alone. The last row asks for a percentage directly.
    struct Case {
        LONG start, code;
        bool ok;
        double scale;
    } cases[] = {{100, TFrameDocumentPreview::kZoomIn, true, 1.5},
                 {60, TFrameDocumentPreview::kZoomOut, true, 0.5},
                 {50, TFrameDocumentPreview::kZoomOut, false, 0.5},
                 {200, TFrameDocumentPreview::kZoomIn, false, 2.0},
                 {75, 150, true, 1.5}};
    for (const Case& c : cases) {
        ASSERT_TRUE(p->ApplyZoom(c.start, true));
        EXPECT_EQ(p->ApplyZoom(c.code, true), c.ok) << c.start << " " << c.code;
        EXPECT_DOUBLE_EQ(p->ZoomScale(), c.scale) << c.start << " " << c.code;
    }
    // Zoom in through the action path renders the page at the new size.
    p->ApplyZoom(100, true);
    p->SetZoom(TFrameDocumentPreview::kZoomIn);
    EXPECT_EQ(p->SelectedZoomCode(), 150);
    // PageWidth stays the size at 100 %, and the zoom goes into the size asked of the source: at
    // 96 pixels per inch, 793 x 1.5 = 1189.5, cut to 1189.
    EXPECT_EQ(source->width.load(), static_cast<int>(p->PageWidth() * 1.5));
    EXPECT_EQ(host.CentrePixel(), PageColour(0));
}

TEST_F(Preview, FitModesSearchTheLargestPercentThatFits) {
    if (Dpi() != 96)
        GTEST_SKIP() << "the figures assume 96 pixels per inch";
    Show(fcPDF, 100);
    auto* p = host.preview;
    ASSERT_EQ(p->PageWidth(), 793);
    ASSERT_EQ(p->PageHeight(), 1122);
    // Without anchors the parent's layout does not stretch the view, so it keeps the exact bounds
    // the figures below rest on.
    p->ImageView->SetAnchors(TAnchors{});
    p->ImageView->SetBounds(0, 0, 800, 600);
    ASSERT_TRUE(p->ApplyZoom(TFrameDocumentPreview::kZoomFitPage, true));
    // The height decides here: 1122 x 0.53 = 594.7 fits into 600, while 1122 x 0.54 = 605.9 does
    // not.
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 0.53);
    // The selected code remains the fit mode and is not replaced by the percentage it worked out
    // to.
    EXPECT_EQ(p->SelectedZoomCode(), TFrameDocumentPreview::kZoomFitPage);
    ASSERT_TRUE(p->ApplyZoom(TFrameDocumentPreview::kZoomFitWidth, true));
    // One percent more would be 793 x 1.01 = 800.9, which is over 800.
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 1.0); // 793 x 1.00 < 800
    p->ImageView->SetBounds(0, 0, 7, 600); // narrower than 1 % of the page
    ASSERT_TRUE(p->ApplyZoom(TFrameDocumentPreview::kZoomFitWidth, true));
    // One percent of the page is 7.93 pixels, more than the 7 available, so no percentage fits and
    // the scale is expected to be 1.0.
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 1.0);
}

// A page turn message carries the document's id in WParam and, in LParam, where the new page is to
// stand: 0 for its top, 100 for its bottom.
TEST_F(Preview, PageTurnMessagesShowTheNeighbourAtTheGivenPosition) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    TspSkinScrollBar* v = p->sbarPreviewV;
    p->Perform(WM_NEXTPAGE, r->Id, 0);
    EXPECT_EQ(p->GetPageIndex(), 1);
    EXPECT_EQ(v->Position(), 0);
    EXPECT_EQ(host.CentrePixel(), PageColour(1));
    EXPECT_EQ(p->PageNumberText(), "2");
    // Previous with 100: the page before, scrolled to its bottom.
    p->Perform(WM_PREVPAGE, r->Id, 100);
    EXPECT_EQ(p->GetPageIndex(), 0);
    ASSERT_TRUE(v->Visible());
    // A scroll bar's last reachable position is Max less PageSize, not Max itself.
    EXPECT_EQ(v->Position(), v->Max() - v->PageSize());
    EXPECT_EQ(host.CentrePixel(), PageColour(0));
    // At the first page, for another document, or while closing: nothing.
    p->Perform(WM_PREVPAGE, r->Id, 0);
    EXPECT_EQ(p->GetPageIndex(), 0);
    // An id that is not the shown record's must be ignored, because a message may arrive for a
    // document that is no longer on show.
    p->Perform(WM_NEXTPAGE, r->Id + 100, 0);
    EXPECT_EQ(p->GetPageIndex(), 0);
    ApplicationClosing = true;
    p->Perform(WM_NEXTPAGE, r->Id, 0);
    // Restored before the expectation, so the turns below are not swallowed by the flag.
    ApplicationClosing = false;
    EXPECT_EQ(p->GetPageIndex(), 0);
    // At the last page next does nothing.
    for (int i = 0; i < 5; ++i)
        p->Perform(WM_NEXTPAGE, r->Id, 0);
    // From index 0, three of the five messages turn a page, to 1, 2 and 3, and the other two find
    // no next page.
    EXPECT_EQ(p->GetPageIndex(), 3);
    EXPECT_EQ(host.CentrePixel(), PageColour(3));
    EXPECT_FALSE(p->sbtnNextPage->Enabled());
    EXPECT_TRUE(p->sbtnPrevPage->Enabled());
}

TEST_F(Preview, OnlyWordProcessingDocumentsReadEachPageSize) {
    Show(fcPDF, 100);
    host.preview->GoToPage(TFrameDocumentPreview::kPageNext);
    host.preview->GoToPage(TFrameDocumentPreview::kPageNext);
    // A PDF has its size read once, for the first page, and the two turns reuse it.
    EXPECT_EQ(source->sizeReads.load(), 1);
    host.preview->ReleaseDocument();
    // Reset after the release and before the next Show, so the count below belongs to the second
    // document alone.
    source->sizeReads = 0;
    Show(fcDOCX, 100);
    host.preview->GoToPage(TFrameDocumentPreview::kPageNext);
    host.preview->GoToPage(TFrameDocumentPreview::kPageNext);
    // One read for the first page and one for each of the two turns.
    EXPECT_EQ(source->sizeReads.load(), 3);
    // The third page is 2 mm wider in this source.
    EXPECT_EQ(host.preview->PageWidth(), static_cast<int>(Dpi() * 212 * 0.03937007874015748));
}

TEST_F(Preview, AFailedPageSizeReadUsesA4) {
    source->sizeFails = true;
    // The source's own width is made 100 so that a result of 210 can come from nothing but the
    // fallback.
    source->widthMm = 100;
    Show(fcPDF, 100);
    EXPECT_EQ(host.preview->PageWidth(), static_cast<int>(Dpi() * 210 * 0.03937007874015748));
    EXPECT_EQ(host.preview->PageHeight(), static_cast<int>(Dpi() * 297 * 0.03937007874015748));
}

TEST_F(Preview, TheWheelScrollsThenTurnsPages) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    TspSkinScrollBar* v = p->sbarPreviewV;
    ASSERT_TRUE(v->Visible());
    // WM_MOUSEWHEEL carries screen coordinates, so points inside the controls are converted before
    // they are packed.
    const TPoint inside = p->PanelImageView->ClientToScreen(TPoint(20, 20));
    const auto wheel = [&](int delta, TPoint at) {
        TMessage m{};
        m.Msg = WM_MOUSEWHEEL;
        // The notch count sits in the high word as a signed 16-bit value, so -120 travels as
        // 0xFF88; the cast through uint16_t keeps its sign bits out of the rest of WParam.
        m.WParam = static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16;
        m.LParam =
            static_cast<LPARAM>((static_cast<uint16_t>(at.y) << 16) | static_cast<uint16_t>(at.x));
        // An arbitrary value that shows whether the handler really wrote its 0 result.
        m.Result = 12345;
        p->MouseWheel(m);
        return m.Result;
    };
    // One notch towards the user scrolls by 80.
    EXPECT_EQ(wheel(-120, inside), 0);
    EXPECT_EQ(v->Position(), 80);
    EXPECT_TRUE(host.posted.empty());
    // Scrolled to the end, the next notch posts the next page.
    v->SetPosition(v->Max() - v->PageSize());
    wheel(-120, inside);
    // The host collects posted messages and passes them on in Deliver, which lets the test look at
    // the request before the page turns.
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_NEXTPAGE);
    EXPECT_EQ(host.posted[0].w, r->Id);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 1);
    EXPECT_EQ(v->Position(), 0);
    // At the top, a notch away from the user shows the previous page from its bottom.
    wheel(120, inside);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_PREVPAGE);
    // The 100 asks for the bottom of the previous page, so scrolling upwards reads on without a
    // jump.
    EXPECT_EQ(host.posted[0].l, 100);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 0);
    EXPECT_EQ(v->Position(), v->Max() - v->PageSize());
    // Over the bottom bar: only marked as handled.
    const TPoint bar = p->PanelBottom->ClientToScreen(TPoint(5, 5));
    const int before = v->Position();
    // The view stands at its bottom here, so an upward notch would have room to scroll; an
    // unchanged position proves that the bar swallowed it.
    EXPECT_EQ(wheel(120, bar), 0);
    EXPECT_EQ(v->Position(), before);
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(Preview, KeysScrollTurnAndJump) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    // The key handling depends on which control has the focus, so the test is skipped where the
    // platform grants none.
    p->ImageView->SetFocus();
    Application->ProcessMessages();
    if (!p->ImageView->Focused())
        GTEST_SKIP() << "the offscreen window took no focus";
    TspSkinScrollBar* v = p->sbarPreviewV;
    const auto key = [&](WORD k, bool ctrl = false) {
        // The handler reads Ctrl from the key state and not from the message, so the state is set
        // for the call and cleared afterwards, or it would leak into the next key.
        vcl::msgq::SetKeyDown(VK_CONTROL, ctrl);
        TMessage m{};
        m.Msg = WM_KEYDOWN;
        m.WParam = k;
        bool handled = false;
        p->KeyDown(m, handled);
        vcl::msgq::SetKeyDown(VK_CONTROL, false);
        return handled;
    };
    EXPECT_TRUE(key(VK_DOWN));
    // An arrow key scrolls by 20, against 80 for a wheel notch.
    EXPECT_EQ(v->Position(), 20);
    EXPECT_TRUE(key(VK_UP));
    EXPECT_EQ(v->Position(), 0);
    // At the top Up turns back only when there is a page before.
    EXPECT_FALSE(key(VK_UP));
    EXPECT_TRUE(host.posted.empty());
    // Ctrl+Down turns the page although the page could still scroll.
    EXPECT_TRUE(key(VK_DOWN, true));
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_NEXTPAGE);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 1);
    // End with the bar moves to its end and counts as not handled.
    EXPECT_FALSE(key(VK_END));
    EXPECT_EQ(v->Position(), v->Max() - v->PageSize());
    // At the bottom Page Down turns to the next page; at its top Page Up turns back.
    EXPECT_TRUE(key(VK_NEXT));
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_NEXTPAGE);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 2);
    // Page Up turns back just from the top, so the bar is put there explicitly.
    v->SetPosition(0);
    EXPECT_TRUE(key(VK_PRIOR));
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_PREVPAGE);
    EXPECT_EQ(host.posted[0].l, 100);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 1);
    // With the bar at its end, plain Down turns the page too, without Ctrl.
    v->SetPosition(v->Max() - v->PageSize());
    EXPECT_TRUE(key(VK_DOWN));
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].msg, WM_NEXTPAGE);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 2);
    // Without a bar (page fits), End shows the last page and Home the first from its top.
    p->SetZoom(TFrameDocumentPreview::kZoomFitPage);
    ASSERT_FALSE(v->Visible());
    EXPECT_TRUE(key(VK_END));
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 3);
    EXPECT_TRUE(key(VK_HOME));
    ASSERT_EQ(host.posted.size(), 1u);
    // One posted message leads from index 3 to index 0, so Home does not post one message per
    // page. Its 0 asks for the top of the page, unlike the 100 that Page Up sends.
    EXPECT_EQ(host.posted[0].msg, WM_PREVPAGE);
    EXPECT_EQ(host.posted[0].l, 0);
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 0);
    EXPECT_EQ(host.CentrePixel(), PageColour(0));
    // With the page fitting the view there is nothing to scroll sideways, so Right and Left go to
    // the neighbouring pages.
    EXPECT_TRUE(key(VK_RIGHT));
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 1);
    EXPECT_TRUE(key(VK_LEFT));
    host.Deliver();
    EXPECT_EQ(p->GetPageIndex(), 0);
    (void)r;
}

// Typed numbers count from 1, so 3 leads to index 2. A number outside the document leaves the page
// as it is and puts the current number back into the box.
TEST_F(Preview, PageNumberEditTurnsToTypedPagesOnly) {
    Show(fcPDF, 100);
    auto* p = host.preview;
    WORD enter = VK_RETURN;
    p->txtPageNumber->SetValue(3);
    p->txtPageNumber_KeyUp(p->txtPageNumber, enter, {});
    EXPECT_EQ(p->GetPageIndex(), 2);
    EXPECT_EQ(p->PageNumberText(), "3");
    p->txtPageNumber->SetValue(0);
    p->txtPageNumber_KeyUp(p->txtPageNumber, enter, {});
    EXPECT_EQ(p->GetPageIndex(), 2);
    EXPECT_EQ(p->PageNumberText(), "3");
    // Leaving the box without Enter drops the typed 2, although that page exists.
    p->txtPageNumber->SetValue(2);
    p->txtPageNumber_Exit(p->txtPageNumber);
    EXPECT_EQ(p->PageNumberText(), "3");
}

TEST_F(Preview, ErrorStatesShowTheirTexts) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    // The progress field of a record doubles as the place for its error code, so it is filled
    // before the error message is sent.
    r->SetProgress(static_cast<LONG>(0x80040303u));
    p->Perform(WM_PREPAREERROR, r->Id, 0x80040303u);
    EXPECT_EQ(p->ViewState(), 4);
    EXPECT_TRUE(p->Overlay->Visible());
    EXPECT_EQ(p->Overlay->Text(), p->siLang->GetText("errDocState1"));
    EXPECT_FALSE(p->Overlay->Text().empty());
    // The page picture is dropped, so no stale page remains under the cover.
    EXPECT_TRUE(p->ImageView->Picture().isNull());
    // A press on a cover that shows no conversion error changes nothing.
    p->Overlay_MouseDown(p->Overlay, mbLeft, {}, 5, 5);
    EXPECT_TRUE(p->Overlay->Visible());
    // A source past a bound of the preparing service is too large, not damaged.
    r->SetProgress(static_cast<LONG>(KIV_E_TOOLARGE));
    p->Perform(WM_PREPAREERROR, r->Id, static_cast<LPARAM>(KIV_E_TOOLARGE));
    EXPECT_EQ(p->Overlay->Text(), appdlg::CommonText("errConvTooLarge"));

    // A conversion error says why in words (an unknown code shows the code) and goes with a
    // press.
    p->Perform(WM_DOCSTATECHANGED, r->Id, 0);
    r->SetStateBits(dsError | dsConvertError);
    r->SetProgress(static_cast<LONG>(KIVCONV_E_WRITE));
    p->Perform(WM_DOCSTATECHANGED, r->Id, MakeDocStateParam(dskError, kPhaseStart));
    // The caption has a fixed description on the first line and the cause on the next, both taken
    // from the text tables.
    EXPECT_EQ(p->Overlay->Text(),
              p->siLang->GetText("sHideDescription") + "\n" + appdlg::CommonText("errConvWrite"));
    EXPECT_EQ(p->Overlay->Text().find("Error"), std::string::npos);
    // This is 0x80040303 read as a signed 32-bit number: 2147746563 - 4294967296 = -2147220733. It
    // has no wording of its own, so the text must show the code in hexadecimal.
    r->SetProgress(-2147220733);
    p->Perform(WM_DOCSTATECHANGED, r->Id, MakeDocStateParam(dskError, kPhaseStart));
    EXPECT_NE(p->Overlay->Text().find("(code 0x80040303)"), std::string::npos)
        << p->Overlay->Text();
    // The cover darkens the page below it.
    Application->ProcessMessages();
    const QImage cover = p->Overlay->Peer()->grab().toImage();
    // Row 5 is close to the top edge, away from the caption lines centred in the cover. Black at
    // 150 of 255 leaves about 41 % of a channel, so 240 becomes about 99, below the bound of 101.
    const QRgb c = cover.pixel(cover.width() / 2, 5);
    EXPECT_LT(qRed(c), 0x65);
    p->Overlay_MouseDown(p->Overlay, mbLeft, {}, 5, 5);
    EXPECT_FALSE(p->Overlay->Visible());
    // The press clears both error bits in the record as well as hiding the cover, so the error
    // does not come back when the state is next worked out from the bits.
    EXPECT_FALSE(r->HasState(dsConvertError));
    EXPECT_FALSE(r->HasState(dsError));
}

TEST_F(Preview, ADocumentInPreparationErrorNeverStartsItsThumbnailWorker) {
    TDocumentInfo* r = list.Add("empty");
    ASSERT_NE(r, nullptr);
    r->SetSourceFormat(fcPDF);
    // The error bits are set before binding, and Show is not used because it would mark the record
    // as parsed.
    r->SetStateBits(dsError | dsPrepareError);
    host.preview->SetDocument(static_cast<IKivOfficeFile*>(source.Get()), r);
    host.preview->ShowDocument();
    EXPECT_EQ(host.preview->ViewState(), 4);
    // An index of -1 means that no page is on show.
    EXPECT_EQ(host.preview->GetPageIndex(), -1);
    auto* thumbs = static_cast<TPreviewThumbnails*>(host.preview->Thumbnails());
    // Binding creates the worker even for a record in error, but showing leaves it suspended. A
    // fatal check guards the pointer used on the next line.
    ASSERT_NE(thumbs->Thread(), nullptr);
    EXPECT_TRUE(thumbs->Thread()->Suspended());
    // Letting the document go frees the worker that never ran, with its reference.
    host.preview->ReleaseDocument();
    EXPECT_EQ(thumbs->Thread(), nullptr);
    EXPECT_EQ(thumbs->Count(), 0);
}

TEST_F(Preview, TheWorkerAsksForEachPageAndOpeningAThumbnailShowsItsPage) {
    source->pages = 3;
    Show(fcPDF, 100);
    auto* p = host.preview;
    // The page source draws no thumbnails, so the requests are counted on the worker.
    auto* thumbs = static_cast<TPreviewThumbnails*>(p->Thumbnails());
    // The worker runs on its own, so the test pumps messages until it has sent three requests. It
    // may also have ended already, which clears the pointer, so null is tested first and counts as
    // done.
    ASSERT_TRUE(preptest::PumpUntil(
        [&] { return !thumbs->Thread() || thumbs->Thread()->SentCount() == 3; }));
    p->SetViewMode(TFrameDocumentPreview::kModeThumbnails);
    EXPECT_TRUE(p->PanelPagesContainer->Visible());
    // The grid's handlers are called directly with index 2 and no deselection, since the grid
    // holds no drawn thumbnails to click on.
    p->LineView_SelectionChange(2, false);
    EXPECT_EQ(p->PageNumberText(), "3");
    // A double click goes back to page mode on the selected page, which the centre pixel confirms
    // was really drawn.
    p->LineView_DblClick();
    EXPECT_TRUE(p->PageMode());
    EXPECT_EQ(p->GetPageIndex(), 2);
    EXPECT_EQ(host.CentrePixel(), PageColour(2));
}

TEST_F(Preview, StateMessagesFollowTheRecordOnShow) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    // The rows run in order on one frame, and each expected state builds on the row before.
    // Converting for another id leaves the queued state 10 as it was, and a start of preparing
    // leaves 5. Opening is the exception to the id check: it takes effect for another id as well,
    // because it announces the document that will be shown next.
    struct Case {
        WPARAM id;
        LPARAM l;
        int state;
    } cases[] = {
        {r->Id, MakeDocStateParam(dskConverting, kPhaseStart), 9},
        {r->Id, MakeDocStateParam(dskConverting, kPhaseEnd), 5},
        {r->Id, MakeDocStateParam(dskPrinting, kPhaseStart), 8},
        {r->Id, MakeDocStateParam(dskPrinting, kPhaseEnd), 5},
        {r->Id, MakeDocStateParam(dskQueued, kPhaseStart), 10},
        {r->Id + 50, MakeDocStateParam(dskConverting, kPhaseStart), 10}, // another document
        {r->Id, 0, 5},                                                   // from the bits
        {r->Id, MakeDocStateParam(dskPreparing, kPhaseStart), 5},
        {r->Id + 50, MakeDocStateParam(dskOpening, kPhaseOpening), 6},
    };
    for (const Case& c : cases) {
        p->Perform(WM_DOCSTATECHANGED, c.id, c.l);
        EXPECT_EQ(p->ViewState(), c.state) << std::hex << c.l;
    }
    EXPECT_TRUE(p->Overlay->Visible());
    // The text comes from the opening state of the last row. The marks stay in Text, while the
    // laid-out lines hold the words without them and a bold flag.
    EXPECT_EQ(p->Overlay->Text(), "<b>Document is opening</b>\nPlease wait...");
    ASSERT_EQ(p->Overlay->LineCount(), 2);
    EXPECT_TRUE(p->Overlay->Line(0).bold);
    EXPECT_FALSE(p->Overlay->Line(1).bold);
    // Conversion progress is written into the cover.
    p->Bindings.OverallProgress = [] { return 420000L; };
    // The frame is put into the converting state first, since the progress belongs to that cover.
    p->Perform(WM_DOCSTATECHANGED, r->Id, MakeDocStateParam(dskConverting, kPhaseStart));
    p->Perform(WM_CONVERTPROGRESS, r->Id, 730000);
    EXPECT_NE(p->Overlay->Text().find("Summary process: 42 %"), std::string::npos);
    EXPECT_NE(p->Overlay->Text().find("Current document: 73 %"), std::string::npos);
    // A parse notice changes nothing.
    p->Perform(WM_PAGEPARSED, r->Id, 5);
    // State 9 is still the converting state set above.
    EXPECT_EQ(p->ViewState(), 9);
}

TEST_F(Preview, TheFirstPageNoticeShowsADocumentThatHadNoPages) {
    source->pages = 0;
    TDocumentInfo* r = Show(fcPDF, 75);
    auto* p = host.preview;
    EXPECT_EQ(p->GetPageIndex(), -1);
    // The 6 is left over from the opening message that Show sends before binding.
    EXPECT_EQ(p->ViewState(), 6); // showing set no state of its own
    // The page count is raised before the notice, so that the frame finds page 0 in the source
    // when it handles it.
    source->pages = 1;
    p->Perform(WM_FIRSTPAGEREADY, r->Id, 0);
    EXPECT_EQ(p->GetPageIndex(), 0);
    // The zoom of 75 waited in the record while there was no page to apply it to.
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 0.75);
    EXPECT_EQ(host.CentrePixel(), PageColour(0));
    EXPECT_TRUE(p->Overlay->Visible()); // one page so far: the cover stays
    source->pages = 3;
    p->Perform(WM_PARSECOMPLETE, r->Id, 2);
    // The end of parsing brings the normal page state, which hides the cover and puts the total
    // into the label.
    EXPECT_EQ(p->ViewState(), 5);
    EXPECT_FALSE(p->Overlay->Visible());
    EXPECT_EQ(p->LabelPageNum->Caption(), "/ 3");
}

TEST_F(Preview, ReleaseKeepsPageZoomAndPositionForTheNextShowing) {
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    p->Perform(WM_NEXTPAGE, r->Id, 0);
    p->Perform(WM_NEXTPAGE, r->Id, 0);
    p->sbarPreviewV->SetPosition(p->sbarPreviewV->Max() - p->sbarPreviewV->PageSize());
    // Zooming after scrolling to the bottom checks that the relative position survives a change of
    // scale.
    p->SetZoom(TFrameDocumentPreview::kZoomIn);
    p->ReleaseDocument();
    EXPECT_FALSE(r->HasState(dsShown));
    EXPECT_EQ(r->Preview.PageIndex, 2u);
    EXPECT_EQ(r->Preview.Zoom, 150);
    // The position is kept as a percentage, here 100 for the bottom, and not in pixels, so it
    // still holds if the page has another height next time.
    EXPECT_EQ(r->Preview.CenterY, 100);
    EXPECT_EQ(p->GetDocument(), nullptr);
    EXPECT_FALSE(p->sbarPreviewV->Visible());

    p->SetDocument(static_cast<IKivOfficeFile*>(source.Get()), r);
    p->ShowDocument();
    EXPECT_EQ(p->GetPageIndex(), 2);
    EXPECT_DOUBLE_EQ(p->ZoomScale(), 1.5);
    // The saved percentage is turned back into a bar position for the 150 % page, whose last
    // position is again Max less PageSize.
    EXPECT_EQ(p->sbarPreviewV->Position(), p->sbarPreviewV->Max() - p->sbarPreviewV->PageSize());
    EXPECT_EQ(host.CentrePixel(), PageColour(2));
}

TEST_F(Preview, WithoutADocumentTheNoFilesPanelLeadsToAddFiles) {
    auto* p = host.preview;
    int adds = 0;
    p->Bindings.RunAddFiles = [&] { ++adds; };
    p->ClearPage(TFrameDocumentPreview::ClearMode::NoFiles);
    EXPECT_EQ(p->ViewState(), 1);
    EXPECT_TRUE(p->PanelNoFiles->Visible());
    EXPECT_FALSE(p->cmbZoomPreset->Enabled());
    EXPECT_FALSE(p->sbtnNextPage->Enabled());
    // With no document the click runs the add-files binding once. After a document is shown the
    // same click must do nothing, so the counter stays at 1 below.
    p->PanelHideBorder_Click(p->PanelNoFiles);
    EXPECT_EQ(adds, 1);
    Show(fcPDF, 100);
    p->PanelHideBorder_Click(p->PanelNoFiles);
    EXPECT_EQ(adds, 1);
}

TEST_F(Preview, AWatermarkChangeIsSentToThePageView) {
    Show(fcPDF, 100);
    auto* p = host.preview;
    // Starts at a value no page can have, so a binding that was not called would show.
    int W = -1;
    p->Bindings.GetWatermarkText = [] { return std::u16string(u"DRAFT"); };
    p->Bindings.GetPreviewWatermarkXml = [&](int w, int, double) {
        W = w;
        return std::u16string(u"<WaterMark/>");
    };
    // With kRedrawWatermark the frame asks both bindings anew and hands the results to the page
    // view.
    p->Perform(WM_REDRAWPAGE, kRedrawWatermark, 0);
    EXPECT_EQ(p->ImageView->WatermarkText(), u"DRAFT");
    EXPECT_EQ(p->ImageView->WatermarkXml(), u"<WaterMark/>");
    // The binding is given the page width at 100 %, the same figure that PageWidth returns.
    EXPECT_EQ(W, p->PageWidth());
    const int reads = source->reads;
    // Without the flag the page is read once more and the watermark already set is kept.
    p->Perform(WM_REDRAWPAGE, 0, 0);
    EXPECT_EQ(source->reads.load(), reads + 1);
    EXPECT_EQ(p->ImageView->WatermarkText(), u"DRAFT");
}

TEST_F(Preview, TheWatermarkIsDrawnAsTheOutputWillHaveIt) {
    Show(fcPDF, 100);
    auto* p = host.preview;
    // Fitting the page brings the whole watermark into the grabbed picture, so its outline can be
    // measured.
    p->SetZoom(TFrameDocumentPreview::kZoomFitPage);
    std::u16string xml;
    p->Bindings.GetWatermarkText = [] { return std::u16string(u"WWWWWWWW"); };
    // The string is captured by reference, so the helper below can change it before each redraw.
    p->Bindings.GetPreviewWatermarkXml = [&](int, int, double) { return xml; };
    struct Marked {
        QRect box;      // of the pure blue pixels
        int rising = 0; // blue pixels in the box's upper right and lower left quarters
        int falling = 0;
        int blended = 0; // blue over the red page at half opacity
    };
    const auto mark = [&](const std::u16string& direction, int alpha) {
        // The colour number is 16711680 = 255 x 65536, so the highest of its three bytes is full.
        // That byte is blue here, which is why blue pixels are looked for.
        xml = u"<ImagePaint-DrawAnimatedText text=\"WWWWWWWW\" font-size=\"400\" "
              u"brush-color1=\"16711680\" font-bold=\"-1\" brush-alpha1=\"" +
              text::Utf8ToUtf16(std::to_string(alpha)) + u"\" " + direction + u"/>";
        p->Perform(WM_REDRAWPAGE, kRedrawWatermark, 0);
        Application->ProcessMessages();
        const QImage img = p->ImageView->Peer()->grab().toImage();
        Marked m;
        std::vector<QPoint> blue;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
                    blue.emplace_back(x, y);
                    // Joining one-pixel rectangles to an empty one grows the smallest box around
                    // the blue pixels.
                    m.box |= QRect(x, y, 1, 1);
                }
                // Half blue over a red page leaves both channels near 128, so each has a band
                // around that value.
                if (c.blue() > 90 && c.blue() < 170 && c.red() > 80 && c.red() < 150)
                    ++m.blended;
            }
        const QPoint mid = m.box.center();
        // A pixel counts as rising when it is right of and above the centre, or neither of the
        // two. Since y grows downwards, those are the upper right and lower left quarters.
        for (const QPoint& b : blue)
            ((b.x() > mid.x()) == (b.y() < mid.y()) ? m.rising : m.falling)++;
        return m;
    };
    // Lower left to upper right, as the PDF gets it.
    const Marked diagonal = mark(u"text-dir-x1=\"0\" text-dir-y1=\"1\" text-dir-x2=\"1\" "
                                 u"text-dir-y2=\"0\"",
                                 255);
    ASSERT_FALSE(diagonal.box.isEmpty()) << "the watermark is drawn in its colour";
    // Slanted text fills a tall box, while level text stays under a third of its width, as the
    // next case checks.
    EXPECT_GT(diagonal.box.height(), diagonal.box.width() / 3);
    EXPECT_GT(diagonal.rising, 2 * diagonal.falling);
    const Marked across = mark(u"text-dir-x1=\"0\" text-dir-y1=\"0.5\" text-dir-x2=\"1\" "
                               u"text-dir-y2=\"0.5\"",
                               255);
    ASSERT_FALSE(across.box.isEmpty());
    EXPECT_LT(across.box.height(), across.box.width() / 3);
    // Half opacity: the page shows through.
    const Marked faint = mark(u"text-dir-x1=\"0\" text-dir-y1=\"0.5\" text-dir-x2=\"1\" "
                              u"text-dir-y2=\"0.5\"",
                              128);
    // At alpha 128 no pixel is pure blue any more, so the box stays empty and the blended count
    // has to prove that something was drawn.
    EXPECT_TRUE(faint.box.isEmpty());
    EXPECT_GT(faint.blended, 100);
}

TEST_F(Preview, DraggingThePageMovesBothBarsUntilReleased) {
    // At 200 % the page is larger than the view both ways, so both bars are there to be moved.
    Show(fcPDF, 200);
    auto* p = host.preview;
    TspSkinScrollBar* h = p->sbarPreviewH;
    TspSkinScrollBar* v = p->sbarPreviewV;
    ASSERT_TRUE(h->Visible());
    ASSERT_TRUE(v->Visible());
    // Starting away from 0 leaves room to move either way without hitting an end.
    h->SetPosition(100);
    v->SetPosition(100);
    QCursor::setPos(300, 300);
    POINT at{};
    // Dragging is measured from the screen cursor, so the test makes no sense where the platform
    // ignores setPos.
    if (!GetCursorPos(&at) || at.x != 300)
        GTEST_SKIP() << "the platform keeps no cursor position";
    p->ImageView_MouseDown(p->ImageView, mbLeft, {}, 10, 10);
    EXPECT_EQ(Screen->Cursor(), TFrameDocumentPreview::kDragCursor);
    QCursor::setPos(270, 260); // the page follows the hand: the view moves right and down
    p->ImageView_MouseMove(p->ImageView, {}, 0, 0);
    // The bars move against the cursor: x goes from 300 to 270, so 100 + 30 = 130, and y from 300
    // to 260, so 100 + 40 = 140. The coordinates passed to the handler are 0 and play no part.
    EXPECT_EQ(h->Position(), 130);
    EXPECT_EQ(v->Position(), 140);
    // Losing the application ends the drag.
    TMessage m{};
    p->AppDeactivate(m);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    QCursor::setPos(200, 200);
    p->ImageView_MouseMove(p->ImageView, {}, 0, 0);
    // The cursor has moved another 70 pixels, but with the drag ended the bar must not follow.
    EXPECT_EQ(h->Position(), 130);
    // A press on the border pixel starts no drag.
    p->ImageView_MouseDown(p->ImageView, mbLeft, {}, 0, 10);
    QCursor::setPos(100, 100);
    p->ImageView_MouseMove(p->ImageView, {}, 0, 0);
    EXPECT_EQ(h->Position(), 130);
    p->ImageView_MouseUp(p->ImageView, mbLeft, {}, 0, 10);
}

TEST_F(Preview, ActionsFollowTheRecordAndThePage) {
    TActionList actions(nullptr);
    TPreviewActions a;
    TAction* all[6];
    for (auto*& x : all)
        x = new TAction(&actions);
    a.actPrevPage = all[0];
    a.actNextPage = all[1];
    a.actZoomIn = all[2];
    a.actZoomOut = all[3];
    a.actZoomToPage = all[4];
    a.actZoomToWidth = all[5];
    // The caption is set before SetActions, which copies it into the first entry of the zoom box.
    all[4]->SetCaption("Zoom to page");
    host.preview->SetActions(a);
    EXPECT_EQ(host.preview->cmbZoomPreset->Items()->Strings(0), "Zoom to page");
    // No document is bound yet, so every action starts disabled.
    for (TAction* x : all)
        EXPECT_FALSE(x->Enabled());
    TDocumentInfo* r = Show(fcPDF, TFrameDocumentPreview::kZoomFitPage);
    EXPECT_FALSE(a.actPrevPage->Enabled());
    EXPECT_TRUE(a.actNextPage->Enabled());
    EXPECT_TRUE(a.actZoomIn->Enabled());
    // The fit modes show the scale on the face of the box.
    const std::string face = host.preview->ZoomFaceText(0);
    // The scale is cut to a whole percentage, so 0.53 shows as 53 %; a fixed preset such as entry
    // 4 shows its own figure.
    EXPECT_EQ(face, std::to_string(static_cast<int>(host.preview->ZoomScale() * 100)) + " %");
    EXPECT_EQ(host.preview->ZoomFaceText(4), "100 %");
    // A record in error disables navigation and zoom.
    r->SetStateBits(dsError);
    host.preview->UpdateControls(false);
    EXPECT_FALSE(a.actNextPage->Enabled());
    EXPECT_FALSE(a.actZoomToWidth->Enabled());
    // The host outlives the local action list, so the document is released and the actions are
    // taken away before that list is destroyed.
    host.preview->ReleaseDocument();
    host.preview->SetActions({});
}

TEST_F(Preview, CtrlTSwitchesToThumbnailsAndBack) {
    Show(fcPDF, 100);
    auto* p = host.preview;
    p->ImageView->SetFocus();
    Application->ProcessMessages();
    if (!p->ImageView->Focused())
        GTEST_SKIP() << "the offscreen window took no focus";
    // Sends T with Ctrl marked as down in the key state, then pumps messages so that the switch of
    // view and focus settles before the next press.
    const auto ctrlT = [&] {
        vcl::msgq::SetKeyDown(VK_CONTROL, true);
        TMessage m{};
        m.WParam = 'T';
        bool handled = false;
        p->KeyDown(m, handled);
        vcl::msgq::SetKeyDown(VK_CONTROL, false);
        Application->ProcessMessages();
        return handled;
    };
    EXPECT_TRUE(ctrlT());
    EXPECT_FALSE(p->PageMode());
    EXPECT_FALSE(p->PanelImageView->Visible());
    EXPECT_TRUE(p->PanelPagesContainer->Visible());
    // The zoom has no meaning for the thumbnail grid, so its box is disabled in that mode.
    EXPECT_FALSE(p->cmbZoomPreset->Enabled());
    // The way back is tried just when the frame has a thumbnail part.
    if (p->Thumbnails()) {
        EXPECT_TRUE(ctrlT());
        EXPECT_TRUE(p->PageMode());
        EXPECT_TRUE(p->PanelImageView->Visible());
    }
}

// The page arrows sit side by side: hovering one draws its face inside its own bounds only, so
// nothing of it shows over the other.
TEST_F(Preview, ThePageArrowsDoNotOverlap) {
    TspCompressedStoredSkin stored(nullptr);
    ASSERT_TRUE(LoadEmbeddedSkin(&stored, "SKIN_FOLIO"));
    TspSkinData skin(nullptr);
    skin.LoadCompressedStoredSkin(&stored);
    TDocumentInfo* r = Show(fcPDF, 100);
    auto* p = host.preview;
    // On the second of four pages there is a page on either side, so both arrows can react to
    // hovering.
    p->Perform(WM_NEXTPAGE, r->Id, 0); // both arrows enabled
    TspSkinSpeedButton* prev = p->sbtnPrevPage;
    TspSkinSpeedButton* next = p->sbtnNextPage;
    p->PanelButtonsAlign->SetSkinData(&skin);
    prev->SetSkinData(&skin);
    next->SetSkinData(&skin);
    // Both keep their size; the next one starts where the previous one ends.
    for (auto* b : {prev, next}) {
        EXPECT_EQ(b->Width(), 33);
        EXPECT_EQ(b->Height(), 30);
        EXPECT_EQ(b->Top(), 2);
    }
    EXPECT_EQ(prev->Left(), 38);
    // The first column after the previous arrow: 38 + 33 = 71.
    const int meet = prev->Left() + prev->Width();
    EXPECT_GE(next->Left(), meet);

    const auto grab = [&] {
        Application->ProcessMessages();
        return p->PanelButtonsAlign->Peer()->grab().toImage();
    };
    // The middle row of the buttons: top 2 plus half of the height 30.
    const int y = 17;
    const QImage rest = grab();
    const QRgb background = rest.pixel(36, y); // between the label and the first arrow
    // Five columns on either side of the seam must look like the bare panel, or the hover checks
    // below would have no clean reference.
    for (int x = meet - 5; x < next->Left() + 5; ++x)
        EXPECT_EQ(rest.pixel(x, y), background) << "at rest, x " << x;
    // A hovered arrow draws its face up to its own edge and nothing over its neighbour.
    struct Case {
        TspSkinSpeedButton* hot;
        int edge, neighbourFrom, neighbourTo;
    } cases[] = {{prev, meet - 1, next->Left(), next->Left() + 5},
                 {next, next->Left(), meet - 5, meet}};
    for (const Case& c : cases) {
        c.hot->Perform(CM_MOUSEENTER, 0, 0);
        const QImage img = grab();
        // The hover is taken back before the checks, so it does not carry over to the next row.
        c.hot->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_NE(img.pixel(c.edge, y), background) << c.hot->Name();
        for (int x = c.neighbourFrom; x < c.neighbourTo; ++x)
            EXPECT_EQ(img.pixel(x, y), background) << c.hot->Name() << " hovered, x " << x;
    }
}

// Bound to its captioned actions as in the main window, each arrow draws its image and nothing
// else over the panel: disabled on a one-page document, enabled on a longer one.
TEST_F(Preview, ThePageArrowsDrawOnlyTheirImages) {
    TspCompressedStoredSkin stored(nullptr);
    ASSERT_TRUE(LoadEmbeddedSkin(&stored, "SKIN_FOLIO"));
    TspSkinData skin(nullptr);
    skin.LoadCompressedStoredSkin(&stored);
    TActionList actions(nullptr);
    TPreviewActions a;
    a.actPrevPage = new TAction(&actions);
    // The actions have captions on purpose: a caption drawn on an arrow would show up as stray
    // pixels.
    a.actPrevPage->SetCaption("Previous Page");
    a.actNextPage = new TAction(&actions);
    a.actNextPage->SetCaption("Next Page");
    auto* p = host.preview;
    p->SetActions(a);
    TspSkinSpeedButton* arrows[] = {p->sbtnPrevPage, p->sbtnNextPage};
    p->PanelButtonsAlign->SetSkinData(&skin);
    for (auto* b : arrows)
        b->SetSkinData(&skin);

    // With one page there is no neighbour, so both arrows are disabled. With four, one turn to the
    // second page enables both.
    struct Case {
        int pages;
        bool enabled;
    } cases[] = {{1, false}, {4, true}};
    for (const Case& c : cases) {
        source->pages = c.pages;
        TDocumentInfo* r = Show(fcPDF, 100);
        if (c.pages > 1)
            p->Perform(WM_NEXTPAGE, r->Id, 0);
        Application->ProcessMessages();
        const QImage img = p->PanelButtonsAlign->Peer()->grab().toImage();
        const QRgb background = img.pixel(36, 17); // between the label and the first arrow
        for (auto* b : arrows) {
            EXPECT_EQ(b->Enabled(), c.enabled) << b->Name();
            const int iw = b->ImageList->Width(), ih = b->ImageList->Height();
            // The image is expected in the middle of the button, so this rectangle is the area
            // where drawing is allowed.
            const QRect image(b->Left() + (b->Width() - iw) / 2, b->Top() + (b->Height() - ih) / 2,
                              iw, ih);
            // A negative x means nothing was found. The scan keeps the first offending pixel,
            // which the failure message then reports.
            QPoint stray(-1, -1);
            for (int y = b->Top(); y < b->Top() + b->Height(); ++y)
                for (int x = b->Left(); x < b->Left() + b->Width(); ++x)
                    if (stray.x() < 0 && !image.contains(x, y) && img.pixel(x, y) != background)
                        stray = QPoint(x, y);
            EXPECT_LT(stray.x(), 0) << "drawn at (" << stray.x() << ", " << stray.y() << "), "
                                    << b->Name() << ", " << c.pages << " pages";
            // Checks the opposite fault as well: an arrow that drew nothing would pass the
            // stray-pixel test.
            EXPECT_NE(img.pixel(image.center()), background) << b->Name() << " draws its arrow";
        }
        // Each row adds a record of its own, so the document is let go before the source changes
        // its page count.
        p->ReleaseDocument();
    }
    // The frame must drop the actions before the local list that owns them goes.
    p->SetActions({});
}

} // namespace
