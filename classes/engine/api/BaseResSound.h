// The sound rows of BaseRes: background music played from the bundle's "music" folder
// straight on the sound engine, and effects and volumes through the SoundManager. A name
// is a file inside the bundle's "music" folder; one that is missing, or that would lead
// outside that folder, plays nothing and says so on the console. While the game is in the
// background or resigning active, the music volume reads 0 and is not changed.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

class ScriptString;

class BaseResSound {
  public:
    // The file "music/" + name of the bundle, when it exists, can be read and lies inside
    // the bundle's music folder (links followed).
    static std::optional<std::filesystem::path> musicFile(const ScriptString* name);

    // Plays the music looped (the loop argument is not used).
    static void playSound(const ScriptString* name, int32_t loop);
    static void pauseSound();
    static void resumeSound();
    static void stopSound();
    // The music volume in percent, rounded to nearest, so a value set reads back the same.
    static int32_t getVolume();
    static void setVolume(int32_t percent);
    // 0 while music plays (or while in the background), else -1.
    static int32_t getSoundState();

    static void playEffectSound(const ScriptString* name);
    static void stopEffectSound(const ScriptString* name);
    static int32_t getEffectVolume();
    static void setEffectVolume(int32_t percent);
    static void stopAllSound();
};
