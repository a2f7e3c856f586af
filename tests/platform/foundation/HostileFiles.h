// Things put where the runtime expects a file: a FIFO (which blocks whoever opens it for
// reading until a writer comes), a sparse file of any size (no disk used), and a watchdog
// that tells a read that hangs from one that ends, and frees it when it hangs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "tests/platform/foundation/Waits.h"

namespace testing_support {

inline bool makeFifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// A file of the size that holds no data (reads as zeros).
inline bool makeSparseFile(const std::filesystem::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return sized;
}

// Runs the work; true when it ends within the tests' one bound (a read blocked on a FIFO never
// ends). When it does not, each FIFO in the folder is opened for writing and closed, so that a
// reader blocked on one goes on (the work is then waited for), and the answer is false.
template <class Work>
bool endsUnblocked(const std::filesystem::path& folder, Work work) {
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(kGiveUp) == std::future_status::ready) return true;
    for (int round = 0;
         round < 100 && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++round) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (!entry.is_fifo(error)) continue;
            const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    done.wait();
    return false;
}

}  // namespace testing_support
