/*
 * Runs the floating button's window. It takes its size from float_button.json and its start from
 * the SDK's position setting, and lays itself out for the interface orientation. It follows drags
 * of its button and animates to the nearer edge, saving the docked centre together with the
 * orientation. Button taps grow the frame by the menu's width and fade the menu in, or fade it out
 * and shrink the frame back. setFrame locks after each write, so the window's own steps go through
 * unlockedSetFrame. Status bar turns remap the frame and rotate the window.
 */
#include "sdk/float/KXFloatWindow.h"

#include <algorithm>

#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/float/KXFloatConfig.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUIUtil.h"

using platform::ui::Point;
using platform::ui::Rect;

namespace {

// The switches below handle only interface orientations 1 to 4. Any other value leaves the frame,
// the centre or the side as they are.
int orientation() {
    return KXOrientationUtil::interfaceOrientationOfKXOrientation();
}

}  // namespace

KXFloatWindow::KXFloatWindow() {
    // Laid out on the upright screen and turned with the interface orientation.
    setInDeviceCoordinates(true);
    loadWindowConfig();
}

void KXFloatWindow::loadWindowConfig() {
    windowConfig_ = KXFloatConfig::load("float_button.json");
    // The position is in percent of the screen. -1,-1 means unset and picks the right edge at
    // mid-height. Otherwise x snaps to 100 unless it is exactly 0 or 100, and a y outside 0..100
    // becomes 50. For example, (40, 120) becomes (100, 50).
    auto [x, y] = VIDuvuVez::defaultSDK().floatButtonPosition();
    if (x == -1 && y == -1) {
        x = 100;
        y = 50;
    } else {
        if (x != 0 && x != 100) x = 100;
        if (y < 0 || y > 100) y = 50;
    }
    // When the config did not load as an object, nothing is stored, and initView later skips all
    // layout.
    if (windowConfig_.is_object()) {
        windowConfig_["startX"] = x;
        windowConfig_["startY"] = y;
    }
}

void KXFloatWindow::initView() {
    addOrientationNotification();
    setWindowLevel(kLevel);
    setUserInteractionEnabled(true);
    // Without a config there is no frame, no root controller and no button callbacks, but the
    // orientation observer is already registered.
    if (!windowConfig_.is_object()) return;
    const double w = KXFloatConfig::number(windowConfig_, "width"), h = KXFloatConfig::number(windowConfig_, "height");
    frameWithStart(KXFloatConfig::number(windowConfig_, "startX"), KXFloatConfig::number(windowConfig_, "startY"), w, h);
    // A saved centre replaces the start position only when both coordinates are numbers and it was
    // saved in the current orientation. A centre from another orientation lies on rotated axes.
    if (std::optional<nlohmann::json> saved = KXUserDefaultUtil::objectForKey(kPositionKey);
        saved && saved->is_object() && saved->contains("centerX") && saved->contains("centerY") &&
        (*saved)["centerX"].is_number() && (*saved)["centerY"].is_number() &&
        saved->value("last_orientation", -1) == orientation())
        setCenter({(*saved)["centerX"].get<double>(), (*saved)["centerY"].get<double>()});
    // Direction 1 here is only the starting value: slideInMenu passes the actual side each time
    // the menu opens.
    m_rootFloatViewController = std::make_shared<KXFloatViewController>(platform::ui::Size{w, h}, 1);
    setRootViewController(m_rootFloatViewController);
    // The window owns the controller and its button, so the callbacks hold the window weakly to
    // avoid a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    KXFloatButton& button = *m_rootFloatViewController->floatButton();
    button.onButtonTapWithState = [weak](int state) {
        if (auto self = std::static_pointer_cast<KXFloatWindow>(weak.lock())) self->onMainButtonTapWithState(state);
    };
    button.onButtonDrag = [weak](KXFloatButton::DragPhase phase, Point t) {
        if (auto self = std::static_pointer_cast<KXFloatWindow>(weak.lock())) self->onMainButtonDrag(phase, t);
    };
    m_rootFloatViewController->onMenuButtonTap = [weak] {
        if (auto self = std::static_pointer_cast<KXFloatWindow>(weak.lock())) self->onMenuButtonTap();
    };
}

void KXFloatWindow::onMenuButtonTap() {
    platform::Console::log("onMenuButtonTap");
}

void KXFloatWindow::addOrientationNotification() {
    // The observer is the window itself through shared_from_this. This requires a shared_ptr to
    // own the window already, which is why initView runs after make_shared.
    KXNotificationUtil::addNotificationObserver(
        std::static_pointer_cast<KXFloatWindow>(shared_from_this()),
        [](KXFloatWindow& self, const platform::Notification&) { self.onOrientation(); },
        platform::ui::Application::kDidChangeStatusBarOrientationNotification);
}

void KXFloatWindow::removeOrientationNotification() {
    KXNotificationUtil::removeNotificationObserver(this,
                                                   platform::ui::Application::kDidChangeStatusBarOrientationNotification);
}

// Any setFrame takes effect once and then locks. Later calls, from inside or outside, are dropped
// until unlockedSetFrame or onOrientation clears the lock.
void KXFloatWindow::setFrame(const Rect& frame) {
    if (isLock_) return;
    Window::setFrame(frame);
    isLock_ = true;
}

void KXFloatWindow::unlockedSetFrame(const Rect& frame) {
    isLock_ = false;
    setFrame(frame);
}

// Turns percentages into a frame. An sx above 0.5 puts the window flush with the right edge, and
// sy places the frame's centre at that share of the height, clamped to stay on screen. Example,
// orientation 1, W 375, H 812, start (100, 50), 50 x 50: x = 375 - 50 = 325, y = 406 - 25 = 381.
// In orientations 3 and 4 width and height swap, because the window is laid out on the upright
// screen and rotated.
Rect KXFloatWindow::frameWithStart(double startX, double startY, double w, double h) {
    // Turned first, so a frame that is not square takes its bounds the right way round.
    onOrientation();
    const double W = KXUIUtil::getScreenWidth(), H = KXUIUtil::getScreenHeight();
    const double sx = startX / 100, sy = startY / 100;
    const bool right = sx > 0.5;
    auto clamp = [&](double v) { return std::min(std::max(v, 0.0), H - h); };
    Rect frame(0, 0, w, h);
    switch (orientation()) {
        case 1:
            frame = Rect(W * sx - (right ? w : 0), clamp(H * sy - h / 2), w, h);
            break;
        case 2:
            frame = Rect((1 - sx) * W - (right ? 0 : w), clamp(H - H * sy - h / 2), w, h);
            break;
        case 3:
            frame = Rect(clamp((1 - sy) * H - h / 2), W * sx - (right ? w : 0), h, w);
            break;
        case 4:
            frame = Rect(clamp(H * sy - h / 2), right ? (1 - sx) * W : W - w, h, w);
            break;
        default:
            break;
    }
    unlockedSetFrame(frame);
    return frame;
}

bool KXFloatWindow::isInRightSide() const {
    return isInRightSide(orientation());
}

// Compares the centre with half the screen width on the axis the player sees as horizontal. In
// orientations 2 and 4 the screen is upside down relative to device axes, so the comparison flips.
bool KXFloatWindow::isInRightSide(int o) const {
    const double W = KXUIUtil::getScreenWidth();
    const Point c = center();
    switch (o) {
        case 1:
            return c.x > W / 2;
        case 2:
            return c.x < W / 2;
        case 3:
            return c.y > W / 2;
        case 4:
            return c.y < W / 2;
        default:
            return false;
    }
}

// State 1 opens the menu, and every other state closes it. The state is kept so that a drag can
// close an open menu.
void KXFloatWindow::onMainButtonTapWithState(int state) {
    floatButtonState_ = state;
    if (state == 1) slideInMenu();
    else slideOutMenu();
}

void KXFloatWindow::onMainButtonDrag(KXFloatButton::DragPhase phase, Point t) {
    // A new drag closes an open menu at once, without the fade, so the window shrinks back to the
    // button before it moves.
    if (phase == KXFloatButton::DragPhase::began) {
        // A dock still under way stops where the finger takes the button.
        platform::ui::ViewAnimation::cancelAnimations(*this);
        if (floatButtonState_ == 1) {
            floatButtonState_ = 0;
            removeMenu();
        }
        return;
    }
    // The translation is in the rotated button's coordinates and is added to the centre on each
    // move. For example, in orientation 3 a step of (10, 0) moves the centre by (0, +10).
    if (phase == KXFloatButton::DragPhase::moved) {
        const Point c = center();
        switch (orientation()) {
            case 1:
                setCenter({c.x + t.x, c.y + t.y});
                break;
            case 2:
                setCenter({c.x - t.x, c.y - t.y});
                break;
            case 3:
                setCenter({c.x - t.y, c.y + t.x});
                break;
            case 4:
                setCenter({c.x + t.y, c.y - t.x});
                break;
            default:
                break;
        }
        return;
    }
    if (phase == KXFloatButton::DragPhase::ended) dockWindow();
}

// Moves the centre to the edge isInRightSide picks, half a frame in from it, and clamps the other
// axis half a frame from each end. Example, orientation 1, W 375, 50-wide frame on the right: x
// becomes 350. The orientation is captured at the start and the centre is saved only when the
// animation finishes, which is why onOrientation cuts a running dock short first.
void KXFloatWindow::dockWindow() {
    const double W = KXUIUtil::getScreenWidth(), H = KXUIUtil::getScreenHeight();
    const Rect f = frame();
    const double hw = f.width() / 2, hh = f.height() / 2;
    const bool right = isInRightSide();
    Point c = center();
    auto clamp = [&](double v) { return std::min(std::max(v, hh), H - hh); };
    switch (orientation()) {
        case 1:
            c = {right ? W - hw : hw, clamp(c.y)};
            break;
        case 2:
            c = {right ? hw : W - hw, clamp(c.y)};
            break;
        case 3:
            c = {clamp(c.x), right ? W - hw : hw};
            break;
        case 4:
            c = {clamp(c.x), right ? hw : W - hw};
            break;
        default:
            return;
    }
    const int o = orientation();
    // The target is kept so finishDock(false) can still place the window there after cancelling.
    dockTarget_ = c;
    dock_ = platform::ui::ViewAnimation::animateCenter(
        shared_from_this(), c, platform::fromSeconds(kAnimationSeconds), [c, o](bool finished) {
            if (!finished) return;
            KXUserDefaultUtil::setObject({{"centerX", c.x}, {"centerY", c.y}, {"last_orientation", o}},
                                         kPositionKey);
        });
}

bool KXFloatWindow::finishDock(bool save) {
    const auto dock = dock_.lock();
    // dock_ is weak because the animation may already be gone. A dock that has ended counts as
    // none.
    if (!dock || !dock->isRunning()) return false;
    if (save) {
        dock->complete();
    } else {
        // With or without saving, the window ends at the dock's target; only the remembered
        // position differs.
        dock->cancel();
        setCenter(dockTarget_);
    }
    return true;
}

void KXFloatWindow::keepButtonOnItsSide(bool right) {
    if (!m_rootFloatViewController) return;
    KXFloatButton& button = *m_rootFloatViewController->floatButton();
    const Rect b = button.frame();
    // On the right, x is the root view's width minus the button's width, and on the left it is 0;
    // y and size are kept. The window's own bounds are used when there is no root view.
    const double width = rootView() ? rootView()->bounds().width() : bounds().width();
    button.setFrame({right ? width - b.width() : 0, b.y(), b.width(), b.height()});
}

void KXFloatWindow::slideInMenu() {
    if (!m_rootFloatViewController) return;
    // The menu opens beside the button where it docks: a dock still moving it would carry
    // the wider window on to the collapsed button's place.
    finishDock(true);
    const bool right = isInRightSide();
    // The side is read after the dock has finished, so the menu opens beside the edge the button
    // settled on.
    menuOnRight_ = right;
    const Rect F = frame();
    m_rootFloatViewController->addFloatMenuWithDirection(right);
    const auto& container = m_rootFloatViewController->menuView();
    const Rect M = container->frame();
    const double bw = m_rootFloatViewController->floatButton()->frame().width();
    const double mw = m_rootFloatViewController->menuViewWidth();
    View* root = rootView();
    // Taps are blocked during the fade, so the menu cannot be closed or reopened mid-animation.
    // The completion re-enables them whether or not the fade finished, holding the root weakly.
    if (root) root->setUserInteractionEnabled(false);
    const double X = F.x(), Y = F.y(), Wf = F.width(), Hf = F.height();
    Rect window = F;
    // The frame grows by the menu's width away from the edge. On the right the origin moves back,
    // so the button's outer edge stays put. Example, orientation 1, right, (325, 381, 50, 50) with
    // mw 200 gives (125, 381, 250, 50). In orientations 3 and 4 the growth runs along y.
    switch (orientation()) {
        case 1:
            window = right ? Rect(X - mw, Y, Wf + mw, Hf) : Rect(X, Y, Wf + mw, Hf);
            break;
        case 2:
            window = right ? Rect(X, Y, Wf + mw, Hf) : Rect(X - mw, Y, Wf + mw, Hf);
            break;
        case 3:
            window = right ? Rect(X, Y - mw, Wf, Hf + mw) : Rect(X, Y, Wf, Hf + mw);
            break;
        case 4:
            window = right ? Rect(X, Y, Wf, Hf + mw) : Rect(X, Y - mw, Wf, Hf + mw);
            break;
        default:
            break;
    }
    unlockedSetFrame(window);
    keepButtonOnItsSide(right);
    // On the right the menu fills the area before the button; on the left it starts after the
    // button's width.
    container->setFrame(right ? Rect(M.x(), M.y(), mw, M.height()) : Rect(M.x() + bw, M.y(), mw, M.height()));
    container->setAlpha(0);
    std::weak_ptr<View> weakRoot = root ? root->shared_from_this() : nullptr;
    platform::ui::ViewAnimation::animateAlpha(container, 1, platform::fromSeconds(kAnimationSeconds),
                                              [weakRoot](bool) {
                                                  if (auto r = weakRoot.lock()) r->setUserInteractionEnabled(true);
                                              });
}

// Undoes slideInMenu's growth on the side the centre is on now, moves the button back to that
// side's margin, and removes the menu. It does nothing when no menu is out.
void KXFloatWindow::shrink() {
    if (!m_rootFloatViewController || !m_rootFloatViewController->menuView()) return;
    const bool right = isInRightSide();
    const double mw = m_rootFloatViewController->menuViewWidth();
    const Rect f = frame();
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    Rect to = f;
    switch (orientation()) {
        case 1:
            to = right ? Rect(x + mw, y, w - mw, h) : Rect(x, y, w - mw, h);
            break;
        case 2:
            to = right ? Rect(x, y, w - mw, h) : Rect(x + mw, y, w - mw, h);
            break;
        case 3:
            to = right ? Rect(x, y + mw, w, h - mw) : Rect(x, y, w, h - mw);
            break;
        case 4:
            to = right ? Rect(x, y, w, h - mw) : Rect(x, y + mw, w, h - mw);
            break;
        default:
            break;
    }
    unlockedSetFrame(to);
    keepButtonOnItsSide(right);
    m_rootFloatViewController->removeFloatMenu();
}

void KXFloatWindow::slideOutMenu() {
    finishDock(true);
    if (!m_rootFloatViewController || !m_rootFloatViewController->menuView()) return;
    View* root = rootView();
    if (root) root->setUserInteractionEnabled(false);
    std::weak_ptr<View> weak = weak_from_this();
    // The frame only shrinks once the fade completes. The completion holds the window weakly, then
    // re-enables taps on the root view.
    platform::ui::ViewAnimation::animateAlpha(m_rootFloatViewController->menuView(), 0,
                                              platform::fromSeconds(kAnimationSeconds), [weak](bool) {
                                                  auto self = std::static_pointer_cast<KXFloatWindow>(weak.lock());
                                                  if (!self) return;
                                                  self->shrink();
                                                  if (View* r = self->rootView()) r->setUserInteractionEnabled(true);
                                              });
}

// Closes at once, without the fade. Taps are re-enabled here too, in case a running fade had
// blocked them.
void KXFloatWindow::removeMenu() {
    shrink();
    if (View* root = rootView()) root->setUserInteractionEnabled(true);
}

void KXFloatWindow::onOrientation() {
    // The lock is cleared before the orientation check, so it stays open even when this turn is
    // ignored.
    isLock_ = false;
    const int s = platform::ui::Application::shared().statusBarOrientation();
    if (!KXOrientationUtil::isMatchInterfaceOrientation(s)) return;
    const int from = m_lastOrientation;
    // A dock under way was going to the old orientation's edge: it ends there now, and the
    // window docks again once turned, so that what it saves is the new orientation's.
    const bool wasDocking = s != from && finishDock(false);
    const double W = KXUIUtil::getScreenWidth(), H = KXUIUtil::getScreenHeight();
    const Rect f = frame();
    const double x = f.x(), y = f.y(), fw = f.width(), fh = f.height();
    // The side as the player saw it before the turn: the frame is still laid out for `from`.
    if ((from == 2 && s == 1) || (from == 1 && s == 2)) unlockedSetFrame({W - x - fw, H - y - fh, fw, fh});
    else if (from == 4 && s == 3) unlockedSetFrame({H - x - fw, isInRightSide(from) ? W - fh : 0, fw, fh});
    else if (from == 3 && s == 4) unlockedSetFrame({H - fw - x, isInRightSide(from) ? 0 : W - fh, fw, fh});
    m_lastOrientation = s;
    setTransform(platform::ui::AffineTransform::rotation(KXTipsWindow::rotationForOrientation(s)));
    if (wasDocking) dockWindow();
}
