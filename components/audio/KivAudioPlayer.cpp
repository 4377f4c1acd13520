/*
 * Drives an audio reader and an audio player over COM for one component. Play opens the file,
 * works out the start offset and block size and starts the output; from then on the player's
 * events pull blocks through LoadPlayBuffer and move the position through Timer. FStatus is 0 when
 * stopped, 1 when playing and 2 when paused, and Play, Pause, Stop and Seek branch on it.
 * FStartOffset is the file time that FPlayPosition is counted from, so their sum is the current
 * time. Helpers throw on failed calls, and the operations that use them catch.
 */
#include "components/audio/KivAudioPlayer.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Object.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>

namespace {

// A missing file is an error to report, not a silent success.
constexpr HRESULT kFileNotFound = FOLIOPORT_HR(0x80070002);

// Accepts whatever numeric type the service put in the variant by converting a copy to VT_I8; a
// value that does not convert throws, which Play, Seek, ApplySetting and Timer catch.
int64_t VariantMs(const VARIANT& v) {
    com::Variant copy;
    if (FAILED(VariantChangeType(&copy, &v, 0, VT_I8)))
        throw std::runtime_error("not a time");
    return copy.llVal;
}

// Points Field at Value and moves Self's free notification along, so that Notification clears
// the field when the other component goes.
template <class T> void Relink(TComponent* Self, T*& Field, T* Value) {
    // The old registration goes before the new one is made, so assigning the same component again
    // still leaves it registered. Either side may be null.
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}

void Check(HRESULT hr) {
    if (FAILED(hr))
        throw std::runtime_error("audio service call failed");
}

} // namespace

// Forwards the player's events to the component, in the component's apartment.
class TKivAudioPlayer::Events : public com::ObjectRoot, public _IAudioDXPlayerEvents {
public:
    BEGIN_COM_MAP(Events)
    COM_INTERFACE_ENTRY(_IAudioDXPlayerEvents)
    END_COM_MAP()
    TKivAudioPlayer* owner = nullptr;
    // The owner is a plain pointer that UnadviseEvents clears, hence the test in each handler: a
    // late event is still answered with S_OK but reaches nobody.
    HRESULT STDMETHODCALLTYPE OnEndArrayPlay() override {
        if (owner)
            owner->EndBlockPlay();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRequestOnLoadArray() override {
        if (owner)
            owner->RequestOnLoadBlock();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEndPlay() override {
        if (owner)
            owner->EndPlay();
        return S_OK;
    }
    // The arguments of the event are ignored; Timer asks the player for the time and the samples
    // itself.
    HRESULT STDMETHODCALLTYPE OnTimer(LONGLONG, SAFEARRAY*) override {
        if (owner)
            owner->Timer(owner->FPlayerObject);
        return S_OK;
    }
};

TKivAudioPlayer::TKivAudioPlayer(TComponent* AOwner) : TComponent(AOwner) {
    // The tag starts at -1 instead of the usual 0.
    SetTag(-1);
    // Events are delivered to this thread's apartment, never on the sound thread.
    FComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    FPlayerObject = new TKivAudioPlayerObject;
    // Either service may be missing; its pointer then stays null and Available() reports false.
    if (SUCCEEDED(com::CreateInstance(CLSID_AudioFile3, FFile))) {
        FFile->set_VariantTypeRangeMode(1);
        FFile->set_wmaFormatEnabled(VARIANT_TRUE);
    }
    if (SUCCEEDED(com::CreateInstance(CLSID_AudioDXPlayer3, FPlayerObject->Player))) {
        IAudioDXPlayer3* p = FPlayerObject->Player.Get();
        p->set_VariantTypeRangeMode(1);
        p->set_TimerInterval(50);
        // Events are connected only when there is a player, so a null FEvents later means there is
        // nothing to disconnect.
        AdviseEvents();
        SendParam("VolumeVersion", com::Variant(static_cast<LONG>(2)));
    }
}

// The order matters: Stop needs both services, the sink must lose its owner before the player
// goes, and the COM pointers must be released before CoUninitialize. Stop still fires
// OnChangePlayPos and OnStopPlay if something was playing or paused.
TKivAudioPlayer::~TKivAudioPlayer() {
    Stop();
    UnadviseEvents();
    delete FPlayerObject;
    // Released by hand because members are destroyed after this body, which would be after
    // CoUninitialize.
    FFile.Reset();
    // Only a successful CoInitializeEx may be balanced; if it failed, this thread's apartment
    // belongs to someone else.
    if (FComInitialized)
        CoUninitialize();
}

void TKivAudioPlayer::AdviseEvents() {
    // Detach leaves the component holding one reference, which UnadviseEvents gives back with
    // Release.
    FEvents = com::MakeObject<Events>().Detach();
    // Set before Advise, so that no event can arrive at a sink without its owner.
    FEvents->owner = this;
    com::Advise(FPlayerObject->Player.Get(), static_cast<_IAudioDXPlayerEvents*>(FEvents),
                _IAudioDXPlayerEvents::Iid, &FCookie);
}

void TKivAudioPlayer::UnadviseEvents() {
    if (!FEvents)
        return;
    // Calls already queued to this sink find no owner and are dropped.
    FEvents->owner = nullptr;
    com::Unadvise(FPlayerObject->Player.Get(), _IAudioDXPlayerEvents::Iid, FCookie);
    FEvents->Release();
    FEvents = nullptr;
}

HRESULT TKivAudioPlayer::StartNewPlay() {
    // Each play listens through a sink of its own: the end of a finished play, still queued
    // when the next one starts, must not stop that one.
    UnadviseEvents();
    AdviseEvents();
    return StartWithFallback();
}

void TKivAudioPlayer::SetVisualization(TKivAudioSpectrum* Value) {
    Relink(this, FVisualization, Value);
}

void TKivAudioPlayer::SetVisualization1(TKivAudioLevels* Value) {
    Relink(this, FVisualization1, Value);
}

void TKivAudioPlayer::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Two separate tests, as each field has its own registration; Stop and Timer check these
    // fields for null before use.
    if (AComponent == FVisualization)
        FVisualization = nullptr;
    if (AComponent == FVisualization1)
        FVisualization1 = nullptr;
}

void TKivAudioPlayer::SetFileName(const std::string& Value) {
    // Stop runs while the old name is still in place. Setting the same name again leaves a running
    // play alone.
    if (Value != FFileName)
        Stop();
    FFileName = Value;
}

// Does nothing without a player, and the player's answer is dropped.
void TKivAudioPlayer::SendParam(const char* name, const VARIANT& value) {
    if (FPlayerObject->Player)
        FPlayerObject->Player->SetAdditionalParam(com::Bstr(name), value);
}

void TKivAudioPlayer::SetMute(bool Value) {
    FMute = Value;
    com::Variant v;
    v.vt = VT_BOOL;
    v.boolVal = Value ? 1 : 0; // true goes as 1, as the player expects
    SendParam("Mute", v);
}

void TKivAudioPlayer::SetVolume(unsigned short Value) {
    // Remembered even without a player, because SoundStarted applies it again after each start.
    FVolume = Value;
    if (FPlayerObject->Player)
        FPlayerObject->Player->set_Volume(Value);
}

// Needs an available reader and throws if a call fails, so callers check Available or FStatus
// first and call it inside a try block.
int64_t TKivAudioPlayer::DurationMs() {
    com::ComPtr<IAudioInfo> info;
    Check(FFile->get_AudioInfo(&info));
    com::Variant d;
    Check(info->get_Duration(&d));
    return VariantMs(d);
}

int TKivAudioPlayer::Thousandths() {
    const int64_t duration = DurationMs();
    // A file without length has no position to report.
    if (duration <= 0)
        return 0;
    // With an offset of 500 ms, 100 ms played and a duration of 1000 ms this gives 600.
    return static_cast<int>(static_cast<double>(FPlayPosition + FStartOffset) / duration * 1000);
}

HRESULT TKivAudioPlayer::StartPlayer(bool fallback) {
    com::ComPtr<IAudioInfo> info;
    Check(FFile->get_AudioInfo(&info));
    LONG rate = 0, channels = 0, bits = 0, mask = 0;
    Check(info->get_SampleRate(&rate));
    Check(info->get_Channels(&channels));
    Check(info->get_SampleSize(&bits));
    Check(info->get_ChannelsMask(&mask));
    // An override of -1 keeps the file's own value; any other value replaces it for this and later
    // starts.
    if (FChannelsOverride != -1)
        channels = FChannelsOverride;
    if (FChannelsMaskOverride != -1)
        mask = FChannelsMaskOverride;
    // The fallback changes only rate and sample size. Channels and mask stay, so a channel count
    // the output refuses fails here as well.
    if (fallback) {
        rate = 44100;
        bits = 16;
    }
    return FPlayerObject->Player->Start(rate, channels, bits, mask);
}

HRESULT TKivAudioPlayer::StartWithFallback() {
    const HRESULT hr = StartPlayer(false);
    return FAILED(hr) ? StartPlayer(true) : hr;
}

void TKivAudioPlayer::LoadPlayBuffer() {
    if (!Available())
        return;
    try {
        SAFEARRAY* block = nullptr;
        Check(FFile->ReadFile(FBlockSize, &block));
        // Starts at -1 so that a failed bound query counts as an empty block.
        LONG hi = -1;
        SafeArrayGetUBound(block, 1, &hi);
        // A block whose upper bound is below 1, as an empty one's is, is not sent. If the player
        // refuses a block, it is restarted in the fallback format and the same block is offered
        // once more, so that no sound is skipped.
        if (hi >= 1 && FAILED(FPlayerObject->Player->SendAudioArray(block))) {
            FPlayerObject->Player->Stop();
            if (SUCCEEDED(StartPlayer(true)))
                FPlayerObject->Player->SendAudioArray(block);
        }
        SafeArrayDestroy(block);
    } catch (...) {
    }
}

// Common end of each successful start in Play and Seek. The volume is set again here and a waiting
// restart counts as done.
void TKivAudioPlayer::SoundStarted() {
    FPlayerObject->Player->set_Volume(FVolume);
    FRestartPending = false;
    // Two blocks queued: the next is asked for while the first sounds.
    LoadPlayBuffer();
    LoadPlayBuffer();
    FStatus = 1;
}

HRESULT TKivAudioPlayer::Play(int position) {
    if (!Available())
        return E_FAIL;
    try {
        // A paused player resumes where it was, and the position argument is ignored. Continue is
        // enough unless a setting changed during the pause; then the output has to be started
        // anew.
        if (FStatus == 2) {
            if (!FRestartPending) {
                SendParam("Continue", com::Variant());
                FStatus = 1;
                return S_OK;
            }
            const HRESULT hr = StartNewPlay();
            if (FAILED(hr))
                return hr;
            SoundStarted();
            return S_OK;
        }
        // Playing already: the file starts over from the beginning, whatever position was asked
        // for.
        if (FStatus == 1) {
            Stop();
            position = 0;
        }
        if (!FileExists(FFileName))
            return kFileNotFound;
        // The default of -1 leaves the reader's own format detection alone. The rate has to be set
        // before the file is opened.
        if (VoxFrequency > 0)
            FFile->SetFormatVOX(VoxFrequency);
        // A file that exists but cannot be read is reported through OnNotLoad and not through the
        // result.
        if (FAILED(FFile->OpenFile(com::Bstr(FFileName)))) {
            if (OnNotLoad)
                OnNotLoad(this, FFileName);
            return S_OK;
        }
        const int64_t duration = DurationMs();
        FCountMSec = static_cast<int>(duration);
        // Thousandths to milliseconds: position 500 of a 1000 ms file starts at 500 ms.
        FStartOffset = static_cast<int64_t>(FCountMSec * 0.001 * position);
        FPlayPosition = 0;
        if (FStartOffset > 0)
            FFile->SeekFileToMs(com::Variant(static_cast<LONG>(FStartOffset)), 3);
        com::ComPtr<IAudioInfo> info;
        Check(FFile->get_AudioInfo(&info));
        LONG rate = 0, channels = 0, bits = 0;
        double compress = 0;
        Check(info->get_SampleRate(&rate));
        Check(info->get_Channels(&channels));
        Check(info->get_SampleSize(&bits));
        Check(info->get_CompressRate(&compress));
        // A rate of 0 would divide by zero: take the stream as uncompressed.
        if (!(compress > 0))
            compress = 1;
        // Bytes for one second of sound, reduced by the compress rate: 8000 Hz, one channel and 16
        // bits give 128000 / 8 = 16000, and a rate of 2 halves that to 8000.
        FBlockSize = static_cast<int>(static_cast<double>(rate * channels * bits) / (compress * 8));
        // Raised before the output starts: a handler already sees the new CountMSec and BlockSize,
        // while Status is still 0.
        if (OnPlayBegin)
            OnPlayBegin(FPlayerObject);
        const HRESULT hr = StartNewPlay();
        if (FAILED(hr))
            return hr;
        SoundStarted();
    } catch (...) {
    }
    // A call that threw also ends here with S_OK, so Status tells whether the file is playing.
    return S_OK;
}

void TKivAudioPlayer::Pause() {
    try {
        if (FStatus == 1) {
            SendParam("Pause", com::Variant());
            if (FVisualization1 && FVisualization1->Started())
                FVisualization1->Visualization()->Stop();
            FStatus = 2;
        } else if (FStatus == 2) {
            // A second Pause resumes; the 0 is not used, because Play ignores the position when
            // paused.
            Play(0);
        }
    } catch (...) {
    }
}

void TKivAudioPlayer::Stop() {
    // Returning early when already stopped makes the callbacks below fire once per play.
    if (FStatus == 0 || !Available())
        return;
    try {
        FPlayerObject->Player->Stop();
        FFile->CloseFile();
        // A null array empties the spectrum, so no bars stay on screen after the sound ends.
        if (FVisualization)
            FVisualization->Visualization()->SendAudioArray(nullptr);
        if (FVisualization1)
            FVisualization1->Visualization()->Stop();
    } catch (...) {
    }
    // The state is reset before the callbacks, so a handler that asks finds a stopped player at
    // time 0.
    FStatus = 0;
    FStartOffset = FPlayPosition = 0;
    if (OnChangePlayPos)
        OnChangePlayPos(FPlayerObject, 0);
    if (OnStopPlay)
        OnStopPlay(FPlayerObject);
}

HRESULT TKivAudioPlayer::Seek(int position) {
    if ((FStatus != 1 && FStatus != 2) || !Available())
        return S_OK;
    try {
        // Stops the output only, not through Stop(): the file stays open and no stop callbacks are
        // raised.
        FPlayerObject->Player->Stop();
        FStartOffset = static_cast<int64_t>(DurationMs() * 0.001 * position);
        FPlayPosition = 0;
        FFile->SeekFileToMs(com::Variant(static_cast<LONG>(FStartOffset)), 3);
        // No fallback format is tried here. A paused player also ends up playing, through
        // SoundStarted.
        const HRESULT hr = StartPlayer(false);
        if (FAILED(hr)) {
            // Nothing plays any more: say so rather than keep claiming to play.
            Stop();
            return hr;
        }
        SoundStarted();
    } catch (...) {
    }
    return S_OK;
}

// Makes a changed setting take effect. While playing, the output restarts at the current position;
// while paused, the restart waits for the next Play; when stopped, only the volume is sent.
void TKivAudioPlayer::ApplySetting() {
    FRestartPending = false;
    try {
        if (FStatus == 1) {
            Seek(Thousandths());
        } else if (FStatus == 2) {
            // The time played is folded into the offset, since a new start counts from zero:
            // offset 500 with 120 played becomes 620 with 0, and CurrentTime stays the same.
            FStartOffset += FPlayPosition;
            FPlayPosition = 0;
            FRestartPending = true;
        }
    } catch (...) {
    }
    if (FPlayerObject->Player)
        FPlayerObject->Player->set_Volume(FVolume);
}

void TKivAudioPlayer::SetAudioSetting(int channels, int mask) {
    FChannelsOverride = channels;
    FChannelsMaskOverride = mask;
    ApplySetting();
}

namespace {

com::Variant PackedPair(int high, int low) {
    com::Variant v;
    v.vt = VT_CY;
    // The low half passes through uint32_t so that a negative value cannot spread its sign into
    // the high half. The pair 5, 7 becomes 5 * 2^32 + 7.
    v.cyVal.int64 = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 |
                                         static_cast<uint32_t>(low));
    return v;
}

} // namespace

void TKivAudioPlayer::SetCalibratePosition(int a, int b) {
    SendParam("CalibratePosition", PackedPair(a, b));
    ApplySetting();
}

void TKivAudioPlayer::SetRoomSize(int width, int height) {
    SendParam("RoomWidthHeight", PackedPair(width, height));
    ApplySetting();
}

void TKivAudioPlayer::EndBlockPlay() {
    LoadPlayBuffer();
}

void TKivAudioPlayer::RequestOnLoadBlock() {
    LoadPlayBuffer();
}

// The order of reports is 0, the stop, then -1. The -1 comes only from here, so it tells a play
// that ran out from one that was stopped.
void TKivAudioPlayer::EndPlay() {
    Stop();
    if (OnChangePlayPos)
        OnChangePlayPos(FPlayerObject, -1);
}

void TKivAudioPlayer::Timer(TObject* Sender) {
    // A tick that arrives after a stop would otherwise bring back a position that Stop has just
    // reset.
    if (FStatus == 0 || !Available())
        return;
    try {
        com::Variant t;
        Check(FPlayerObject->Player->get_CurrentTime(&t));
        FPlayPosition = VariantMs(t);
        const int thousandths = Thousandths();
        SAFEARRAY* samples = nullptr;
        Check(FPlayerObject->Player->GetCurrentArray(4096, &samples));
        if (FVisualization)
            FVisualization->Visualization()->SendAudioArray(samples);
        // The level meter is started by the first tick that finds it idle, which also wakes it
        // after a pause.
        if (FVisualization1 && !FVisualization1->Started())
            FVisualization1->Visualization()->Start();
        SafeArrayDestroy(samples);
        if (OnChangePlayPos)
            OnChangePlayPos(Sender, thousandths);
    } catch (...) {
    }
}
