// The welcome page: large buttons for adding files, the user guides and the online help, and
// a "Don't show on start up" box. What the buttons do is bound by the host (the preview and
// the action module): the close handler, Add Files and the web-page opener.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Forms.h"

class TImageList;
class TKivGraphicControl;
class TKivGraphicPanel;
class TKivRichEdit;
class TPanel;
class TsiLang;
class TspSkinData;

class TFrameStartPage2 : public TFrame {
public:
    // Addresses of the two web pages (settings).
    static constexpr char kUserGuidesAddress[] = "https://www.dravemont.com/paperwick/guides/";
    static constexpr char kOnlineHelpAddress[] = "https://www.dravemont.com/paperwick/help/";

    explicit TFrameStartPage2(TComponent* AOwner);
    ~TFrameStartPage2() override;

    void UpdateSkin();
    // True while the box is not ticked.
    bool IsShowAtStartup() const;

    void GraphicPanel_Click(TObject* Sender, TKivGraphicControl* Control);
    void siLang_ChangeLanguage(TObject* Sender);

    TKivGraphicPanel* GraphicPanel = nullptr;
    TPanel* PanelRichEdit = nullptr;
    TKivRichEdit* RichEdit = nullptr;
    TImageList* ilCheckBox = nullptr;
    TsiLang* siLang = nullptr;

    // The frame's close handler (the preview binds it).
    std::function<void(TObject* Sender)> OnCloseFrame;
    // Runs the Add Files action.
    std::function<void()> OnAddFiles;
    // Opens a web page (the action module's opener); the desktop's when not bound.
    std::function<void(const std::string& address)> OnOpenWebPage;

    TKivGraphicControl* Control(int index) const;

private:
    void GrowTwoLineCaption(TKivGraphicControl* c);
    void OpenWebPage(const std::string& address);
};
