// Sound test helpers: tone files written with libsndfile, and the loudness of what a
// loopback engine renders next.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/audio/SoundEngine.h"

namespace fixtures {

constexpr int kToneRate = 44100;
constexpr int kQuiet = 300;  // a few percent of the tone: what is left of a fade to silence

// A 440 Hz tone at half amplitude, mono, in the format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
inline void writeTone(const std::filesystem::path& path, int format, double seconds) {
    SF_INFO info{};
    info.samplerate = kToneRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    std::vector<float> samples(static_cast<size_t>(seconds * kToneRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / kToneRate));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

inline int peak(const std::vector<int16_t>& samples) {
    int most = 0;
    for (int16_t s : samples)
        most = std::max(most, std::abs(static_cast<int>(s)));
    return most;
}

// The peak of the next tenth of a second, after the mixer has taken up what changed (a
// stop or a volume change fades over its first update).
inline int nextPeak(platform::audio::SoundEngine& engine) {
    std::vector<int16_t> samples = engine.render(kToneRate / 10);
    return peak(std::vector<int16_t>(samples.begin() + 2 * 2048, samples.end()));
}

}  // namespace fixtures
