/*
 * Sends a composed message by appending it as one JSON line to the file named by the sms.outbox
 * setting. The outcome (Sent, Failed or Cancelled) reaches the completion at most once. Sending is
 * posted to the main run loop when the view loads.
 */
#include "platform/ui/MessageComposeViewController.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace platform::ui {

namespace {

std::string outboxPath() {
    return Settings::current()->getString("sms.outbox");
}

bool appendLine(const std::string& path, const std::string& line) {
    // O_APPEND keeps each line at the file's end, O_NOFOLLOW refuses a symlink as the final path
    // part, and 0600 applies only when the file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string text = line + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

}  // namespace

bool MessageComposeViewController::canSendText() {
    return !outboxPath().empty();
}

void MessageComposeViewController::viewDidLoad() {
    // The stand-in user sends the message once the composer is up.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::main().post([weak] {
        // The weak reference lets a composer released before the posted task runs skip sending.
        if (auto self = std::static_pointer_cast<MessageComposeViewController>(weak.lock())) self->send();
    });
}

void MessageComposeViewController::send() {
    if (finished_) return;
    const std::string path = outboxPath();
    const nlohmann::json message = {{"recipients", recipients}, {"body", body}};
    // Invalid UTF-8 in the recipients or body is replaced instead of making dump throw.
    if (path.empty() || !appendLine(path, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
        Console::log("text message: the outbox cannot be written");
        finish(Result::Failed);
        return;
    }
    finish(Result::Sent);
}

void MessageComposeViewController::cancel() {
    finish(Result::Cancelled);
}

void MessageComposeViewController::finish(Result result) {
    if (finished_) return;
    // Set before the callback, so a send or cancel made from inside the completion does nothing.
    finished_ = true;
    if (completion) completion(*this, result);
}

}  // namespace platform::ui
