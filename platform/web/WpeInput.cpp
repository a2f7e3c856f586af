#include "platform/web/WpeInput.h"

#include "platform/ui/Clipboard.h"
#include "platform/web/WpeLibrary.h"
#include "platform/web/WpePasteboard.h"

namespace platform::web {

namespace {

using Clock = PageInputQueue::Clock;
using Kind = PageInputQueue::Kind;

constexpr const char* kKeyTaken = "key";
constexpr const char* kPointerTaken = "pointer";

// The engine's answer to the question put after a paste: the page took the paste.
void onPasteTaken(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<WpeInput*>> input(static_cast<std::weak_ptr<WpeInput*>*>(data));
    GError* error = nullptr;
    wpe().webkit_web_view_can_execute_editing_command_finish(reinterpret_cast<WebKitWebView*>(source), result,
                                                             &error);
    if (error != nullptr) wpe().g_error_free(error);
    if (const std::shared_ptr<WpeInput*> alive = input->lock()) (*alive)->taken(kKeyTaken);
}

}  // namespace

std::string WpeInput::listenerScript() {
    auto acknowledging = [](const char* event, const char* kind) {
        return std::string("  window.addEventListener('") + event + "', acknowledge('" + kind +
               "'), true);\n";
    };
    return std::string(
               "(function () {\n"
               "  var handlers = window.webkit && window.webkit.messageHandlers;\n"
               "  var taken = handlers && handlers['") +
           kTakenMessage + "'];\n" +
           "  if (!taken) return;\n"
           "  function acknowledge(kind) {\n"
           "    return function (event) { if (event.isTrusted) taken.postMessage(kind); };\n"
           "  }\n" +
           acknowledging("keyup", kKeyTaken) + acknowledging("mousedown", kPointerTaken) +
           acknowledging("mouseup", kPointerTaken) + "})();\n";
}

void WpeInput::add(const PageInputQueue::Input& input) {
    queue_.add(input, Clock::now());
}

void WpeInput::taken(const std::string& kind) {
    if (kind == kKeyTaken) queue_.taken(Kind::Key, Clock::now());
    if (kind == kPointerTaken) queue_.taken(Kind::Pointer, Clock::now());
}

bool WpeInput::afterPump() {
    return queue_.giveUpIfStalled(Clock::now());
}

void WpeInput::processEnded() {
    queue_.forgetOwed(Clock::now());
}

void WpeInput::send(const PageInputQueue::Input& input) {
    if (input.kind == Kind::Pointer) {
        wpe_input_pointer_event event{};
        event.type = input.button ? wpe_input_pointer_event_type_button : wpe_input_pointer_event_type_motion;
        event.time = input.time;
        event.x = input.x;
        event.y = input.y;
        event.button = input.button ? 1 : 0;
        event.state = input.pressed ? 1 : 0;
        event.modifiers = input.modifiers;
        wpe().wpe_view_backend_dispatch_pointer_event(backend_, &event);
        return;
    }
    if (input.clipboard == PageInputQueue::ClipboardUse::Paste) {
        const std::string text = ui::Clipboard::text();
        if (!text.empty())
            wpe().webkit_web_view_execute_editing_command_with_argument(webView_, "InsertText", text.c_str());
        wpe().webkit_web_view_can_execute_editing_command(webView_, "InsertText", nullptr, &onPasteTaken,
                                                          new std::weak_ptr<WpeInput*>(self_));
        return;
    }
    if (input.clipboard == PageInputQueue::ClipboardUse::Copy) WpePasteboard::clear();
    for (bool pressed : {true, false}) {
        wpe_input_keyboard_event event{};
        event.time = input.time;
        event.key_code = input.keyCode;
        event.pressed = pressed;
        event.modifiers = input.modifiers;
        wpe().wpe_view_backend_dispatch_keyboard_event(backend_, &event);
    }
}

void WpeInput::copyTaken() {
    WpePasteboard::giveCopiedText();
}

}  // namespace platform::web
