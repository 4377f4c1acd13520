// The program's main window with the real services registered in a private registry store:
// the start-up once per test program, a fixture that makes and closes the window.
#pragma once

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageDlg.h"
#include "app/main/AppDataModule.h"
#include "app/main/ConverterLibraries.h"
#include "app/main/MainForm.h"
#include "app/main/ProgramFlags.h"
#include "app/main/Startup.h"
#include "app/preparation/DocumentPrepare.h"
#include "app/settings/ControlExpander.h"
#include "app/shell/AppKeys.h"
#include "app/shell/LanguageData.h"
#include "app/shell/SkinData.h"
#include "components/KivRegistry.h"
#include "platform/com/Activation.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Threads.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace apptest_main {

// The start-up of the program, once: private store and data folders, language and skin,
// the modules registered as the program registers them.
class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "appmain-window-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "home");
        ::setenv("FOLIOPORT_REGISTRY", (root / "registry").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("FOLIOPORT_MODULES", FOLIOPORT_MODULES_DIR, 1);
        Application->Initialize();
        std::string lang = FOLIOPORT_LANG_FILE_PATH;
        language = new TLanguageData(Application, lang.substr(0, lang.size() - 4));
        LanguageData = language;
        skin = new TSkinData(Application);
        SkinData = skin;
        appdlg::SetSkinData(skin->GlobalSkinData);
        BindMessageHooks();
        RegisterConverterLibraries();
        failed = RegisterServiceModules();
        // The start-up version check asks a port where nothing listens, never the network.
        KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey)
            .WriteString("VersionURL", "http://127.0.0.1:9/version.txt");
    }
    void TearDown() override {
        RestoreConverterLibraries();
        appdlg::SetSkinData(nullptr);
        delete skin;
        SkinData = nullptr;
        delete language;
        LanguageData = nullptr;
        OleUninitialize();
        fs::remove_all(root);
    }
    static inline fs::path root;
    static inline std::vector<std::string> failed;
    TLanguageData* language = nullptr;
    TSkinData* skin = nullptr;
};

// The main menu's item of that name, or null.
inline TMenuItem* FindMenuItem(TMenuItem* parent, const std::string& name) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->Name() == name)
            return item;
        if (TMenuItem* found = FindMenuItem(item, name))
            return found;
    }
    return nullptr;
}

inline std::string MakePdf(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    QPainter painter(&writer);
    painter.drawText(200, 400, QStringLiteral("A page to convert"));
    painter.end();
    return path.string();
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case starts from a fresh application: an earlier case that closed its main
        // window left the application terminated, and every modal dialog would end at once.
        Application->ResetTerminated();
        ApplicationClosing = false;
        ExpanderRunFlag = true;
        ModulesPresent = false;
        dir = ProgramEnvironment::root /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        // Each case starts from the default output folder.
        KivRegistry(HKEY_CURRENT_USER, "Software\\Dravemont\\Paperwick\\")
            .DeleteValue("OutputPath");
    }
    void TearDown() override {
        TFormMessageDlg::ShowHook = nullptr;
        if (main) {
            bool can = true;
            main->Form_CloseQuery(main, can);
            TCloseAction action = caFree;
            main->Form_Close(main, action);
            // Preparation threads end once their documents are cancelled.
            PumpUntil([] { return TDocumentPrepare_Running() == 0; }, 30000);
        }
        delete main;
        delete module;
    }
    static int TDocumentPrepare_Running() { return TDocumentPrepare::RunningCount(); }

    void Start(const std::vector<std::string>& arguments) {
        module = new TAppDataModule(Application, arguments);
        main = new TfrmMain(Application);
        ASSERT_TRUE(ModulesPresent);
        main->Show();
        // The folder of the settings (or the default) is read when the window first shows.
        EXPECT_EQ(fs::path(main->txtOutputPath->Text()),
                  ProgramEnvironment::root / "home" / "Dravemont" / "Paperwick");
        main->txtOutputPath->SetText((dir / "out").string());
    }

    // Opens the files in the window and waits until each document is prepared.
    std::vector<TDocumentInfo*> OpenPrepared(const std::vector<std::string>& paths) {
        TStringList files;
        for (const auto& p : paths)
            files.Add(p);
        main->OpenFiles(&files);
        std::vector<TDocumentInfo*> records;
        for (int i = 0; i < main->GetTabCount(); ++i) {
            TDocumentInfo* record = nullptr;
            main->GetDocument(i, &record);
            records.push_back(record);
            EXPECT_TRUE(PumpUntil([&] { return record->IsConvertible(); }, 90000))
                << record->FileName;
        }
        return records;
    }

    fs::path dir;
    TAppDataModule* module = nullptr;
    TfrmMain* main = nullptr;
};

} // namespace apptest_main
