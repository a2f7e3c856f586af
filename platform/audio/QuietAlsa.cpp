#include "platform/audio/QuietAlsa.h"

#include <dlfcn.h>

namespace platform::audio {
namespace {

void dropLine(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

QuietAlsa::QuietAlsa() {
    // The same ALSA that OpenAL's driver uses (loaded with it, or by it while opening).
    alsa_ = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa_ == nullptr) return;
    setHandler_ = reinterpret_cast<SetErrorHandler>(dlsym(alsa_, "snd_lib_error_set_handler"));
    if (setHandler_ != nullptr) setHandler_(&dropLine);
}

QuietAlsa::~QuietAlsa() {
    if (setHandler_ != nullptr) setHandler_(nullptr);
    if (alsa_ != nullptr) dlclose(alsa_);
}

}  // namespace platform::audio
