/*
 * This code drives the floating button's image view: it sizes the view from its configuration file
 * and turns touches into taps or drags. m_state is 0 when collapsed and 1 when expanded. Expanding
 * subscribes to kMenuItemEnter, and collapseSilently drops that subscription. touchStart_ marks a
 * touch in progress and dragging_ records that the touch has passed kDragThreshold. A drag reports
 * began, one moved step per touch move, and then ended or cancelled through onButtonDrag.
 */
#include "sdk/float/KXFloatButton.h"

#include <cmath>

#include "sdk/float/KXFloatConfig.h"

using platform::ui::Point;

KXFloatButton::KXFloatButton() {
    buttonConfig_ = KXFloatConfig::load("float_button.json");
}

KXFloatButton::~KXFloatButton() {
    // Drops the observation explicitly before any other member is destroyed.
    itemEnter_.reset();
}

void KXFloatButton::initFloatButton() {
    const double w = KXFloatConfig::number(buttonConfig_, "width"), h = KXFloatConfig::number(buttonConfig_, "height");
    // A zero or missing width or height, or no defaultIcon, leaves the frame and image as they
    // were.
    if (w == 0 || h == 0 || !buttonConfig_.contains("defaultIcon")) return;
    setFrame({frame().origin, {w, h}});
    showIcon("defaultIcon");
}

void KXFloatButton::showIcon(const char* key) {
    setImage(KXFloatConfig::image(buttonConfig_, key));
}

void KXFloatButton::collapseSilently() {
    showIcon("defaultIcon");
    m_state = 0;
    itemEnter_.reset();
}

void KXFloatButton::onButtonTap() {
    // Retries the configuration file when construction found none.
    if (buttonConfig_.is_null()) buttonConfig_ = KXFloatConfig::load("float_button.json");
    if (m_state == 1) {
        collapseSilently();
    } else {
        showIcon("expandedIcon");
        m_state = 1;
        std::weak_ptr<View> weak = weak_from_this();
        itemEnter_ = platform::NotificationCenter::defaultCenter().addObserver(
            kMenuItemEnter, [weak](const platform::Notification&) {
                // Collapsed on the next pass: the item's own handling is still running.
                platform::RunLoop::main().post([weak] {
                    auto self = std::static_pointer_cast<KXFloatButton>(weak.lock());
                    // Checks again on the later pass: a tap in between may already have collapsed
                    // the button.
                    if (self && self->m_state == 1) self->onButtonTap();
                });
            });
    }
    // Reports the new state after expanding and after a tap-collapse. collapseSilently alone never
    // reports.
    if (onButtonTapWithState) onButtonTapWithState(m_state);
}

void KXFloatButton::touchesBegan(const platform::ui::Touch& touch) {
    touchStart_ = touch.screenPoint;
    lastPoint_ = touch.screenPoint;
    dragging_ = false;
}

void KXFloatButton::touchesMoved(const platform::ui::Touch& touch) {
    if (!touchStart_) return;
    if (!dragging_) {
        // Example: a move of (3,3) gives a distance of about 4.24, which is a drag. A move of
        // (2,2) gives about 2.83 and stays a possible tap.
        if (std::hypot(touch.screenPoint.x - touchStart_->x, touch.screenPoint.y - touchStart_->y) < kDragThreshold)
            return;
        dragging_ = true;
        if (m_state == 1) collapseSilently();
        if (onButtonDrag) onButtonDrag(DragPhase::began, {0, 0});
    }
    // The screen step in the button's own coordinates, both ends mapped before the window moves.
    const Point from = convertPointFromScreen(lastPoint_);
    const Point to = convertPointFromScreen(touch.screenPoint);
    lastPoint_ = touch.screenPoint;
    if (onButtonDrag) onButtonDrag(DragPhase::moved, {to.x - from.x, to.y - from.y});
}

void KXFloatButton::touchesEnded(const platform::ui::Touch& touch) {
    if (!touchStart_) return;
    if (!dragging_) {
        touchStart_.reset();
        onButtonTap();
        return;
    }
    // Reports the final step before the ended phase.
    touchesMoved(touch);
    touchStart_.reset();
    dragging_ = false;
    if (onButtonDrag) onButtonDrag(DragPhase::ended, {0, 0});
}

void KXFloatButton::touchesCancelled(const platform::ui::Touch&) {
    const bool wasDragging = dragging_;
    touchStart_.reset();
    dragging_ = false;
    // A cancelled touch that never became a drag reports nothing.
    if (wasDragging && onButtonDrag) onButtonDrag(DragPhase::cancelled, {0, 0});
}
