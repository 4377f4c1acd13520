// The audio services: a file reader that decodes a sound file into blocks of PCM, and a
// player that plays the blocks it is fed through the system's sound output (or a silent
// output with the same clock where there is none) and reports by events.
//
// Reader: OpenFile, get_AudioInfo, then ReadFile(bytes) until an array with an upper bound
// below 1 comes back. Blocks are interleaved signed 16-bit PCM (VT_UI1 arrays of bytes).
// Player: Advise an _IAudioDXPlayerEvents sink (com::Advise), Start(rate, channels, bits,
// mask), SendAudioArray per block; events reach the sink in the apartment that advised it,
// never on the sound thread.
#pragma once

#include "platform/com/Interfaces.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

inline constexpr CLSID CLSID_AudioFile3 = com::MakeGuid("{4867EE80-DF2F-4120-AB2B-7DF6F1BD2C30}");
inline constexpr CLSID CLSID_AudioDXPlayer3 =
    com::MakeGuid("{872EFBBC-25BF-4FDB-858F-D0E159E8E253}");
inline constexpr char kAudioFileProgId[] = "KivAudio3.AudioFile";
inline constexpr char kAudioPlayerProgId[] = "KivAudio3.AudioDXPlayer";

// ---- result codes ---------------------------------------------------------------------------
// The file cannot be read as sound.
inline constexpr HRESULT AUDIO_E_FORMAT = FOLIOPORT_HR(0x80040701);
// No file is open.
inline constexpr HRESULT AUDIO_E_NOTOPEN = FOLIOPORT_HR(0x80040702);
// The player takes 8, 16, 24 or 32-bit PCM of 1 to 8 channels at 1 kHz to 384 kHz.
inline constexpr HRESULT AUDIO_E_BADFORMAT = FOLIOPORT_HR(0x80040703);
// A block sent before Start, or one whose size is not whole frames.
inline constexpr HRESULT AUDIO_E_NOTSTARTED = FOLIOPORT_HR(0x80040704);

struct IAudioInfo : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{DD46E7AE-B0D0-488E-AF8B-8A3CCC84A1E6}");
    // Milliseconds (VT_I8 in range mode 1, VT_R8 seconds otherwise).
    virtual HRESULT STDMETHODCALLTYPE get_Duration(VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SampleRate(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Channels(LONG* value) = 0;
    // Bits per sample of the blocks ReadFile hands out.
    virtual HRESULT STDMETHODCALLTYPE get_SampleSize(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ChannelsMask(LONG* value) = 0;
    // Blocks are decoded PCM, so their rate is 1.
    virtual HRESULT STDMETHODCALLTYPE get_CompressRate(double* value) = 0;
};

struct IAudioFile3 : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{2D00AFD1-7223-46E4-88B2-1F9C2CE25E16}");
    // 1: times are VT_I8 milliseconds; 0: VT_R8 seconds.
    virtual HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG mode) = 0;
    // Accepted; formats are whatever the decoder reads.
    virtual HRESULT STDMETHODCALLTYPE set_wmaFormatEnabled(VARIANT_BOOL on) = 0;
    // The next OpenFile reads headerless VOX ADPCM at this rate (mono).
    virtual HRESULT STDMETHODCALLTYPE SetFormatVOX(LONG rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenFile(BSTR fileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AudioInfo(IAudioInfo** info) = 0;
    // Mode 3: `position` is milliseconds from the start (any integer or real VARIANT).
    virtual HRESULT STDMETHODCALLTYPE SeekFileToMs(VARIANT position, LONG mode) = 0;
    // Up to `bytes` (rounded down to whole frames) of PCM; past the end an empty array.
    virtual HRESULT STDMETHODCALLTYPE ReadFile(LONG bytes, SAFEARRAY** block) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseFile() = 0;
};

struct IAudioDXPlayer3 : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{62E439FB-869E-49C4-BE72-554BAE10C681}");
    virtual HRESULT STDMETHODCALLTYPE set_VariantTypeRangeMode(LONG mode) = 0;
    // OnTimer every `ms` while playing.
    virtual HRESULT STDMETHODCALLTYPE set_TimerInterval(LONG ms) = 0;
    // "Mute" (bool), "Pause", "Continue", "VolumeVersion", "CalibratePosition" and
    // "RoomWidthHeight" (VT_CY pairs, kept for callers to read back); others are ignored.
    virtual HRESULT STDMETHODCALLTYPE SetAdditionalParam(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdditionalParam(BSTR name, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start(LONG rate, LONG channels, LONG bits, LONG mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // Queues one block (VT_UI1, whole frames); it plays after the ones before it.
    virtual HRESULT STDMETHODCALLTYPE SendAudioArray(SAFEARRAY* block) = 0;
    // The last `count` sounding samples, mixed to mono, as VT_R4 in -1..1.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentArray(LONG count, SAFEARRAY** samples) = 0;
    // Milliseconds played since the last Start.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentTime(VARIANT* value) = 0;
    // 0..65535, scaled linearly.
    virtual HRESULT STDMETHODCALLTYPE set_Volume(USHORT volume) = 0;
    // The sample rate of the output, for the visualizations; 0 when stopped.
    virtual HRESULT STDMETHODCALLTYPE get_SampleRate(LONG* rate) = 0;
};

// The player's events, called in the sink's apartment.
struct _IAudioDXPlayerEvents : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{35C8724B-CAC4-4C92-907E-AF1E335CE6B9}");
    // A block finished playing.
    virtual HRESULT STDMETHODCALLTYPE OnEndArrayPlay() = 0;
    // Fewer than two blocks are waiting.
    virtual HRESULT STDMETHODCALLTYPE OnRequestOnLoadArray() = 0;
    // The last block played and no other came.
    virtual HRESULT STDMETHODCALLTYPE OnEndPlay() = 0;
    // Every timer interval while playing: samples played and per-channel peak levels (VT_R4).
    virtual HRESULT STDMETHODCALLTYPE OnTimer(LONGLONG currentSamples, SAFEARRAY* levels) = 0;
};

// A spectrum display: takes the sounding samples (VT_R4, mono) or a null array to clear.
struct IAudioVisualization3Type2 : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{B5986E9F-CBEA-46C1-94B0-167550C89744}");
    virtual HRESULT STDMETHODCALLTYPE SendAudioArray(SAFEARRAY* samples) = 0;
};

// A visualization host that runs on its own once started.
struct IAudioVisualization : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{8F1C5571-1683-4496-8672-7D7A5137D8DC}");
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsStarted(VARIANT_BOOL* started) = 0;
};
