/*
 * Opens an audio file through libsndfile and hands out its samples as blocks of interleaved 16-bit
 * PCM, together with its duration, rate and channel data. OpenFile must succeed before seeking,
 * reading or querying; until then, and after CloseFile, those calls return AUDIO_E_NOTOPEN. One
 * object serves both as the reader and as the IAudioInfo it gives out. The public methods take
 * mutex_, since they share the file handle and its position.
 */
#include "services/audio/AudioFile.h"

#include "platform/com/Bstr.h"
#include "services/audio/TimeVariant.h"

#include <sndfile.h>

#include <cmath>
#include <sys/stat.h>

namespace audio {

// The channel count is the index, and each mask has as many bits set as there are channels: 6
// gives 0x3F. The table must keep kMaxChannels + 1 entries; counts outside it give 0.
LONG DefaultChannelMask(int channels) {
    static const LONG masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels >= 0 && channels <= kMaxChannels ? masks[channels] : 0;
}

namespace {

// Milliseconds of a time VARIANT of any numeric type.
bool Milliseconds(const VARIANT& v, int64_t& ms) {
    com::Variant copy;
    if (FAILED(VariantChangeType(&copy, &v, 0, VT_R8)))
        return false;
    const double d = copy.dblVal;
    // Infinity and NaN have no integer value, and casting them would be undefined.
    if (!std::isfinite(d))
        return false;
    ms = static_cast<int64_t>(d);
    return true;
}

} // namespace

CAudioFile::~CAudioFile() {
    CloseLocked();
}

HRESULT CAudioFile::set_VariantTypeRangeMode(LONG mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeMode_ = mode;
    return S_OK;
}

HRESULT CAudioFile::SetFormatVOX(LONG rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    voxRate_ = rate;
    return S_OK;
}

// The caller holds mutex_, except in the destructor. Calling it with no file open is harmless, and
// the fields go back to their closed state.
void CAudioFile::CloseLocked() {
    if (file_)
        sf_close(file_);
    file_ = nullptr;
    frames_ = 0;
    rate_ = channels_ = 0;
}

HRESULT CAudioFile::OpenFile(BSTR fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The previous file is closed first, so after a failed open the object is closed and does not
    // fall back to the old file.
    CloseLocked();
    const std::string path = com::BstrToUtf8(fileName);
    struct stat st {};
    // A folder or a device would open "successfully" and read nonsense.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return AUDIO_E_FORMAT;
    SF_INFO info{};
    // Raw VOX data has no header, so libsndfile must be told the format, rate and single channel.
    // For other files info stays zeroed and sf_open fills it in.
    if (voxRate_ > 0) {
        info.format = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
        info.samplerate = static_cast<int>(voxRate_);
        info.channels = 1;
    }
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    voxRate_ = 0; // for this opening only
    if (!f)
        return AUDIO_E_FORMAT;
    // The members are set only after these checks. An open file therefore has 1 to kMaxChannels
    // channels and a rate of at least kMinRate, which the divisions in the other methods rely on.
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate || info.frames < 0) {
        sf_close(f);
        return AUDIO_E_FORMAT;
    }
    file_ = f;
    frames_ = info.frames;
    rate_ = info.samplerate;
    channels_ = info.channels;
    return S_OK;
}

HRESULT CAudioFile::get_AudioInfo(IAudioInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return AUDIO_E_NOTOPEN;
    *info = static_cast<IAudioInfo*>(this);
    // The caller receives a reference of its own and must release it.
    AddRef();
    return S_OK;
}

HRESULT CAudioFile::SeekFileToMs(VARIANT position, LONG mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return AUDIO_E_NOTOPEN;
    int64_t ms = 0;
    if (mode != 3 || !Milliseconds(position, ms) || ms < 0)
        return E_INVALIDARG;
    // At 44100 Hz, 1500 ms is frame 1500 * 44100 / 1000 = 66150. Positions past the end are
    // clipped to it, so the next read returns an empty block.
    const int64_t frame = std::min<int64_t>(ms * rate_ / 1000, frames_);
    return sf_seek(file_, frame, SEEK_SET) < 0 ? E_FAIL : S_OK;
}

HRESULT CAudioFile::ReadFile(LONG bytes, SAFEARRAY** block) {
    if (!block)
        return E_POINTER;
    *block = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return AUDIO_E_NOTOPEN;
    if (bytes < 0 || bytes > kMaxBlockBytes)
        return E_INVALIDARG;
    const LONG frameBytes = channels_ * 2;
    // Rounds down to whole frames: 10 bytes of stereo, at 4 bytes a frame, become 2 frames or 4
    // samples. A request smaller than one frame gives an empty array and S_OK.
    std::vector<short> pcm(static_cast<size_t>(bytes / frameBytes) * channels_);
    const sf_count_t got =
        pcm.empty()
            ? 0
            : sf_readf_short(file_, pcm.data(), static_cast<sf_count_t>(pcm.size() / channels_));
    // Sized by what was decoded, not by what was asked for, so the last block of a file may be
    // shorter.
    const ULONG n = static_cast<ULONG>(got * frameBytes);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, n);
    if (!sa)
        return E_OUTOFMEMORY;
    if (n > 0) {
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        std::memcpy(data, pcm.data(), n);
        SafeArrayUnaccessData(sa);
    }
    *block = sa;
    return S_OK;
}

HRESULT CAudioFile::CloseFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    return S_OK;
}

HRESULT CAudioFile::get_Duration(VARIANT* value) {
    if (!value)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return AUDIO_E_NOTOPEN;
    // Multiplying before dividing keeps the milliseconds: 66150 frames at 44100 Hz give 1500, not
    // 1000.
    SetTimeVariant(rangeMode_, frames_ * 1000 / rate_, value);
    return S_OK;
}

// Stamps out the LONG getters with the same order of checks: pointer, lock, open file. The
// expression is evaluated under the lock.
#define AUDIO_INFO_GETTER(Name, Expr)                                                              \
    HRESULT CAudioFile::Name(LONG* value) {                                                        \
        if (!value)                                                                                \
            return E_POINTER;                                                                      \
        std::lock_guard<std::mutex> lock(mutex_);                                                  \
        if (!file_)                                                                                \
            return AUDIO_E_NOTOPEN;                                                                \
        *value = (Expr);                                                                           \
        return S_OK;                                                                               \
    }
AUDIO_INFO_GETTER(get_SampleRate, rate_)
AUDIO_INFO_GETTER(get_Channels, channels_)
AUDIO_INFO_GETTER(get_SampleSize, 16)
AUDIO_INFO_GETTER(get_ChannelsMask, DefaultChannelMask(channels_))
#undef AUDIO_INFO_GETTER

HRESULT CAudioFile::get_CompressRate(double* value) {
    // Written out by hand because its value is a double and the macro produces LONG getters.
    if (!value)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return AUDIO_E_NOTOPEN;
    *value = 1.0;
    return S_OK;
}

} // namespace audio
