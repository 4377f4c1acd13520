// What the settings frames need of the rest of the program, bound by the main window: the
// message dialog, the notices to the main window and the preview, and the beep.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Messages.h"

class TComponent;
class TspSkinData;

namespace settings {

// Gives every skinned control and menu owned by `root` (and by the frames it owns) the skin.
void ApplySkinData(TComponent* root, TspSkinData* skin);

// Shows a message and answers the modal result (mrOk, mrCancel, ...). Defaults to the class
// library's MessageDlg; the program binds its skinned message dialog here.
using MessageDlgFn =
    std::function<int(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons)>;
MessageDlgFn& MessageDlgHook();
int ShowMessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons);

// The message dialog with extra buttons (extra button i answers 20 + i) and a check box whose
// state comes back in `checked`; the program binds its ShowMessageDlgEx here. Without a
// binding the class library's message box stands in: Yes, No and Cancel for up to three
// extra buttons, the check box left as it was.
using MessageDlgExFn = std::function<int(
    const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
    const std::vector<std::string>& extraButtons, const std::string& checkCaption, bool& checked)>;
MessageDlgExFn& MessageDlgExHook();
int ShowMessageDlgEx(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                     const std::vector<std::string>& extraButtons, const std::string& checkCaption,
                     bool& checked);
inline constexpr int kMrExtraButton = 20;

// Posts a notice to the main window and the preview (the data module's PostNotify).
using PostNotifyFn = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;

// The beep of a refused key; replaceable so that tests count it.
std::function<void()>& BeepHook();
void Beep();

} // namespace settings
