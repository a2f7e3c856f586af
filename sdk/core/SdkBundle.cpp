/*
 * Keeps the bundle folder in one process-wide path guarded by a mutex. Reads return a copy, so a
 * later set does not change a path already handed out.
 */
#include "sdk/core/SdkBundle.h"

#include <mutex>

namespace sdk {
namespace {

std::mutex& bundleMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& bundleSlot() {
    static auto* path = new std::filesystem::path;  // used until the process ends
    return *path;
}

}  // namespace

std::filesystem::path bundleDirectory() {
    std::lock_guard lock(bundleMutex());
    return bundleSlot();
}

void setBundleDirectory(std::filesystem::path directory) {
    std::lock_guard lock(bundleMutex());
    bundleSlot() = std::move(directory);
}

}  // namespace sdk
