// The sound engine: one background music track and any number of short effects, with a
// music volume and an effect volume from 0 to 1, on OpenAL Soft.
//
// Every effect play answers a new id (a counter, never reused), tied to the source that
// plays it: stopping an id whose sound has ended, or whose source now plays a newer
// effect, does nothing. Effects are decoded once per file and kept. Volumes are clamped to
// [0, 1].
//
// Without an audio device the engine is silent: it still answers ids, keeps the volumes
// and follows the music's state (playing, paused, stopped), so callers cannot tell.
//
// The music is refilled on a small audio thread of the engine's own, so it goes on while
// frames stop. A loopback engine (tests) renders its mix on demand through render(), and
// refills the music there instead. Calls come from the main thread; the audio thread
// shares the engine's lock.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {

class MusicStream;

class SoundEngine {
  public:
    static constexpr int kEffectSources = 24;

    // The default audio device (the driver comes from OpenAL's own configuration, such as
    // ALSOFT_DRIVERS); silent when none opens.
    static std::unique_ptr<SoundEngine> openDefault();
    // A device that mixes only when render() asks: stereo 16-bit at the sample rate.
    static std::unique_ptr<SoundEngine> openLoopback(int sampleRate);
    static std::unique_ptr<SoundEngine> silent();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    bool hasDevice() const { return context_ != nullptr; }

    // Music: a file played on its own source, looped or once.
    void playBackgroundMusic(const std::filesystem::path& path, bool loop);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;

    // Effects: played once each; the id stops that play only.
    uint32_t playEffect(const std::filesystem::path& path);
    void stopEffect(uint32_t id);
    void setEffectsVolume(float volume);
    float getEffectsVolume() const;

    // Loopback engines: mixes the next frames (interleaved stereo), refilling the music first.
    std::vector<int16_t> render(int frames);

  private:
    struct EffectSlot {
        ALuint source = 0;
        uint32_t playId = 0;  // the play the source holds; 0 when none
    };
    enum class MusicState { Stopped, Playing, Paused };

    SoundEngine(ALCdevice* device, const ALCint* attributes, bool loopback);
    ALuint bufferFor(const std::filesystem::path& path);
    EffectSlot& freeSlot();
    void audioLoop();

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;

    mutable std::mutex mutex_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    uint32_t lastId_ = 0;
    MusicState silentMusic_ = MusicState::Stopped;  // the music's state without a device
    std::unique_ptr<MusicStream> music_;
    std::vector<EffectSlot> effects_;
    std::map<std::string, ALuint> buffers_;  // decoded effects by file path; 0 for unreadable

    std::condition_variable stopAudio_;
    bool stopping_ = false;
    std::thread audioThread_;
};

}  // namespace platform::audio
