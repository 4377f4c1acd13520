#include "app/main/Startup.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageDlg.h"
#include "app/main/AppDataModule.h"
#include "app/main/ApplicationMutex.h"
#include "app/main/ConverterLibraries.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#include "app/main/Splash.h"
#include "app/settings/SettingsHooks.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "components/KivShell.h"
#include "components/KivStrings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* kSupportMail = "support@dravemont.example";
constexpr const char* kMissingText =
    "Some of the program modules could not be found. The application will be now closed.\n"
    "Please reinstall the program and contact our support team. Create e-mail now?";

uint16_t ButtonBits(TMsgDlgButtons buttons) {
    uint32_t bits = 0;
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            bits |= MsgBtn(b);
    return static_cast<uint16_t>(bits);
}

uint8_t Kind(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return kMsgWarning;
    case mtError:
        return kMsgError;
    case mtInformation:
        return kMsgInformation;
    case mtConfirmation:
        return kMsgConfirmation;
    default:
        return kMsgCustom;
    }
}

// Frees the program's objects in the reverse order of their making.
struct ProgramObjects {
    TfrmMain* main = nullptr;
    TAppDataModule* module = nullptr;
    TSkinData* skin = nullptr;
    TLanguageData* language = nullptr;
    ~ProgramObjects() {
        delete main;
        delete module;
        appdlg::SetSkinData(nullptr);
        delete skin;
        SkinData = nullptr;
        delete language;
        LanguageData = nullptr;
    }
};

volatile std::sig_atomic_t closeRequested = 0;

void RequestClose(int) {
    closeRequested = 1;
}

// A session end (SIGTERM, SIGHUP) or Ctrl+C closes the main window as Exit does, so the
// documents are cancelled and the converter libraries put back.
void WatchCloseSignals(QTimer& timer) {
    struct sigaction action {};
    action.sa_handler = RequestClose;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &action, nullptr);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (!closeRequested)
            return;
        closeRequested = 0;
        if (AppDataModule && AppDataModule->actAppClose->Enabled())
            AppDataModule->actAppClose->Execute();
        else
            Application->Terminate();
    });
    timer.start(200);
}

} // namespace

void BindMessageHooks() {
    settings::MessageDlgHook() = [](const std::string& text, TMsgDlgType kind,
                                    TMsgDlgButtons buttons) {
        return ShowMessageDlg(text, Kind(kind), ButtonBits(buttons));
    };
    settings::MessageDlgExHook() = [](const std::string& text, TMsgDlgType kind,
                                      TMsgDlgButtons buttons, const std::vector<std::string>& extra,
                                      const std::string& checkCaption, bool& checked) {
        tagTKivMsgDlgParams options;
        options.ShowCheckBox = !checkCaption.empty();
        options.CheckBoxCaption = checkCaption;
        options.Checked = checked;
        for (const auto& e : extra)
            options.ExtraButtons->Add(e);
        const int r = ShowMessageDlgEx(text, Kind(kind), ButtonBits(buttons), &options);
        checked = options.Checked;
        return r;
    };
}

std::string ModulesMissingMailAddress(const std::string& fileVersion) {
    const std::string subject = "Dravemont Paperwick (" + fileVersion + ") run error";
    const std::string address = KIVUTILS::FormatString(
        "mailto:Dravemont Support<%1>?Subject=%2 &body=", kSupportMail, subject, "");
    return KIVUTILS::ConvertToInternetSafe(address);
}

void ShowModulesMissingMessage() {
    if (MessageDlg(kMissingText, mtError, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    std::string version = KIVUTILS::GetVersionInfo(Application->ExeName(), "FileVersion");
    if (version.empty())
        version = "0.0.0.0";
    appdlg::ShellOpen(ModulesMissingMailAddress(version));
}

int WinMain(int argc, char** argv) {
    // One program per registry store: a second one would share its settings and working
    // copies of the converter libraries.
    TApplicationMutex mutex("DRAVEMONT");
    if (!mutex.Acquired()) {
        std::fprintf(stderr, "Folioport is already running (lock %s).\n", mutex.Path().c_str());
        return 0;
    }
    QApplication qt(argc, argv);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ProgramObjects objects;
    try {
        Application->Initialize();
        Application->SetTitle("Dravemont Paperwick");
        objects.language = new TLanguageData(Application);
        LanguageData = objects.language;
        objects.skin = new TSkinData(Application);
        SkinData = objects.skin;
        appdlg::SetSkinData(objects.skin->GlobalSkinData);
        BindMessageHooks();
        ShowSplash();
        SetSplashProgress(20, false);

        RegisterConverterLibraries();
        for (const std::string& failed : RegisterServiceModules())
            std::fprintf(stderr, "Folioport: %s did not register\n", failed.c_str());
        SetSplashProgress(40, false);

        objects.module = new TAppDataModule(Application, arguments);
        SetSplashProgress(50, false);
        objects.main = new TfrmMain(Application);
        Application->RegisterForm(objects.main);
        Application->SetMainForm(objects.main);
        SetSplashProgress(80, false);
        // The message dialog and the about box are made when they are shown.
        SetSplashProgress(90, false);
        CloseSplash();

        if (ModulesPresent) {
            QTimer closeWatch;
            WatchCloseSignals(closeWatch);
            Application->Run();
        } else
            ShowModulesMissingMessage();
    } catch (Exception& e) {
        CloseSplash();
        RestoreConverterLibraries();
        Application->ShowException(&e);
    } catch (std::exception& e) {
        CloseSplash();
        RestoreConverterLibraries();
        Exception wrapped(e.what());
        Application->ShowException(&wrapped);
    } catch (...) {
        CloseSplash();
        RestoreConverterLibraries();
        Exception wrapped;
        Application->ShowException(&wrapped);
    }
    RestoreConverterLibraries();
    return 0;
}
