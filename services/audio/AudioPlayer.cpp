/*
 * Plays PCM blocks by cutting them into short slices and writing these to an AudioOutput. Start
 * opens the output and launches Run on a thread; SendAudioArray then copies blocks into queue_,
 * and Run takes them one by one and passes each slice to PlayChunk, which measures, scales and
 * writes it. Client calls and the sound thread share their state under mutex_, and wake_ tells Run
 * of new blocks, pause and stop. Events are fired with the lock released, so a sink may call back
 * into the player. StopThread joins the thread before it touches the output.
 */
#include "services/audio/AudioPlayer.h"

#include "platform/com/Bstr.h"
#include "services/audio/TimeVariant.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;
// Length of the mono ring behind GetCurrentArray, and so the largest count it accepts: about 2 s
// at 8 kHz, 341 ms at 48 kHz.
constexpr size_t kRecent = 16384;
// Sound is written in slices this long, so pause, stop and volume act quickly.
constexpr int kSliceMs = 20;
// How long the player waits for a late block before it calls the play ended.
constexpr int kDrainWaitMs = 300;

// One sample as -1..1 from packed little-endian PCM.
float Sample(const uint8_t* p, int bits) {
    // Each width is divided by its negative full scale, so the lowest value gives exactly -1 and
    // the highest stays just under 1. In 16 bits, bytes 00 80 make 0x8000, which the cast turns
    // into -32768 and so -1.0.
    switch (bits) {
    case 8:
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
    case 24: {
        int32_t v = p[0] | p[1] << 8 | p[2] << 16;
        // Bit 23 is the sign of a packed 24-bit value; filling the top byte extends it. FF FF FF
        // becomes -1, not 16777215.
        if (v & 0x800000)
            v |= ~0xFFFFFF;
        return v / 8388608.0f;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v / 2147483648.0);
    }
    }
}

// Inverse of Sample, but scaled by the positive full scale so that 1.0 fits. The two are therefore
// not exact mirrors: -32768 reads as -1.0 and is written as -32767. PlayChunk skips this call at
// full volume, which leaves the bytes as they came.
void PutSample(uint8_t* p, int bits, float s) {
    s = std::clamp(s, -1.0f, 1.0f);
    switch (bits) {
    case 8:
        p[0] = static_cast<uint8_t>(std::lround(s * 127.0f) + 128);
        break;
    case 16: {
        const int16_t v = static_cast<int16_t>(std::lround(s * 32767.0f));
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    case 24: {
        const int32_t v = static_cast<int32_t>(std::lround(s * 8388607.0f));
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    }
    default: {
        // Computed in double because a float cannot hold 2147483647: it would round up to
        // 2147483648, and a sample of 1.0 would overflow.
        const int32_t v = static_cast<int32_t>(std::lround(static_cast<double>(s) * 2147483647.0));
        std::memcpy(p, &v, 4);
        break;
    }
    }
}

} // namespace

CAudioPlayer::CAudioPlayer() {
    events_ = AddConnectionPoint(_IAudioDXPlayerEvents::Iid);
}

// The thread uses this object's members and a joinable std::thread must not be destroyed, so it is
// joined first.
CAudioPlayer::~CAudioPlayer() {
    StopThread();
}

HRESULT CAudioPlayer::set_VariantTypeRangeMode(LONG mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeMode_ = mode;
    return S_OK;
}

// Run looks at the timer only after a slice, so the interval is a minimum: 50 ms fires about every
// 60 ms, and nothing fires while paused or idle. A deadline already set is not moved.
HRESULT CAudioPlayer::set_TimerInterval(LONG ms) {
    if (ms < 1)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    timerMs_ = ms;
    return S_OK;
}

// Mute, Pause and Continue act at once; Pause and Continue ignore the value. Any name is stored
// for GetAdditionalParam, except a Mute that does not convert to a boolean, which is refused
// before anything changes.
HRESULT CAudioPlayer::SetAdditionalParam(BSTR name, VARIANT value) {
    const std::string key = com::BstrToUtf8(name);
    std::lock_guard<std::mutex> lock(mutex_);
    if (key == "Mute") {
        com::Variant b;
        if (FAILED(VariantChangeType(&b, &value, 0, VT_BOOL)))
            return E_INVALIDARG;
        muted_ = b.boolVal != VARIANT_FALSE;
    } else if (key == "Pause") {
        paused_ = true;
    } else if (key == "Continue") {
        paused_ = false;
    }
    params_[key] = com::Variant(value);
    wake_.notify_all();
    return S_OK;
}

HRESULT CAudioPlayer::GetAdditionalParam(BSTR name, VARIANT* value) {
    if (!value)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = params_.find(com::BstrToUtf8(name));
    VariantInit(value);
    // An unknown name is no error: the caller gets an empty VARIANT and S_FALSE.
    return it == params_.end() ? S_FALSE : VariantCopy(value, &it->second);
}

HRESULT CAudioPlayer::Start(LONG rate, LONG channels, LONG bits, LONG) {
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return AUDIO_E_BADFORMAT;
    // The format is checked before this, so a refused Start leaves the current play running. The
    // old thread must be gone before output_, format_ and the counters are replaced, as it reads
    // some of them without the lock.
    StopThread();
    PcmFormat f{static_cast<int>(rate), static_cast<int>(channels), static_cast<int>(bits)};
    std::unique_ptr<AudioOutput> out = OpenAudioOutput(f);
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = f;
    output_ = std::move(out);
    outputName_ = output_->Name();
    queue_.clear();
    playedFrames_ = 0;
    latencyUs_ = 0;
    lastWrite_ = std::chrono::steady_clock::now();
    paused_ = false;
    stopping_ = false;
    running_ = true;
    recent_.assign(kRecent, 0.0f);
    recentAt_ = 0;
    peaks_.assign(static_cast<size_t>(channels), 0.0f);
    // Run blocks on mutex_ until Start returns, so it sees the complete new state.
    thread_ = std::thread([this] { Run(); });
    return S_OK;
}

// Ends the play and may be called when none is running. stopping_ stays set until the next Start.
void CAudioPlayer::StopThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    // Joined without the lock, since Run needs mutex_ to notice stopping_. Only after the join may
    // this thread call the output.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_)
        output_->Flush();
    output_.reset();
    queue_.clear();
    running_ = false;
}

HRESULT CAudioPlayer::Stop() {
    StopThread();
    return S_OK;
}

HRESULT CAudioPlayer::SendAudioArray(SAFEARRAY* block) {
    if (!block)
        return E_POINTER;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(block, 1, &lo);
    SafeArrayGetUBound(block, 1, &hi);
    const LONG n = hi - lo + 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // The order matters: format_ has zero frame bytes before the first Start, and testing running_
    // first avoids the division. Blocks that are empty, not made of bytes or not whole frames get
    // the same error as a stopped player.
    if (!running_ || n <= 0 || SafeArrayGetElemsize(block) != 1 || n % format_.FrameBytes() != 0)
        return AUDIO_E_NOTSTARTED;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(block, &data)))
        return E_FAIL;
    queue_.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    SafeArrayUnaccessData(block);
    wake_.notify_all();
    return S_OK;
}

// The caller holds mutex_. For 1600 frames at 8 kHz, 200 ms are written; with 50 ms latency and 20
// ms since the write, the result is 170 ms.
int64_t CAudioPlayer::PlayedMsLocked() const {
    if (format_.rate <= 0)
        return 0;
    // What was written, less what the device still held then, plus the time since.
    const int64_t writtenUs = playedFrames_ * 1000000 / format_.rate;
    const int64_t sinceUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - lastWrite_)
                                .count();
    // The time since the write counts only up to the latency, so the clock stops at the end of the
    // written sound when paused or out of blocks.
    const int64_t heardUs = writtenUs - latencyUs_ + std::min(sinceUs, latencyUs_);
    return std::max<int64_t>(0, heardUs / 1000);
}

HRESULT CAudioPlayer::get_CurrentTime(VARIANT* value) {
    if (!value)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    SetTimeVariant(rangeMode_, running_ ? PlayedMsLocked() : 0, value);
    return S_OK;
}

HRESULT CAudioPlayer::GetCurrentArray(LONG count, SAFEARRAY** samples) {
    if (!samples)
        return E_POINTER;
    *samples = nullptr;
    if (count < 0 || count > static_cast<LONG>(kRecent))
        return E_INVALIDARG;
    SAFEARRAY* sa = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(count));
    if (!sa)
        return E_OUTOFMEMORY;
    float* out = nullptr;
    SafeArrayAccessData(sa, reinterpret_cast<void**>(&out));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // recentAt_ is the oldest entry and the next to be overwritten, so the wanted samples end
        // just before it. With recentAt_ 10 and count 4, the indices are 6 to 9, oldest first.
        // Adding kRecent keeps the unsigned sum from going below zero.
        for (LONG i = 0; i < count; ++i)
            out[i] = recent_.empty() ? 0.0f : recent_[(recentAt_ + kRecent - count + i) % kRecent];
    }
    SafeArrayUnaccessData(sa);
    *samples = sa;
    return S_OK;
}

HRESULT CAudioPlayer::set_Volume(USHORT volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // 65535 gives exactly 1.0, the value PlayChunk tests for to leave samples untouched.
    gain_ = volume / 65535.0;
    return S_OK;
}

HRESULT CAudioPlayer::get_SampleRate(LONG* rate) {
    if (!rate)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *rate = running_ ? format_.rate : 0;
    return S_OK;
}

std::string CAudioPlayer::OutputName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputName_;
}

// Runs on the sound thread with the lock not held; `chunk` is scaled in place.
void CAudioPlayer::PlayChunk(std::vector<uint8_t>& chunk) {
    const int bytes = format_.bits / 8;
    const int channels = format_.channels;
    const size_t frames = chunk.size() / format_.FrameBytes();
    double gain;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Read once per slice, so a volume or mute change is heard from the next slice on. Peaks
        // and the ring take the samples before scaling and keep showing the sound while it is
        // muted.
        gain = muted_ ? 0.0 : gain_;
        for (size_t f = 0; f < frames; ++f) {
            float mono = 0;
            for (int c = 0; c < channels; ++c) {
                uint8_t* p = chunk.data() + (f * channels + c) * bytes;
                const float s = Sample(p, format_.bits);
                mono += s;
                peaks_[c] = std::max(peaks_[c], std::fabs(s));
                if (gain != 1.0)
                    PutSample(p, format_.bits, static_cast<float>(s * gain));
            }
            recent_[recentAt_] = mono / channels;
            recentAt_ = (recentAt_ + 1) % kRecent;
        }
    }
    // Written without the lock, as Write blocks for about the length of the slice and client calls
    // would wait with it.
    output_->Write(chunk.data(), chunk.size());
    // Outputs are not safe for calls from two threads: the latency is read here, on the
    // sound thread, and the clock works from it.
    const int64_t latency = output_->LatencyUs();
    std::lock_guard<std::mutex> lock(mutex_);
    // These three change together under the lock, because PlayedMsLocked combines them.
    playedFrames_ += static_cast<int64_t>(frames);
    latencyUs_ = latency;
    lastWrite_ = std::chrono::steady_clock::now();
}

void CAudioPlayer::Run() {
    auto nextTimer = Clock::now();
    auto fireTimer = [this, &nextTimer] {
        if (Clock::now() < nextTimer)
            return;
        LONGLONG samples;
        std::vector<float> peaks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted from now and not from the missed deadline, so a delay does not cause a burst
            // of timer events.
            nextTimer = Clock::now() + std::chrono::milliseconds(timerMs_);
            samples = playedFrames_;
            peaks = peaks_;
            std::fill(peaks_.begin(), peaks_.end(), 0.0f);
        }
        // Each delivery makes its own array: a queued call runs after this one returned.
        events_->FireTo<_IAudioDXPlayerEvents>([samples, peaks](_IAudioDXPlayerEvents* sink) {
            SAFEARRAY* levels = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(peaks.size()));
            float* out = nullptr;
            SafeArrayAccessData(levels, reinterpret_cast<void**>(&out));
            std::copy(peaks.begin(), peaks.end(), out);
            SafeArrayUnaccessData(levels);
            sink->OnTimer(samples, levels);
            SafeArrayDestroy(levels);
        });
    };

    // playedFrames_ stays above zero after the first sound, so this flag is what keeps OnEndPlay
    // from repeating every 300 ms on an empty queue.
    bool endReported = false;
    for (;;) {
        std::vector<uint8_t> block;
        bool requestMore = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Paused, or nothing played yet, or the end already told: wait as long as it
            // takes. After sound has played, an empty queue waits a little for a late block;
            // when none comes the play has ended.
            for (;;) {
                if (stopping_)
                    return;
                if (!paused_ && !queue_.empty())
                    break;
                if (paused_ || playedFrames_ == 0 || endReported) {
                    wake_.wait(lock);
                    continue;
                }
                if (wake_.wait_for(lock, std::chrono::milliseconds(kDrainWaitMs),
                                   [this] { return stopping_ || paused_ || !queue_.empty(); }))
                    continue;
                lock.unlock();
                // Let the device finish what it holds before the end is told.
                std::this_thread::sleep_for(std::chrono::microseconds(output_->LatencyUs()));
                events_->FireTo<_IAudioDXPlayerEvents>(
                    [](_IAudioDXPlayerEvents* sink) { sink->OnEndPlay(); });
                lock.lock();
                endReported = true;
            }
            endReported = false;
            block = std::move(queue_.front());
            queue_.pop_front();
            // Asked for when the last block is taken, not when it has played, so the client has
            // that block's whole length to send the next.
            requestMore = queue_.empty();
        }
        // Outside the lock: a sink without an apartment is called on this thread and feeds us.
        if (requestMore)
            events_->FireTo<_IAudioDXPlayerEvents>(
                [](_IAudioDXPlayerEvents* sink) { sink->OnRequestOnLoadArray(); });
        // Dividing before multiplying by the frame size keeps slices to whole frames: 11025 Hz
        // gives 220 frames, not 220.5.
        const size_t slice =
            static_cast<size_t>(format_.rate) * kSliceMs / 1000 * format_.FrameBytes();
        for (size_t at = 0; at < block.size();) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Checked before each slice, so a pause takes hold in the middle of a block and
                // Continue resumes at the same place. A stop also ends a paused play.
                wake_.wait(lock, [this] { return stopping_ || !paused_; });
                if (stopping_)
                    return;
            }
            const size_t n = std::min(slice, block.size() - at);
            std::vector<uint8_t> chunk(block.begin() + static_cast<long>(at),
                                       block.begin() + static_cast<long>(at + n));
            PlayChunk(chunk);
            at += n;
            fireTimer();
        }
        // Told when the block's last slice is written; the device may still hold some of it.
        events_->FireTo<_IAudioDXPlayerEvents>(
            [](_IAudioDXPlayerEvents* sink) { sink->OnEndArrayPlay(); });
    }
}

} // namespace audio
