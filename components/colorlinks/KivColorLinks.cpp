/*
 * Edits the colours of a waveform display and keeps them as named presets, each a registry key
 * below FRegistryPath. ElementColors is the shared state: the swatches in the list and the sample
 * picture are drawn from it, choosing a preset or a colour writes to it, and saving copies it to a
 * key. Code that changes it must then refresh both views, through UpdateSwatches or through
 * AddSwatch and DrawPreview. SetRegistryPath reads the presets at once, while SetRootKey only
 * stores its value, so the root has to be set before the path.
 */
#include "components/colorlinks/KivColorLinks.h"

#include "platform/skin/SkinData.h"
#include "platform/vcl/graphics/Canvas.h"

#include <cmath>

namespace {

// One row holds the text shown in the list, the name of the registry value and the starting
// colour. The two names can differ: "EnvelopWaveform" is stored as "EnvWaveform". Renaming a value
// would make the colour in presets already saved unreachable.
struct Element {
    const char* caption;
    const char* value;
    // Red is in the low byte, so 0x00FFFF is yellow.
    TColor colour;
};

// The row number is the index into ElementColors, the list's rows and the swatch images, so a new
// row must be matched in each of them.
const Element kElements[kColorElements] = {
    {"DigitalWaveform", "DigWaveform", 0xABF01C},
    {"AnalogWaveform", "AnalogWaveform", 0x567E00},
    {"EnvelopWaveform", "EnvWaveform", 0xA00000},
    {"EnvelopBorder", "EnvBorder", 0xFFFF80},
    {"Background", "Background", 0x000000},
    {"CenterLine", "CenterLine", 0x2626A4},
    {"Select", "Select", 0xFFFFFF},
    {"Grid", "Grid", 0x4F2C04},
    {"Cursor", "Cursor", 0x00FFFF},
    {"Play Cursor", "PlayCursor", 0xFFFFFF},
    {"Boundary", "Boundary", 0x9F876F},
    {"FontMarker", "Marker", 0xFFFFFF},
    {"RangeMarkerBackground", "RangeMarker", 0x414141},
    {"Marker Border", "MarkerBorder", 0xFFBC24},
};

// These are indexes into the table above and must keep its order; cSelect, for example, is 6, the
// "Select" row.
enum Colour {
    cDigital,
    cAnalog,
    cEnvWave,
    cEnvBorder,
    cBackground,
    cCenter,
    cSelect,
    cGrid,
    cCursor,
    cPlayCursor,
    cBoundary,
    cMarkerFont,
    cRange,
    cMarkerBorder
};

// Cuts towards zero and does not round: 105.4 and 105.9 both give 105.
int Trunc(double v) {
    return static_cast<int>(std::trunc(v));
}

// Blank-only names count as empty.
bool Blank(const std::string& s) {
    // An empty string has no such character either, so it counts as blank too.
    return s.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

TKivColorLinks::TKivColorLinks(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(Left(), Top(), 437, 257);
    // The colours have to be filled in first, because the end of the constructor draws swatches
    // and preview from them.
    for (int i = 0; i < kColorElements; ++i) {
        ElementColors[i] = kElements[i].colour;
        ElementCaptions[i] = kElements[i].caption;
    }
    // This list has no owner, so the destructor deletes it. The controls below are created with an
    // owner that frees them.
    PresetNames = new TStringList;
    Swatches = new TImageList(this);
    Swatches->SetWidth(16);
    Swatches->SetHeight(16);
    Swatches->Masked = false;
    ColorDialog = new TColorDialog(this);

    MainPanel = new TspSkinPanel(this);
    MainPanel->SetParent(this);
    MainPanel->SetAlign(alClient);
    MainPanel->SetCaption("");

    GroupBox = new TspSkinGroupBox(this);
    GroupBox->SetParent(MainPanel);
    GroupBox->SetBounds(2, 0, 428, 58);
    GroupBox->SetCaption(GroupText);
    PresetCombo = new TspSkinComboBox(this);
    PresetCombo->SetParent(GroupBox);
    PresetCombo->SetBounds(9, 23, 236, 22);
    PresetCombo->OnChange = [this](TObject* s) { SelectPreset(s); };
    SaveAsButton = new TspSkinButton(this);
    SaveAsButton->SetParent(GroupBox);
    SaveAsButton->SetBounds(253, 21, 80, 25);
    SaveAsButton->SetCaption(SaveAsText);
    SaveAsButton->OnClick = [this](TObject* s) { SaveAsClick(s); };
    DeleteButton = new TspSkinButton(this);
    DeleteButton->SetParent(GroupBox);
    DeleteButton->SetBounds(340, 21, 80, 25);
    DeleteButton->SetCaption(DeleteText);
    DeleteButton->OnClick = [this](TObject* s) { DeleteClick(s); };

    ListPanel = new TspSkinPanel(this);
    ListPanel->SetParent(MainPanel);
    ListPanel->SetSkinDataName("pressedpanel");
    ListPanel->SetBounds(2, 68, 176, 153);
    ListPanel->SetCaption("");
    ListView = new TspSkinCustomListView(this);
    ListView->SetParent(ListPanel);
    ListView->SetAlign(alClient);
    ListView->SetViewStyle(vsReport);
    ListView->SetShowColumnHeaders(true);
    ListView->ReadOnly = true;
    ListView->Columns().push_back({ColumnText, 130, taLeftJustify});
    ListView->ColumnsChanged();
    ListView->SetSmallImagesBase(Swatches);
    ListView->OnDblClick = [this](TObject* s) { ChangeColorClick(s); };
    // The list scrolls by its own skinned bar.
    ListScrollBar = ListView->VScrollBar();

    ChangeColorButton = new TspSkinButton(this);
    ChangeColorButton->SetParent(MainPanel);
    ChangeColorButton->SetBounds(1, 229, 177, 25);
    ChangeColorButton->SetCaption(ChangeColorText);
    ChangeColorButton->OnClick = [this](TObject* s) { ChangeColorClick(s); };

    Preview = new TImage(this);
    Preview->SetParent(MainPanel);
    Preview->SetBounds(189, 68, 241, 185);

    SaveForm = MakeDialog(SaveCaptionText, 336, 72);
    auto* saveLabel = new TspSkinStdLabel(SaveForm);
    saveLabel->SetParent(SaveForm);
    saveLabel->SetLeft(10);
    saveLabel->SetTop(7);
    saveLabel->SetCaption(SaveLabelText);
    NameEdit = new TspSkinEdit(SaveForm);
    NameEdit->SetParent(SaveForm);
    NameEdit->SetBounds(10, 28, 225, NameEdit->Height());
    // Enter in the name field works like the OK button. The key is set to 0 so that the edit does
    // not handle it as well.
    NameEdit->OnKeyPress = [this](TObject*, char16_t& key) {
        if (key == '\r') {
            key = 0;
            SaveClick(NameEdit);
        }
    };
    auto button = [this](TForm* form, const std::string& text, int x, int y) {
        auto* b = new TspSkinButton(form);
        b->SetParent(form);
        b->SetBounds(x, y, 80, 25);
        b->SetCaption(text);
        return b;
    };
    // This button has no modal result: SaveClick decides whether the dialog closes, so a refused
    // name leaves it open.
    button(SaveForm, OkText, 245, 9)->OnClick = [this](TObject* s) { SaveClick(s); };
    auto* saveCancel = button(SaveForm, CancelText, 245, 39);
    saveCancel->SetCancel(true);
    saveCancel->OnClick = [this](TObject*) { SaveForm->Close(); };

    auto message = [&](TForm* form) {
        auto* l = new TspSkinStdLabel(form);
        l->SetParent(form);
        l->SetAutoSize(false);
        l->SetBounds(7, 5, 184, 52);
        l->SetAlignment(taCenter);
        l->SetLayout(tlCenter);
        l->SetWordWrap(true);
        return l;
    };
    QuestionForm = MakeDialog(WarningText, 200, 97);
    QuestionLabel = message(QuestionForm);
    QuestionLabel->SetCaption(ExistsText);
    auto* questionOk = button(QuestionForm, OkText, 15, 62);
    // SaveClick compares the result of ShowModal with mrOk, so this button is the one that allows
    // overwriting.
    questionOk->SetModalResult(mrOk);
    questionOk->SetDefault(true);
    auto* questionCancel = button(QuestionForm, CancelText, 105, 62);
    questionCancel->SetModalResult(mrCancel);
    questionCancel->SetCancel(true);
    MessageForm = MakeDialog(WarningText, 200, 97);
    MessageLabel = message(MessageForm);
    auto* messageOk = button(MessageForm, OkText, 60, 64);
    // The only button is both default and cancel, so Enter and Esc both dismiss the message.
    messageOk->SetDefault(true);
    messageOk->SetCancel(true);
    messageOk->OnClick = [this](TObject*) { MessageForm->Close(); };

    // What the window's creation does: the element rows, the combo and the first preview.
    for (int i = 0; i < kColorElements; ++i) {
        TListItem* item = ListView->Items()->Add();
        item->SetCaption(ElementCaptions[i]);
        // Row i shows swatch i, so the images must be added in element order.
        item->SetImageIndex(i);
    }
    // PresetNames is still empty here, so the combo stays empty and the preview shows the built-in
    // colours. The registry is not touched before a path is set.
    UpdateSwatches();
    FillCombo();
}

TKivColorLinks::~TKivColorLinks() {
    delete PresetNames;
}

// The skin component belongs to the dialog, and the dialog to this control. The skin is also kept
// in FDialogSkins, because SetSkinData has to reach it later.
TForm* TKivColorLinks::MakeDialog(const std::string& caption, int clientWidth, int clientHeight) {
    auto* form = new TForm(this);
    form->SetBorderStyle(bsSingle);
    form->SetPosition(poOwnerFormCenter);
    form->SetCaption(caption);
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(clientHeight);
    auto* skin = new TspDynamicSkinForm(form);
    skin->SizeAble = false;
    skin->MinimizeButton = skin->MaximizeButton = skin->SystemMenu = false;
    FDialogSkins.push_back(skin);
    return form;
}

void TKivColorLinks::SelectInCombo(int index) {
    // Only a choice of the user loads a preset; the combo here also reports code changes.
    FSelectingInCode = true;
    PresetCombo->SetItemIndex(index);
    FSelectingInCode = false;
}

// Takes over PresetNames and marks the first entry as chosen. The selection is made in code, so no
// preset is read and ElementColors stays as it is.
void TKivColorLinks::FillCombo() {
    PresetCombo->Items()->Assign(PresetNames);
    if (PresetCombo->Items()->Count() > 0) {
        SelectInCombo(0);
        PresetIndex = 0;
    }
    DrawPreview();
}

HKEY TKivColorLinks::Root() const {
    // Every value other than HKEY_LOCAL_MACHINE leads to the current user's root.
    return FRootKeyName == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

void TKivColorLinks::SetRootKey(const std::string& Value) {
    // Other names are ignored and the earlier root stays.
    if (Value == "HKEY_CURRENT_USER" || Value == "HKEY_LOCAL_MACHINE")
        FRootKeyName = Value;
}

void TKivColorLinks::SetRegistryPath(const std::string& Value) {
    FRegistryPath = Value;
    // The names must be read before FillCombo copies them into the combo.
    LoadPresets();
    UpdateSwatches();
    // The window exists from the start here, so the combo follows the new presets at once.
    FillCombo();
}

void TKivColorLinks::SetSkinData(TspSkinData* Value) {
    // A null skin is ignored, so the controls keep the one they have.
    if (!Value)
        return;
    FSkinData = Value;
    // The cast gives all three entries one type, which the braced list needs.
    for (TspSkinPanel* p : {MainPanel, ListPanel, static_cast<TspSkinPanel*>(GroupBox)})
        p->SetSkinData(Value);
    PresetCombo->SetSkinData(Value);
    for (TspSkinButton* b : {SaveAsButton, DeleteButton, ChangeColorButton})
        b->SetSkinData(Value);
    ListView->SetSkinData(Value);
    NameEdit->SetSkinData(Value);
    for (TspDynamicSkinForm* s : FDialogSkins)
        s->SetSkinData(Value);
    // The dialogs get their client sizes again once the skins are set. The numbers repeat those in
    // the constructor, so change both together.
    SaveForm->SetClientWidth(336);
    SaveForm->SetClientHeight(72);
    for (TForm* f : {QuestionForm, MessageForm}) {
        f->SetClientWidth(200);
        f->SetClientHeight(97);
    }
}

void TKivColorLinks::SetBorderStyle(TspSkinBorderStyle Value) {
    FBorderStyle = Value;
    switch (Value) {
    case TspSkinBorderStyle::bvNone:
        MainPanel->SetBevelOuter(bvNone);
        break;
    case TspSkinBorderStyle::bvLowered:
        MainPanel->SetBevelOuter(bvLowered);
        break;
    // Any style that is not none or lowered is shown raised.
    default:
        MainPanel->SetBevelOuter(bvRaised);
        break;
    }
}

void TKivColorLinks::LoadPresets() {
    TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(Root());
    // Creates the key if it does not exist. If that fails, the names read earlier stay in place.
    if (!reg.OpenKey(FRegistryPath, true))
        return;
    // The default preset is written only when it is missing, so one already stored is not
    // overwritten. It receives the colours held at this moment.
    if (!reg.KeyExists(DefaultPresetName)) {
        reg.CloseKey();
        if (reg.OpenKey(FRegistryPath + "\\" + DefaultPresetName, true))
            for (int i = 0; i < kColorElements; ++i)
                reg.WriteInteger(kElements[i].value, static_cast<int>(ElementColors[i]));
    }
    reg.CloseKey();
    // The old names go first, so if the key cannot be opened the list ends up empty.
    PresetNames->Clear();
    if (reg.OpenKey(FRegistryPath, false))
        reg.GetKeyNames(PresetNames);
    reg.CloseKey();
    const int at = PresetNames->IndexOf(DefaultPresetName);
    // Brings the default preset to the front, where FillCombo selects it. This is a swap, not a
    // shift: with the default third after A and B, the order becomes default, B, A.
    if (PresetNames->Count() >= 2 && at > 0)
        PresetNames->Exchange(0, at);
}

void TKivColorLinks::SelectPreset(TObject*) {
    // Without this check, filling the combo or saving a preset would load colours over the current
    // ones.
    if (FSelectingInCode)
        return;
    PresetIndex = PresetCombo->ItemIndex();
    if (PresetIndex >= 0) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(Root());
        // A key that has disappeared is created empty here. It has no values, so all colours stay.
        if (reg.OpenKey(FRegistryPath + "\\" + PresetCombo->Items()->Strings(PresetIndex), true))
            for (int i = 0; i < kColorElements; ++i)
                // A preset missing a value keeps that element's colour.
                if (reg.ValueExists(kElements[i].value))
                    ElementColors[i] = static_cast<TColor>(reg.ReadInteger(kElements[i].value));
    }
    UpdateSwatches();
}

// A negative replaceIndex appends the swatch, and any other value replaces that image, which
// leaves the other indexes alone.
void TKivColorLinks::AddSwatch(TColor colour, int replaceIndex) {
    TBitmap swatch(16, 16);
    swatch.Canvas()->Brush()->SetColor(clWhite);
    swatch.Canvas()->FillRect(TRect(0, 0, 16, 16));
    swatch.Canvas()->Brush()->SetColor(colour);
    // Right and bottom are exclusive, so the colour fills pixels 1 to 13. The black frame then
    // covers the outermost of them, leaving 2 to 12 coloured within a white margin.
    swatch.Canvas()->FillRect(TRect(1, 1, 14, 14));
    swatch.Canvas()->Brush()->SetColor(clBlack);
    swatch.Canvas()->FrameRect(TRect(1, 1, 14, 14));
    if (replaceIndex >= 0)
        Swatches->Replace(replaceIndex, &swatch, nullptr);
    else
        Swatches->Add(&swatch, nullptr);
}

void TKivColorLinks::UpdateSwatches() {
    // The list must be empty first, since the swatches are appended and have to get the indexes 0,
    // 1, 2 and so on that the rows use.
    Swatches->Clear();
    for (TColor c : ElementColors)
        AddSwatch(c);
    ListView->SetSmallImagesBase(Swatches);
    ListView->Invalidate();
    DrawPreview();
}

void TKivColorLinks::ChangeColorClick(TObject*) {
    const int i = ListView->ItemIndex();
    // With no row selected the index is -1 and nothing happens.
    if (i < 0 || i >= kColorElements)
        return;
    ColorDialog->Color = ElementColors[i];
    if (!ColorDialog->Execute())
        return;
    // The edited colours no longer match a stored preset. This comes after the dialog, so
    // cancelling keeps the index.
    PresetIndex = -1;
    ElementColors[i] = ColorDialog->Color;
    AddSwatch(ElementColors[i], i);
    ListView->ClearSelection();
    ListView->SetItemIndex(i);
    ListView->Invalidate();
    DrawPreview();
}

void TKivColorLinks::ShowMessage(const std::string& text) {
    MessageLabel->SetCaption(text);
    MessageForm->SetCaption(WarningText);
    MessageForm->ShowModal();
}

void TKivColorLinks::SaveAsClick(TObject*) {
    SaveForm->ShowModal();
}

// Checks the name before anything is written. Each refusal returns with the save dialog still
// open, so the user can type another name.
void TKivColorLinks::SaveClick(TObject*) {
    const std::string name = NameEdit->Text();
    if (Blank(name)) {
        ShowMessage(EmptyNameText);
        return;
    }
    if (name == DefaultPresetName) {
        ShowMessage(CannotOverwriteText);
        return;
    }
    // A backslash separates registry keys: "a\b" would store a key b inside a, and LoadPresets
    // lists only the keys directly below the path.
    if (name.find('\\') != std::string::npos) {
        ShowMessage(BadNameText);
        return;
    }
    // A name already in use needs a confirmation. Any other answer goes back to the save dialog.
    if (PresetCombo->Items()->IndexOf(name) >= 0) {
        if (QuestionForm->ShowModal() != mrOk)
            return;
    }
    SavePreset();
    SaveForm->Close();
}

void TKivColorLinks::SavePreset() {
    const std::string name = NameEdit->Text();
    TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(Root());
    // Nothing is added to the lists if the key cannot be opened.
    if (!reg.OpenKey(FRegistryPath + "\\" + name, true))
        return;
    for (int i = 0; i < kColorElements; ++i)
        reg.WriteInteger(kElements[i].value, static_cast<int>(ElementColors[i]));
    reg.CloseKey();
    // Only a new name is added, so overwriting makes no second entry. The selection that follows
    // relies on the combo placing it last.
    if (PresetCombo->Items()->IndexOf(name) < 0) {
        PresetNames->Add(name);
        PresetCombo->Items()->Add(name);
        SelectInCombo(PresetCombo->Items()->Count() - 1);
        UpdateSwatches();
    }
    PresetIndex = PresetCombo->Items()->IndexOf(name);
}

void TKivColorLinks::DeleteClick(TObject*) {
    const int index = PresetCombo->ItemIndex();
    if (index < 0)
        return;
    // The name is copied now because it is still needed after the entry has left the combo.
    const std::string name = PresetCombo->Items()->Strings(index);
    if (name == DefaultPresetName) {
        ShowMessage(CannotDeleteText);
        return;
    }
    TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(Root());
    // Opened without creating, since a missing path has nothing to delete.
    if (!reg.OpenKey(FRegistryPath, false))
        return;
    reg.DeleteKey(name);
    reg.CloseKey();
    // The name is looked up again here and the combo's index is not used for PresetNames.
    const int at = PresetNames->IndexOf(name);
    if (at >= 0)
        PresetNames->Delete(at);
    PresetCombo->Items()->Delete(index);
    SelectInCombo(0);
    PresetIndex = PresetCombo->ItemIndex();
}

// Mixes Colour into what is already on the canvas, so it has to run after the things it should
// tint. Opacity runs from 0 to 255: at 100, a channel of 200 over 0 becomes 200 * 100 / 255 = 78.
// Right and Bottom are exclusive.
void TKivColorLinks::BlendRect(TCanvas* Canvas, double Opacity, TColor Colour, int Left, int Top,
                               int Right, int Bottom) {
    const double a = Opacity / 255.0;
    const int cr = Colour & 0xFF, cg = (Colour >> 8) & 0xFF, cb = (Colour >> 16) & 0xFF;
    for (int y = Top; y < Bottom; ++y)
        for (int x = Left; x < Right; ++x) {
            const TColor old = Canvas->Pixels(x, y);
            const int r = Trunc((old & 0xFF) * (1 - a) + cr * a);
            const int g = Trunc(((old >> 8) & 0xFF) * (1 - a) + cg * a);
            const int b = Trunc(((old >> 16) & 0xFF) * (1 - a) + cb * a);
            Canvas->SetPixels(x, y, static_cast<TColor>(r | g << 8 | b << 16));
        }
}

// Paints from back to front, so the order of the steps decides what covers what. Positions are
// fractions of the size, mostly eighths of the width; the examples below use the constructor's 241
// by 185.
void TKivColorLinks::DrawPreview() {
    const int W = Preview->Width(), H = Preview->Height();
    // An image without an area keeps its old picture.
    if (W <= 0 || H <= 0)
        return;
    TBitmap bmp(W, H);
    TCanvas* c = bmp.Canvas();
    const auto& col = ElementColors;
    auto line = [c](int x1, int y1, int x2, int y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    auto pen = [c](TColor colour, TPenStyle style) {
        c->Pen()->SetColor(colour);
        c->Pen()->SetStyle(style);
    };
    c->Brush()->SetColor(col[cBackground]);
    c->FillRect(TRect(0, 0, W, H));
    pen(col[cGrid], psDot);
    // Seven lines each way divide the picture into eighths; the first upright one is at 241 / 8 =
    // 30.
    for (int k = 1; k <= 7; ++k) {
        line(W * k / 8, 0, W * k / 8, H);
        line(0, H * k / 8, W, H * k / 8);
    }
    // The range runs from 51 to 105.
    const int rangeLeft = Trunc(1.7 * W / 8), rangeRight = Trunc(3.5 * W / 8);
    // At 245 of 255 the range is almost solid and the grid shows through only faintly. The added 1
    // makes the exclusive right edge include column 105.
    BlendRect(c, 245, col[cRange], rangeLeft, 5, Trunc(3.5 * W / 8 + 1), H - 5);
    pen(col[cMarkerBorder], psSolid);
    // Builds small triangles at the range's corners. LineTo leaves out its end point, so row 0
    // gets 4 pixels and row 3 gets 1, mirrored at the bottom by H - r - 1.
    for (int r = 0; r <= 3; ++r)
        for (int row : {r, H - r - 1}) {
            line(rangeLeft, row, Trunc(1.7 * W / 8 + 4 - r), row);
            line(rangeRight, row, Trunc(3.5 * W / 8 - (4 - r)), row);
        }
    pen(col[cMarkerBorder], psDot);
    line(rangeLeft, 5, rangeLeft, H - 5);
    line(rangeRight, 5, rangeRight, H - 5);
    pen(col[cCenter], psSolid);
    line(0, H / 2, W, H / 2);

    // Draws two sine periods over the whole width, with an amplitude of a third of the height. The
    // curve starts on the centre line, which suits both callers: 0 and the middle of the width lie
    // where the sine crosses zero, or within a pixel or two of it.
    auto wave = [&](int from, int to) {
        c->MoveTo(from, H / 2);
        for (int j = from; j < to; ++j)
            c->LineTo(j, Trunc(std::sin(j * 6.283 * 2 / W) * (H / 3) + H / 2));
    };
    // Sets 5 by 5 squares on the curve at sixteenths of the width, both ends included. Step 2
    // lands at x = 30, where the wave is furthest from the centre.
    auto blocks = [&](int from, int to) {
        c->Brush()->SetColor(col[cDigital]);
        for (int s = from; s <= to; ++s) {
            const int x = (W * s / 8) / 2;
            const double y = std::sin(s * 6.283 * 2 / 16) * (H / 3) + H / 2;
            c->FillRect(TRect(x - 2, Trunc(y - 2), x + 3, Trunc(y + 3)));
        }
    };
    pen(col[cAnalog], psSolid);
    wave(0, W);
    blocks(0, 15);

    // The selection runs from 120 to 210.
    const int xa = W * 4 / 8, xb = W * 7 / 8;
    pen(col[cCenter], psSolid);
    // This line covers the wave where the two cross, so wave and squares are drawn again for this
    // part. Steps 8 to 14 are the same 4/8 to 7/8 in sixteenths.
    line(xa, H / 2, xb + 1, H / 2);
    pen(col[cBoundary], psSolid);
    line(0, H / 16, W, H / 16);
    line(0, H * 15 / 16, W, H * 15 / 16);
    pen(col[cAnalog], psSolid);
    wave(xa, xb);
    blocks(8, 14);
    pen(col[cCursor], psSolid);
    // Marks the selection's ends with triangles that point inwards, 4 pixels wide in the outer row
    // and 1 in the fourth.
    for (int n = 0; n <= 3; ++n)
        for (int row : {n, H - n - 1}) {
            line(xa, row, xa - n + 4, row);
            line(xb, row, xb + n - 4, row);
        }
    pen(col[cBackground], psSolid);
    // Clears the rows between the two triangles. In row 0 the left one ends at 123 and the right
    // one starts at 207, so 124 to 206 are painted.
    for (int n = 0; n <= 2; ++n)
        for (int row : {n, H - n - 1})
            line(xa - n + 4, row, xb + n - 3, row);
    const double xc = 1.2 * W / 8;
    pen(col[cCursor], psSolid);
    // A triangle centred on column 36: 33 to 39 in the outer row, narrowing to the single pixel
    // 36.
    for (int r = 0; r <= 3; ++r)
        for (int row : {r, H - r - 1})
            line(Trunc(xc - (3 - r)), row, Trunc(xc + 4 - r), row);
    // Every third pixel is set, which gives a dotted upright line between the two triangles.
    for (int y = 3; y < H - 3; y += 3)
        c->SetPixels(Trunc(xc), y, col[cCursor]);
    // The tint comes after the waves so that it colours them too, at 100 / 255 or about 39
    // percent. The play cursor and the text are drawn later and keep their full colours.
    BlendRect(c, 100, col[cSelect], xa, 5, xb + 1, H - 5);
    pen(col[cPlayCursor], psSolid);
    line(Trunc(0.5 * W / 8), 1, Trunc(0.5 * W / 8), H - 1);
    c->Font()->SetColor(col[cMarkerFont]);
    // A negative height sets the size of the characters themselves, without the extra space above
    // them.
    c->Font()->SetHeight(-8);
    // With a clear brush the text leaves the range's colour visible between its letters.
    c->Brush()->SetStyle(bsClear);
    c->TextOut(Trunc(1.7 * W / 8 + 1), 6, "Marker");
    // The bitmap is local to this method, so its content has to be handed to the image before it
    // goes away.
    Preview->Picture()->Bitmap()->Assign(&bmp);
    Preview->Invalidate();
}
