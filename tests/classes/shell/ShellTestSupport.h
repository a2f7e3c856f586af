// Shared set-up for the shell tests: one GL context for the program, a virtual clock, a
// known phone screen, a headless alert host, and the process-wide view and script state
// put back to their start around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "classes/shell/BaseGame.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/HeadlessAlertHost.h"
#include "platform/ui/Window.h"

class BaseView;

namespace shelltest {

// True when the program's GL context could be made.
bool haveGL();

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::VirtualClock clock;
    platform::ClockOverride clockOverride{clock};
    std::shared_ptr<platform::ui::HeadlessAlertHost> alerts;
};

// A landscape game of 480 x 320 points at content scale 1.5 (720 x 480 pixels) filling a key
// window, its frame white all over: the ground to draw views over. False when it cannot be made.
bool makeWhiteGame(std::shared_ptr<BaseView>& view, std::shared_ptr<platform::ui::Window>& window);
// The red, green and blue of a composed frame of that game (rows top first) at a point of the
// screen, in points from the top left.
std::vector<int> whiteGamePixel(const std::vector<uint8_t>& rgba, double x, double y);

// Skips a test that needs GL when there is none.
#define SHELL_REQUIRE_GL() \
    if (!shelltest::haveGL()) GTEST_SKIP() << "no GL context on this machine"

// A game that counts its calls and runs what a test hands it.
struct RecordingGame : BaseGame {
    int inits = 0, runs = 0, draws = 0;
    std::function<void()> onRun, onDraw;

    void initGame() override { ++inits; }
    void run() override {
        ++runs;
        if (onRun) onRun();
    }
    void draw(Graphics&) override {
        ++draws;
        if (onDraw) onDraw();
    }
};

}  // namespace shelltest
