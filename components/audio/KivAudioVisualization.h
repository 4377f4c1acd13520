// The two sound displays the audio player feeds: a spectrum of the sounding samples and a
// level meter that, once started, follows a player on its own.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "services/interfaces/Audio.h"

#include <vector>

// Bars of the spectrum of the last samples it was sent (VT_R4, mono); a null array clears it.
class TKivAudioSpectrum : public TCustomControl {
public:
    explicit TKivAudioSpectrum(TComponent* AOwner);
    ~TKivAudioSpectrum() override;
    IAudioVisualization3Type2* Visualization() const;

    int BandCount = 32;
    TColor BarColor = 0x40C040;
    // Band heights 0..1 of the last array, lowest frequencies first.
    const std::vector<double>& Bands() const { return FBands; }
    void SendAudioArray(SAFEARRAY* samples);

protected:
    void Paint() override;

private:
    class Sink;
    Sink* FSink; // counted
    std::vector<double> FBands;
};

// Peak levels of a player, read by its own timer while started.
class TKivAudioLevels : public TCustomControl {
public:
    explicit TKivAudioLevels(TComponent* AOwner);
    ~TKivAudioLevels() override;
    IAudioVisualization* Visualization() const;

    void SetPlayer(IAudioDXPlayer3* player) { FPlayer = player; }
    void Start();
    void Stop();
    bool Started() const { return FTimer->Enabled(); }
    // Reads the player once (the timer does it every 50 ms).
    void Sample();
    double Level() const { return FLevel; }

protected:
    void Paint() override;

private:
    class Sink;
    Sink* FSink; // counted
    com::ComPtr<IAudioDXPlayer3> FPlayer;
    TTimer* FTimer;
    double FLevel = 0;
};
