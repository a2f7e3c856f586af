// Pictures for image views, read from PNG files and kept by path, so a picture shown again is
// not decoded again. A missing or unreadable file gives null.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/ui/ImageView.h"

namespace platform::ui {

std::shared_ptr<const UiImage> loadUiImage(const std::filesystem::path& file);
// Forgets the kept pictures (files that changed on disk, tests).
void clearUiImageCache();

}  // namespace platform::ui
