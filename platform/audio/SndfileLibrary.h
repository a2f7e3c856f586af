// libsndfile, loaded when the first sound file is read rather than at start-up, so that a run
// without sound (or without a sound card) never loads it and its codec libraries (see
// platform/foundation/LazyLibrary.h). Every call into libsndfile goes through sndfile().
#pragma once

#include <sndfile.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_SNDFILE_FUNCTIONS(X) \
    X(sf_open_fd) X(sf_close) X(sf_strerror) X(sf_readf_short) X(sf_seek)
// clang-format on

namespace platform::audio {

struct SndfileApi {
    STAGE_SNDFILE_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// libsndfile's functions, the library loaded on the first call; null (the reason logged once)
// when it cannot be loaded.
const SndfileApi* sndfile();

}  // namespace platform::audio
