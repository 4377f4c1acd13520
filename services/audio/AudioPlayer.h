// The audio player: plays queued PCM blocks on its own sound thread and reports through the
// _IAudioDXPlayerEvents connection point, in the apartment of each sink.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Object.h"
#include "services/audio/AudioOutput.h"
#include "services/interfaces/Audio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

class CAudioPlayer : public com::ObjectRoot,
                     public IAudioDXPlayer3,
                     public com::ConnectionPointContainerImpl {
public:
    BEGIN_COM_MAP(CAudioPlayer)
    COM_INTERFACE_ENTRY(IAudioDXPlayer3)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    CAudioPlayer();
    ~CAudioPlayer();

    HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE set_TimerInterval(LONG ms) override;
    HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR name, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE Start(LONG rate, LONG channels, LONG bits, LONG mask) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE SendAudioArray(SAFEARRAY* block) override;
    HRESULT STDMETHODCALLTYPE GetCurrentArray(LONG count, SAFEARRAY** samples) override;
    HRESULT STDMETHODCALLTYPE get_CurrentTime(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE set_Volume(USHORT volume) override;
    HRESULT STDMETHODCALLTYPE get_SampleRate(LONG* rate) override;

    // Which output the last Start opened ("pulse" or "null"), for tests and diagnostics.
    std::string OutputName() const;

private:
    void Run();
    void PlayChunk(std::vector<uint8_t>& chunk);
    void StopThread();
    int64_t PlayedMsLocked() const;

    com::ConnectionPoint* events_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::unique_ptr<AudioOutput> output_;
    std::string outputName_;
    PcmFormat format_;
    std::deque<std::vector<uint8_t>> queue_;
    bool running_ = false;
    bool stopping_ = false;
    bool paused_ = false;
    bool muted_ = false;
    double gain_ = 1.0;
    LONG timerMs_ = 50;
    LONG rangeMode_ = 0;
    int64_t playedFrames_ = 0;
    int64_t latencyUs_ = 0;                           // at the last write
    std::chrono::steady_clock::time_point lastWrite_; // of the last slice
    std::vector<float> recent_;                       // mono ring of the last sounding samples
    size_t recentAt_ = 0;
    std::vector<float> peaks_; // per channel since the last timer event
    std::map<std::string, com::Variant> params_;
};

} // namespace audio
