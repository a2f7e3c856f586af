#include "platform/window/SdlWindow.h"

#include <cstdlib>

#include "platform/foundation/Console.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlLibrary.h"

namespace platform {

namespace {

// The mouse is touch 0; fingers are numbered from 1 on.
constexpr int kMouseTouch = 0;

// SDL once a window has opened: every member but open() runs on an open window.
const SdlApi& loadedSdl() {
    return *sdlIfLoaded();
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// SDL's video drivers for the displays the environment names, in SDL's own order.
std::string namedVideoDrivers() {
    std::string drivers;
    if (!environmentValue("DISPLAY").empty()) drivers = "x11";
    if (!environmentValue("WAYLAND_DISPLAY").empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

int touchIdOf(SDL_FingerID finger) {
    return 1 + static_cast<int>(static_cast<uint64_t>(finger) % 1000000u);
}

}  // namespace

std::string SdlWindow::namedDisplay() {
    const std::string x11 = environmentValue("DISPLAY"), wayland = environmentValue("WAYLAND_DISPLAY");
    std::string named;
    if (!x11.empty()) named = "the X display " + x11;
    if (!wayland.empty())
        named += (named.empty() ? "" : " or ") + std::string("the Wayland display ") + wayland;
    return named;
}

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int width, int height,
                                           double pixelsPerPoint, std::string* problem) {
    const auto fail = [problem](const std::string& why) -> std::unique_ptr<SdlWindow> {
        if (problem != nullptr) {
            *problem = why;
        } else {
            Console::logf("window: %s", why.c_str());
        }
        return nullptr;
    };
    const SdlApi* api = sdl();
    if (api == nullptr) return fail("the window library cannot be loaded");
    // Only the drivers of the displays the environment names, unless a driver was chosen: SDL
    // would otherwise go on to one that shows nothing (its offscreen driver) when the display
    // named cannot be reached.
    const char* chosen = api->SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen == nullptr || *chosen == '\0') {
        const std::string drivers = namedVideoDrivers();
        if (drivers.empty()) return fail("no display is named (DISPLAY or WAYLAND_DISPLAY)");
        api->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Fingers arrive as finger events only, never also as a copied mouse.
    api->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    api->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Software drawing only: the window must not make a GL context of its own, which would
    // take the place of the engine's on this thread.
    api->SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    api->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (api->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(api->SDL_GetError());
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->width_ = width;
    window->height_ = height;
    window->pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    window->window_ = api->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window->window_ != nullptr) {
        window->renderer_ = api->SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (window->renderer_ != nullptr) {
        api->SDL_RenderSetLogicalSize(window->renderer_, width, height);
        window->texture_ = api->SDL_CreateTexture(window->renderer_, SDL_PIXELFORMAT_ABGR8888,
                                                  SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (window->texture_ != nullptr) {
        // The screen is opaque: its pixels are copied as they are, not blended by their alpha.
        api->SDL_SetTextureBlendMode(window->texture_, SDL_BLENDMODE_NONE);
    }
    if (window->texture_ == nullptr) {
        return fail("cannot open a " + std::to_string(width) + " x " + std::to_string(height) + " window (" +
                    api->SDL_GetError() + ")");
    }
    // Typed text comes as text events (a character with its Shift, an input method's word).
    api->SDL_StartTextInput();
    return window;
}

SdlWindow::~SdlWindow() {
    if (texture_ != nullptr) loadedSdl().SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) loadedSdl().SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) loadedSdl().SDL_DestroyWindow(window_);
    // The video subsystem stays up for the process: the display libraries it loads keep
    // process-wide state that does not survive being unloaded and loaded again.
}

uint32_t SdlWindow::windowId() const {
    return loadedSdl().SDL_GetWindowID(window_);
}

bool SdlWindow::pumpEvents(WindowEvents& events) {
    SDL_Event event;
    while (!closed_ && loadedSdl().SDL_PollEvent(&event) != 0)
        handle(event, events);
    return !closed_;
}

ui::Point SdlWindow::pointOf(double x, double y) const {
    return {x / pixelsPerPoint_, y / pixelsPerPoint_};
}

void SdlWindow::leave(WindowEvents& events, bool toBackground) {
    if (mouseDown_) {
        // The window no longer sees the button: the touch is over.
        mouseDown_ = false;
        events.touch(ui::TouchPhase::Cancelled, {}, kMouseTouch);
    }
    if (life_ == Life::active) {
        events.willResignActive();
        life_ = Life::resigned;
    }
    if (toBackground && life_ != Life::background) {
        events.didEnterBackground();
        life_ = Life::background;
    }
}

void SdlWindow::come(WindowEvents& events) {
    if (life_ == Life::background) events.willEnterForeground();
    if (life_ != Life::active) events.didBecomeActive();
    life_ = Life::active;
}

void SdlWindow::handle(const SDL_Event& event, WindowEvents& events) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    leave(events, false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    leave(events, true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (life_ == Life::background) come(events);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    come(events);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            events.touch(ui::TouchPhase::Began, pointOf(event.button.x, event.button.y), kMouseTouch);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            events.touch(ui::TouchPhase::Moved, pointOf(event.motion.x, event.motion.y), kMouseTouch);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            events.touch(ui::TouchPhase::Ended, pointOf(event.button.x, event.button.y), kMouseTouch);
            break;
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            events.keyboard(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const ui::TouchPhase phase = event.type == SDL_FINGERDOWN ? ui::TouchPhase::Began
                                         : event.type == SDL_FINGERUP ? ui::TouchPhase::Ended
                                                                      : ui::TouchPhase::Moved;
            // Finger positions are fractions of the window.
            events.touch(phase, pointOf(event.tfinger.x * width_, event.tfinger.y * height_),
                         touchIdOf(event.tfinger.fingerId));
            break;
        }
        default:
            break;
    }
}

void SdlWindow::show(const FrameCapture& frame) {
    if (frame.empty() || frame.width() != width_ || frame.height() != height_) return;
    loadedSdl().SDL_UpdateTexture(texture_, nullptr, frame.pixels(), width_ * 4);
    loadedSdl().SDL_RenderClear(renderer_);
    // GL rows come bottom first.
    loadedSdl().SDL_RenderCopyEx(renderer_, texture_, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
    loadedSdl().SDL_RenderPresent(renderer_);
}

}  // namespace platform
