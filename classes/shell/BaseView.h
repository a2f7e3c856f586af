// BaseView: the game view. It owns the screen (a GL framebuffer drawn by the engine), sets
// up the fixed drawing state once per layout, drives the frame with a repeating 60 Hz
// timer on the main run loop, and follows one touch into the touch state that the input
// API polls.
//
// Its class operations hold the process-wide view state: the view itself, the content
// scale, the view status, the orientation flag, the push token, the touch state and the
// clear state. Everything here runs on the main thread.
//
// The frame (run): skipped while the status is 1 or 2; otherwise, inside one guard, the
// first-frame engine start, the game's run and draw, presentation, then the clear state
// is reset. A script error is logged as "error: <reason>", the operand stack is emptied,
// the rest of that frame is skipped (nothing presented) and the next frame runs normally.
// Running out of memory (std::bad_alloc) is no script error: it leaves the frame and the
// run loop, and ends the run. A frame never starts inside another one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classes/shell/TouchState.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/View.h"

class BaseGame;
class Font;
class Graphics;

namespace platform {
class ScreenFramebuffer;
}  // namespace platform

class BaseView : public platform::ui::View {
  public:
    static constexpr double kDefaultAnimationInterval = 1.0 / 60.0;
    static constexpr int kDefaultFontSize = 18;

    // --- process-wide state ------------------------------------------------------
    static BaseView* getInstance();
    // Keeps only the first view given.
    static void setInstance(std::shared_ptr<BaseView> view);

    static double getCurContentScaleFactor();
    static void setCurContentScaleFactor(double scale);
    // ViewStatus.h
    static int32_t getViewStatus();
    static void setViewStatus(int32_t status);
    // 1 once the view controller answered an orientation question (landscape): the
    // screen's upright width and height are swapped.
    static int32_t getScreenOrientation();
    static void setScreenOrientation(int32_t orientation);
    // Lower-case hex device token; empty when none.
    static const std::string& getNoticeficationDeviceToken();
    static void setNoticeficationDeviceToken(std::string token);

    // The touch state (TouchState.h), in screen pixels.
    static const TouchState& touchState();
    static int32_t getCurPointX() { return touchState().curX; }
    static int32_t getCurPointY() { return touchState().curY; }
    static int32_t getPointStartPosX() { return touchState().startX; }
    static int32_t getPointStartPosY() { return touchState().startY; }
    static int32_t getTempPointStartPosX() { return touchState().tempStartX; }
    static int32_t getTempPointStartPosY() { return touchState().tempStartY; }
    static void setTempPointStartPosX(int32_t x);
    static void setTempPointStartPosY(int32_t y);
    static int32_t getPointReleasePosX() { return touchState().releaseX; }
    static int32_t getPointReleasePosY() { return touchState().releaseY; }
    static void setPointReleasePosX(int32_t x);
    static void setPointReleasePosY(int32_t y);
    static bool isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) {
        return touchState().isPointAction(mask, x, y, w, h);
    }
    // Current point to none and no action flags.
    static void resetPoint();
    // resetPoint, then the clear state holds until the end of the next completed frame.
    static void clearState();
    static bool isClearState();
    // Ends the process with status 1, output flushed, static destructors not run (ProcessExit.h).
    [[noreturn]] static void exit();

    // Everything above back to its start, the engine-started flag included (tests).
    static void resetClassState();

    // --- the view ----------------------------------------------------------------
    // A view over the frame (points) with its GL context made current; null (with a console
    // line) when no context can be made. Uses the process's context when there is one.
    static std::shared_ptr<BaseView> create(const platform::ui::Rect& frame);
    ~BaseView() override;

    // Screen size in pixels from the screen bounds, content scale and orientation flag (to
    // SysDef), a new screen framebuffer and the fixed drawing state. False when the screen
    // cannot be made.
    bool layoutSubviews();
    bool createFramebuffer();
    void destroyFramebuffer();
    // Presents the screen, then gives the main run loop one pass that does not wait.
    void swapFrameBuffer();

    // One frame (the timer's callback).
    void run();
    // The first-frame engine start: runs once per process, marked before it runs, so a start
    // that fails is not tried again.
    void initGameInfo();
    static bool isEngineStarted();
    // The script's drawing and resource classes sit above the shell; they register here to be
    // handed the screen target and the default font when the engine starts.
    using EngineStartListener =
        std::function<void(const std::shared_ptr<Graphics>& screen, const std::shared_ptr<Font>& font)>;
    static void setEngineStartListener(EngineStartListener listener);
    // Called as each frame begins, before the loader's step and the game's run: work the game
    // set going that may wait for the next frame (the sound device opens there).
    static void setFrameStartListener(std::function<void()> listener);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animationTimer.isActive(); }
    void setAnimationInterval(double seconds);
    double animationInterval() const { return animationInterval_; }

    BaseGame* getCurGame() const { return game.get(); }
    void setCurGame(std::shared_ptr<BaseGame> newGame) { game = std::move(newGame); }
    Graphics* getCurGraphics() const { return g.get(); }
    const std::shared_ptr<Graphics>& getCurGraphicsShared() const { return g; }
    void setCurGraphics(std::shared_ptr<Graphics> graphics) { g = std::move(graphics); }
    const std::shared_ptr<Font>& getCurFont() const { return font; }
    void setCurFont(std::shared_ptr<Font> newFont) { font = std::move(newFont); }

    platform::ScreenFramebuffer* screen() const { return screen_.get(); }
    // What presentation shows the screen to (a window, a frame capture); kept across layouts.
    using PresentHook = std::function<void(const platform::ScreenFramebuffer&)>;
    void setPresentHook(PresentHook hook);
    // Frames that got past the status gate, and frames presented.
    uint64_t framesStarted() const { return framesStarted_; }
    uint64_t framesPresented() const { return framesPresented_; }

    // Touches, in the view's points; only the first touch down is followed.
    void touchesBegan(const platform::ui::Touch& touch) override;
    void touchesMoved(const platform::ui::Touch& touch) override;
    void touchesEnded(const platform::ui::Touch& touch) override;
    void touchesCancelled(const platform::ui::Touch& touch) override;

    // Use create(): a view made directly has no GL context of its own.
    explicit BaseView(const platform::ui::Rect& frame);

  protected:
    // A view of type T made as create() describes.
    template <class T>
    static std::shared_ptr<T> makeView(const platform::ui::Rect& frame) {
        std::unique_ptr<platform::GLContext> own;
        if (!prepareContext(own)) return nullptr;
        auto view = std::make_shared<T>(frame);
        view->ownContext = std::move(own);
        return view;
    }
    // Makes the process's context current, or a new one (into own) when there is none.
    static bool prepareContext(std::unique_ptr<platform::GLContext>& own);
    // The engine start itself (initGameInfo calls it once): default font, drawing targets.
    // Subclasses extend it.
    virtual void startEngine();

  private:
    // The touch position in pixels: the location in the view times the content scale, cut.
    int32_t pixelOf(double points) const;
    bool follows(const platform::ui::Touch& touch) const;

    std::unique_ptr<platform::GLContext> ownContext;
    std::unique_ptr<platform::ScreenFramebuffer> screen_;
    PresentHook presentHook;
    platform::Timer animationTimer;
    double animationInterval_ = kDefaultAnimationInterval;
    std::shared_ptr<Graphics> g;
    std::shared_ptr<Font> font;
    std::shared_ptr<BaseGame> game;
    bool inFrame = false;
    int followedTouch = -1;
    uint64_t framesStarted_ = 0;
    uint64_t framesPresented_ = 0;
};
