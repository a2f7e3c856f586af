// A page's input handed to the engine in the order it was given (PageInputQueue). The
// questions the queue puts to the page's process are checks of an editing command, which the
// process answers in turn with whatever else it was sent; the command is one whose check fires
// no event at the page (a check of "Copy" fires "beforecopy"), so no script of the page's runs
// for it.
//
// The clipboard: a copy or cut is the page's own (the engine's key bindings), and what it
// copied goes from the engine's pasteboard to the desktop's clipboard (WpePasteboard). A paste
// is not: the engine reads its pasteboard's UTF-8 text as Latin-1, garbling all but ASCII, so
// the desktop's text is inserted with the page's editing command instead, not as a key.
#pragma once

#include <memory>

#include "platform/web/PageInputQueue.h"

struct wpe_view_backend;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

class WpeInput final : private PageInputQueue::Sink {
  public:
    // The console's line, once a stall, when a page has handled none of its input for a while
    // and more waits behind it.
    static constexpr const char* kStallLine =
        "web: the page has taken none of its input for 2 s; what follows waits, in order, until it does";

    WpeInput(WebKitWebView* webView, wpe_view_backend* backend)
        : webView_(webView), backend_(backend), queue_(*this), self_(std::make_shared<WpeInput*>(this)) {}

    void add(const PageInputQueue::Input& input);
    // Looks whether the page stalls with input waiting (and says so once); whether it did.
    bool afterPump();
    // The page's process ended: nothing sent will be handled.
    void processEnded();
    // The process's answer to the question put after that event.
    void answered(PageInputQueue::EventNumber after);

  private:
    void send(const PageInputQueue::Input& input) override;
    void ask(PageInputQueue::EventNumber after) override;
    void copyTaken() override;

    WebKitWebView* webView_;
    wpe_view_backend* backend_;
    PageInputQueue queue_;
    // Lets the engine's late answers find out the page is gone.
    std::shared_ptr<WpeInput*> self_;
};

}  // namespace platform::web
