// One GL context and one 480 x 320 screen for the whole test program, with the
// fixed drawing state of the game view's layout, and helpers to look at pixels.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/engine/graphics/Graphics.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"

namespace fixtures {

constexpr int kScreenW = 480;
constexpr int kScreenH = 320;

using Rgba = std::array<int, 4>;

// Opaque colours the pixel tests draw and expect.
inline constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};

class GLTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

    static platform::ScreenFramebuffer& screen();
};

// Clears the screen to opaque black and restores the layout's drawing state.
void resetScreen();

// A screen target as the game view makes it, bound.
std::shared_ptr<Graphics> makeScreenGraphics();

// The pixel at script coordinates (x, y) of the screen.
Rgba screenPixel(int x, int y);
// Every pixel of the screen, RGBA rows from the top, for comparing whole pictures.
std::vector<uint8_t> screenBytes();
// The pixel at GL coordinates (x, y from the bottom) of a framebuffer.
Rgba framebufferPixel(GLuint framebuffer, int x, int y);

// Channels within tolerance of each other.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 2);

}  // namespace fixtures
