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
//
// The default device may be opened later than the engine is made (loading the audio
// libraries and asking the sound server costs more than a frame): until then the engine
// answers as a silent one and remembers the music and the effects asked for, which start
// when the device does.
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
#include <utility>
#include <vector>

namespace platform::audio {

class MusicStream;

class SoundEngine {
  public:
    static constexpr int kEffectSources = 24;

    // Keeps OpenAL's own log lines off standard error (the engine says what matters, such as
    // "no audio device", itself) unless ALSOFT_LOGLEVEL was set. Sets the environment, which
    // OpenAL reads when it starts: called first thing in main, before any other thread runs.
    static void prepareProcess();

    // The default audio device (the driver comes from OpenAL's own configuration, such as
    // ALSOFT_DRIVERS); silent when none opens.
    static std::unique_ptr<SoundEngine> openDefault();
    // The default audio device, opened by openDeferred(), or at once by a question only the
    // device can answer (hasDevice, isBackgroundMusicPlaying).
    static std::unique_ptr<SoundEngine> deferDefault();
    // Opens the device of deferDefault() and starts what was asked for meanwhile; does
    // nothing for any other engine or once done.
    void openDeferred();
    // A device that mixes only when render() asks: stereo 16-bit at the sample rate.
    static std::unique_ptr<SoundEngine> openLoopback(int sampleRate);
    static std::unique_ptr<SoundEngine> silent();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    bool hasDevice();

    // Music: a file played on its own source, looped or once.
    void playBackgroundMusic(const std::filesystem::path& path, bool loop);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    // Whether the music plays: a file the device cannot play is not playing.
    bool isBackgroundMusicPlaying();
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
    // Makes the context, the sources and the audio thread for device_.
    void start(const ALCint* attributes);
    void playEffectNow(const std::filesystem::path& path, uint32_t id);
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

    // Until a deferred device opens: the music last asked for and the effects waiting.
    bool deferred_ = false;
    std::filesystem::path waitingMusic_;
    bool waitingMusicLoops_ = false;
    std::vector<std::pair<std::filesystem::path, uint32_t>> waitingEffects_;

    std::condition_variable stopAudio_;
    bool stopping_ = false;
    std::thread audioThread_;
};

}  // namespace platform::audio
