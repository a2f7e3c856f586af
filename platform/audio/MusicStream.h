// The background music: one file streamed into a few queued OpenAL buffers on one source,
// so a long track is never decoded whole. pump() refills the buffers that have played; the
// sound engine's audio thread calls it, independent of frames. Not thread-safe by itself:
// the engine serialises every call.
#pragma once

#include <AL/al.h>

#include <array>
#include <filesystem>
#include <memory>

#include "platform/audio/SoundFile.h"

namespace platform::audio {

class MusicStream {
  public:
    static constexpr int kBuffers = 4;
    static constexpr int64_t kFramesPerBuffer = 4096;

    MusicStream();
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Replaces what played before; false when the file cannot be read.
    bool play(const std::filesystem::path& path, bool loop);
    void pause();
    void resume();
    void stop();
    // Playing and not paused (also while a buffer runs dry between pumps).
    bool isPlaying() const { return state_ == State::Playing; }
    void setGain(float gain);
    // Refills played buffers; restarts the source if it ran dry; ends a track that is not looped.
    void pump();

  private:
    enum class State { Stopped, Playing, Paused };
    // Decodes the next block into the buffer; false at the end of a track that does not loop.
    bool fill(ALuint buffer);
    void unqueueAll();

    ALuint source_ = 0;
    std::array<ALuint, kBuffers> buffers_{};
    std::unique_ptr<SoundFile> file_;
    bool loop_ = false;
    State state_ = State::Stopped;
    std::vector<int16_t> block_;
};

}  // namespace platform::audio
