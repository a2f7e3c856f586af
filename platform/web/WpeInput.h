// A page's input handed to the engine in the order it was given (PageInputQueue), told what
// the page took by a listener of ours: in every frame, in the bridge's isolated script world
// (where no page script runs, so no page can hide or fake what it took), it acknowledges
// each trusted key release and each button the page takes, in the capture phase on the
// window, ahead of every listener of the page's.
//
// The clipboard: a copy or cut is the page's own (the engine's key bindings), and what it
// copied goes from the engine's pasteboard to the desktop's clipboard (WpePasteboard). A paste
// is not: the engine reads its pasteboard's UTF-8 text as Latin-1, garbling all but ASCII, so
// the desktop's text is inserted with the page's editing command instead, not as a key; it
// counts as taken once the engine answers a question put after it, so that what follows it
// comes after the pasted text whatever the engine's own order of commands and keys.
#pragma once

#include <memory>
#include <string>

#include "platform/web/PageInputQueue.h"

struct wpe_view_backend;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

class WpeInput final : private PageInputQueue::Sink {
  public:
    // The message handler the listener posts to, registered in the bridge's world.
    static constexpr const char* kTakenMessage = "stageInputTaken";
    // The listener, run at document start in every frame in the bridge's world.
    static std::string listenerScript();

    WpeInput(WebKitWebView* webView, wpe_view_backend* backend)
        : webView_(webView), backend_(backend), queue_(*this), self_(std::make_shared<WpeInput*>(this)) {}

    void add(const PageInputQueue::Input& input);
    // The listener's message: what the page took.
    void taken(const std::string& kind);
    // Gives up waiting on a page that took nothing for too long; whether it did.
    bool afterPump();
    // The page's process ended: nothing sent will be taken.
    void processEnded();

  private:
    void send(const PageInputQueue::Input& input) override;
    void copyTaken() override;

    WebKitWebView* webView_;
    wpe_view_backend* backend_;
    PageInputQueue queue_;
    // Lets the engine's late answer about a paste find out the page is gone.
    std::shared_ptr<WpeInput*> self_;
};

}  // namespace platform::web
