// Keeps ALSA's own error lines off standard error while the sound layer opens the audio device.
// Without a sound card ALSA prints several lines of configuration errors before OpenAL reports
// that there is no device; the sound layer's one line ("no audio device") says all of it.
#pragma once

namespace platform::audio {

class QuietAlsa {
  public:
    // Replaces ALSA's error handler with one that drops the lines (nothing without ALSA).
    QuietAlsa();
    // Gives ALSA its default handler back.
    ~QuietAlsa();
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    void* alsa_ = nullptr;
    SetErrorHandler setHandler_ = nullptr;
};

}  // namespace platform::audio
