// The program's skinned, localised message box. Each call builds a fresh dialog, shows it
// modally and frees it; the answer is the modal result of the pressed button.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

class TImage;
class TPanel;
class TTimer;
class TsiLang;
class TspSkinBevel;
class TspSkinButton;
class TspSkinCheckBox;
class TspSkinPanel;
class TspDynamicSkinForm;
class TMessageText;
class TStringList;
class TKivFormShadow;

// Message kinds.
inline constexpr uint8_t kMsgWarning = 0;
inline constexpr uint8_t kMsgError = 1;
inline constexpr uint8_t kMsgInformation = 2;
inline constexpr uint8_t kMsgConfirmation = 3;
inline constexpr uint8_t kMsgCustom = 4;

// Button bits: 0..10 as the class library's message buttons (mbYes .. mbHelp), then ours.
inline constexpr int kMsgBtnSave = 11;
inline constexpr int kMsgBtnSaveAll = 12;
inline constexpr int kMsgBtnSaveAs = 13;
inline constexpr int kMsgBtnNotSave = 14;
inline constexpr int kMsgBtnOpen = 15;
inline constexpr int kMsgBtnOpenFolder = 16;
constexpr uint32_t MsgBtn(int bit) {
    return 1u << bit;
}

// Modal results of our own buttons; extra button i answers mrMsgExtra + i.
inline constexpr int mrMsgHelp = 11;
inline constexpr int mrMsgSave = 12;
inline constexpr int mrMsgSaveAll = 13;
inline constexpr int mrMsgSaveAs = 14;
inline constexpr int mrMsgNotSave = 15;
inline constexpr int mrMsgOpen = 16;
inline constexpr int mrMsgOpenFolder = 17;
inline constexpr int mrMsgExtra = 20;

// Options of ShowMessageDlgEx.
struct tagTKivMsgDlgParams {
    tagTKivMsgDlgParams();
    ~tagTKivMsgDlgParams();
    bool ShowCheckBox = false;
    // The check box's state on entry; on return the state the user left.
    bool Checked = false;
    // Replaces the check box's caption when not empty.
    std::string CheckBoxCaption;
    bool AutoClose = false;
    int Seconds = 10;
    // Captions of extra buttons, shown after the others.
    std::unique_ptr<TStringList> ExtraButtons;
    // Index in creation order of the button focused first; out of range gives the first.
    int DefaultButton = 0;
};

int ShowMessageDlg(const std::string& text, uint8_t kind, uint16_t buttons);
int ShowMessageDlgEx(const std::string& text, uint8_t kind, uint32_t buttons,
                     tagTKivMsgDlgParams* options);

class TFormMessageDlg : public TForm {
public:
    explicit TFormMessageDlg(TComponent* AOwner);
    ~TFormMessageDlg() override;

    // Layout of the buttons.
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 23;
    static constexpr int kSpacing = 7;
    static constexpr double kProportion = 1.96875;

    void SetMessageText(const std::string& text);
    uint8_t Kind() const { return kind_; }
    void SetKind(uint8_t kind);
    int Countdown() const { return countdown_; }
    void SetCountdown(int seconds);
    // Creates the buttons of the set (16-bit order or 32-bit order) and the extra buttons.
    void CreateButtons(uint32_t buttons, bool extendedOrder, const TStrings* extra,
                       int defaultButton);
    const std::vector<TspSkinButton*>& Buttons() const { return buttons_; }
    // The caption of a kind, with the remaining seconds while counting down.
    void UpdateCaption();

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormShortCut(TObject* Sender, WORD& Key, TShiftState Shift);
    void TimerTimer(TObject* Sender);
    void edMsgResizeRequest(TObject* Sender, const TRect& Rect);
    void edMsgEnter(TObject* Sender);
    void edMsgLinkClick(TObject* Sender, const std::string& Link);
    void pnlMainResize(TObject* Sender);
    void pnlBtnsResize(TObject* Sender);

    TPanel* pnlMain = nullptr;
    TImage* imgWarning = nullptr;
    TImage* imgError = nullptr;
    TImage* imgInformation = nullptr;
    TImage* imgConfirmation = nullptr;
    TMessageText* edMsg = nullptr;
    TspSkinCheckBox* chbCheck = nullptr;
    TspSkinBevel* Bevel = nullptr;
    TspSkinPanel* pnlBtns = nullptr;
    TspDynamicSkinForm* DynamicSkinForm = nullptr;
    TTimer* Timer = nullptr;
    TsiLang* siLang1 = nullptr;
    TKivFormShadow* FormShadow = nullptr;

    // Runs once each dialog is on the screen, inside its modal loop (tests answer it here).
    static std::function<void(TFormMessageDlg*)> ShowHook;

private:
    TImage* KindImage() const;
    void PlacePictures();
    uint8_t kind_ = kMsgCustom;
    int countdown_ = 0;
    // Lets work queued for later find out that the dialog has gone meanwhile.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<TspSkinButton*> buttons_;
};
