// KXFloatButton: the floating button. A touch that ends where it began (within a few points)
// is a tap and toggles the collapsed and expanded icons; a touch that moves is a drag whose
// steps, measured in the button, move its window. While expanded it listens for a menu item
// opening its page, which collapses it as a tap would.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

class KXFloatButton : public platform::ui::ImageView {
  public:
    static constexpr const char* kMenuItemEnter = "kx_notification_name_float_menu_item_enter";
    // A touch moving this far from where it began is a drag.
    static constexpr double kDragThreshold = 4;
    enum class DragPhase { began, moved, ended, cancelled };

    KXFloatButton();
    ~KXFloatButton() override;
    void initFloatButton();

    std::function<void(int state)> onButtonTapWithState;
    std::function<void(DragPhase phase, platform::ui::Point translation)> onButtonDrag;

    void onButtonTap();
    int state() const { return m_state; }
    // Collapses without telling anyone (a drag starting while expanded).
    void collapseSilently();

    void touchesBegan(const platform::ui::Touch& touch) override;
    void touchesMoved(const platform::ui::Touch& touch) override;
    void touchesEnded(const platform::ui::Touch& touch) override;
    void touchesCancelled(const platform::ui::Touch& touch) override;

  private:
    void showIcon(const char* key);

    nlohmann::json buttonConfig_;
    int m_state = 0;
    std::optional<platform::ui::Point> touchStart_;  // screen
    platform::ui::Point lastPoint_;                  // screen
    bool dragging_ = false;
    platform::ObserverToken itemEnter_;  // last member: dropped first
};
