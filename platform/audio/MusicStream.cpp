/*
 * Streams one track through kBuffers OpenAL buffers queued on a single source. play fills and
 * queues as many buffers as the file provides, pump unqueues the played ones and refills them, and
 * stop empties the queue and drops the file. state_ is kept apart from the source's own state, so
 * a source that ran dry still counts as playing until pump restarts or ends it.
 */
#include "platform/audio/MusicStream.h"

#include "platform/audio/OpenAlLibrary.h"

namespace platform::audio {

MusicStream::MusicStream() {
    openal().alGenSources(1, &source_);
    openal().alGenBuffers(kBuffers, buffers_.data());
    openal().alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
}

MusicStream::~MusicStream() {
    stop();
    openal().alDeleteSources(1, &source_);
    openal().alDeleteBuffers(kBuffers, buffers_.data());
}

void MusicStream::unqueueAll() {
    openal().alSourceStop(source_);
    // After the stop, setting AL_BUFFER to 0 releases every queued buffer, so the next play can
    // refill and queue them again.
    openal().alSourcei(source_, AL_BUFFER, 0);
}

bool MusicStream::fill(ALuint buffer) {
    if (!file_) return false;
    // A failed read ends a track that does not loop, while a looping track rewinds and tries one
    // more read.
    if (!file_->read(block_, kFramesPerBuffer)) {
        if (!loop_) return false;
        file_->rewind();
        if (!file_->read(block_, kFramesPerBuffer)) return false;  // an empty file
    }
    openal().alBufferData(buffer, file_->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                          block_.data(), static_cast<ALsizei>(block_.size() * sizeof(int16_t)),
                          file_->sampleRate());
    return true;
}

bool MusicStream::play(const std::filesystem::path& path, bool loop) {
    stop();
    file_ = SoundFile::open(path);
    if (!file_) return false;
    loop_ = loop;
    int queued = 0;
    for (ALuint buffer : buffers_) {
        if (!fill(buffer)) break;
        openal().alSourceQueueBuffers(source_, 1, &buffer);
        ++queued;
    }
    // Nothing could be queued, so the file is dropped and the state stays Stopped, as stop left
    // it.
    if (queued == 0) {
        file_.reset();
        return false;
    }
    openal().alSourcePlay(source_);
    state_ = State::Playing;
    return true;
}

void MusicStream::pause() {
    if (state_ != State::Playing) return;
    openal().alSourcePause(source_);
    state_ = State::Paused;
}

void MusicStream::resume() {
    if (state_ != State::Paused) return;
    openal().alSourcePlay(source_);
    state_ = State::Playing;
}

void MusicStream::stop() {
    unqueueAll();
    file_.reset();
    state_ = State::Stopped;
}

void MusicStream::setGain(float gain) {
    openal().alSourcef(source_, AL_GAIN, gain);
}

void MusicStream::pump() {
    if (state_ != State::Playing) return;
    ALint processed = 0;
    openal().alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    bool more = true;
    while (processed-- > 0) {
        ALuint buffer = 0;
        openal().alSourceUnqueueBuffers(source_, 1, &buffer);
        // Once a fill fails, the remaining processed buffers are still unqueued but not refilled.
        // The queue then drains, and the check below stops the track once it is empty.
        if (more && (more = fill(buffer))) openal().alSourceQueueBuffers(source_, 1, &buffer);
    }
    ALint queued = 0, sourceState = 0;
    openal().alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    openal().alGetSourcei(source_, AL_SOURCE_STATE, &sourceState);
    if (queued == 0) {
        stop();  // the track ended
    } else if (sourceState != AL_PLAYING) {
        openal().alSourcePlay(source_);  // ran dry before this pump: go on
    }
}

}  // namespace platform::audio
