// An editor of the colour scheme of a waveform display: the 14 display elements with swatches,
// a preview drawn in the current colours, and named schemes (presets) kept in the registry.
#pragma once

#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/skin/SkinListView.h"
#include "platform/skin/SkinPanels.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Registry.h"

#include <array>
#include <string>

// Sizes both ElementColors and ElementCaptions; the same index is the element's row in ListView
// and its image in Swatches.
inline constexpr int kColorElements = 14;

// Scoped: the panel bevel of the class library uses the same names.
enum class TspSkinBorderStyle { bvFrame, bvRaised, bvLowered, bvNone };

class TKivColorLinks : public TCustomControl {
public:
    explicit TKivColorLinks(TComponent* AOwner);
    ~TKivColorLinks() override;

    const std::string& RootKey() const { return FRootKeyName; }
    // Only two root key names are accepted. With another name, such as HKEY_CLASSES_ROOT,
    // RootKey() keeps its former value.
    void SetRootKey(const std::string& Value);
    const std::string& RegistryPath() const { return FRegistryPath; }
    // Setting the path also loads the presets found there. Where there are none, the default
    // scheme is written to the registry and selected, so PresetIndex becomes 0.
    void SetRegistryPath(const std::string& Value);
    TspSkinData* SkinData() const { return FSkinData; }
    void SetSkinData(TspSkinData* Value);
    TspSkinBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TspSkinBorderStyle Value);

    // A TColor keeps its bytes as 0x00BBGGRR: 0x0000FF is pure red, and 0x203040 has red 0x40,
    // green 0x30 and blue 0x20.
    std::array<TColor, kColorElements> ElementColors;
    // Position in the preset list, where 0 is the default scheme; -1 after ChangeColorClick, when
    // the colours on show no longer belong to a chosen preset.
    int PresetIndex = -1;

    // Texts of the control and its dialogs.
    std::array<std::string, kColorElements> ElementCaptions;
    std::string ChangeColorText = "Change Color...", SaveAsText = "Save As...",
                DeleteText = "Delete", CancelText = "Cancel", OkText = "Ok",
                ColumnText = "Display Elements", GroupText = "Color Scheme",
                SaveCaptionText = "Save Color Scheme",
                SaveLabelText = "Save Color Scheme as:", WarningText = "Warning!",
                DefaultPresetName = "Default Color Scheme",
                CannotOverwriteText = "The Default Preset cannot be overwritten.",
                CannotDeleteText = "The default color scheme can not be deleted.",
                EmptyNameText = "Preset name can't be empty",
                ExistsText = "The preset name already exists. \nOverwrite existing preset?",
                DeleteDefaultText = "Delete default",
                // A name with the key separator would become a sub-key of another preset.
        BadNameText = "A preset name cannot contain \"\\\".";

    void LoadPresets();
    void SelectPreset(TObject* Sender = nullptr);
    void UpdateSwatches();
    void SavePreset();
    void DrawPreview();
    // Works on the row selected in ListView and does nothing without one. The new colour shows at
    // once, but the preset it came from keeps its stored value.
    void ChangeColorClick(TObject* Sender = nullptr);
    void SaveAsClick(TObject* Sender = nullptr);
    // Refuses the default scheme with a message. After another preset is deleted PresetIndex is 0,
    // while ElementColors still hold the deleted scheme's colours.
    void DeleteClick(TObject* Sender = nullptr);
    // Takes the name from NameEdit. A blank name, the default's name or one with a backslash is
    // refused with a message; an existing name is first put to the user through QuestionForm.
    void SaveClick(TObject* Sender = nullptr);
    // Opacity runs from 0 to 255: white at 100 over a channel of 0 gives 255 * 100 / 255 = 100.
    static void BlendRect(TCanvas* Canvas, double Opacity, TColor Colour, int Left, int Top,
                          int Right, int Bottom);

    // Children, for forms that arrange or drive them.
    TspSkinPanel* MainPanel = nullptr;
    TspSkinGroupBox* GroupBox = nullptr;
    TspSkinComboBox* PresetCombo = nullptr;
    TspSkinButton *SaveAsButton = nullptr, *DeleteButton = nullptr, *ChangeColorButton = nullptr;
    TspSkinPanel* ListPanel = nullptr;
    TspSkinScrollBar* ListScrollBar = nullptr;
    TspSkinCustomListView* ListView = nullptr;
    TImage* Preview = nullptr;
    TColorDialog* ColorDialog = nullptr;
    TImageList* Swatches = nullptr;
    TStringList* PresetNames = nullptr;
    TForm *SaveForm = nullptr, *QuestionForm = nullptr, *MessageForm = nullptr;
    TspSkinEdit* NameEdit = nullptr;
    TspSkinStdLabel *QuestionLabel = nullptr, *MessageLabel = nullptr;

private:
    HKEY Root() const;
    void ShowMessage(const std::string& text);
    void AddSwatch(TColor colour, int replaceIndex = -1);
    void FillCombo();
    void SelectInCombo(int index);
    TForm* MakeDialog(const std::string& caption, int clientWidth, int clientHeight);

    std::string FRootKeyName = "HKEY_CURRENT_USER";
    // Each preset is a sub-key of this path, named after the preset; integer values in it, such as
    // DigWaveform, hold the colours.
    std::string FRegistryPath = "SOFTWARE\\Kiv\\Sondrel\\Colors";
    TspSkinData* FSkinData = nullptr;
    TspSkinBorderStyle FBorderStyle = TspSkinBorderStyle::bvFrame;
    std::vector<TspDynamicSkinForm*> FDialogSkins;
    bool FSelectingInCode = false;
};
