// OpenAL, loaded when the sound engine first opens a device rather than at start-up, so that
// a run without sound never loads it and the audio back-end libraries it pulls in (see
// platform/foundation/LazyLibrary.h). Every call into OpenAL goes through openal().
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_OPENAL_FUNCTIONS(X) \
    X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext) \
    X(alcMakeContextCurrent) X(alcIsExtensionPresent) X(alcGetProcAddress) \
    X(alGenSources) X(alDeleteSources) X(alSourcei) X(alSourcef) X(alGetSourcei) \
    X(alSourcePlay) X(alSourcePause) X(alSourceStop) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) \
    X(alGenBuffers) X(alDeleteBuffers) X(alBufferData)
// clang-format on

namespace platform::audio {

struct OpenAlApi {
    STAGE_OPENAL_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// Loads OpenAL if it is not yet; null (the reason logged once) when it cannot be loaded.
const OpenAlApi* loadOpenal();
// OpenAL's functions, once loadOpenal() has answered them (an engine with a device has).
const OpenAlApi& openal();

}  // namespace platform::audio
