/*
 * Backs the sound manager with one process-wide engine slot, filled lazily with a deferred default
 * engine on first use and replaceable through setEngine. Every volume, music and effect call goes
 * through engine(), so none of them needs the slot to be filled first. The effects map keys each
 * bundle path to the id of its latest play, and both stop operations read those ids.
 */
#include "classes/engine/api/SoundManager.h"

#include "classes/engine/core/OrvelAPI.h"

using platform::audio::SoundEngine;

namespace {

// A function-local static, so the slot exists on first use whatever the order of static
// initialization.
std::shared_ptr<SoundEngine>& currentEngine() {
    static std::shared_ptr<SoundEngine> engine;
    return engine;
}

// Example: 50 becomes 0.5; values outside 0 to 100 pass through unchanged.
float fromPercent(int32_t percent) {
    return static_cast<float>(percent) / 100.0f;
}

}  // namespace

SoundManager& SoundManager::getInstance() {
    static SoundManager* instance = new SoundManager();  // never destroyed
    return *instance;
}

SoundEngine& SoundManager::engine() {
    std::shared_ptr<SoundEngine>& engine = currentEngine();
    // Only the first call fills the slot; the engine is not opened here but later, by
    // openWaitingDevice.
    if (!engine) engine = SoundEngine::deferDefault();
    return *engine;
}

void SoundManager::openWaitingDevice() {
    // Does nothing while the slot is empty, so it never creates an engine.
    if (const std::shared_ptr<SoundEngine>& engine = currentEngine()) engine->openDeferred();
}

void SoundManager::setEngine(std::shared_ptr<SoundEngine> engine) {
    currentEngine() = std::move(engine);
    // The recorded ids belong to the replaced engine, so they are dropped with it.
    getInstance().effects_.clear();
}

void SoundManager::setVolume(int32_t percent) {
    engine().setBackgroundMusicVolume(fromPercent(percent));
}

float SoundManager::getVolume() const {
    return engine().getBackgroundMusicVolume();
}

bool SoundManager::isSoundPlaying() const {
    return engine().isBackgroundMusicPlaying();
}

void SoundManager::setEffectVolume(int32_t percent) {
    engine().setEffectsVolume(fromPercent(percent));
}

float SoundManager::getEffectVolume() const {
    return engine().getEffectsVolume();
}

void SoundManager::playEffectSound(const std::string& path) {
    std::optional<std::filesystem::path> file = OrvelAPI::bundlePath(path);
    // A path that bundlePath rejects still plays with an empty path, and its id is still recorded.
    effects_[path] = engine().playEffect(file ? *file : std::filesystem::path());
}

void SoundManager::stopEffectSound(const std::string& path) {
    auto found = effects_.find(path);
    if (found != effects_.end()) engine().stopEffect(found->second);
}

void SoundManager::stopAllSound() {
    engine().stopBackgroundMusic();
    // Records are not cleared, so a later stopEffectSound on the same path stops that id again.
    for (const auto& [path, id] : effects_)
        engine().stopEffect(id);
}
