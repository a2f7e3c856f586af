// Small PNG pictures written for the banner and floating-menu tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/PngWriter.h"

namespace tipstest {

// Fills every pixel with one colour packed as 0xRRGGBBAA, split high byte first into R, G, B and
// A. Parent folders are created first, and a failed write fails the test with the writer's
// message.
inline void writeTestPng(const std::filesystem::path& file, int width, int height, uint32_t rgba = 0x336699FF) {
    std::filesystem::create_directories(file.parent_path());
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = rgba >> 24;
        pixels[i + 1] = (rgba >> 16) & 0xFF;
        pixels[i + 2] = (rgba >> 8) & 0xFF;
        pixels[i + 3] = rgba & 0xFF;
    }
    std::string problem;
    ASSERT_TRUE(platform::writePng(file, width, height, pixels.data(), platform::PixelRows::topFirst, problem))
        << problem;
}

}  // namespace tipstest
