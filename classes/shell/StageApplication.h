// StageApplication: what the platform does before and around the application delegate. It
// sets the screen from the device profile, makes the game's window, the root view
// controller and its game view (MainCanvas) as the interface file connects them, launches
// the delegate, asks the controller for its orientations (landscape) and lays the game
// view out, and fills the screen with the launch colour; then it turns the main run loop,
// whose frame timer runs the frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class MainCanvas;
class pvStageAppDelegate;

namespace platform::ui {
class Window;
}

class StageApplication {
  public:
    // The launch screen's colour: the screen shows it until the game first draws.
    static constexpr float kLaunchRed = 0.12f;
    static constexpr float kLaunchGreen = 0.16f;
    static constexpr float kLaunchBlue = 0.22f;

    // The launched application; null (with a console line) when the screen cannot be made.
    static std::unique_ptr<StageApplication> launch();
    ~StageApplication();
    StageApplication(const StageApplication&) = delete;
    StageApplication& operator=(const StageApplication&) = delete;

    pvStageAppDelegate& delegate() { return *delegate_; }
    MainCanvas& canvas() { return *canvas_; }
    platform::ui::Window& window() { return *window_; }

    // Turns the main run loop until `frames` more frames have started (negative: no limit),
    // asking keepRunning before every pass (a window pumps its events there; false ends the
    // run). With frames 0 only the engine is started. Ends with the delegate's
    // applicationWillTerminate when keepRunning said no.
    void run(int64_t frames, const std::function<bool()>& keepRunning = {});

  private:
    StageApplication() = default;
    void showLaunchScreen();

    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<MainCanvas> canvas_;
    std::unique_ptr<pvStageAppDelegate> delegate_;
};
