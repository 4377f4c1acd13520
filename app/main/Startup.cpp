/*
 * Runs the program from its command line to its exit. WinMain answers a version request, takes the
 * single-program lock or hands its arguments to the program that holds it, then builds the shared
 * objects in order behind a splash. The message loop runs when ModulesPresent is set; otherwise
 * the user is offered an e-mail to support. The hooks bound here let the settings code show
 * message dialogs, and a timer turns close signals into an ordinary exit. Once start-up has begun,
 * the normal path and the caught exceptions both lead to RestoreConverterLibraries.
 */
#include "app/main/Startup.h"

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FailureReports.h"
#include "app/dialogs/MessageDlg.h"
#include "app/main/AppDataModule.h"
#include "app/main/ApplicationMutex.h"
#include "app/main/ConverterLibraries.h"
#include "app/main/InstanceChannel.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#include "app/main/Splash.h"
#include "app/settings/SettingsHooks.h"
#include "app/shell/FileIntake.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "components/KivShell.h"
#include "components/KivStrings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kSupportMail = "support@dravemont.example";
constexpr const char* kMissingText =
    "Some of the program modules could not be found. The application will be now closed.\n"
    "Please reinstall the program and contact our support team. Create e-mail now?";

// Turns the button set into the bit mask the message dialog takes, by testing each value from
// mbYes to mbClose.
uint16_t ButtonBits(TMsgDlgButtons buttons) {
    uint32_t bits = 0;
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            bits |= MsgBtn(b);
    return static_cast<uint16_t>(bits);
}

// Types without a case of their own are shown as custom messages.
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
    // Members still null after a broken-off start are harmless to delete. The dialogs' skin
    // pointer is cleared before the skin it belongs to is deleted.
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

// A type that a signal handler may write and the main program may read without tearing.
volatile std::sig_atomic_t closeRequested = 0;

// Just sets a flag, because closing windows is not allowed inside a signal handler; the timer in
// WatchCloseSignals does the work.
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
        // Cleared before acting, so a signal that arrives during the close is seen on a later
        // tick.
        closeRequested = 0;
        // If the close action is missing or disabled, the application is ended directly.
        if (AppDataModule && AppDataModule->actAppClose->Enabled())
            AppDataModule->actAppClose->Execute();
        else
            Application->Terminate();
    });
    // A signal is normally noticed within 200 milliseconds, as long as the event loop is running.
    timer.start(200);
}

} // namespace

// Connects the settings code's message hooks to the program's dialogs. WinMain calls it once the
// skin data is set.
void BindMessageHooks() {
    settings::MessageDlgHook() = [](const std::string& text, TMsgDlgType kind,
                                    TMsgDlgButtons buttons) {
        return ShowMessageDlg(text, Kind(kind), ButtonBits(buttons));
    };
    settings::MessageDlgExHook() = [](const std::string& text, TMsgDlgType kind,
                                      TMsgDlgButtons buttons, const std::vector<std::string>& extra,
                                      const std::string& checkCaption, bool& checked) {
        tagTKivMsgDlgParams options;
        // An empty caption means no check box.
        options.ShowCheckBox = !checkCaption.empty();
        options.CheckBoxCaption = checkCaption;
        options.Checked = checked;
        for (const auto& e : extra)
            options.ExtraButtons->Add(e);
        const int r = ShowMessageDlgEx(text, Kind(kind), ButtonBits(buttons), &options);
        // The check box state goes in and out through this reference, and is written back
        // whichever button closed the dialog.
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

// An answer other than Yes returns without opening the mail address.
void ShowModulesMissingMessage() {
    if (MessageDlg(kMissingText, mtError, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    std::string version = KIVUTILS::GetVersionInfo(Application->ExeName(), "FileVersion");
    if (version.empty())
        version = "0.0.0.0";
    appdlg::ShellOpen(ModulesMissingMailAddress(version));
}

// Reads the running executable through /proc, so it works for the version request before
// Application is initialised.
std::string ProgramVersion() {
    std::string version = KIVUTILS::GetVersionInfo("/proc/self/exe", "FileVersion");
    return version.empty() ? "0.0.0.0" : version;
}

int WinMain(int argc, char** argv) {
    // Leaves out the program name; with argc 0 the range is empty instead of starting past the
    // end.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered before the lock is taken, so it also works while the program is running.
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("Folioport %s\n", ProgramVersion().c_str());
        return 0;
    }
    // One program per registry store: a second one would share its settings and working
    // copies of the converter libraries. A second start hands its files to the first.
    TApplicationMutex mutex("DRAVEMONT");
    // A lock that could not be made is an error of its own. If another program holds it, the
    // arguments go there: exit code 0 when they were handed over, 1 when there was no answer.
    if (!mutex.Acquired()) {
        if (!mutex.HeldElsewhere()) {
            std::fprintf(stderr, "Folioport: the lock file %s cannot be made: %s\n",
                         mutex.Path().c_str(), std::strerror(mutex.Error()));
            return 1;
        }
        if (instance::HandOverArguments(instance::SocketPath(),
                                        appshell::ArgumentsForHandOver(arguments), 10000))
            return 0;
        std::fprintf(stderr, "Folioport is already running (lock %s) but does not answer.\n",
                     mutex.Path().c_str());
        return 1;
    }
    QApplication qt(argc, argv);
    // Declared after the QApplication, so the forms and modules are freed while it still exists,
    // on every way out of the function.
    ProgramObjects objects;
    // Declared after the objects, so it is gone before the action module it hands to.
    instance::TInstanceServer instanceServer;
    // Failing to listen does not stop the start; the program then runs without taking files from a
    // second one.
    if (!instanceServer.Listen(instance::SocketPath()))
        std::fprintf(stderr, "Folioport: a second start cannot reach this one: %s\n",
                     instanceServer.ErrorString().c_str());
    try {
        Application->Initialize();
        Application->SetTitle("Dravemont Paperwick");
        objects.language = new TLanguageData(Application);
        LanguageData = objects.language;
        objects.skin = new TSkinData(Application);
        SkinData = objects.skin;
        // Must come before ShowSplash, whose gauge takes its skin from here.
        appdlg::SetSkinData(objects.skin->GlobalSkinData);
        BindMessageHooks();
        // Failed calls and exceptions that escape a handler are told to the user, not only
        // to stderr.
        appdlg::TFailureReports failureReports;
        ShowSplash();
        SetSplashProgress(20, false);

        RegisterConverterLibraries();
        // A service that fails to register is just reported here; whether the program can run is
        // decided later by ModulesPresent.
        for (const std::string& failed : RegisterServiceModules())
            std::fprintf(stderr, "Folioport: %s did not register\n", failed.c_str());
        SetSplashProgress(40, false);

        objects.module = new TAppDataModule(Application, arguments);
        // Set once the module exists, because the handler keeps a plain pointer to it.
        instanceServer.SetHandler([module = objects.module](const std::vector<std::string>& a) {
            module->Events->TakeArguments(a);
        });
        SetSplashProgress(50, false);
        objects.main = new TfrmMain(Application);
        Application->RegisterForm(objects.main);
        Application->SetMainForm(objects.main);
        SetSplashProgress(80, false);
        // The message dialog and the about box are made when they are shown.
        SetSplashProgress(90, false);
        CloseSplash();

        if (ModulesPresent) {
            // Local to this branch, so the polling ends when the message loop has returned.
            QTimer closeWatch;
            WatchCloseSignals(closeWatch);
            Application->Run();
            // Stops arguments from reaching the module once the program is on its way out.
            instanceServer.SetHandler(nullptr);
        } else
            ShowModulesMissingMessage();
    } catch (Exception& e) {
        // The splash goes and the libraries are put back before the message is shown, so neither
        // waits for the user to answer it.
        CloseSplash();
        RestoreConverterLibraries();
        Application->ShowException(&e);
    } catch (std::exception& e) {
        CloseSplash();
        RestoreConverterLibraries();
        // ShowException is given an Exception, so other errors are wrapped in one that carries
        // their text.
        Exception wrapped(e.what());
        Application->ShowException(&wrapped);
    } catch (...) {
        CloseSplash();
        RestoreConverterLibraries();
        Exception wrapped;
        Application->ShowException(&wrapped);
    }
    // Also reached after a caught exception, and runs before the program's objects are freed.
    RestoreConverterLibraries();
    return 0;
}
