// Sound files made by the tests: a sine of known frequency and length.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace audiotest {

// Writes `seconds` of a sine at `hz` in the given libsndfile format; false when it fails.
inline bool WriteSine(const std::string& path, int format, int rate, int channels, double hz,
                      double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const auto frames = static_cast<sf_count_t>(rate * seconds);
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<short>(20000 * std::sin(2 * M_PI * hz * i / rate));
    const bool ok = sf_writef_short(f, pcm.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// The strength of `hz` in `samples` (one DFT bin), against the mean strength of others.
inline double ToneStrength(const std::vector<float>& samples, int rate, double hz) {
    auto bin = [&](double f) {
        double re = 0, im = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            re += samples[i] * std::cos(2 * M_PI * f * i / rate);
            im += samples[i] * std::sin(2 * M_PI * f * i / rate);
        }
        return std::hypot(re, im);
    };
    return bin(hz) / (0.5 * (bin(hz * 2.7) + bin(hz * 0.37)) + 1e-9);
}

} // namespace audiotest
