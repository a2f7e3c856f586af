/*
 * Turns script sound names into files under the bundle's music folder and drives playback.
 * Background music goes straight to SoundManager::engine(), while effects, volumes and the playing
 * state go through SoundManager::getInstance(). musicFile is the single check on a name;
 * existingMusic adds a console message when that check fails. Music volume and state are read
 * through musicIsMuted, so while the view is in the background or resigning active the volume
 * reads 0 and writes are dropped. Effect volume is not affected by this.
 */
#include "classes/engine/api/BaseResSound.h"

#include <unistd.h>

#include <cmath>
#include <string>

#include "classes/engine/api/SoundManager.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/ViewStatus.h"
#include "platform/foundation/Console.h"

namespace {

constexpr const char* kMusicFolder = "music";

// The view status decides muting, not a flag kept here, so the answer changes as soon as
// BaseView's status changes.
bool musicIsMuted() {
    const int32_t status = BaseView::getViewStatus();
    return status == kViewStatusBackground || status == kViewStatusResigningActive;
}

// Rounds to nearest rather than truncating, so a product such as 49.9999 reads 50 instead of 49,
// and a percentage that was set reads back the same.
int32_t toPercent(float volume) {
    return static_cast<int32_t>(std::lround(volume * 100.0f));
}

// The music file for a name, or none after saying that it does not exist.
std::optional<std::filesystem::path> existingMusic(const ScriptString* name) {
    // Logs a console message naming the file only when a name was given but no usable file exists.
    // A null name fails silently.
    std::optional<std::filesystem::path> file = BaseResSound::musicFile(name);
    if (!file && name) platform::Console::log("播放的音乐文件不存在：" + name->utf8());
    return file;
}

}  // namespace

std::optional<std::filesystem::path> BaseResSound::musicFile(const ScriptString* name) {
    if (!name) return std::nullopt;
    // The bundle path is only a candidate. It is resolved and checked against the folder below,
    // because a name such as "../x" would otherwise reach outside the folder.
    std::optional<std::filesystem::path> path = OrvelAPI::bundlePath(std::string(kMusicFolder) + "/" + name->utf8());
    if (!path) return std::nullopt;
    std::error_code error;
    // canonical follows links and fails when the file does not exist, so a missing file ends here.
    const std::filesystem::path file = std::filesystem::canonical(*path, error);
    if (error) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::canonical(OrvelAPI::bundleRoot() / kMusicFolder, error);
    if (error) return std::nullopt;
    // For "../x" the relative path starts with "..", and an empty name gives the folder itself,
    // whose relative path is ".". Both are refused. An empty result, for paths that share no root,
    // is refused as well.
    const std::filesystem::path inside = file.lexically_relative(folder);
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
    // The file must be a regular file that the process can read, so a folder or an unreadable file
    // inside music is refused too.
    if (!std::filesystem::is_regular_file(file, error) || ::access(file.c_str(), R_OK) != 0) return std::nullopt;
    return file;
}

void BaseResSound::playSound(const ScriptString* name, int32_t /*loop: not used*/) {
    // The loop argument is ignored; music always loops.
    if (auto file = existingMusic(name)) SoundManager::engine().playBackgroundMusic(*file, true);
}

void BaseResSound::pauseSound() {
    SoundManager::engine().pauseBackgroundMusic();
}

void BaseResSound::resumeSound() {
    SoundManager::engine().resumeBackgroundMusic();
}

void BaseResSound::stopSound() {
    SoundManager::engine().stopBackgroundMusic();
}

int32_t BaseResSound::getVolume() {
    return musicIsMuted() ? 0 : toPercent(SoundManager::getInstance().getVolume());
}

void BaseResSound::setVolume(int32_t percent) {
    if (!musicIsMuted()) SoundManager::getInstance().setVolume(percent);
}

int32_t BaseResSound::getSoundState() {
    if (musicIsMuted()) return 0;
    // Muted and playing both give 0, so 0 does not prove that music is audible.
    return SoundManager::getInstance().isSoundPlaying() ? 0 : -1;
}

void BaseResSound::playEffectSound(const ScriptString* name) {
    // After the check succeeds, the effect is played by the relative "music/" name, not by the
    // resolved path.
    if (existingMusic(name)) SoundManager::getInstance().playEffectSound(std::string(kMusicFolder) + "/" + name->utf8());
}

void BaseResSound::stopEffectSound(const ScriptString* name) {
    // No existence check is needed to stop an effect; only a null name is skipped.
    if (name) SoundManager::getInstance().stopEffectSound(std::string(kMusicFolder) + "/" + name->utf8());
}

int32_t BaseResSound::getEffectVolume() {
    return toPercent(SoundManager::getInstance().getEffectVolume());
}

void BaseResSound::setEffectVolume(int32_t percent) {
    SoundManager::getInstance().setEffectVolume(percent);
}

void BaseResSound::stopAllSound() {
    SoundManager::getInstance().stopAllSound();
}
