// SoundManager: the engine's one object for sound effects and the music and effect
// volumes, over the sound engine. It remembers the id of each effect file's last play, so
// a script stops an effect by its file. Volumes travel as percent (0 to 100 is what means
// something); the engine clamps them to [0, 1].
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio/SoundEngine.h"

class SoundManager {
  public:
    static SoundManager& getInstance();

    // The sound engine: the default audio device (silent without one), made on first use and
    // opened when the next frame begins (openWaitingDevice), so that opening it does not hold
    // up the frame that first asks for sound; what was asked for meanwhile starts then.
    static platform::audio::SoundEngine& engine();
    // Opens the default device the engine waits to open, if any; the frame loop calls it as
    // each frame begins.
    static void openWaitingDevice();
    // Puts an engine in place of the current one, and forgets the recorded effects (tests).
    static void setEngine(std::shared_ptr<platform::audio::SoundEngine> engine);

    void setVolume(int32_t percent);
    float getVolume() const;
    bool isSoundPlaying() const;
    void setEffectVolume(int32_t percent);
    float getEffectVolume() const;

    // Plays the bundle file (a path inside the bundle) once, recording the play's id under
    // the path in place of an earlier one.
    void playEffectSound(const std::string& path);
    // Stops the play recorded under the path; nothing when none is (the record stays).
    void stopEffectSound(const std::string& path);
    // Stops the music, then every recorded play (the records stay).
    void stopAllSound();

  private:
    std::unordered_map<std::string, uint32_t> effects_;
};
