// Plays one sound file through the audio services: the reader decodes blocks, the player plays
// them and reports progress; positions are thousandths of the file's duration.
#pragma once

#include "components/audio/KivAudioVisualization.h"
#include "platform/com/ComPtr.h"
#include "platform/vcl/Classes.h"

#include <functional>
#include <string>

// The player object that is the Sender of the play events.
class TKivAudioPlayerObject : public TObject {
public:
    com::ComPtr<IAudioDXPlayer3> Player;
};

class TKivAudioPlayer : public TComponent {
public:
    explicit TKivAudioPlayer(TComponent* AOwner);
    ~TKivAudioPlayer() override;

    // The services could not be created: every operation then does nothing.
    bool Available() const { return FFile && FPlayerObject->Player; }

    TKivAudioSpectrum* Visualization() const { return FVisualization; }
    void SetVisualization(TKivAudioSpectrum* Value);
    TKivAudioLevels* Visualization1() const { return FVisualization1; }
    void SetVisualization1(TKivAudioLevels* Value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);
    bool Mute() const { return FMute; }
    void SetMute(bool Value);
    unsigned short Volume() const { return FVolume; }
    void SetVolume(unsigned short Value);
    int CountMSec() const { return FCountMSec; }
    int CurrentTime() const { return static_cast<int>(FStartOffset + FPlayPosition); }
    int Status() const { return FStatus; }
    int VoxFrequency = -1;

    TNotifyEvent OnPlayBegin;
    std::function<void(TObject* Sender, int lPercent)> OnChangePlayPos;
    TNotifyEvent OnStopPlay;
    std::function<void(TObject* Sender, const std::string& DirName)> OnNotLoad;

    HRESULT Play(int position);
    void Pause();
    void Stop();
    HRESULT Seek(int position);
    void SetAudioSetting(int channels, int mask);
    void SetCalibratePosition(int a, int b);
    void SetRoomSize(int width, int height);

    TKivAudioPlayerObject* AudioPlayer() const { return FPlayerObject; }
    int BlockSize() const { return FBlockSize; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    class Events;
    friend class Events;
    void EndBlockPlay();
    void RequestOnLoadBlock();
    void AdviseEvents();
    void UnadviseEvents();
    HRESULT StartNewPlay();
    void EndPlay();
    void Timer(TObject* Sender);
    void LoadPlayBuffer();
    HRESULT StartPlayer(bool fallback);
    HRESULT StartWithFallback();
    // After a successful start: the volume, the first blocks, the playing state.
    void SoundStarted();
    int64_t DurationMs();
    int Thousandths();
    void SendParam(const char* name, const VARIANT& value);
    void ApplySetting();

    com::ComPtr<IAudioFile3> FFile;
    TKivAudioPlayerObject* FPlayerObject; // owned
    Events* FEvents = nullptr;            // counted
    DWORD FCookie = 0;
    bool FComInitialized = false;

    TKivAudioSpectrum* FVisualization = nullptr;
    TKivAudioLevels* FVisualization1 = nullptr;
    std::string FFileName;
    bool FMute = false;
    unsigned short FVolume = 50000;
    int FCountMSec = 0;
    int FStatus = 0;
    int FBlockSize = 0;
    int64_t FPlayPosition = 0;
    int64_t FStartOffset = 0;
    int FChannelsOverride = -1;
    int FChannelsMaskOverride = -1;
    bool FRestartPending = false;
};
