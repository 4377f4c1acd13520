/*
 * Builds the start page from seven graphic elements on one panel and reacts to clicks on them.
 * Elements are known by their index in the items table, on which the constructor, the language
 * handler and the click handler all rely. Clicks go to the callbacks that are set, and web pages
 * go to the shell when there is no callback. The check box keeps its state only in its picture
 * index, and the description appears in one of two controls, depending on the language.
 */
#include "app/dialogs/FrameStartPage2.h"

#include <QLinearGradient>
#include <QPainter>

#include "app/dialogs/DialogEnv.h"
#include "components/graphicpanel/KivGraphicPanel.h"
#include "components/graphicpanel/KivRichEdit.h"
#include "platform/lang/SiLang.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Picture.h"

namespace {

// A soft vertical gradient behind the page.
void PaintBackground(TPicture* picture) {
    // Same size as the frame set in the constructor; the two belong together.
    QImage img(618, 380, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 380);
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xDC, 0xE6, 0xF2));
    p.fillRect(img.rect(), g);
    // The painter has to let go of the image before it is handed on.
    p.end();
    TBitmap bmp;
    bmp.SetImage(img);
    picture->Assign(&bmp);
}

// The check box pictures: 0 not ticked, 1 ticked.
void AddCheckBoxPicture(TImageList* list, bool ticked) {
    QImage img(13, 13, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0x60, 0x70, 0x80));
    // Qt draws an outline one pixel wider and higher than asked, so 12 by 12 reaches the edge of
    // the 13 by 13 picture.
    p.drawRect(0, 0, 12, 12);
    if (ticked) {
        // Switched on only now, for the slanted tick; the frame is already drawn with sharp edges.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
        p.drawLine(QPointF(3, 6.5), QPointF(5.5, 9));
        p.drawLine(QPointF(5.5, 9), QPointF(10, 3.5));
    }
    p.end();
    TBitmap bmp;
    bmp.SetImage(img);
    list->Add(&bmp, nullptr);
}

// area is measured from the panel, icon and text from the area's own corner. A picture button is
// 131 wide with a 121 icon at 5, which centres it, and its text starts at 131, below the icon.
struct ItemSpec {
    const char* name;
    TRect area; // left, top, width, height as a rectangle
    TRect icon;
    TRect text;
    const char* caption;
};

// TRect takes edges, not sizes: Box(79, 110, 131, 150) ends at 210 and 260.
TRect Box(int l, int t, int w, int h) {
    return TRect(l, t, l + w, t + h);
}

} // namespace

TFrameStartPage2::TFrameStartPage2(TComponent* AOwner) : TFrame(AOwner) {
    SetBounds(0, 0, 618, 380);

    siLang = CreateFormLang(this, "TFrameStartPage2", "siLang");
    siLang->AddString("capWelcome", "Welcome to Ruv Paperwick");

    ilCheckBox = new TImageList(this);
    ilCheckBox->SetName("ilCheckBox");
    ilCheckBox->SetWidth(13);
    ilCheckBox->SetHeight(13);
    // The order of these two calls fixes the picture indexes that IsShowAtStartup and
    // GraphicPanel_Click use.
    AddCheckBoxPicture(ilCheckBox, false);
    AddCheckBoxPicture(ilCheckBox, true);

    GraphicPanel = vcl::MakeChild<TKivGraphicPanel>(this, this, "GraphicPanel");
    GraphicPanel->SetAlign(alClient);
    PaintBackground(GraphicPanel->BackgroundImage());

    // The position in this table is the element's index: 2 to 4 are the picture buttons, 5 the
    // check box, 6 the description. A row put in between would shift the indexes used below and in
    // GraphicPanel_Click. The language handler replaces the captions of 1 to 5.
    const ItemSpec items[] = {
        {"btnClose", Box(588, 10, 14, 14), Box(0, 0, 14, 14), TRect(), ""},
        {"CaptionWelcome", Box(0, 30, 618, 60), Box(0, 0, 50, 50), Box(0, 0, 618, 60),
         "Welcome to Dravemont Paperwick"},
        {"btnAddFile", Box(79, 110, 131, 150), Box(5, 0, 121, 121), Box(0, 131, 131, 16),
         "Add Files"},
        {"btnUserGuides", Box(253, 110, 131, 150), Box(5, 0, 121, 121), Box(0, 131, 131, 16),
         "User Guides"},
        {"", Box(425, 110, 131, 150), Box(5, 0, 121, 121), Box(0, 131, 131, 16), "Online Help"},
        {"CheckBoxShowAgain", Box(22, 355, 250, 20), Box(2, 3, 13, 13), Box(20, 0, 200, 20),
         "Don't show on start up"},
        {"LabelDescription", Box(20, 290, 570, 56), TRect(), Box(0, 0, 570, 56), ""},
    };
    for (const auto& spec : items) {
        TKivGraphicControl* c = GraphicPanel->GraphicControls()->Add();
        c->SetName(spec.name);
        c->StartRect()->Assign(spec.area);
        c->IconStartRect()->Assign(spec.icon);
        c->TextStartRect()->Assign(spec.text);
        c->SetCaption(spec.caption);
    }
    TFont welcome;
    welcome.SetName("Tahoma");
    welcome.SetHeight(-24);
    welcome.SetStyle({fsBold});
    Control(1)->SetFont(&welcome);
    TFont big;
    big.SetName("Tahoma");
    big.SetHeight(-19);
    big.SetStyle({fsBold});
    for (int i = 2; i <= 4; ++i) {
        Control(i)->SetFont(&big);
        Control(i)->SetCursor(crHandPoint);
    }
    Control(5)->SetStringHAlign(Gdiplus::StringAlignmentNear);
    // Starts unticked, which IsShowAtStartup reads as yes.
    Control(5)->SetIconImageIndex(0);
    Control(6)->SetVisible(false);

    PanelRichEdit = vcl::MakeChild<TPanel>(this, GraphicPanel, "PanelRichEdit");
    PanelRichEdit->SetBevelOuter(bvNone);
    // Lies over the label at index 6, with the same left, top and height; siLang_ChangeLanguage
    // shows just one of them.
    PanelRichEdit->SetBounds(20, 290, 509, 56);

    RichEdit = vcl::MakeChild<TKivRichEdit>(this, PanelRichEdit, "RichEdit");
    RichEdit->SetAlign(alClient);
    RichEdit->SetSkinDataName("label");
    RichEdit->SetSkinDataNameLink("stdlabel");

    GraphicPanel->OnClick = [this](TObject* s, TKivGraphicControl* c) { GraphicPanel_Click(s, c); };
    GraphicPanel->OnChangeStatus = [](TKivGraphicControl*, TKivGraphicControlStatuses) {};
    siLang->OnChangeLanguage = [this](TObject* s) { siLang_ChangeLanguage(s); };
    // Comes last, as the language handler writes to the elements and to RichEdit.
    siLang->ChangeLanguage();
}

TFrameStartPage2::~TFrameStartPage2() = default;

TKivGraphicControl* TFrameStartPage2::Control(int index) const {
    return GraphicPanel->GraphicControls()->GetGraphicControl(index);
}

// The constructor does not call this, and the check box gets its picture list only here. The panel
// around RichEdit takes its colour from a picture button.
void TFrameStartPage2::UpdateSkin() {
    PanelRichEdit->SetColor(Control(2)->Color());
    Control(5)->SetIconImages(ilCheckBox);
    for (int i : {1, 2, 3, 4, 6})
        Control(i)->SetTextAntiAlias(true);
    RichEdit->SetSkinData(appdlg::SkinData());
}

bool TFrameStartPage2::IsShowAtStartup() const {
    // A tick means "don't show", so the empty picture answers true.
    return Control(5)->IconImageIndex() == 0;
}

// The first argument of SetSize picks the value: 1 the top, 3 the height. The first round takes a
// button's area from 150 to 174 high and its text top from 131 to 127; the next gives 198 and 123.
// A caption of one line keeps its present size.
void TFrameStartPage2::GrowTwoLineCaption(TKivGraphicControl* c) {
    if (c->Caption().find('\n') == std::string::npos)
        return;
    // Each language change grows a two-line caption again, as the page always did.
    c->StartRect()->SetSize(3, c->StartRect()->Height() + 24);
    c->TextStartRect()->SetSize(1, c->TextStartRect()->Top() - 4);
    c->TextStartRect()->SetSize(3, c->TextStartRect()->Height() + 28);
}

void TFrameStartPage2::siLang_ChangeLanguage(TObject*) {
    Control(5)->SetCaption(siLang->GetText("chStartUpShow"));
    Control(1)->SetCaption(siLang->GetText("capWelcome"));
    // Follows the element order: index 2 takes the first key, index 4 the last.
    const char* keys[] = {"btnAddFiles", "btnUserGuides", "btnOnlineHelp"};
    for (int i = 2; i <= 4; ++i) {
        Control(i)->SetCaption(siLang->GetText(keys[i - 2]));
        GrowTwoLineCaption(Control(i));
    }
    // Language 6 still uses RichEdit, 7 is the first to use the label. Only the control about to
    // be shown gets the text; the hidden one is filled when a later change switches to it.
    if (siLang->ActiveLanguage() > 6) {
        Control(6)->SetCaption(siLang->GetText("capDescription"));
        Control(6)->SetVisible(true);
        PanelRichEdit->SetVisible(false);
    } else {
        Control(6)->SetVisible(false);
        PanelRichEdit->SetVisible(true);
        RichEdit->SetText(siLang->GetText("capDescription"));
        RichEdit->Repaint();
    }
}

// A callback, when set, takes the place of the shell; the address never goes to both.
void TFrameStartPage2::OpenWebPage(const std::string& address) {
    if (OnOpenWebPage)
        OnOpenWebPage(address);
    else
        appdlg::ShellOpen(address);
}

// The parameter hides the method of the same name, so Control means the clicked element here.
void TFrameStartPage2::GraphicPanel_Click(TObject*, TKivGraphicControl* Control) {
    if (!Control)
        return;
    switch (Control->Index()) {
    case 0:
        if (OnCloseFrame)
            OnCloseFrame(this);
        break;
    case 2:
        if (OnAddFiles)
            OnAddFiles();
        break;
    case 3:
        OpenWebPage(kUserGuidesAddress);
        break;
    case 4:
        OpenWebPage(kOnlineHelpAddress);
        break;
    case 5:
        // Flips between 0 and 1 without a callback; IsShowAtStartup reads the result.
        Control->SetIconImageIndex(Control->IconImageIndex() == 0 ? 1 : 0);
        break;
    default:
        break;
    }
}
