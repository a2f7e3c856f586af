/*
 * Keeps the tips window sized to the banner's band and rotated to match the interface. The
 * constructor makes a full-screen clear window at its own level with a base root controller.
 * updateWindowFrame() places the band for the SDK's orientation, and setHidden() starts or stops
 * following status bar turns through onOrientation(). That method moves the band to the opposite
 * edge on a flip and applies the matching rotation transform, using m_lastOrientation as the
 * previous state.
 */
#include "sdk/tips/KXTipsWindow.h"

#include "platform/ui/Application.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUIUtil.h"
#include "sdk/web/KXWindowBaseRootViewController.h"

using platform::ui::AffineTransform;
using platform::ui::Rect;

double KXTipsWindow::rotationForOrientation(int orientation) {
    return KXOrientationUtil::rotationOfInterfaceOrientation(orientation);
}

KXTipsWindow::KXTipsWindow() : Window(platform::ui::Application::shared().screenBounds()) {
    // Laid out on the upright screen and turned with the interface orientation.
    setInDeviceCoordinates(true);
    setWindowLevel(kLevel);
    setUserInteractionEnabled(true);
    setBackgroundColor(platform::ui::Color::clear());
    setRootViewController(std::make_shared<KXWindowBaseRootViewController>());
}

void KXTipsWindow::installMaker() {
    KXSharedInstance::sharedIns().setTipsWindowMaker([] { return std::make_shared<KXTipsWindow>(); });
}

void KXTipsWindow::updateWindowFrame(const Rect& rect) {
    const double w = rect.width(), h = rect.height();
    // The screen height is the long side used to push the band to the far edge in the flipped and
    // landscape cases.
    const double s = KXUIUtil::getScreenHeight();
    switch (KXOrientationUtil::interfaceOrientationOfKXOrientation()) {
        case platform::ui::kOrientationPortrait:
            setFrame({0, 0, w, h});
            break;
        case platform::ui::kOrientationPortraitUpsideDown:
            setFrame({0, s - h, w, h});
            break;
        case platform::ui::kOrientationLandscapeRight:
            // In device coordinates a landscape band is tall and narrow, so width and height swap;
            // a 375x60 band on a screen 812 high becomes {752, 0, 60, 375}.
            setFrame({s - h, 0, h, w});
            break;
        case platform::ui::kOrientationLandscapeLeft:
            setFrame({0, 0, h, w});
            break;
        default:
            break;
    }
}

void KXTipsWindow::setHidden(bool hidden) {
    Window::setHidden(hidden);
    const char* turns = platform::ui::Application::kDidChangeStatusBarOrientationNotification;
    if (hidden) {
        KXNotificationUtil::removeNotificationObserver(this, turns);
        return;
    }
    // The SDK's orientation becomes the starting point, so the following call moves the band only
    // if the status bar already differs from it by a flip.
    m_lastOrientation = KXOrientationUtil::interfaceOrientationOfKXOrientation();
    onOrientation(platform::ui::Application::shared().statusBarOrientation());
    // Because of shared_from_this(), the window must be owned by a shared_ptr before it is shown.
    KXNotificationUtil::addNotificationObserver(std::static_pointer_cast<KXTipsWindow>(shared_from_this()),
                                                &KXTipsWindow::onOrientationNotification, turns);
}

void KXTipsWindow::onOrientationNotification(const platform::Notification&) {
    onOrientation(platform::ui::Application::shared().statusBarOrientation());
}

void KXTipsWindow::onOrientation(int o) {
    // When the orientation is refused, both the frame and m_lastOrientation are left as they were.
    if (!KXOrientationUtil::isMatchInterfaceOrientation(o)) return;
    const Rect f = frame();
    const double s = KXUIUtil::getScreenHeight();
    const int from = m_lastOrientation;
    // Only a flip within the pair 1 and 2, or within the pair 3 and 4, moves the band to the
    // opposite edge; any other change keeps the frame and only rotates it.
    if (from == 2 && o == 1) setFrame({0, 0, f.width(), f.height()});
    else if (from == 1 && o == 2) setFrame({0, s - f.height(), f.width(), f.height()});
    else if (from == 4 && o == 3) setFrame({s - f.width(), 0, f.width(), f.height()});
    else if (from == 3 && o == 4) setFrame({0, 0, f.width(), f.height()});
    m_lastOrientation = o;
    // The transform is reapplied even when the frame did not move, so the rotation always matches
    // the latest accepted orientation.
    setTransform(AffineTransform::rotation(rotationForOrientation(o)));
}
