#include "platform/audio/MusicStream.h"

namespace platform::audio {

MusicStream::MusicStream() {
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
}

MusicStream::~MusicStream() {
    stop();
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
}

void MusicStream::unqueueAll() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
}

bool MusicStream::fill(ALuint buffer) {
    if (!file_) return false;
    if (!file_->read(block_, kFramesPerBuffer)) {
        if (!loop_) return false;
        file_->rewind();
        if (!file_->read(block_, kFramesPerBuffer)) return false;  // an empty file
    }
    alBufferData(buffer, file_->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block_.data(),
                 static_cast<ALsizei>(block_.size() * sizeof(int16_t)), file_->sampleRate());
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
        alSourceQueueBuffers(source_, 1, &buffer);
        ++queued;
    }
    if (queued == 0) {
        file_.reset();
        return false;
    }
    alSourcePlay(source_);
    state_ = State::Playing;
    return true;
}

void MusicStream::pause() {
    if (state_ != State::Playing) return;
    alSourcePause(source_);
    state_ = State::Paused;
}

void MusicStream::resume() {
    if (state_ != State::Paused) return;
    alSourcePlay(source_);
    state_ = State::Playing;
}

void MusicStream::stop() {
    unqueueAll();
    file_.reset();
    state_ = State::Stopped;
}

void MusicStream::setGain(float gain) {
    alSourcef(source_, AL_GAIN, gain);
}

void MusicStream::pump() {
    if (state_ != State::Playing) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    bool more = true;
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (more && (more = fill(buffer))) alSourceQueueBuffers(source_, 1, &buffer);
    }
    ALint queued = 0, sourceState = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_SOURCE_STATE, &sourceState);
    if (queued == 0) {
        stop();  // the track ended
    } else if (sourceState != AL_PLAYING) {
        alSourcePlay(source_);  // ran dry before this pump: go on
    }
}

}  // namespace platform::audio
