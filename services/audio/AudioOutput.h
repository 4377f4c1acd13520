// Where the player's sound goes: the PulseAudio server (also served by PipeWire), or a silent
// output that keeps the same clock where no server answers (machines without sound, CI).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

struct PcmFormat {
    int rate = 0;
    int channels = 0;
    int bits = 0; // 8 (unsigned), 16, 24 (packed) or 32 signed
    int FrameBytes() const { return channels * bits / 8; }
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Blocks until the bytes are accepted, at about the speed they play.
    virtual bool Write(const uint8_t* data, size_t bytes) = 0;
    // Microseconds written but not yet heard.
    virtual int64_t LatencyUs() = 0;
    // Drops what is queued and not yet heard.
    virtual void Flush() = 0;
    virtual const char* Name() const = 0;
};

// The system's output; FOLIOPORT_AUDIO_OUTPUT=null (or no server) gives the silent one.
std::unique_ptr<AudioOutput> OpenAudioOutput(const PcmFormat& format);
std::unique_ptr<AudioOutput> OpenNullOutput(const PcmFormat& format);

} // namespace audio
