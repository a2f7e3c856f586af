// A sound file read as 16-bit samples, on libsndfile (WAV, OGG Vorbis, FLAC and the other
// formats it reads). Mono and stereo files only; a file with more channels is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/UniqueFd.h"

struct sf_private_tag;

namespace platform::audio {

class SoundFile {
  public:
    // The opened file, or null (with a console line) when it cannot be read.
    static std::unique_ptr<SoundFile> open(const std::filesystem::path& path);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }

    // Up to `frames` frames from the current position, interleaved, into samples (resized
    // to what was read); false at the end.
    bool read(std::vector<int16_t>& samples, int64_t frames);
    // Back to the first frame.
    void rewind();
    // The whole file from the current position.
    std::vector<int16_t> readAll();

  private:
    SoundFile(UniqueFd fd, sf_private_tag* file, int channels, int sampleRate)
        : fd_(std::move(fd)), file_(file), channels_(channels), sampleRate_(sampleRate) {}

    UniqueFd fd_;  // the file's descriptor, which libsndfile reads but does not close
    sf_private_tag* file_;
    int channels_;
    int sampleRate_;
};

}  // namespace platform::audio
