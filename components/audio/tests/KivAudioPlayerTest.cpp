// The audio player component on a form, through the registered audio services and the silent
// output; events arrive through the class library's message pump.
#include "components/audio/KivAudioPlayer.h"
#include "platform/vcl/tests/VclTestEnv.h"
#include "services/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using DllRegisterServerFn = HRESULT (*)();

class AudioPlayerComponent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string t = (fs::temp_directory_path() / "audioplayer-XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        setenv("FOLIOPORT_REGISTRY", (dir_ / "registry").c_str(), 1);
        void* module = dlopen(AUDIO_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        // One second of 1 kHz at 8 kHz, mono.
        ASSERT_TRUE(audiotest::WriteSine((dir_ / "tone.wav").string(),
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1000, 1.0));
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir_);
        unsetenv("FOLIOPORT_REGISTRY");
    }
    void SetUp() override {
        form_ = new TForm(nullptr);
        player_ = new TKivAudioPlayer(form_);
        ASSERT_TRUE(player_->Available());
        player_->OnChangePlayPos = [this](TObject* s, int p) {
            log_.push_back("pos " + std::to_string(p));
            EXPECT_EQ(s, player_->AudioPlayer());
        };
        player_->OnStopPlay = [this](TObject*) { log_.push_back("stop"); };
        player_->OnNotLoad = [this](TObject* s, const std::string& name) {
            EXPECT_EQ(s, player_);
            log_.push_back("notload " + fs::path(name).filename().string());
        };
    }
    void TearDown() override { delete form_; }
    std::string File(const char* name) { return (dir_ / name).string(); }
    com::Variant Param(const char* name) {
        com::Variant v;
        player_->AudioPlayer()->Player->GetAdditionalParam(com::Bstr(name), &v);
        return v;
    }

    static fs::path dir_;
    TForm* form_ = nullptr;
    TKivAudioPlayer* player_ = nullptr;
    std::vector<std::string> log_;
};
fs::path AudioPlayerComponent::dir_;

TEST_F(AudioPlayerComponent, PlaysFromAThousandthToTheEndAndReportsInOrder) {
    player_->SetFileName(File("tone.wav"));
    auto* spectrum = new TKivAudioSpectrum(form_);
    player_->SetVisualization(spectrum);
    ASSERT_EQ(player_->Play(500), S_OK);
    EXPECT_EQ(player_->Status(), 1);
    EXPECT_EQ(player_->CountMSec(), 1000);
    EXPECT_EQ(player_->CurrentTime(), 500);
    EXPECT_EQ(player_->BlockSize(), 16000); // one second of bytes

    ASSERT_TRUE(PumpUntil([&] { return !log_.empty() && log_.back() == "pos -1"; }, 5000));
    // Ticks count on from 500; the end comes as 0, the stop, then -1.
    ASSERT_GE(log_.size(), 4u);
    const int first = std::stoi(log_.front().substr(4));
    EXPECT_GE(first, 500);
    EXPECT_LT(first, 700);
    const std::vector<std::string> tail(log_.end() - 3, log_.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pos 0", "stop", "pos -1"}));
    EXPECT_EQ(player_->Status(), 0);

    // The spectrum saw the tone: its strongest band holds 1 kHz of a 4 kHz range.
    ASSERT_EQ(player_->Visualization(), spectrum);
    delete spectrum;
    EXPECT_EQ(player_->Visualization(), nullptr);
}

TEST_F(AudioPlayerComponent, SpectrumFindsTheTonesBand) {
    player_->SetFileName(File("tone.wav"));
    auto* spectrum = new TKivAudioSpectrum(form_);
    spectrum->BandCount = 8;
    player_->SetVisualization(spectrum);
    ASSERT_EQ(player_->Play(0), S_OK);
    std::vector<double> bands;
    ASSERT_TRUE(PumpUntil([&] {
        bands = spectrum->Bands();
        return !bands.empty() && *std::max_element(bands.begin(), bands.end()) > 0.2;
    }));
    // 1 kHz of 0..4 kHz in 8 bands: band 2.
    EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), 2);
    player_->Stop();
    EXPECT_TRUE(spectrum->Bands().empty() ||
                *std::max_element(spectrum->Bands().begin(), spectrum->Bands().end()) == 0);
}

TEST_F(AudioPlayerComponent, PauseResumeSeekAndTheFileNameRules) {
    player_->SetFileName(File("tone.wav"));
    EXPECT_EQ(player_->Seek(300), S_OK); // stopped: nothing
    EXPECT_EQ(player_->Status(), 0);
    ASSERT_EQ(player_->Play(0), S_OK);
    player_->Pause();
    EXPECT_EQ(player_->Status(), 2);
    EXPECT_EQ(Param("Pause").vt, VT_EMPTY); // sent, as an empty value
    player_->Pause();                       // resumes with "Continue"
    EXPECT_EQ(player_->Status(), 1);
    player_->Pause();
    ASSERT_EQ(player_->Seek(800), S_OK); // a paused player plays again
    EXPECT_EQ(player_->Status(), 1);
    EXPECT_EQ(player_->CurrentTime(), 800);

    log_.clear();
    player_->SetFileName(File("tone.wav")); // same name: keeps playing
    EXPECT_EQ(player_->Status(), 1);
    player_->SetFileName(File("other.wav"));
    EXPECT_EQ(player_->Status(), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"pos 0", "stop"}));
}

TEST_F(AudioPlayerComponent, ParametersAndFilesThatCannotPlay) {
    player_->SetMute(true);
    com::Variant mute = Param("Mute");
    EXPECT_EQ(mute.vt, VT_BOOL);
    EXPECT_EQ(mute.boolVal, 1);
    player_->SetCalibratePosition(5, 7);
    EXPECT_EQ(Param("CalibratePosition").cyVal.int64, (5LL << 32) + 7);
    EXPECT_EQ(Param("VolumeVersion").lVal, 2);

    player_->SetFileName(File("missing.wav"));
    EXPECT_NE(player_->Play(0), S_OK);
    EXPECT_TRUE(log_.empty());
    std::ofstream(File("junk.wav")) << "not sound at all";
    player_->SetFileName(File("junk.wav"));
    EXPECT_EQ(player_->Play(0), S_OK);
    EXPECT_EQ(log_, std::vector<std::string>{"notload junk.wav"});
    EXPECT_EQ(player_->Status(), 0);
}

} // namespace
