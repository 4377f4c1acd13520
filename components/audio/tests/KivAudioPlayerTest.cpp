// The audio player component on a form, through the registered audio services and the silent
// output; events arrive through the class library's message pump.
#include "components/audio/KivAudioPlayer.h"
#include "platform/com/Activation.h"
#include "platform/com/Object.h"
#include "platform/vcl/tests/VclTestEnv.h"
#include "services/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using DllRegisterServerFn = HRESULT (*)();

// What a reader says of its file where the decoder never would: no length, a compress rate of 0.
struct Shape {
    int64_t durationMs = 0;
    double compressRate = 1;
};

// Answers duration and compress rate from the shape and passes everything else to the real info,
// so rates, channels and sample size stay those of the file on disk.
class ShapedInfo : public com::ObjectRoot, public IAudioInfo {
public:
    BEGIN_COM_MAP(ShapedInfo)
    COM_INTERFACE_ENTRY(IAudioInfo)
    END_COM_MAP()
    com::ComPtr<IAudioInfo> real;
    Shape shape;
    HRESULT STDMETHODCALLTYPE get_Duration(VARIANT* value) override {
        VariantInit(value);
        // VT_I8 is the type VariantMs converts to, so the value arrives unchanged.
        value->vt = VT_I8;
        value->llVal = shape.durationMs;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SampleRate(LONG* v) override { return real->get_SampleRate(v); }
    HRESULT STDMETHODCALLTYPE get_Channels(LONG* v) override { return real->get_Channels(v); }
    HRESULT STDMETHODCALLTYPE get_SampleSize(LONG* v) override { return real->get_SampleSize(v); }
    HRESULT STDMETHODCALLTYPE get_ChannelsMask(LONG* v) override {
        return real->get_ChannelsMask(v);
    }
    HRESULT STDMETHODCALLTYPE get_CompressRate(double* v) override {
        *v = shape.compressRate;
        return S_OK;
    }
};

// The real reader, decoding the real file, with its shape replaced.
class ShapedFile : public com::ObjectRoot, public IAudioFile3 {
public:
    BEGIN_COM_MAP(ShapedFile)
    COM_INTERFACE_ENTRY(IAudioFile3)
    END_COM_MAP()
    com::ComPtr<IAudioFile3> real;
    Shape shape;
    HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG m) override {
        return real->set_VariantTypeRangeMode(m);
    }
    HRESULT STDMETHODCALLTYPE set_wmaFormatEnabled(VARIANT_BOOL on) override {
        return real->set_wmaFormatEnabled(on);
    }
    HRESULT STDMETHODCALLTYPE SetFormatVOX(LONG rate) override { return real->SetFormatVOX(rate); }
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR name) override { return real->OpenFile(name); }
    // Each call wraps a newly fetched info object, so the shape applies both when Play computes
    // its sizes and when Timer asks for the duration.
    HRESULT STDMETHODCALLTYPE get_AudioInfo(IAudioInfo** info) override {
        auto shaped = com::MakeObject<ShapedInfo>();
        const HRESULT hr = real->get_AudioInfo(&shaped->real);
        if (FAILED(hr))
            return hr;
        // Detach hands the caller the one reference the wrapper was made with.
        shaped->shape = shape;
        *info = shaped.Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SeekFileToMs(VARIANT position, LONG mode) override {
        return real->SeekFileToMs(position, mode);
    }
    // The samples are the real ones, so the sound lasts as long as the file does, whatever
    // duration the shape claims.
    HRESULT STDMETHODCALLTYPE ReadFile(LONG bytes, SAFEARRAY** block) override {
        return real->ReadFile(bytes, block);
    }
    HRESULT STDMETHODCALLTYPE CloseFile() override { return real->CloseFile(); }
};

class ShapedFileFactory : public com::ObjectRoot, public IClassFactory {
public:
    BEGIN_COM_MAP(ShapedFileFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()
    com::ComPtr<IClassFactory> real;
    Shape shape;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The wrapper gets its own real reader. QueryInterface adds the caller's reference before
        // the local one is dropped at the end.
        auto file = com::MakeObject<ShapedFile>();
        const HRESULT hr =
            real->CreateInstance(nullptr, IAudioFile3::Iid, reinterpret_cast<void**>(&file->real));
        if (FAILED(hr))
            return hr;
        file->shape = shape;
        return file->QueryInterface(iid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// While it lives, readers made in this process are shaped ones.
class ShapedReaders {
public:
    explicit ShapedReaders(Shape shape) {
        auto factory = com::MakeObject<ShapedFileFactory>();
        factory->shape = shape;
        // The real factory is fetched before the shaped one is registered; afterwards the same
        // lookup could find the shaped one and wrap it in itself.
        EXPECT_EQ(CoGetClassObject(CLSID_AudioFile3, CLSCTX_ALL, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory->real)),
                  S_OK);
        EXPECT_EQ(CoRegisterClassObject(CLSID_AudioFile3, factory.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // Ends the replacement by cookie, so that later tests create the real reader again.
    ~ShapedReaders() { CoRevokeClassObject(cookie_); }
    ShapedReaders(const ShapedReaders&) = delete;
    ShapedReaders& operator=(const ShapedReaders&) = delete;

private:
    DWORD cookie_ = 0;
};

// A player that only answers the sounding samples: a constant level.
class LevelPlayer : public com::ObjectRoot, public IAudioDXPlayer3 {
public:
    BEGIN_COM_MAP(LevelPlayer)
    COM_INTERFACE_ENTRY(IAudioDXPlayer3)
    END_COM_MAP()
    float level = 0;
    HRESULT STDMETHODCALLTYPE GetCurrentArray(LONG count, SAFEARRAY** samples) override {
        *samples = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(count));
        float* p = nullptr;
        SafeArrayAccessData(*samples, reinterpret_cast<void**>(&p));
        // Odd samples carry the level and even ones half of it, negated, so the peak the meter
        // should find is exactly the level.
        for (LONG i = 0; i < count; ++i)
            p[i] = i % 2 ? level : -level / 2;
        SafeArrayUnaccessData(*samples);
        return S_OK;
    }
    // The meter only calls GetCurrentArray. The remaining methods fail, so a test that came to
    // depend on one would not pass by accident.
    HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE set_TimerInterval(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendAudioArray(SAFEARRAY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentTime(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE set_Volume(USHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SampleRate(LONG*) override { return E_NOTIMPL; }
};

// `n` samples of a sine doing `cycles` periods, at amplitude `a`.
SAFEARRAY* SineSamples(int n, int cycles, float a) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(n));
    float* p = nullptr;
    SafeArrayAccessData(sa, reinterpret_cast<void**>(&p));
    for (int i = 0; i < n; ++i)
        p[i] = a * static_cast<float>(std::sin(2 * M_PI * cycles * i / n));
    SafeArrayUnaccessData(sa);
    return sa;
}

// Each test gets a form with a player on it, and log_ collects the callbacks as text in the order
// they arrive. The temporary directory, the registered module and tone.wav are shared by the whole
// suite.
class AudioPlayerComponent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string t = (fs::temp_directory_path() / "audioplayer-XXXXXX").string();
        // mkdtemp writes the final name into the string it is given, which is why the path is held
        // in a mutable copy.
        dir_ = ::mkdtemp(t.data());
        // Set before the module is loaded and registers its classes, and removed again when the
        // suite ends.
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
        Watch(player_);
    }
    void Watch(TKivAudioPlayer* player) {
        player->OnChangePlayPos = [this, player](TObject* s, int p) {
            log_.push_back("pos " + std::to_string(p));
            // The sender of position reports is the player object and not the component; OnNotLoad
            // below sends the component itself.
            EXPECT_EQ(s, player->AudioPlayer());
        };
        player->OnStopPlay = [this](TObject*) { log_.push_back("stop"); };
        player->OnNotLoad = [this, player](TObject* s, const std::string& name) {
            EXPECT_EQ(s, player);
            log_.push_back("notload " + fs::path(name).filename().string());
        };
    }
    // The -1 follows the stop callbacks, so finding it last means the play ran out and was fully
    // reported. Clear the log before a further play, or the previous -1 satisfies this at once.
    bool Ended() {
        return PumpUntil([&] { return !log_.empty() && log_.back() == "pos -1"; }, 5000);
    }
    // The positions reported before the end's 0, stop, -1.
    std::vector<int> Positions() const {
        std::vector<int> out;
        // Leaves out the last three entries, which are the closing 0, stop and -1, and skips
        // entries that are not positions.
        for (size_t i = 0; i + 3 < log_.size(); ++i)
            if (log_[i].rfind("pos ", 0) == 0)
                out.push_back(std::stoi(log_[i].substr(4)));
        return out;
    }
    std::vector<std::string> Tail() const {
        return log_.size() < 3 ? log_ : std::vector<std::string>(log_.end() - 3, log_.end());
    }
    // The form owns the player and the displays made on it, so deleting it ends them too.
    void TearDown() override { delete form_; }
    std::string File(const char* name) { return (dir_ / name).string(); }
    com::Variant Param(const char* name) {
        com::Variant v;
        // Reads back what the component sent, which shows both that the parameter arrived and in
        // which type.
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
    // Exactly 500, since no event has been pumped yet and the time played is still 0.
    EXPECT_EQ(player_->CurrentTime(), 500);
    // 8000 samples of 16 bits and one channel are 16000 bytes.
    EXPECT_EQ(player_->BlockSize(), 16000); // one second of bytes

    ASSERT_TRUE(Ended());
    // Ticks count on from 500; the end comes as 0, the stop, then -1.
    ASSERT_GE(log_.size(), 4u);
    // In a file of 1000 ms a thousandth is a millisecond, so the upper bound of 700 allows the
    // first tick to come up to 200 ms late.
    const int first = std::stoi(log_.front().substr(4));
    EXPECT_GE(first, 500);
    EXPECT_LT(first, 700);
    EXPECT_EQ(Tail(), (std::vector<std::string>{"pos 0", "stop", "pos -1"}));
    EXPECT_EQ(player_->Status(), 0);

    // The spectrum saw the tone: its strongest band holds 1 kHz of a 4 kHz range.
    ASSERT_EQ(player_->Visualization(), spectrum);
    // Deleting the display while it is still assigned must clear the player's pointer through
    // Notification.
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
    // Waits for a band above 0.2, since early ticks may carry little or no sound, and copies the
    // bands so the check below works on that same moment.
    ASSERT_TRUE(PumpUntil([&] {
        bands = spectrum->Bands();
        return !bands.empty() && *std::max_element(bands.begin(), bands.end()) > 0.2;
    }));
    // 1 kHz of 0..4 kHz in 8 bands: band 2.
    EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), 2);
    // Stop sends the spectrum a null array, which leaves its bands at zero.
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
    // The component sends an empty variant for Pause; the state change is carried by the name of
    // the parameter alone.
    EXPECT_EQ(Param("Pause").vt, VT_EMPTY); // sent, as an empty value
    player_->Pause();                       // resumes with "Continue"
    EXPECT_EQ(player_->Status(), 1);
    player_->Pause();
    // Seek accepts status 2 as well as 1 and ends in SoundStarted, which sets the status to 1.
    ASSERT_EQ(player_->Seek(800), S_OK); // a paused player plays again
    EXPECT_EQ(player_->Status(), 1);
    EXPECT_EQ(player_->CurrentTime(), 800);

    log_.clear();
    player_->SetFileName(File("tone.wav")); // same name: keeps playing
    EXPECT_EQ(player_->Status(), 1);
    player_->SetFileName(File("other.wav"));
    EXPECT_EQ(player_->Status(), 0);
    // A stop caused by a new name reports 0 and the stop but no -1, because the file did not run
    // out.
    EXPECT_EQ(log_, (std::vector<std::string>{"pos 0", "stop"}));
}

// The end of a play that finished while nothing pumped is still queued when the next play
// starts: it belongs to the finished play and must not stop the new one.
TEST_F(AudioPlayerComponent, AStaleEndOfPlayLeavesTheNextPlayRunning) {
    ASSERT_TRUE(audiotest::WriteSine(File("short.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                                     1000, 0.2));
    player_->SetFileName(File("short.wav"));
    ASSERT_EQ(player_->Play(0), S_OK);
    // 700 ms is well past the 200 ms of the file, so its end event is waiting while the component
    // still has status 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // ends, unpumped
    ASSERT_EQ(player_->Play(0), S_OK);
    // The second Play first stops the old one, which logs a 0 and a stop. They are cleared so that
    // a stop counted below can only come from the new play.
    log_.clear();
    // 50 ms is enough to deliver what was queued and shorter than the 200 ms file, so the new play
    // cannot have ended by itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, 1000);
    EXPECT_EQ(player_->Status(), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "stop"), 0);
    // The new play still ends once, normally.
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Tail(), (std::vector<std::string>{"pos 0", "stop", "pos -1"}));
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "stop"), 1);
}

TEST_F(AudioPlayerComponent, ParametersAndFilesThatCannotPlay) {
    player_->SetMute(true);
    com::Variant mute = Param("Mute");
    EXPECT_EQ(mute.vt, VT_BOOL);
    // The value goes out as 1 and not as VARIANT_TRUE, which is -1.
    EXPECT_EQ(mute.boolVal, 1);
    player_->SetCalibratePosition(5, 7);
    // The first argument fills the upper 32 bits and the second the lower ones.
    EXPECT_EQ(Param("CalibratePosition").cyVal.int64, (5LL << 32) + 7);
    EXPECT_EQ(Param("VolumeVersion").lVal, 2);

    player_->SetFileName(File("missing.wav"));
    // A missing file is caught before the reader is asked, so the result is a failure and
    // OnNotLoad stays silent.
    EXPECT_NE(player_->Play(0), S_OK);
    EXPECT_TRUE(log_.empty());
    std::ofstream(File("junk.wav")) << "not sound at all";
    player_->SetFileName(File("junk.wav"));
    // This file exists but the reader refuses it: the result is S_OK, the name goes to OnNotLoad
    // and the status stays 0.
    EXPECT_EQ(player_->Play(0), S_OK);
    EXPECT_EQ(log_, std::vector<std::string>{"notload junk.wav"});
    EXPECT_EQ(player_->Status(), 0);
}

// Runs the same tone through two compressed formats and checks that block size, sound and order of
// reports match those of the plain file.
TEST_F(AudioPlayerComponent, FlacAndOggPlayToTheEndThroughTheSilentOutput) {
    struct Case {
        const char* name;
        int format;
    } cases[] = {{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
    auto* spectrum = new TKivAudioSpectrum(form_);
    spectrum->BandCount = 8;
    player_->SetVisualization(spectrum);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(audiotest::WriteSine(File(c.name), c.format, 8000, 1, 1000, 1.0));
        log_.clear();
        player_->SetFileName(File(c.name));
        ASSERT_EQ(player_->Play(0), S_OK);
        EXPECT_EQ(player_->Status(), 1);
        // The length may differ a little from the 1000 ms written, so 30 ms either way are
        // accepted.
        EXPECT_NEAR(player_->CountMSec(), 1000, 30);
        EXPECT_EQ(player_->BlockSize(), 16000); // decoded to 16-bit PCM
        // The decoded tone reaches the output: 1 kHz of 0..4 kHz lands in band 2.
        long loudest = -1;
        // The loudest band is noted during the play, because Stop has already cleared the spectrum
        // by the time the closing -1 is logged. Quiet moments below 0.2 do not overwrite it.
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<double>& bands = spectrum->Bands();
            if (!bands.empty()) {
                const auto top = std::max_element(bands.begin(), bands.end());
                if (*top > 0.2)
                    loudest = top - bands.begin();
            }
            return !log_.empty() && log_.back() == "pos -1";
        }));
        EXPECT_EQ(loudest, 2);
        EXPECT_EQ(Tail(), (std::vector<std::string>{"pos 0", "stop", "pos -1"}));
        const std::vector<int> positions = Positions();
        ASSERT_FALSE(positions.empty());
        // Positions may repeat but never go back. The last one only has to reach 700, which leaves
        // room for late ticks near the end.
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_GE(positions.back(), 700); // it got near the end before it ended
        EXPECT_LE(positions.back(), 1000);
        EXPECT_EQ(player_->Status(), 0);
    }
}

// Each case plays the real tone through a reader with a changed duration or compress rate, and
// checks the sizes computed from them and the range of the reported positions.
TEST_F(AudioPlayerComponent, ReadersWithoutLengthOrCompressRatePlayAndReportSanely) {
    struct Case {
        int64_t duration;
        double compress;
        // lastAbove is a bound the last position must exceed; -1 marks the case where every
        // position has to be 0.
        int countMSec, blockSize, lastAbove;
    } cases[] = {
        {0, 1, 0, 16000, -1},        // no length: every position is 0
        {1000, 0, 1000, 16000, 600}, // no rate: taken as uncompressed
        {1000, -2, 1000, 16000, 600},
        {1000, 2, 1000, 8000, 600}, // a real rate still divides the block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " ms, rate " << c.compress);
        // Registered before the player is made, since the component creates its reader in its
        // constructor. That is also why the fixture's own player cannot be used here.
        ShapedReaders shaped(Shape{c.duration, c.compress});
        auto* player = new TKivAudioPlayer(form_);
        ASSERT_TRUE(player->Available());
        Watch(player);
        log_.clear();
        player->SetFileName(File("tone.wav"));
        // With a duration of 0 the start at 500 comes to offset 0, so the whole file is played in
        // that case too.
        ASSERT_EQ(player->Play(500), S_OK);
        EXPECT_EQ(player->CountMSec(), c.countMSec);
        // The rates 0 and -2 both count as 1 and give 16000; a rate of 2 gives 8000.
        EXPECT_EQ(player->BlockSize(), c.blockSize);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(Tail(), (std::vector<std::string>{"pos 0", "stop", "pos -1"}));
        const std::vector<int> positions = Positions();
        ASSERT_FALSE(positions.empty());
        for (int p : positions) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 1000);
            if (c.lastAbove < 0) {
                EXPECT_EQ(p, 0);
            }
        }
        EXPECT_GT(positions.back(), c.lastAbove);
        // Deleted inside the loop so that the next case starts with a fresh component and reader.
        delete player;
    }
}

TEST_F(AudioPlayerComponent, ARestartTheOutputRefusesStopsThePlayer) {
    player_->SetFileName(File("tone.wav"));
    ASSERT_EQ(player_->Play(0), S_OK);
    player_->Pause();
    // The mask of -1 keeps the file's own. Changing the setting during a pause only marks a
    // restart, so the refusal does not show yet.
    player_->SetAudioSetting(9, -1); // nine channels: the output takes at most eight
    EXPECT_EQ(player_->Status(), 2); // paused: the restart waits
    log_.clear();
    // Seek starts the output at once with nine channels, fails, and stops the component before
    // returning the error.
    EXPECT_TRUE(FAILED(player_->Seek(300)));
    EXPECT_EQ(player_->Status(), 0);
    // The offset of 300 that Seek had set is taken back to 0 by Stop.
    EXPECT_EQ(player_->CurrentTime(), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"pos 0", "stop"}));

    // While playing, the setting restarts at once and stops the same way.
    player_->SetAudioSetting(-1, -1);
    // The channel override outlives a stop, so it had to be reset first; the fallback format keeps
    // the channel count and would be refused as well.
    ASSERT_EQ(player_->Play(0), S_OK);
    EXPECT_EQ(player_->Status(), 1);
    log_.clear();
    // The call goes through ApplySetting to Seek at the current position. SetAudioSetting returns
    // nothing, so the status and the log are what show the failure.
    player_->SetAudioSetting(9, -1);
    EXPECT_EQ(player_->Status(), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"pos 0", "stop"}));
    // And it plays again once the setting is one the output takes.
    player_->SetAudioSetting(1, -1);
    ASSERT_EQ(player_->Play(0), S_OK);
    EXPECT_EQ(player_->Status(), 1);
}

TEST_F(AudioPlayerComponent, TheSpectrumPaintsOneBarPerBand) {
    form_->SetBounds(0, 0, 200, 100);
    auto* spectrum = new TKivAudioSpectrum(form_);
    spectrum->SetParent(form_);
    spectrum->SetBounds(0, 0, 80, 40);
    spectrum->BandCount = 4;
    form_->Show();
    // With no bands at all Paint fills the background and returns.
    EXPECT_EQ(At(Render(spectrum), 30, 35), Rgb(clBlack)); // nothing sent yet
    // 40 periods in 256 samples: bin 40 of 128, the second of four bands; half height.
    SAFEARRAY* sa = SineSamples(256, 40, 0.5F);
    spectrum->SendAudioArray(sa);
    SafeArrayDestroy(sa);
    // The height is the amplitude of the sine. The tolerance covers the small error of a window
    // that spans n - 1 steps.
    ASSERT_NEAR(spectrum->Bands()[1], 0.5, 0.02);
    QImage shot = Render(spectrum);
    const QRgb bar = Rgb(spectrum->BarColor), black = Rgb(clBlack);
    // Four bands in 80 pixels make band 1 run from x = 20 to 38, and half of 40 pixels puts its
    // top at y = 20. So 22 and 38 lie in the bar and 17 lies above it.
    EXPECT_EQ(At(shot, 30, 38), bar);
    EXPECT_EQ(At(shot, 30, 22), bar);
    EXPECT_EQ(At(shot, 30, 17), black); // above the half
    EXPECT_EQ(At(shot, 39, 38), black); // the gap before the next band
    EXPECT_EQ(At(shot, 10, 38), black); // the quiet bands
    EXPECT_EQ(At(shot, 50, 38), black);
    EXPECT_EQ(At(shot, 70, 38), black);
    // A null array leaves four bands of height 0, which draw nothing.
    spectrum->SendAudioArray(nullptr); // cleared
    EXPECT_EQ(At(Render(spectrum), 30, 38), black);
}

TEST_F(AudioPlayerComponent, TheLevelMeterPaintsThePeakAndTurnsRedNearTheTop) {
    form_->SetBounds(0, 0, 200, 200);
    auto* levels = new TKivAudioLevels(form_);
    levels->SetParent(form_);
    levels->SetBounds(0, 0, 20, 100);
    auto fake = com::MakeObject<LevelPlayer>();
    levels->SetPlayer(fake.Get());
    form_->Show();
    const QRgb black = Rgb(clBlack), green = Rgb(0x40C040), red = Rgb(clRed);
    struct Case {
        float level;
        int top;
        QRgb colour;
    } cases[] = {{0.5F, 50, green}, {0.95F, 5, red}, {0, 100, black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        fake->level = c.level;
        // Called directly, so the test depends neither on the timer nor on the message pump.
        levels->Sample();
        EXPECT_NEAR(levels->Level(), c.level, 1e-6);
        const QImage shot = Render(levels);
        EXPECT_EQ(At(shot, 10, 99), c.colour);
        // A top of 100 lies below the last row, so there is no bar pixel to look at.
        if (c.top < 100) {
            EXPECT_EQ(At(shot, 10, c.top), c.colour);
            // At x = 0 the bar must be there too, as it spans the full width without a gap.
            EXPECT_EQ(At(shot, 0, c.top + 1), c.colour);
        }
        if (c.top > 0) {
            EXPECT_EQ(At(shot, 10, c.top - 1), black);
        }
    }
    fake->level = 0.5F;
    levels->Sample();
    // Stop puts the level back to 0 even though the player would still answer 0.5, so the bottom
    // row turns black again.
    levels->Stop(); // back to silence
    EXPECT_EQ(At(Render(levels), 10, 99), black);
}

} // namespace
