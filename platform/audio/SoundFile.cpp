/*
 * Opens a sound through libsndfile on a descriptor it first opened itself as a regular file,
 * checks for one or two channels and a positive sample rate, and wraps the descriptor and the
 * libsndfile handle in a SoundFile. The object keeps the descriptor while libsndfile reads from
 * it, and the destructor closes only the libsndfile handle. read fills a caller's buffer with
 * interleaved 16-bit frames and resizes it to what came back; readAll repeats read block by block
 * until the end.
 */
#include "platform/audio/SoundFile.h"

#include "platform/audio/SndfileLibrary.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"

namespace platform::audio {

std::unique_ptr<SoundFile> SoundFile::open(const std::filesystem::path& path) {
    const SndfileApi* api = sndfile();
    // Without the libsndfile API the answer is null, and no console line is written.
    if (api == nullptr) return nullptr;
    // Opened here, so that a FIFO or a device in a sound's place is refused, not waited on.
    FileProblem problem;
    OpenedFile opened = openRegularFile(path, problem);
    if (!opened.fd.valid()) {
        Console::logf("sound: cannot read %s: %s", path.filename().c_str(), problem.reason.c_str());
        return nullptr;
    }
    SF_INFO info{};
    // SF_FALSE keeps libsndfile from closing the descriptor, which the UniqueFd handed to the
    // constructor holds instead.
    SNDFILE* file = api->sf_open_fd(opened.fd.get(), SFM_READ, &info, SF_FALSE);
    if (!file) {
        // With a null handle, sf_strerror reports the error of the last failed open, which is this
        // one.
        Console::logf("sound: cannot read %s: %s", path.filename().c_str(), api->sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        Console::logf("sound: %s has %d channels; only mono and stereo play", path.filename().c_str(),
                      info.channels);
        // No SoundFile owns the handle yet, so it is closed here before the null return.
        api->sf_close(file);
        return nullptr;
    }
    return std::unique_ptr<SoundFile>(
        new SoundFile(std::move(opened.fd), file, info.channels, info.samplerate));
}

SoundFile::~SoundFile() {
    sndfile()->sf_close(file_);
}

bool SoundFile::read(std::vector<int16_t>& samples, int64_t frames) {
    // The buffer is sized for all samples asked for: 16384 stereo frames need 32768 samples.
    samples.resize(static_cast<size_t>(frames * channels_));
    const sf_count_t got = sndfile()->sf_readf_short(file_, samples.data(), frames);
    // Shrinks to the frames actually read; a zero or negative count from libsndfile leaves the
    // buffer empty.
    samples.resize(static_cast<size_t>(got > 0 ? got * channels_ : 0));
    return got > 0;
}

void SoundFile::rewind() {
    sndfile()->sf_seek(file_, 0, SEEK_SET);
}

std::vector<int16_t> SoundFile::readAll() {
    std::vector<int16_t> all, block;
    // Reads 16384 frames per block until read reports no frames, at the end or on a read error.
    while (read(block, 16384))
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

}  // namespace platform::audio
