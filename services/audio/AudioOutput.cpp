#include "services/audio/AudioOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;

// Plays nothing, but takes the bytes no faster than they would sound.
class NullOutput : public AudioOutput {
public:
    explicit NullOutput(const PcmFormat& f)
        : bytesPerSecond_(static_cast<int64_t>(f.rate) * f.FrameBytes()) {}
    bool Write(const uint8_t*, size_t bytes) override {
        // The clock starts with the first bytes, not at construction, so a pause before playing
        // does not count as time played.
        if (written_ == 0)
            start_ = Clock::now();
        written_ += static_cast<int64_t>(bytes);
        // A little ahead of the clock, as a device buffer would be.
        const auto due = start_ + std::chrono::microseconds(written_ * 1000000 / bytesPerSecond_) -
                         std::chrono::milliseconds(kAheadMs);
        // With 16-bit stereo at 44100 Hz a second is 176400 bytes. After 17640 bytes, 100 ms of
        // sound, the call returns 80 ms after the start; if that moment has passed, it returns at
        // once.
        std::this_thread::sleep_until(due);
        return true;
    }
    int64_t LatencyUs() override {
        if (written_ == 0)
            return 0;
        const int64_t playedUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
        const int64_t writtenUs = written_ * 1000000 / bytesPerSecond_;
        // If the writer falls behind, the clock overtakes the bytes written and the difference
        // turns negative; nothing is waiting then, so 0 is reported.
        return std::max<int64_t>(0, writtenUs - playedUs);
    }
    // Zero also marks the clock as not started: latency is 0 at once, and the next Write sets a
    // new start.
    void Flush() override { written_ = 0; }
    const char* Name() const override { return "null"; }

private:
    static constexpr int kAheadMs = 20;
    int64_t bytesPerSecond_;
    int64_t written_ = 0;
    Clock::time_point start_;
};

class PulseOutput : public AudioOutput {
public:
    // Takes ownership of the connection, which the destructor frees.
    explicit PulseOutput(pa_simple* s) : s_(s) {}
    ~PulseOutput() override { pa_simple_free(s_); }
    bool Write(const uint8_t* data, size_t bytes) override {
        int error = 0;
        return pa_simple_write(s_, data, bytes, &error) == 0;
    }
    int64_t LatencyUs() override {
        int error = 0;
        const pa_usec_t l = pa_simple_get_latency(s_, &error);
        // PulseAudio signals an error by the largest unsigned value, which would otherwise be
        // taken for a latency.
        return l == static_cast<pa_usec_t>(-1) ? 0 : static_cast<int64_t>(l);
    }
    void Flush() override {
        int error = 0;
        pa_simple_flush(s_, &error);
    }
    const char* Name() const override { return "pulse"; }

private:
    pa_simple* s_;
};

} // namespace

std::unique_ptr<AudioOutput> OpenNullOutput(const PcmFormat& format) {
    return std::make_unique<NullOutput>(format);
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const PcmFormat& format) {
    const char* forced = std::getenv("FOLIOPORT_AUDIO_OUTPUT");
    // Only the exact value "null" forces silence; other values are ignored and PulseAudio is
    // tried.
    if (forced && std::strcmp(forced, "null") == 0)
        return OpenNullOutput(format);
    pa_sample_spec spec{};
    switch (format.bits) {
    case 8:
        spec.format = PA_SAMPLE_U8;
        break;
    case 16:
        spec.format = PA_SAMPLE_S16LE;
        break;
    case 24:
        spec.format = PA_SAMPLE_S24LE;
        break;
    // 32 bits ends up here, as does any width not listed above.
    default:
        spec.format = PA_SAMPLE_S32LE;
        break;
    }
    spec.rate = static_cast<uint32_t>(format.rate);
    spec.channels = static_cast<uint8_t>(format.channels);
    int error = 0;
    // Fails at once when no server runs; the silent output keeps the clock then.
    pa_simple* s = pa_simple_new(nullptr, "Folioport", PA_STREAM_PLAYBACK, nullptr, "playback",
                                 &spec, nullptr, nullptr, &error);
    if (!s)
        return OpenNullOutput(format);
    return std::make_unique<PulseOutput>(s);
}

} // namespace audio
