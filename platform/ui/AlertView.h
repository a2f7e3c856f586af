// An alert: a title, a message and a row of buttons, shown by the application's alert host.
// When the user presses a button the click handler gets the button's index, then the alert
// goes away. A dismissal from code calls no handler.
//
// Make alerts with std::make_shared; a shown alert is kept alive by its host until it goes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class AlertHost;
class View;

class AlertView : public std::enable_shared_from_this<AlertView> {
  public:
    using ClickHandler = std::function<void(AlertView& alert, int buttonIndex)>;

    AlertView(std::string title, std::string message, std::vector<std::string> buttonTitles = {},
              ClickHandler onClick = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    // Adds a button at the end and answers its index.
    int addButton(std::string title);
    void setClickHandler(ClickHandler onClick) { onClick_ = std::move(onClick); }

    // Hands the alert to the application's alert host; showing a visible alert does nothing.
    void show();
    bool isVisible() const { return !host_.expired(); }
    // Takes a visible alert away without calling the click handler.
    void dismiss(int buttonIndex);
    // The index the alert went away with, -1 while it has not.
    int dismissedButtonIndex() const { return dismissedButtonIndex_; }

    // A clear view the size of the alert's panel, laid under its texts and buttons while a
    // screen host shows it; views added to it (a spinner, say) show in the panel.
    const std::shared_ptr<View>& contentView() const { return contentView_; }

    // The user pressed a button: the handler runs, then the alert goes away. A hidden alert or
    // an index that names no button is refused (false) and changes nothing.
    bool click(int buttonIndex);

  private:
    std::string title_;
    std::string message_;
    std::vector<std::string> buttonTitles_;
    ClickHandler onClick_;
    std::weak_ptr<AlertHost> host_;
    int dismissedButtonIndex_ = -1;
    std::shared_ptr<View> contentView_;
};

}  // namespace platform::ui
