#include "platform/foundation/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

bool makeDirectories(const std::filesystem::path& directory, std::string& error) {
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + partial.string() + ": " + errnoText(errno);
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::filesystem::path temporaryFileOf(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    return temp;
}

bool readWholeFile(const std::filesystem::path& file, off_t maxBytes, std::string& bytes,
                   std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        error = "not a regular file of at most " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errnoText(errno) : "shorter than its size";
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    const auto directory = file.parent_path();
    const auto temp = temporaryFileOf(file);
    auto fail = [&](std::string why) {
        ::unlink(temp.c_str());
        error = std::move(why);
        return false;
    };
    std::string problem;
    if (!directory.empty() && !makeDirectories(directory, problem)) return fail(problem);

    // A stale temporary file may have any mode; the new one is owner-only from the start.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail(temp.string() + ": " + errnoText(errno));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(temp.string() + ": " + errnoText(errno));
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int writeError = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) return fail(temp.string() + ": " + errnoText(writeError));
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(errnoText(errno));

    // The rename itself reaches the disk with the directory.
    int directoryFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::filesystem::path aside = file;
        aside += attempt == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(attempt);
        struct stat info {};
        if (::lstat(aside.c_str(), &info) == 0) continue;
        if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
