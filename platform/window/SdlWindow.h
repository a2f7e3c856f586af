// The desktop window (SDL2): shows the presented screen, turns the mouse and fingers into
// touches, hands its keys and typed text on, and window events into the application's
// lifecycle:
//   focus lost: will resign active;
//   minimised or hidden: (will resign active, then) entered background;
//   restored or shown after that: will enter foreground, then became active;
//   focus gained after a focus loss: became active.
// Everything the window reads goes on in the order the window system gave it, in one pass
// over its events however long the frame before it ran: a tap typed between two letters lands
// between them. The window has the screen's size in pixels and keeps that picture when it is
// resized. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class FrameCapture;

// What the window reports; positions are in screen points.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    virtual void touch(ui::TouchPhase phase, ui::Point point, int id) = 0;
    // A key pressed or text typed (SDL_KEYDOWN, SDL_TEXTINPUT).
    virtual void keyboard(const SDL_Event& event) = 0;
    virtual void willResignActive() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
    virtual void didBecomeActive() = 0;
};

class SdlWindow {
  public:
    // The display the environment names for a window ("the X display :0", "the Wayland display
    // wayland-0", or both); empty when DISPLAY and WAYLAND_DISPLAY name none.
    static std::string namedDisplay();
    // A shown window of width x height pixels, where one point is pixelsPerPoint pixels, on the
    // display the environment names (or through the video driver chosen with SDL_VIDEODRIVER).
    // Null when it cannot open there, with the window library's reason in `problem` when given,
    // else on the console: a display that cannot be reached never gives a window nobody sees.
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height,
                                           double pixelsPerPoint, std::string* problem = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles every pending event; false once the window was closed.
    bool pumpEvents(WindowEvents& events);
    // Shows the captured screen.
    void show(const FrameCapture& frame);

    // Handles one event as pumpEvents does (tests hand synthetic ones).
    void handle(const SDL_Event& event, WindowEvents& events);
    bool isClosed() const { return closed_; }
    uint32_t windowId() const;

  private:
    enum class Life { active, resigned, background };

    SdlWindow() = default;
    ui::Point pointOf(double x, double y) const;
    void leave(WindowEvents& events, bool toBackground);
    void come(WindowEvents& events);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    double pixelsPerPoint_ = 1;
    bool mouseDown_ = false;
    bool closed_ = false;
    Life life_ = Life::active;
};

}  // namespace platform
