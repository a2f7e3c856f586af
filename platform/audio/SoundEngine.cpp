/*
 * Plays background music and short effects through one OpenAL context, or stays silent when there
 * is none. A deferred engine opens its device on the first openDeferred, hasDevice or
 * isBackgroundMusicPlaying call. Until then it records the music request and up to kEffectSources
 * effect plays, and starts them once the device opens. The music and effect calls take mutex_,
 * which the audio thread also holds while it pumps the music every 20 ms. A loopback engine has no
 * such thread and pumps the music inside render instead.
 */
#include "platform/audio/SoundEngine.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/audio/MusicStream.h"
#include "platform/audio/OpenAlLibrary.h"
#include "platform/audio/QuietAlsa.h"
#include "platform/audio/SoundFile.h"
#include "platform/foundation/Console.h"

namespace platform::audio {

namespace {

// Example: 1.7 gives 1.0, 0.4 stays 0.4, and -0.2 gives 0.
float clampGain(float volume) {
    return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN and below zero: silent
}

// Looks up an ALC extension entry point by name and casts it to the requested function-pointer
// type; the result is null when the name is unknown.
template <typename F>
F alcFunction(ALCdevice* device, const char* name) {
    return reinterpret_cast<F>(openal().alcGetProcAddress(device, name));
}

}  // namespace

// Builds a deferred engine and opens it at once; if no device opens, the engine is silent.
std::unique_ptr<SoundEngine> SoundEngine::openDefault() {
    std::unique_ptr<SoundEngine> engine = deferDefault();
    engine->openDeferred();
    return engine;
}

void SoundEngine::prepareProcess() {
    // The overwrite flag 0 keeps any value the environment already has.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

std::unique_ptr<SoundEngine> SoundEngine::deferDefault() {
    std::unique_ptr<SoundEngine> engine = silent();
    engine->deferred_ = true;
    return engine;
}

void SoundEngine::openDeferred() {
    if (!deferred_) return;
    // Cleared first, so the open is tried only once, even when no device is found.
    deferred_ = false;
    ALCdevice* device = nullptr;
    if (loadOpenal() != nullptr) {
        {
            // QuietAlsa lives only around alcOpenDevice, so ALSA's handler is restored as soon as
            // the open returns.
            QuietAlsa quiet;
            device = openal().alcOpenDevice(nullptr);
        }
        if (!device) Console::log("sound: no audio device; sound is silent");
    }
    if (device) {
        std::lock_guard lock(mutex_);
        device_ = device;
        // start can still fail and leave context_ null, in which case the recorded requests are
        // simply discarded below.
        start(nullptr);
        if (context_) {
            // The recorded music starts only if it was not stopped in the meantime, and a request
            // that was paused while silent starts paused.
            if (silentMusic_ != MusicState::Stopped && music_->play(waitingMusic_, waitingMusicLoops_)) {
                music_->setGain(musicVolume_);
                if (silentMusic_ == MusicState::Paused) music_->pause();
            }
            // Recorded effects replay in request order with their original ids, so the ids that
            // playEffect returned still work with stopEffect.
            for (const auto& [path, id] : waitingEffects_)
                playEffectNow(path, id);
        }
    }
    // Cleared on every path: from here on, the engine either plays directly or stays silent for
    // good, since deferred_ is now false.
    waitingMusic_.clear();
    waitingEffects_.clear();
}

bool SoundEngine::hasDevice() {
    openDeferred();
    return context_ != nullptr;
}

std::unique_ptr<SoundEngine> SoundEngine::openLoopback(int sampleRate) {
    // Falls back to a silent engine when OpenAL cannot load, the loopback extension is missing, or
    // its device does not open.
    if (loadOpenal() == nullptr || !openal().alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return silent();
    auto open = alcFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    ALCdevice* device = open ? open(nullptr) : nullptr;
    if (!device) return silent();
    // Requests stereo 16-bit output at the given rate, which matches the two samples per frame
    // that render allocates.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    return std::unique_ptr<SoundEngine>(new SoundEngine(device, attributes, true));
}

std::unique_ptr<SoundEngine> SoundEngine::silent() {
    return std::unique_ptr<SoundEngine>(new SoundEngine(nullptr, nullptr, false));
}

SoundEngine::SoundEngine(ALCdevice* device, const ALCint* attributes, bool loopback)
    : device_(device), loopback_(loopback) {
    if (device_) start(attributes);
}

void SoundEngine::start(const ALCint* attributes) {
    context_ = openal().alcCreateContext(device_, attributes);
    // On failure the context is destroyed and context_ stays null, so the engine behaves as silent
    // and music_ and the effect sources are never made.
    if (!context_ || !openal().alcMakeContextCurrent(context_)) {
        Console::log("sound: the audio device does not start; sound is silent");
        if (context_) openal().alcDestroyContext(context_);
        context_ = nullptr;
        return;
    }
    music_ = std::make_unique<MusicStream>();
    effects_.resize(kEffectSources);
    for (EffectSlot& slot : effects_) {
        openal().alGenSources(1, &slot.source);
        openal().alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    // A loopback engine refills its music when it renders.
    if (!loopback_) audioThread_ = std::thread([this] { audioLoop(); });
}

SoundEngine::~SoundEngine() {
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the lock, so the audio thread cannot miss it between its check
        // and its wait.
        stopping_ = true;
    }
    stopAudio_.notify_all();
    // The thread is joined before any OpenAL object is deleted, so it never pumps a destroyed
    // stream.
    if (audioThread_.joinable()) audioThread_.join();
    if (context_) {
        // The music stream is released while the context is still current, because its destructor
        // deletes its own source and buffers.
        music_.reset();
        for (EffectSlot& slot : effects_) {
            openal().alSourceStop(slot.source);
            openal().alDeleteSources(1, &slot.source);
        }
        // A cached 0 marks a file that could not be decoded, so there is nothing to delete for it.
        for (auto& [path, buffer] : buffers_)
            if (buffer) openal().alDeleteBuffers(1, &buffer);
        openal().alcMakeContextCurrent(nullptr);
        openal().alcDestroyContext(context_);
    }
    if (device_) openal().alcCloseDevice(device_);
}

void SoundEngine::audioLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        music_->pump();
        // wait_for releases the lock while it waits, so other calls run between pumps; the
        // destructor's notify ends the wait early.
        stopAudio_.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void SoundEngine::playBackgroundMusic(const std::filesystem::path& path, bool loop) {
    std::lock_guard lock(mutex_);
    if (!context_) {
        // Without a context only the music state is tracked, so isBackgroundMusicPlaying can still
        // answer. The path is kept only while the device may still open.
        silentMusic_ = MusicState::Playing;
        if (deferred_) {
            waitingMusic_ = path;
            waitingMusicLoops_ = loop;
        }
        return;
    }
    if (music_->play(path, loop)) music_->setGain(musicVolume_);
}

void SoundEngine::pauseBackgroundMusic() {
    std::lock_guard lock(mutex_);
    if (!context_) {
        if (silentMusic_ == MusicState::Playing) silentMusic_ = MusicState::Paused;
        return;
    }
    music_->pause();
}

void SoundEngine::resumeBackgroundMusic() {
    std::lock_guard lock(mutex_);
    if (!context_) {
        if (silentMusic_ == MusicState::Paused) silentMusic_ = MusicState::Playing;
        return;
    }
    music_->resume();
}

void SoundEngine::stopBackgroundMusic() {
    std::lock_guard lock(mutex_);
    if (!context_) {
        silentMusic_ = MusicState::Stopped;
        return;
    }
    music_->stop();
}

bool SoundEngine::isBackgroundMusicPlaying() {
    openDeferred();
    std::lock_guard lock(mutex_);
    // Calls openDeferred first, so asking the question opens a deferred device and the answer
    // comes from the real stream.
    return context_ ? music_->isPlaying() : silentMusic_ == MusicState::Playing;
}

void SoundEngine::setBackgroundMusicVolume(float volume) {
    std::lock_guard lock(mutex_);
    musicVolume_ = clampGain(volume);
    if (context_) music_->setGain(musicVolume_);
}

float SoundEngine::getBackgroundMusicVolume() const {
    std::lock_guard lock(mutex_);
    return musicVolume_;
}

ALuint SoundEngine::bufferFor(const std::filesystem::path& path) {
    // Cached by path string, failures included, so a file that does not decode is opened only
    // once.
    auto found = buffers_.find(path.string());
    if (found != buffers_.end()) return found->second;
    ALuint buffer = 0;
    if (auto file = SoundFile::open(path)) {
        std::vector<int16_t> samples = file->readAll();
        // The whole file is decoded into one buffer; an empty result leaves the buffer at 0.
        if (!samples.empty()) {
            openal().alGenBuffers(1, &buffer);
            openal().alBufferData(buffer, file->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                                  samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                                  file->sampleRate());
        }
    }
    buffers_.emplace(path.string(), buffer);
    return buffer;
}

// Returns the first source that is not playing. If all are playing, it returns the one with the
// lowest playId; for example, with 7, 3 and 9 playing, the slot holding 3 is taken.
SoundEngine::EffectSlot& SoundEngine::freeSlot() {
    EffectSlot* oldest = &effects_.front();
    for (EffectSlot& slot : effects_) {
        ALint state = 0;
        openal().alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) return slot;
        if (slot.playId < oldest->playId) oldest = &slot;
    }
    return *oldest;  // every source busy: the oldest play gives way
}

uint32_t SoundEngine::playEffect(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    // Every call takes a fresh id, even when nothing plays, so callers always get an id they can
    // pass to stopEffect.
    const uint32_t id = ++lastId_;
    if (context_) {
        playEffectNow(path, id);
    } else if (deferred_) {
        // More than there are sources: the oldest would have given way.
        if (waitingEffects_.size() == static_cast<size_t>(kEffectSources))
            waitingEffects_.erase(waitingEffects_.begin());
        waitingEffects_.emplace_back(path, id);
    }
    return id;
}

void SoundEngine::playEffectNow(const std::filesystem::path& path, uint32_t id) {
    ALuint buffer = bufferFor(path);
    // A buffer of 0 means the file could not be read or was empty, so nothing plays and no source
    // is taken.
    if (!buffer) return;
    EffectSlot& slot = freeSlot();
    // The source is stopped before its buffer is changed, because a playing source rejects a new
    // AL_BUFFER.
    openal().alSourceStop(slot.source);
    openal().alSourcei(slot.source, AL_BUFFER, static_cast<ALint>(buffer));
    openal().alSourcef(slot.source, AL_GAIN, effectsVolume_);
    openal().alSourcePlay(slot.source);
    // Recording the id lets stopEffect find this source. Once a newer play reuses the slot, the
    // old id no longer matches it.
    slot.playId = id;
}

void SoundEngine::stopEffect(uint32_t id) {
    std::lock_guard lock(mutex_);
    if (id == 0) return;
    // Stops the play whether it is still waiting for the device or already on a source.
    std::erase_if(waitingEffects_, [id](const auto& waiting) { return waiting.second == id; });
    for (EffectSlot& slot : effects_) {
        if (slot.playId != id) continue;
        openal().alSourceStop(slot.source);
        slot.playId = 0;
    }
}

void SoundEngine::setEffectsVolume(float volume) {
    std::lock_guard lock(mutex_);
    effectsVolume_ = clampGain(volume);
    for (EffectSlot& slot : effects_)
        openal().alSourcef(slot.source, AL_GAIN, effectsVolume_);
}

float SoundEngine::getEffectsVolume() const {
    std::lock_guard lock(mutex_);
    return effectsVolume_;
}

std::vector<int16_t> SoundEngine::render(int frames) {
    // Two interleaved samples per frame. A zero or negative count gives an empty vector, and a
    // silent or non-loopback engine returns zeros of the right length.
    std::vector<int16_t> samples(static_cast<size_t>(std::max(frames, 0)) * 2);
    if (!loopback_ || !context_ || frames <= 0) return samples;
    std::lock_guard lock(mutex_);
    auto renderSamples = alcFunction<LPALCRENDERSAMPLESSOFT>(device_, "alcRenderSamplesSOFT");
    // In blocks no longer than a music buffer, refilling the music between them.
    const int block = static_cast<int>(MusicStream::kFramesPerBuffer / 2);
    // Example: a kFramesPerBuffer of 4096 gives blocks of 2048 frames, so 5000 frames render as
    // 2048, 2048 and 904, with a music pump before each block.
    for (int done = 0; done < frames; done += block) {
        music_->pump();
        renderSamples(device_, samples.data() + static_cast<size_t>(done) * 2,
                      std::min(block, frames - done));
    }
    return samples;
}

}  // namespace platform::audio
