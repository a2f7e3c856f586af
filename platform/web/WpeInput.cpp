/*
 * Hands a page's queued input to the engine and asks the page's process where it has got to. add
 * and answered pass the current time to PageInputQueue, which calls back send, ask and copyTaken
 * through its Sink. Each question goes out as an editing-command check and carries a heap
 * PendingQuestion to onAnswered. That record holds only a weak pointer to the WpeInput, so an
 * answer arriving after it is gone does nothing.
 */
#include "platform/web/WpeInput.h"

#include "platform/foundation/Console.h"
#include "platform/ui/Clipboard.h"
#include "platform/web/WpeLibrary.h"
#include "platform/web/WpePasteboard.h"

namespace platform::web {

namespace {

using Clock = PageInputQueue::Clock;
using Kind = PageInputQueue::Kind;

// The editing command whose check is the question: one the engine always knows, whose check
// reads the page's state and fires no event at it.
constexpr const char* kQuestionCommand = "SelectAll";

// Owned by the pending engine call until onAnswered takes it back; after is the event number the
// question was put behind.
struct PendingQuestion {
    std::weak_ptr<WpeInput*> input;
    PageInputQueue::EventNumber after;
};

// The process's answer (or the engine's, when there is no process or it ended).
void onAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    // Frees the question on every path, whether the check succeeded or failed.
    std::unique_ptr<PendingQuestion> pending(static_cast<PendingQuestion*>(data));
    GError* error = nullptr;
    // The check's outcome is not used: only its arrival matters, as the process answers in order
    // with the input sent before it.
    wpe().webkit_web_view_can_execute_editing_command_finish(reinterpret_cast<WebKitWebView*>(source), result,
                                                             &error);
    if (error != nullptr) wpe().g_error_free(error);
    // The lock fails once the WpeInput and its self_ are destroyed.
    if (const std::shared_ptr<WpeInput*> alive = pending->input.lock()) (*alive)->answered(pending->after);
}

}  // namespace

void WpeInput::add(const PageInputQueue::Input& input) {
    queue_.add(input, Clock::now());
}

void WpeInput::answered(PageInputQueue::EventNumber after) {
    queue_.answered(after, Clock::now());
}

bool WpeInput::afterPump() {
    if (!queue_.stallHoldsInput(Clock::now())) return false;
    Console::log(kStallLine);
    return true;
}

void WpeInput::processEnded() {
    queue_.forgetOwed(Clock::now());
}

void WpeInput::send(const PageInputQueue::Input& input) {
    if (input.kind == Kind::Pointer) {
        wpe_input_pointer_event event{};
        // A pointer input with a button is a press or release; without one, a motion.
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
    // A paste never becomes a key: an empty clipboard sends nothing at all.
    if (input.clipboard == PageInputQueue::ClipboardUse::Paste) {
        const std::string text = ui::Clipboard::text();
        if (!text.empty())
            wpe().webkit_web_view_execute_editing_command_with_argument(webView_, "InsertText", text.c_str());
        return;
    }
    // Emptied before the key, so the pasteboard afterwards holds only what this copy or cut put
    // there.
    if (input.clipboard == PageInputQueue::ClipboardUse::Copy) WpePasteboard::clear();
    // Every key goes as a press followed by its release.
    for (bool pressed : {true, false}) {
        wpe_input_keyboard_event event{};
        event.time = input.time;
        event.key_code = input.keyCode;
        event.pressed = pressed;
        event.modifiers = input.modifiers;
        wpe().wpe_view_backend_dispatch_keyboard_event(backend_, &event);
    }
}

void WpeInput::ask(PageInputQueue::EventNumber after) {
    wpe().webkit_web_view_can_execute_editing_command(webView_, kQuestionCommand, nullptr, &onAnswered,
                                                      new PendingQuestion{self_, after});
}

void WpeInput::copyTaken() {
    WpePasteboard::giveCopiedText();
}

}  // namespace platform::web
