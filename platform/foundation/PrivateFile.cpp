/*
 * Writes, prepares and repairs owner-only files with plain POSIX calls. writeFileAtomically makes
 * missing folders, writes to a unique mkostemp file beside the target, syncs it, renames it over
 * the target, then syncs the folder. removeStaleTemporaryFiles clears the temporary files of
 * writes that died before their rename. prepareOwnerOnlyFile makes a database file exist as a
 * regular 0600 file without opening one that is already there. moveAside renames an unreadable
 * file to the first free ".damaged" name.
 */
#include "platform/foundation/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/foundation/SystemCalls.h"

namespace platform {
namespace {

// No write takes this long: a temporary file older than this was left by one that died.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

// Builds the path one component at a time from its start, each made 0700; a component that is
// already there (EEXIST) is passed over and keeps its mode. Example: "a/b" tries "a", then "a/b".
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

}  // namespace

// Looks in the file's folder, or the current one when the path has none. For "a/prefs.json",
// "prefs.json.tmp" and "prefs.json.tmp-Xy12Ab" match, but "prefs.json.tmpx" does not.
int removeStaleTemporaryFiles(const std::filesystem::path& file) {
    // "<file>.tmp" is the one name that writes of older builds used.
    const std::string older = file.filename().string() + ".tmp";
    const std::string prefix = older + "-";
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // Anything last written before this moment is older than the stale age.
    const auto oldest = std::filesystem::file_time_type::clock::now() - kStaleTemporaryAge;
    int removed = 0;
    std::error_code error;
    // A folder that cannot be listed, or a failed step, ends the scan quietly with the count so
    // far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name != older && name.rfind(prefix, 0) != 0) continue;
        std::error_code unreadable;
        const auto changed = std::filesystem::last_write_time(it->path(), unreadable);
        // A file whose time cannot be read, that is too young, or whose unlink fails is left in
        // place and not counted.
        if (!unreadable && changed < oldest && ::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    const auto directory = file.parent_path();
    std::string problem;
    if (!directory.empty() && !makeDirectories(directory, problem)) {
        error = std::move(problem);
        return false;
    }
    // A name of this write's own, made owner-only where no file was (never through a link),
    // so that another process's write in flight is never touched.
    std::string temp = file.string() + ".tmp-XXXXXX";
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively;
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = file.string() + ".tmp-*: " + errnoText(errno);
        return false;
    }
    // Every failure after the temporary file exists unlinks it, so no half-written file is left
    // under its name.
    auto fail = [&](std::string why) {
        ::unlink(temp.c_str());
        error = std::move(why);
        return false;
    };
    // The chain stops at the first failing step, and errno is saved at once, before close can
    // change it.
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int writeError = errno;
    // A close error counts only when everything before it succeeded, so the first failure is the
    // one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) return fail(temp + ": " + errnoText(writeError));
    // The rename swaps the target in one step: readers see either the old bytes or the new.
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(errnoText(errno));

    // The rename itself reaches the disk with the directory.
    int directoryFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened does not fail the write, because the file is already in
    // place.
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

bool prepareOwnerOnlyFile(const std::filesystem::path& file, std::string& error) {
    const auto directory = file.parent_path();
    if (!directory.empty() && !makeDirectories(directory, error)) return false;
    struct stat info {};
    // lstat, not stat, so that a symbolic link is seen as itself and refused below instead of
    // being followed.
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = file.string() + ": " + errnoText(errno);
            return false;
        }
        // A file made here has no connection yet, so closing it drops no lock.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL with O_NOFOLLOW succeeds only where nothing was, so this is a new empty file;
        // fchmod sets exactly 0600 whatever the umask took away.
        if (fd >= 0) {
            const bool owned = ::fchmod(fd, 0600) == 0;
            ::close(fd);
            if (owned) return true;
            error = file.string() + ": " + errnoText(errno);
            return false;
        }
        // Made meanwhile by another process: looked at as it is.
        if (errno != EEXIST || ::lstat(file.c_str(), &info) != 0) {
            error = file.string() + ": " + errnoText(errno);
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        error = file.string() + ": " + (S_ISLNK(info.st_mode) ? "a symbolic link" : "not a regular file");
        return false;
    }
    // Only the permission and special bits are compared, and chmod goes by path so the file stays
    // unopened.
    if ((info.st_mode & 07777) != 0600 && ::chmod(file.c_str(), 0600) != 0) {
        error = file.string() + ": " + errnoText(errno);
        return false;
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
