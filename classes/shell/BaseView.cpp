/*
 * All class-level view state lives in one heap struct that is never freed. The view's layout sizes
 * the screen and remakes the framebuffer and its Graphics. A repeating main-run-loop timer calls
 * run once per frame. The touch callbacks feed the shared TouchState. The engine starts lazily
 * inside the first frame that gets past the status gate: it loads resources and the default font,
 * then hands the screen target and font to the registered listener. Nothing is drawn until a
 * layout has succeeded, since run draws only when g exists.
 */
#include "classes/shell/BaseView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/BaseGame.h"
#include "classes/shell/ViewStatus.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"

namespace {

// These defaults are what resetClassState restores: no view, scale 2, status active, no touch, not
// cleared, engine not started.
struct ViewClassState {
    std::shared_ptr<BaseView> instance;
    double contentScale = 2.0;
    int32_t viewStatus = kViewStatusActive;
    int32_t screenOrientation = 0;
    std::string pushToken;
    TouchState touches;
    bool clearState = false;
    bool engineStarted = false;
};

BaseView::EngineStartListener& engineStartListener() {
    // Allocated and never deleted, so the listener stays usable even for code that runs during
    // static destruction.
    static auto* listener = new BaseView::EngineStartListener();  // lives to the end of the process
    return *listener;
}

std::function<void()>& frameStartListener() {
    static auto* listener = new std::function<void()>();  // lives to the end of the process
    return *listener;
}

ViewClassState& state() {
    static ViewClassState* s = new ViewClassState();  // lives to the end of the process
    return *s;
}

// A length in pixels cut toward zero, kept inside the int range.
int32_t wholePixels(double value) {
    // NaN and infinities give 0. Other values are clamped before the cast so it is always defined:
    // 3.9 gives 3, -2.7 gives -2, and 1e12 gives 2147483647.
    if (!std::isfinite(value)) return 0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(std::clamp(value, kMin, kMax)));
}

}  // namespace

// --- process-wide state ----------------------------------------------------------

BaseView* BaseView::getInstance() {
    return state().instance.get();
}

void BaseView::setInstance(std::shared_ptr<BaseView> view) {
    // Later views are dropped, so getInstance keeps returning the first view until
    // resetClassState.
    if (!state().instance) state().instance = std::move(view);
}

double BaseView::getCurContentScaleFactor() {
    return state().contentScale;
}
void BaseView::setCurContentScaleFactor(double scale) {
    state().contentScale = scale;
}
int32_t BaseView::getViewStatus() {
    return state().viewStatus;
}
void BaseView::setViewStatus(int32_t status) {
    state().viewStatus = status;
}
int32_t BaseView::getScreenOrientation() {
    return state().screenOrientation;
}
void BaseView::setScreenOrientation(int32_t orientation) {
    state().screenOrientation = orientation;
}
const std::string& BaseView::getNoticeficationDeviceToken() {
    return state().pushToken;
}
void BaseView::setNoticeficationDeviceToken(std::string token) {
    state().pushToken = std::move(token);
}

const TouchState& BaseView::touchState() {
    return state().touches;
}
void BaseView::setTempPointStartPosX(int32_t x) {
    state().touches.tempStartX = x;
}
void BaseView::setTempPointStartPosY(int32_t y) {
    state().touches.tempStartY = y;
}
void BaseView::setPointReleasePosX(int32_t x) {
    state().touches.releaseX = x;
}
void BaseView::setPointReleasePosY(int32_t y) {
    state().touches.releaseY = y;
}
void BaseView::resetPoint() {
    state().touches.resetPoint();
}
void BaseView::clearState() {
    resetPoint();
    // run clears this only after a frame has been presented, so a frame that throws leaves it set
    // for the next frame.
    state().clearState = true;
}
bool BaseView::isClearState() {
    return state().clearState;
}

void BaseView::exit() {
    platform::exitProcess(1);
}

bool BaseView::isEngineStarted() {
    return state().engineStarted;
}

void BaseView::resetClassState() {
    ViewClassState& s = state();
    // The old view's timer is stopped first, so that view runs no frames against the fresh state
    // even if something still holds it.
    if (s.instance) s.instance->stopAnimation();
    s = ViewClassState();
}

// --- the view ----------------------------------------------------------------------

BaseView::BaseView(const platform::ui::Rect& frame) : View(frame) {}

BaseView::~BaseView() {
    stopAnimation();
    // The context is made current before the Graphics and framebuffer are released, so their
    // release happens with that context current.
    if (platform::GLContext::current() != nullptr) platform::GLContext::current()->makeCurrent();
    g.reset();
    screen_.reset();
}

bool BaseView::prepareContext(std::unique_ptr<platform::GLContext>& own) {
    // An existing process context is reused and own stays empty; only when there is none is a
    // context created for the new view to own.
    if (platform::GLContext* shared = platform::GLContext::current()) {
        if (shared->makeCurrent()) return true;
        platform::Console::log("game view: the GL context cannot be made current");
        return false;
    }
    own = platform::GLContext::create();
    return own != nullptr;  // GLContext has said why not
}

std::shared_ptr<BaseView> BaseView::create(const platform::ui::Rect& frame) {
    return makeView<BaseView>(frame);
}

void BaseView::setPresentHook(PresentHook hook) {
    presentHook = std::move(hook);
    if (screen_) screen_->setPresentHook(presentHook);
}

bool BaseView::layoutSubviews() {
    const platform::ui::Rect bounds = platform::ui::Application::shared().screenBounds();
    const double scale = getCurContentScaleFactor();
    // For example, bounds of 320.5×480 points at scale 2 with orientation 1 give wide 480 and high
    // 320, so the screen is 960×640 pixels.
    const bool turned = getScreenOrientation() != 0;
    // Each side in whole points first, then in pixels.
    const double wide = std::trunc(turned ? bounds.height() : bounds.width());
    const double high = std::trunc(turned ? bounds.width() : bounds.height());
    SysDef::setScreenW(wholePixels(scale * wide));
    SysDef::setScreenH(wholePixels(scale * high));

    platform::GLContext* context = platform::GLContext::current();
    // The SysDef size is already updated when this fails, and the old framebuffer is kept in that
    // case.
    if (context == nullptr || !context->makeCurrent()) return false;
    // The old screen goes first, so only one exists at a time; if creation then fails, g and
    // screen_ are both null and frames draw and present nothing.
    destroyFramebuffer();
    if (!createFramebuffer()) return false;
    platform::applyScreenDrawingState(screen_->width(), screen_->height());
    return true;
}

bool BaseView::createFramebuffer() {
    screen_ = platform::ScreenFramebuffer::create(SysDef::getScreenW(), SysDef::getScreenH());
    if (!screen_) return false;
    screen_->setPresentHook(presentHook);
    auto graphics = std::make_shared<Graphics>();
    graphics->setIsScreen(true);
    graphics->setBuffer(screen_->framebuffer(), screen_->colorRenderbuffer(), screen_->width(),
                        screen_->height());
    graphics->bindSelfBuffer();
    // On a layout before the engine start, font is still null; startEngine sets it on g later.
    if (font) graphics->setFont(font);
    g = std::move(graphics);
    return true;
}

void BaseView::destroyFramebuffer() {
    g.reset();
    screen_.reset();
}

void BaseView::swapFrameBuffer() {
    if (screen_) screen_->present();
    // Counted even when there is no screen to present.
    ++framesPresented_;
    // Pending run-loop work gets one pass between frames without blocking; the inFrame guard in
    // run keeps a timer firing here from starting a nested frame.
    platform::RunLoop::main().runOnce(platform::RunLoop::Wait::none);
}

void BaseView::run() {
    // Frames skipped here count as neither started nor presented.
    if (!framesRunIn(getViewStatus())) return;
    // A nested run-loop pass inside a frame never starts another frame.
    if (inFrame) return;
    inFrame = true;
    ++framesStarted_;
    if (frameStartListener()) frameStartListener()();
    // Stepped (headless), what the loader has been asked for is done before the frame begins.
    ResManager::step();
    try {
        initGameInfo();
        if (game) {
            game->run();
            if (g) game->draw(*g);
        }
        swapFrameBuffer();
        // Reached only when the whole frame succeeded.
        state().clearState = false;
    } catch (const std::bad_alloc&) {
        // Memory ran out: no script error, and no frame can go on from it. It leaves the
        // frame loop, which ends the run.
        inFrame = false;
        PageRunner::resetAfterError();
        throw;
    } catch (const std::exception& e) {
        platform::Console::logf("error: %s", e.what());
        // The rest of the frame is abandoned: nothing after the throwing step draws or presents,
        // and framesPresented does not advance.
        PageRunner::resetAfterError();
    } catch (...) {
        platform::Console::log("error: unknown");
        PageRunner::resetAfterError();
    }
    inFrame = false;
}

void BaseView::initGameInfo() {
    if (state().engineStarted) return;
    state().engineStarted = true;
    startEngine();
}

void BaseView::setEngineStartListener(EngineStartListener listener) {
    engineStartListener() = std::move(listener);
}

void BaseView::setFrameStartListener(std::function<void()> listener) {
    frameStartListener() = std::move(listener);
}

void BaseView::startEngine() {
    ResManager::initManager();
    // The screen Graphics gets the font here if a layout came before the first frame; a later
    // layout picks it up in createFramebuffer. The listener may receive a null g when no layout
    // has succeeded.
    font = Font::FontWithSize(kDefaultFontSize);
    SysDef::setFont(font);
    if (g) g->setFont(font);
    if (engineStartListener()) engineStartListener()(g, font);
}

void BaseView::startAnimation() {
    // Rescheduling replaces any running timer, so a view never has two.
    stopAnimation();
    // The timer holds only a weak reference, so it does not keep the view alive, and after the
    // view is gone a tick does nothing.
    std::weak_ptr<View> self = weak_from_this();
    animationTimer = platform::RunLoop::main().scheduleTimer(
        platform::fromSeconds(animationInterval_), true,
        [self] {
            if (auto view = self.lock()) static_cast<BaseView*>(view.get())->run();
        },
        platform::RunLoop::Reentry::blocked);
}

void BaseView::stopAnimation() {
    animationTimer.cancel();
    animationTimer = platform::Timer();
}

void BaseView::setAnimationInterval(double seconds) {
    animationInterval_ = seconds;
    // A stopped view stays stopped; a running one is rescheduled at the new interval.
    if (isAnimating()) startAnimation();
}

// --- touches -------------------------------------------------------------------------

int32_t BaseView::pixelOf(double points) const {
    return wholePixels(points * getCurContentScaleFactor());
}

bool BaseView::follows(const platform::ui::Touch& touch) const {
    return touch.id == followedTouch;
}

void BaseView::touchesBegan(const platform::ui::Touch& touch) {
    // While one touch is followed, other touches that go down are ignored.
    if (followedTouch != -1) return;
    followedTouch = touch.id;
    const platform::ui::Point p = touch.locationInView(this);
    state().touches.began(pixelOf(p.x), pixelOf(p.y));
}

void BaseView::touchesMoved(const platform::ui::Touch& touch) {
    // A move with nothing followed adopts that touch, so a touch that went down while another was
    // followed can take over after that one ends, reaching the touch state as a move with no
    // begin.
    if (followedTouch == -1) followedTouch = touch.id;
    if (!follows(touch)) return;
    const platform::ui::Point p = touch.locationInView(this);
    state().touches.moved(pixelOf(p.x), pixelOf(p.y));
}

void BaseView::touchesEnded(const platform::ui::Touch& touch) {
    if (!follows(touch)) return;
    // Only the followed touch's end frees the slot; ends of other touches change nothing.
    followedTouch = -1;
    state().touches.ended();
}

void BaseView::touchesCancelled(const platform::ui::Touch& touch) {
    if (!follows(touch)) return;
    followedTouch = -1;
    state().touches.cancelled();
}
