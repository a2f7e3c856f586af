// Where alerts appear: a headless host that tests drive, or an on-screen one.
#pragma once

#include <memory>

namespace platform::ui {

class AlertView;

class AlertHost : public std::enable_shared_from_this<AlertHost> {
  public:
    virtual ~AlertHost() = default;
    // Shows the alert on top of any shown before it and keeps it alive until it is taken away.
    virtual void present(std::shared_ptr<AlertView> alert) = 0;
    // Takes a shown alert away; anything else is ignored.
    virtual void remove(const AlertView& alert) = 0;
};

}  // namespace platform::ui
