// The text-message composer, as the phone shows it over an application: one message with its
// recipients and body, which the user sends or cancels; its owner hears the outcome and
// dismisses it. There is no telephone here, so sending is a setting: "sms.outbox" names a file
// where every sent message is appended as one JSON line {"recipients", "body"} (owner-only).
// Without it the device cannot send texts. With it the stand-in user sends each message as
// soon as the composer's view is shown. Main thread only; make it with std::make_shared.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class MessageComposeViewController : public ViewController {
  public:
    enum class Result { Cancelled, Sent, Failed };
    using Completion = std::function<void(MessageComposeViewController& composer, Result result)>;

    // Whether this device can send text messages.
    static bool canSendText();

    std::vector<std::string> recipients;
    std::string body;
    // Called once, when the message is sent, fails or is cancelled.
    Completion completion;

    // The user's choices.
    void send();
    void cancel();

  protected:
    void viewDidLoad() override;

  private:
    void finish(Result result);
    bool finished_ = false;
};

}  // namespace platform::ui
