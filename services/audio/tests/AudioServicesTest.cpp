// The audio reader on generated files and the player on the silent output, events pumped in
// the test thread's apartment.
#include "services/audio/AudioFile.h"
#include "services/audio/AudioPlayer.h"
#include "services/audio/tests/AudioTestSupport.h"

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using com::ComPtr;

namespace {

// A temporary directory, removed with its contents on destruction. The tests declare it before
// their readers, so it outlives them.
class Dir {
public:
    Dir() {
        // mkdtemp writes the chosen name over the X characters, so it needs a modifiable string.
        std::string t = (fs::temp_directory_path() / "audiotest-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// The object is held by the reference QueryInterface adds; the one from MakeObject ends with its
// statement. Range mode 1 is set so that times come as VT_I8 milliseconds, which the tests read
// from llVal.
ComPtr<IAudioFile3> Reader() {
    ComPtr<IAudioFile3> f;
    com::MakeObject<audio::CAudioFile>()->QueryInterface(IAudioFile3::Iid,
                                                         reinterpret_cast<void**>(&f));
    f->set_VariantTypeRangeMode(1);
    return f;
}

HRESULT Open(IAudioFile3* f, const std::string& path) {
    return f->OpenFile(com::Bstr(path));
}

// Copies the array and leaves it to the caller to destroy. Bounds are inclusive, so an empty array
// has hi one below lo and gives size 0.
std::vector<uint8_t> Bytes(SAFEARRAY* sa) {
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    std::vector<uint8_t> out(static_cast<size_t>(hi - lo + 1));
    void* data = nullptr;
    SafeArrayAccessData(sa, &data);
    if (!out.empty())
        std::memcpy(out.data(), data, out.size());
    SafeArrayUnaccessData(sa);
    return out;
}

// Each file holds 0.5 s at 44100 Hz, which is 22050 frames. `exact` marks the lossless formats;
// lossy codecs may add or drop samples at the ends, so they get wider tolerances.
TEST(AudioFile, DecodesTheCommonFormatsAndTellsTheirShape) {
    Dir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
        bool exact;
    } cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, false},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(audiotest::WriteSine(dir.File(c.name), c.format, 44100, c.channels, 440, 0.5));
        ComPtr<IAudioFile3> f = Reader();
        ASSERT_EQ(Open(f.Get(), dir.File(c.name)), S_OK);
        ComPtr<IAudioInfo> info;
        ASSERT_EQ(f->get_AudioInfo(&info), S_OK);
        com::Variant duration;
        info->get_Duration(&duration);
        EXPECT_EQ(duration.vt, VT_I8);
        EXPECT_NEAR(static_cast<double>(duration.llVal), 500, c.exact ? 1 : 30);
        LONG rate = 0, channels = 0, bits = 0, mask = 0;
        info->get_SampleRate(&rate);
        info->get_Channels(&channels);
        info->get_SampleSize(&bits);
        info->get_ChannelsMask(&mask);
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(mask, c.channels == 2 ? 0x3 : 0x4);

        // Blocks of whole frames until an empty one.
        size_t total = 0;
        // The limit ends the loop even when no empty block arrives; the frame count below would
        // then show it.
        for (int guard = 0; guard < 100; ++guard) {
            SAFEARRAY* block = nullptr;
            ASSERT_EQ(f->ReadFile(44100, &block), S_OK);
            const size_t n = Bytes(block).size();
            SafeArrayDestroy(block);
            if (n == 0)
                break;
            // Samples are 16-bit, so a frame takes 2 bytes per channel, 4 for stereo.
            EXPECT_EQ(n % (2 * c.channels), 0u);
            total += n;
        }
        const double frames = static_cast<double>(total) / (2 * c.channels);
        EXPECT_NEAR(frames, 22050, c.exact ? 0 : 1500);

        // Seeking to 400 ms leaves 100 ms to read.
        com::Variant at(static_cast<LONG>(400));
        // Done after reading to the end, so it also shows that a drained reader can go back. 400
        // ms is frame 17640, and 22050 - 17640 leaves 4410.
        ASSERT_EQ(f->SeekFileToMs(at, 3), S_OK);
        SAFEARRAY* rest = nullptr;
        f->ReadFile(1000000, &rest);
        EXPECT_NEAR(static_cast<double>(Bytes(rest).size()) / (2 * c.channels), 4410,
                    c.exact ? 1 : 1500);
        SafeArrayDestroy(rest);
    }
}

// Junk, a missing file, a directory and an empty file all give the same error. One reader is used
// throughout, so this also shows that failed opens leave it closed and still able to open a good
// file.
TEST(AudioFile, RefusesWhatIsNotSound) {
    Dir dir;
    std::ofstream(dir.File("junk.wav")) << "RIFF\x10\0\0\0WAVEjunk";
    ComPtr<IAudioFile3> f = Reader();
    EXPECT_EQ(Open(f.Get(), dir.File("junk.wav")), AUDIO_E_FORMAT);
    EXPECT_EQ(Open(f.Get(), dir.File("missing.wav")), AUDIO_E_FORMAT);
    EXPECT_EQ(Open(f.Get(), dir.path.string()), AUDIO_E_FORMAT);
    std::ofstream(dir.File("empty.wav")).close();
    EXPECT_EQ(Open(f.Get(), dir.File("empty.wav")), AUDIO_E_FORMAT);
    SAFEARRAY* block = nullptr;
    EXPECT_EQ(f->ReadFile(100, &block), AUDIO_E_NOTOPEN);
    ComPtr<IAudioInfo> info;
    EXPECT_EQ(f->get_AudioInfo(&info), AUDIO_E_NOTOPEN);

    // Headerless VOX is read at the rate it is declared to have.
    std::vector<char> vox(4000, 0x17);
    // The stream is a temporary, so the file is flushed and closed before it is opened below.
    std::ofstream(dir.File("voice.vox"), std::ios::binary)
        .write(vox.data(), static_cast<long>(vox.size()));
    f->SetFormatVOX(8000);
    ASSERT_EQ(Open(f.Get(), dir.File("voice.vox")), S_OK);
    ComPtr<IAudioInfo> voxInfo;
    f->get_AudioInfo(&voxInfo);
    com::Variant d;
    voxInfo->get_Duration(&d);
    EXPECT_EQ(d.llVal, 1000); // two samples a byte at 8 kHz
}

// Records the player's events as they reach the test thread.
class Sink : public com::ObjectRoot, public _IAudioDXPlayerEvents {
public:
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(_IAudioDXPlayerEvents)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE OnEndArrayPlay() override { return Note("end-block"); }
    HRESULT STDMETHODCALLTYPE OnRequestOnLoadArray() override { return Note("request"); }
    HRESULT STDMETHODCALLTYPE OnEndPlay() override { return Note("end"); }
    // Counted apart from the log, which then holds only block and end events. The array belongs to
    // the player and is not destroyed here; it starts at 0, so its count is hi + 1.
    HRESULT STDMETHODCALLTYPE OnTimer(LONGLONG, SAFEARRAY* levels) override {
        ++timers;
        LONG hi = -1;
        SafeArrayGetUBound(levels, 1, &hi);
        levelCount = hi + 1;
        return S_OK;
    }
    HRESULT Note(const char* what) {
        // The player fires from its sound thread, so this fails if a call was not brought over to
        // the test thread. It is also why log needs no lock.
        EXPECT_EQ(std::this_thread::get_id(), owner);
        log.push_back(what);
        return S_OK;
    }
    // Taken at construction, which SetUp does on the test thread.
    std::thread::id owner = std::this_thread::get_id();
    std::vector<std::string> log;
    int timers = 0;
    LONG levelCount = 0;
};

// Delivers queued events until `done` holds; false means the time ran out. `done` is tried before
// the first pump, so a condition already met returns at once.
template <typename F> bool Pump(F done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Events from the sound thread wait in this apartment's queue and reach the sink only
        // here.
        com::PumpApartment();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Advise: a sink without an apartment would be called straight on the
        // sound thread.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com::ComPtr<audio::CAudioPlayer> obj = com::MakeObject<audio::CAudioPlayer>();
        // A plain pointer for OutputName, which the interface does not have. It is valid only
        // while player_ holds the object.
        object_ = obj.Get();
        obj->QueryInterface(IAudioDXPlayer3::Iid, reinterpret_cast<void**>(&player_));
        sink_ = com::MakeObject<Sink>();
        ASSERT_EQ(com::Advise(player_.Get(), static_cast<_IAudioDXPlayerEvents*>(sink_.Get()),
                              _IAudioDXPlayerEvents::Iid, &cookie_),
                  S_OK);
        player_->set_VariantTypeRangeMode(1);
        player_->set_TimerInterval(50);
    }
    void TearDown() override {
        // Stop joins the sound thread, so no new events are fired while the sink is being
        // disconnected. The last pump handles calls still queued before the apartment is closed.
        player_->Stop();
        com::Unadvise(player_.Get(), _IAudioDXPlayerEvents::Iid, cookie_);
        player_.Reset();
        sink_.Reset();
        object_ = nullptr;
        com::PumpApartment();
        CoUninitialize();
    }
    // A block of `ms` of a 1 kHz sine, mono 16-bit at 8 kHz.
    static SAFEARRAY* Tone(int ms) {
        // 8 kHz is 8 frames per millisecond, so 100 ms makes 800 frames or 1600 bytes. One cycle
        // of the sine takes 8 frames.
        const int frames = 8 * ms;
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(frames * 2));
        int16_t* p = nullptr;
        SafeArrayAccessData(sa, reinterpret_cast<void**>(&p));
        for (int i = 0; i < frames; ++i)
            p[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * i / 8000.0));
        SafeArrayUnaccessData(sa);
        return sa;
    }
    HRESULT Send(int ms) {
        SAFEARRAY* sa = Tone(ms);
        const HRESULT hr = player_->SendAudioArray(sa);
        // The array can go right away because SendAudioArray has copied its bytes.
        SafeArrayDestroy(sa);
        return hr;
    }
    int64_t NowMs() {
        com::Variant t;
        player_->get_CurrentTime(&t);
        return t.llVal;
    }

    audio::CAudioPlayer* object_ = nullptr;
    ComPtr<IAudioDXPlayer3> player_;
    ComPtr<Sink> sink_;
    DWORD cookie_ = 0;
};

TEST_F(AudioPlayer, PlaysBlocksInRealTimeAndReportsInTheCallersApartment) {
    EXPECT_EQ(Send(100), AUDIO_E_NOTSTARTED);
    ASSERT_EQ(player_->Start(8000, 1, 16, 0x4), S_OK);
    // Expects the silent output, so the test needs FOLIOPORT_AUDIO_OUTPUT=null or a machine where
    // no server answers.
    EXPECT_EQ(object_->OutputName(), "null");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Send(200), S_OK);
    ASSERT_EQ(Send(200), S_OK);
    ASSERT_TRUE(Pump([&] { return !sink_->log.empty() && sink_->log.back() == "end"; }));
    const auto took = std::chrono::steady_clock::now() - begin;
    // The blocks last 400 ms and the player waits another 300 ms before it tells the end. An
    // output that did not pace its writes would finish in about 300 ms and fail here.
    EXPECT_GE(took, std::chrono::milliseconds(350));
    // Requests for more come whenever the queue runs dry, which depends on timing.
    std::vector<std::string> order;
    for (const std::string& e : sink_->log)
        if (e != "request")
            order.push_back(e);
    EXPECT_EQ(order, (std::vector<std::string>{"end-block", "end-block", "end"}));
    // Timers come about every 60 ms, so 400 ms gives six or seven; 4 leaves room for a slow
    // machine.
    EXPECT_GE(sink_->timers, 4);
    EXPECT_EQ(sink_->levelCount, 1);
    // The player is still running after the end, and its clock rests at the length written.
    EXPECT_NEAR(static_cast<double>(NowMs()), 400, 40);

    // What sounded last is the tone.
    SAFEARRAY* recent = nullptr;
    // 4096 samples are 512 ms at 8 kHz, more than was played, so the first 896 are the zeros Start
    // filled in.
    ASSERT_EQ(player_->GetCurrentArray(4096, &recent), S_OK);
    float* p = nullptr;
    SafeArrayAccessData(recent, reinterpret_cast<void**>(&p));
    std::vector<float> samples(p, p + 4096);
    SafeArrayUnaccessData(recent);
    SafeArrayDestroy(recent);
    EXPECT_GT(audiotest::ToneStrength(samples, 8000, 1000), 20);
}

TEST_F(AudioPlayer, PauseHoldsTheClockAndStopReturnsAtOnce) {
    ASSERT_EQ(player_->Start(8000, 1, 16, 0x4), S_OK);
    // One long block, so the pause and the stop both fall in the middle of it.
    ASSERT_EQ(Send(2000), S_OK);
    ASSERT_TRUE(Pump([&] { return NowMs() >= 100; }));
    player_->SetAdditionalParam(com::Bstr("Pause"), com::Variant());
    // Gives the slice being written time to finish and its latency time to run out before the
    // clock is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int64_t held = NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The clock may move by about one 20 ms slice, far less than the 150 ms slept.
    EXPECT_LE(NowMs() - held, 25);
    player_->SetAdditionalParam(com::Bstr("Continue"), com::Variant());
    ASSERT_TRUE(Pump([&] { return NowMs() >= held + 60; }));

    const auto before = std::chrono::steady_clock::now();
    player_->Stop();
    // Most of the two seconds is still unplayed, so Stop cannot have waited for the block.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    EXPECT_EQ(NowMs(), 0);
    EXPECT_EQ(Send(100), AUDIO_E_NOTSTARTED);
}

TEST_F(AudioPlayer, RefusesFormatsItCannotPlayAndKeepsParameters) {
    // Each call breaks one rule: no channels, a 12-bit size, a rate below 1000.
    EXPECT_EQ(player_->Start(8000, 0, 16, 0), AUDIO_E_BADFORMAT);
    EXPECT_EQ(player_->Start(8000, 2, 12, 0), AUDIO_E_BADFORMAT);
    EXPECT_EQ(player_->Start(10, 2, 16, 0), AUDIO_E_BADFORMAT);
    ASSERT_EQ(player_->Start(8000, 2, 16, 3), S_OK);
    // A stereo 16-bit frame is 4 bytes, so 3 bytes leave a remainder.
    SAFEARRAY* odd = SafeArrayCreateVector(VT_UI1, 0, 3); // not whole frames
    EXPECT_EQ(player_->SendAudioArray(odd), AUDIO_E_NOTSTARTED);
    SafeArrayDestroy(odd);

    CY packed;
    // Both 32-bit halves are set, so a value cut to its low half would come back as 7. The player
    // gives this name no meaning of its own and only stores the value.
    packed.int64 = (5LL << 32) | 7;
    com::Variant cy;
    cy.vt = VT_CY;
    cy.cyVal = packed;
    player_->SetAdditionalParam(com::Bstr("CalibratePosition"), cy);
    com::Variant back;
    ASSERT_EQ(player_->GetAdditionalParam(com::Bstr("CalibratePosition"), &back), S_OK);
    EXPECT_EQ(back.cyVal.int64, (5LL << 32) | 7);
}

} // namespace
