// The audio file reader: libsndfile decodes WAV, FLAC, Ogg/Vorbis, Opus, MP3, AIFF and raw VOX
// ADPCM into interleaved signed 16-bit PCM.
#pragma once

#include "platform/com/Object.h"
#include "services/interfaces/Audio.h"

#include <cstdint>
#include <mutex>

struct sf_private_tag;

namespace audio {

// Limits on what a file may claim, so a damaged header cannot ask for absurd buffers.
inline constexpr int kMaxChannels = 8;
inline constexpr int kMinRate = 1000, kMaxRate = 384000;
inline constexpr LONG kMaxBlockBytes = 64 * 1024 * 1024;

class CAudioFile : public com::ObjectRoot, public IAudioFile3, public IAudioInfo {
public:
    BEGIN_COM_MAP(CAudioFile)
    COM_INTERFACE_ENTRY(IAudioFile3)
    COM_INTERFACE_ENTRY(IAudioInfo)
    END_COM_MAP()
    ~CAudioFile();

    HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE set_wmaFormatEnabled(VARIANT_BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFormatVOX(LONG rate) override;
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR fileName) override;
    HRESULT STDMETHODCALLTYPE get_AudioInfo(IAudioInfo** info) override;
    HRESULT STDMETHODCALLTYPE SeekFileToMs(VARIANT position, LONG mode) override;
    HRESULT STDMETHODCALLTYPE ReadFile(LONG bytes, SAFEARRAY** block) override;
    HRESULT STDMETHODCALLTYPE CloseFile() override;

    HRESULT STDMETHODCALLTYPE get_Duration(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_SampleRate(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_Channels(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_SampleSize(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ChannelsMask(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_CompressRate(double* value) override;

private:
    void CloseLocked();

    std::mutex mutex_;
    sf_private_tag* file_ = nullptr;
    int64_t frames_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    LONG rangeMode_ = 0;
    LONG voxRate_ = 0;
};

// The speaker mask a file of `channels` channels is taken to have.
LONG DefaultChannelMask(int channels);

} // namespace audio
