/*
 * Decodes picture files into UiImages and caches them by path under a mutex. The lock is not held
 * while a file is checked and decoded. Two threads loading the same new path may therefore both
 * decode it, and the later insert replaces the earlier one.
 */
#include "platform/ui/ImageLoading.h"

#include <map>
#include <mutex>

#include "platform/gfx/PictureDecoder.h"

namespace platform::ui {

namespace {

std::mutex& cacheMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::filesystem::path, std::shared_ptr<const UiImage>>& cache() {
    static std::map<std::filesystem::path, std::shared_ptr<const UiImage>> images;
    return images;
}

}  // namespace

std::shared_ptr<const UiImage> loadUiImage(const std::filesystem::path& file) {
    {
        std::lock_guard lock(cacheMutex());
        const auto it = cache().find(file);
        if (it != cache().end()) return it->second;
    }
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; failures return
    // null and are not cached.
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    std::optional<DecodedPicture> picture = decodePictureFile(file.string());
    if (!picture) return nullptr;
    auto image = std::make_shared<UiImage>();
    image->width = picture->width;
    image->height = picture->height;
    image->rgba = std::move(picture->rgba);
    std::lock_guard lock(cacheMutex());
    cache()[file] = image;
    return image;
}

void clearUiImageCache() {
    std::lock_guard lock(cacheMutex());
    cache().clear();
}

}  // namespace platform::ui
