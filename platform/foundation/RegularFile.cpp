/*
 * Opens and reads regular files with a size cap for each kind. openRegularFile opens read-only
 * without blocking, can refuse a final symbolic link, and accepts only a regular file, otherwise
 * giving a reason. readWhole builds on it: it checks the size against maxBytesOf and reads exactly
 * that many bytes into a string or a Bytes buffer.
 */
#include "platform/foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/foundation/SystemCalls.h"

namespace platform {

// Caps are in bytes, so 16 MiB is 16777216. A value outside the enumerators reaches the final
// return and gets a cap of zero.
off_t maxBytesOf(FileKind kind) {
    constexpr off_t kMiB = 1024 * 1024;
    switch (kind) {
        case FileKind::scriptPage:
            return 16 * kMiB;
        case FileKind::description:
            return 4 * kMiB;
        case FileKind::stored:
            return 64 * kMiB;
        case FileKind::bundleData:
            return 64 * kMiB;
    }
    return 0;
}

OpenedFile openRegularFile(const std::filesystem::path& file, FileProblem& problem, Links links) {
    // Cleared first, so a reused FileProblem never carries an earlier reason.
    problem = {};
    OpenedFile opened;
    // O_NONBLOCK: opening a FIFO with no writer (or a terminal) returns at once, so that it can
    // be looked at and refused; on a regular file it changes nothing.
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow));
    if (!fd.valid()) {
        // ENOENT or ENOTDIR (a file where a folder should be) counts as missing. ELOOP is reported
        // as a refused link only when O_NOFOLLOW was asked for.
        problem.missing = errno == ENOENT || errno == ENOTDIR;
        problem.reason = problem.missing                   ? "not found"
                         : errno == ELOOP && noFollow != 0 ? "a symbolic link, not followed"
                                                           : errnoText(errno);
        return opened;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        problem.reason = errnoText(errno);
        return opened;
    }
    // The open descriptor is checked, not the path, so the file judged is the one that will be
    // read.
    if (!S_ISREG(info.st_mode)) {
        problem.reason = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        return opened;
    }
    opened.fd = std::move(fd);
    opened.size = static_cast<uint64_t>(info.st_size);
    return opened;
}

namespace {

template <class Buffer>
bool readWhole(const std::filesystem::path& file, FileKind kind, Buffer& bytes, FileProblem& problem) {
    bytes.clear();
    OpenedFile opened =
        openRegularFile(file, problem, kind == FileKind::stored ? Links::refuse : Links::follow);
    if (!opened.fd.valid()) return false;
    const off_t cap = maxBytesOf(kind);
    if (opened.size > static_cast<uint64_t>(cap)) {
        problem.reason = "larger than " + std::to_string(cap) + " bytes";
        return false;
    }
    // What the file held when opened: one that grows meanwhile is read to that size.
    bytes.resize(static_cast<size_t>(opened.size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(opened.fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes before the size is reached means the file shrank. Either failure empties the
        // buffer, so no partial content comes back.
        if (got <= 0) {
            problem.reason = got < 0 ? errnoText(errno) : "shorter than its size (changed while read)";
            bytes.clear();
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool readWholeFile(const std::filesystem::path& file, FileKind kind, std::string& bytes,
                   FileProblem& problem) {
    return readWhole(file, kind, bytes, problem);
}

bool readWholeFile(const std::filesystem::path& file, FileKind kind, Bytes& bytes, FileProblem& problem) {
    return readWhole(file, kind, bytes, problem);
}

}  // namespace platform
