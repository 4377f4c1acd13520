/*
 * Counts the audio samples that follow the wave format record, with the format read from the
 * buffer itself.
 */
#include "services/mediacore/MediaData.h"

namespace mediacore {

HRESULT CKivAudioData::get_SampleCount(LONG* samples) {
    if (!samples)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *samples = 0;
    if (dataSize_ < kWaveFormatSize)
        return S_FALSE;
    const BYTE* p = buffer_.get();
    // Little-endian: bytes 4 and 0 give 4, so 40 data bytes are 10 samples.
    const LONG blockAlign = p[12] | (p[13] << 8);
    if (blockAlign == 0)
        return S_FALSE;
    *samples = (dataSize_ - kWaveFormatSize) / blockAlign;
    return S_OK;
}

} // namespace mediacore
