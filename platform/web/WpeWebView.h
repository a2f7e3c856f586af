// One page of the web engine (see WpeEngine.h) behind the WebView interface.
//
// Frames: the engine's view backend exports each frame as a shared-memory buffer of
// premultiplied BGRA rows; the page copies it into its view, hands the buffer back at once,
// and tells the engine the frame is done after a pump at least a 60th of a second after the
// last one, so frames (and the page's animation frames) come at most 60 times a second, as on
// a display, and only when the page changed. The page is laid out in points and drawn at the
// screen's scale as shown (ui::shownScale), so its frames have that many pixels per point and
// its text is as sharp as the game's; input is given to the engine in those pixels.
//
// The bridge: the message handler is registered only in an isolated script world of our own,
// and only the top frame gets a script in that world, which relays what the page's
// `window.webkit.messageHandlers.<name>.postMessage` (defined, with the bridge script, in the
// top frame alone) dispatches to it as a DOM event on the top document. Page scripts never run
// in an isolated world, so no page script can reach the handler directly; a sub-frame has no
// `postMessage` of the bridge and cannot reach the top document unless it has the top page's
// origin, in which case it can run the top page's own scripts anyway and is the top page as
// far as any check could tell.
//
// Navigation: the engine (2.38) does not say which frame a navigation is for, so every frame's
// navigation is put to the delegate and a refused one is reported as a failed load; it ends no
// load under way unless it was the owner's own load itself.
//
// Input: keys and taps reach the page in the order they were given, and copy, cut and paste
// go with the desktop's clipboard (WpeInput).
//
// A page whose web process ends (it crashed, ran out of memory, or was ended under it) comes
// back in a new process: the owner's load that had not committed is asked for again, else the
// document shown is loaded again (the owner's text given again, or the page's history item
// reloaded). Nothing that asks for a load again ever sends a request body again: a document
// that is the answer to a form sent by POST (or by any other method but GET) does not come
// back; it stays as it is (its owner's bars still lead out of it), and one line says why; the owner's reload of it loads nothing, with a line too. Once in a while
// only: a page whose process ends again within the engine's come-back window stays as it is,
// and one line says so. What its input owed or had waiting is dropped with the process.
//
// Closing: the page unhooks itself from the engine at once, so no frame, script answer,
// signal or input reaches it afterwards. The engine may hold the web view a little longer (for
// the script answers it owes, and until its web process answered or was ended, see
// WpeEngine::release) and lets its view backend go only with it, once the web view's own view
// of the backend is gone; the backend's last frame notices then reach no one.
//
// Outside work: while a load is under way until its document has drawn its first frame, and
// while a script evaluation is, the page holds an OutsideWork, so that under the virtual clock
// a run loop waits for the engine's processes in real time instead of jumping ahead of them. The
// document tells when its first frame is drawn (a script of the bridge's world); a frame handed
// over does not say which document it shows, nor come in order with the load's signals. A local
// page holds the clock until it is drawn, however long that takes (a page that never draws, 20 s
// at most); a page of another host and a script hold it a second at most, so that a slow host or
// script never stops a headless run's frames for long, and a stopped load holds it no more. For
// the same reason a load's time-out (until the load commits) is counted in real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/OutsideWork.h"
#include "platform/web/PageInputQueue.h"
#include "platform/web/WebView.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _GCancellable GCancellable;
typedef struct _WebKitBackForwardListItem WebKitBackForwardListItem;
struct wpe_view_backend_exportable_fdo;
struct wpe_fdo_shm_exported_buffer;

namespace platform::web {

class WebPageView;
class WpeInput;
struct WpeFrameSink;

class WpeWebView final : public WebView {
  public:
    // The console's line when a page's process ends again soon after the page came back.
    static constexpr const char* kStaysLine =
        "web: the page's web process ended again soon after the page came back; the page stays as it is";
    // The console's lines when a page that shows the answer to a sent form would be loaded again.
    static constexpr const char* kSentFormStaysLine =
        "web: the page's web process ended; the page shows the answer to a sent form, which is not sent "
        "again, so it stays as it is";
    static constexpr const char* kSentFormNotReloadedLine =
        "web: the page shows the answer to a sent form, which is not sent again; it is not reloaded";

    // Null, with a console line, when the engine cannot start.
    static std::unique_ptr<WpeWebView> make(const WebViewConfig& config);
    ~WpeWebView() override;

    void setDelegate(WebViewDelegate* delegate) override { delegate_ = delegate; }
    std::shared_ptr<ui::View> view() override;
    void loadURL(const std::string& url, double timeoutSeconds) override;
    void loadHTML(const std::string& html, const std::string& baseURL) override;
    void stopLoading() override;
    void reload() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    std::string currentURL() const override;
    bool isLoading() const override;
    void evaluateJavaScript(const std::string& script, ScriptResult done) override;
    void sendPointer(double x, double y, bool pressed) override;
    void sendPointerMove(double x, double y) override;
    void sendText(const std::string& text) override;
    void sendKey(WebKey key, ui::KeyModifiers modifiers) override;

    // The engine's due work after a pump: the frame handed back, the load's time-out checked.
    // Whether it did anything.
    bool afterPump();
    // The engine's web view of the page.
    WebKitWebView* engineView() const { return webView_; }
    // The engine ended a web process that the page's load under way may have been going to.
    void loadMayBeLost();

    // The engine's callbacks (static trampolines call these).
    void frameExported(wpe_fdo_shm_exported_buffer* buffer);
    bool decidePolicy(WebKitPolicyDecision* decision, int type);
    void loadChanged(int event);
    void loadFailed(const char* uri, const char* message, bool cancelled);
    void uriChanged();
    void progressChanged();
    void bridgeMessage(const std::string& json);
    void processEnded();
    void scriptFinished();
    void documentDrawn();

  private:
    // A load the owner asked for: a URL (with its time-out), or text with its base URL; or, for
    // a page coming back, its history item at the URL reloaded.
    struct OwnLoad {
        std::string url;
        std::optional<std::string> html;
        double timeoutSeconds = 0;
        bool historyItem = false;
    };

    explicit WpeWebView(const WebViewConfig& config);
    // Loads the page again in a new process after its process ended.
    void comeBack(const OwnLoad& load);
    void loadAgain(const OwnLoad& load);
    bool build();
    void resize(int width, int height);
    // Follows the screen's scale as shown.
    void updateDeviceScale();
    void keyEvent(uint32_t keyCode, uint32_t modifiers, PageInputQueue::ClipboardUse clipboard);
    // A local page's load holds the clock until the page is drawn, another's a moment only.
    void beginLoadWork(const std::string& url, bool localPage);
    void endLoadWork();
    bool reportURLChange();
    // Whether a navigation to the URL is the owner's own load that has not started yet.
    bool isOwnPendingLoad(const std::string& url) const;
    // A navigation was let through; whether its request carries a body.
    void noteNavigation(const std::string& url, bool sendsBody);
    void expectHistoryLoad(WebKitBackForwardListItem* item);

    WebViewConfig config_;
    WebViewDelegate* delegate_ = nullptr;
    std::shared_ptr<WebPageView> view_;
    wpe_view_backend_exportable_fdo* exportable_ = nullptr;  // owned by the engine's view
    WpeFrameSink* frameSink_ = nullptr;                       // owned by the engine's view
    WebKitWebView* webView_ = nullptr;
    WebKitUserContentManager* contentManager_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    // Lets the engine's late callbacks (a script result) find out the page is gone.
    std::shared_ptr<WpeWebView*> self_;
    int width_ = 0, height_ = 0;
    double deviceScale_ = 1;
    // Input goes to the engine in the order it was given.
    std::unique_ptr<WpeInput> input_;
    bool pressed_ = false;
    bool frameToComplete_ = false;
    std::chrono::steady_clock::time_point lastFrameComplete_;

    // The main frame's load: between start and commit the URL changes belong to the load;
    // after the commit they are same-document navigations.
    bool provisional_ = false;
    // A load of the owner's own was asked for and has not started yet: the URL it shows
    // meanwhile is the one asked for, not a change of the committed one.
    bool ownLoadPending_ = false;
    std::string ownLoadURL_;
    // A load of the owner's was asked for and has not started, however long ago.
    bool ownLoadUnstarted_ = false;
    // The owner's load by URL or text until it commits; the owner's text, while its document is
    // the one shown.
    std::optional<OwnLoad> uncommittedOwnLoad_;
    std::optional<OwnLoad> committedOwnText_;
    // The URLs (without fragment) of the navigations let through since the last commit whose
    // requests carried a body, the last navigation to each URL counting; whether the document
    // shown is the answer to one.
    std::vector<std::string> bodyNavigations_;
    bool documentFromBody_ = false;
    // The page's process ended and no load began since.
    bool processGone_ = false;
    // The page's process ended and the page comes back with this after the pump; when it last
    // came back.
    std::optional<OwnLoad> comeBack_;
    std::optional<std::chrono::steady_clock::time_point> cameBack_;
    bool uriMayHaveChanged_ = false;
    bool failed_ = false;
    bool timedOut_ = false;
    std::string committedURL_;
    std::string loadingURL_;  // of the owner's last load with a time-out
    std::string decidedURL_;  // the last navigation let through
    // The URL of a load of the owner's stopped before it started, while the engine still gives it.
    std::string stoppedURL_;
    std::optional<std::chrono::steady_clock::time_point> commitDeadline_;
    int pendingScripts_ = 0;
    std::optional<OutsideWork> scriptWork_;
    std::chrono::steady_clock::time_point scriptHoldEnd_;
    // Engaged while a load is under way; it holds the clock until loadHoldEnd_.
    std::optional<OutsideWork> loadWork_;
    std::chrono::steady_clock::time_point loadHoldEnd_;
    std::chrono::steady_clock::time_point loadWorkDeadline_;
    // After a load finished, until its first frame (or the load's hold ends).
    std::optional<std::chrono::steady_clock::time_point> frameDeadline_;
    // The load's document committed and has not drawn its first frame yet.
    bool awaitingFirstFrame_ = false;
};

}  // namespace platform::web
