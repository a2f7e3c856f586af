#include "platform/web/WpeWebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/ui/ShownScale.h"
#include "platform/web/WebPageView.h"
#include "platform/web/WpeLibrary.h"
#include "platform/web/WpeEngine.h"
#include "platform/web/WpeInput.h"

namespace platform::web {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The script world the bridge's message handler lives in; page scripts never run there.
constexpr const char* kBridgeWorld = "stage-bridge";
// The DOM event the page's side of the bridge hands its messages to the relay with.
constexpr const char* kRelayEvent = "stagebridgemessage";
// The message handler, in the bridge's world, that a document's first frame drawn is told to.
constexpr const char* kDrawnHandler = "stageDrawn";
// A display's refresh: the engine gets a frame done no more often.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
// How long a finished load of another host's page waits at least for its first frame.
constexpr auto kFirstFrameWait = std::chrono::milliseconds(500);
// How long a load of the owner's own may take to start before the URL shown meanwhile counts
// as a change of the page's (a load's own time-out may end it sooner).
constexpr auto kLongestLoadWork = std::chrono::seconds(30);
// The longest a load of another host's page or a script holds the run loop's virtual time: a
// page that is slow to come (a host slow to answer, a script that never ends) does not stop the
// game's frames; its work goes on meanwhile, as in a window.
constexpr auto kLongestClockHold = std::chrono::seconds(1);
// The longest a local page's load holds it: a local page is drawn between two of a headless
// run's frames however long the engine takes, the sanitizer build on a busy machine included;
// only a page that never draws lets the clock go, after this.
constexpr auto kLongestLocalPageHold = std::chrono::seconds(20);
// How long a step back or forward to another document may take to start its load.
constexpr auto kHistoryStepWait = std::chrono::seconds(1);
// The size of a page whose view has not been laid out yet.
constexpr int kInitialSide = 16;
// The most navigations with a request body remembered between two commits (a page's sub-frames
// may send forms too; the main frame's commit follows its own navigation closely).
constexpr std::size_t kMostBodyNavigations = 32;

std::string withoutFragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

// Whether a navigation's request carries a body (a form sent by POST, or any method but GET and
// HEAD): loading its answer again would send the body again.
bool sendsRequestBody(WebKitURIRequest* request) {
    const gchar* method = wpe().webkit_uri_request_get_http_method(request);
    if (method == nullptr) return false;  // not HTTP
    const std::string_view verb(method);
    return verb != "GET" && verb != "HEAD";
}

// A page of the device's own, which the engine loads without waiting on any host.
bool isLocalPage(const std::string& url) {
    static constexpr std::string_view kScheme = "file:";
    return url.size() >= kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump();
}

// The top frame's `window.webkit.messageHandlers.<name>.postMessage`: the message as JSON
// text, handed to the relay on the top document.
std::string pageSideScript(const std::string& name) {
    return "(function () {\n"
           "  var handlers = {};\n"
           "  handlers[" + jsonText(name) + "] = {\n"
           "    postMessage: function (message) {\n"
           "      var text = JSON.stringify(message);\n"
           "      if (text === undefined) throw new TypeError('the message cannot be sent as JSON');\n"
           "      document.dispatchEvent(new CustomEvent(" + jsonText(kRelayEvent) + ", {detail: text}));\n"
           "    }\n"
           "  };\n"
           "  window.webkit = {messageHandlers: handlers};\n"
           "})();\n";
}

// The relay, in the bridge's world of the top frame: passes on JSON text only.
std::string relayScript(const std::string& name) {
    return "document.addEventListener(" + jsonText(kRelayEvent) + ", function (event) {\n"
           "  var text = event.detail;\n"
           "  if (typeof text !== 'string') return;\n"
           "  try { JSON.parse(text); } catch (e) { return; }\n"
           "  window.webkit.messageHandlers[" + jsonText(name) + "].postMessage(text);\n"
           "}, true);\n";
}

// In the bridge's world of the top frame: tells when the document (or a document shown again
// from the history's cache) has drawn its first frame. The engine draws the frame of the next
// animation frame only once the one before is handed back, which the page does as it takes it,
// so the second animation frame's message comes after the first frame is in the page's view.
std::string drawnScript() {
    return "(function () {\n"
           "  function tellOnceDrawn() {\n"
           "    requestAnimationFrame(function () {\n"
           "      requestAnimationFrame(function () {\n"
           "        window.webkit.messageHandlers[" +
           jsonText(kDrawnHandler) +
           "].postMessage('');\n"
           "      });\n"
           "    });\n"
           "  }\n"
           "  tellOnceDrawn();\n"
           "  window.addEventListener('pageshow', function (event) {\n"
           "    if (event.persisted) tellOnceDrawn();\n"
           "  });\n"
           "})();\n";
}

uint32_t eventTime() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

// A pointer event at a point of the view, in the engine's pixels.
PageInputQueue::Input pointerInput(double x, double y, double scale) {
    PageInputQueue::Input input;
    input.kind = PageInputQueue::Kind::Pointer;
    input.time = eventTime();
    input.x = static_cast<int>(std::lround(x * scale));
    input.y = static_cast<int>(std::lround(y * scale));
    return input;
}

uint32_t keyCodeOf(WebKey key) {
    switch (key) {
        case WebKey::Backspace:
            return WPE_KEY_BackSpace;
        case WebKey::Delete:
            return WPE_KEY_Delete;
        case WebKey::Enter:
            return WPE_KEY_Return;
        case WebKey::Tab:
            return WPE_KEY_Tab;
        case WebKey::Escape:
            return WPE_KEY_Escape;
        case WebKey::Left:
            return WPE_KEY_Left;
        case WebKey::Right:
            return WPE_KEY_Right;
        case WebKey::Up:
            return WPE_KEY_Up;
        case WebKey::Down:
            return WPE_KEY_Down;
        case WebKey::Home:
            return WPE_KEY_Home;
        case WebKey::End:
            return WPE_KEY_End;
        case WebKey::A:
            return WPE_KEY_a;
        case WebKey::C:
            return WPE_KEY_c;
        case WebKey::V:
            return WPE_KEY_v;
        case WebKey::X:
            return WPE_KEY_x;
    }
    return 0;
}

// The engine's own key bindings copy, cut and paste on these.
PageInputQueue::ClipboardUse clipboardUseOf(WebKey key, const ui::KeyModifiers& modifiers) {
    if (!modifiers.control || modifiers.alt) return PageInputQueue::ClipboardUse::None;
    switch (key) {
        case WebKey::C:
        case WebKey::X:
            return PageInputQueue::ClipboardUse::Copy;
        case WebKey::V:
            return PageInputQueue::ClipboardUse::Paste;
        default:
            return PageInputQueue::ClipboardUse::None;
    }
}

uint32_t modifierMask(const ui::KeyModifiers& modifiers) {
    uint32_t mask = 0;
    if (modifiers.shift) mask |= wpe_input_keyboard_modifier_shift;
    if (modifiers.control) mask |= wpe_input_keyboard_modifier_control;
    if (modifiers.alt) mask |= wpe_input_keyboard_modifier_alt;
    return mask;
}

// The code points of UTF-8 text; a broken sequence becomes U+FFFD.
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> points;
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end) {
        const gunichar c = wpe().g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            points.push_back(0xFFFD);
            ++at;
            continue;
        }
        points.push_back(c);
        at = wpe().g_utf8_find_next_char(at, end);
        if (at == nullptr) break;
    }
    return points;
}

}  // namespace

// Where the engine's view backend sends its frames. It lives as long as the backend, which
// can outlast the page by a little, so the page unhooks itself from it when it goes.
struct WpeFrameSink {
    WpeWebView* page = nullptr;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
};

namespace {

void connect(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    wpe().g_signal_connect_data(instance, signal, handler, data, nullptr, static_cast<GConnectFlags>(0));
}

WpeWebView* pageOf(gpointer data) {
    return static_cast<WpeWebView*>(data);
}

// The web view lets its backend go last of all, after its own view of the backend (which it
// set as the backend's client) is gone. The backend still tells its client about frames while
// it lets the web processes' surfaces go (when more than one page has drawn into it, as after
// a load that changed process), so the client is cleared first; only then do the exportable
// and the frame sink go.
void onBackendGone(gpointer data) {
    std::unique_ptr<WpeFrameSink> sink(static_cast<WpeFrameSink*>(data));
    wpe_view_backend* backend = wpe().wpe_view_backend_exportable_fdo_get_view_backend(sink->exportable);
    wpe().wpe_view_backend_set_backend_client(backend, nullptr, nullptr);
    wpe().wpe_view_backend_set_input_client(backend, nullptr, nullptr);
    wpe().wpe_view_backend_exportable_fdo_destroy(sink->exportable);
    WpeEngine::viewGone();
}

// --- Trampolines from the engine's C callbacks.

void onExportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
    auto* sink = static_cast<WpeFrameSink*>(data);
    if (sink->page != nullptr) {
        sink->page->frameExported(buffer);
    } else {
        // The page is gone while the engine's view lives on a little (a pending script holds it).
        wpe().wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(sink->exportable, buffer);
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
    return pageOf(data)->decidePolicy(decision, static_cast<int>(type)) ? TRUE : FALSE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    pageOf(data)->loadChanged(static_cast<int>(event));
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    const bool cancelled = wpe().g_error_matches(error, wpe().webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_CANCELLED);
    pageOf(data)->loadFailed(uri, error != nullptr ? error->message : "", cancelled);
    return TRUE;  // no error page of the engine's own: the owner shows what it wants
}

void onUriChanged(GObject*, GParamSpec*, gpointer data) {
    pageOf(data)->uriChanged();
}

void onProgressChanged(GObject*, GParamSpec*, gpointer data) {
    pageOf(data)->progressChanged();
}

// A message handler's message, when it is a string.
std::optional<std::string> messageText(WebKitJavascriptResult* result) {
    JSCValue* value = wpe().webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !wpe().jsc_value_is_string(value)) return std::nullopt;
    gchar* text = wpe().jsc_value_to_string(value);
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    wpe().g_free(text);
    return copy;
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    if (std::optional<std::string> json = messageText(result)) pageOf(data)->bridgeMessage(*json);
}

void onDocumentDrawn(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    pageOf(data)->documentDrawn();
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    pageOf(data)->processEnded();
}

struct PendingScript {
    std::weak_ptr<WpeWebView*> page;
    WebView::ScriptResult done;
};

void onScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
    GError* error = nullptr;
    WebKitJavascriptResult* js = wpe().webkit_web_view_run_javascript_finish(reinterpret_cast<WebKitWebView*>(source), result, &error);
    std::optional<std::string> json;
    if (js != nullptr) {
        JSCValue* value = wpe().webkit_javascript_result_get_js_value(js);
        if (value != nullptr && !wpe().jsc_value_is_undefined(value)) {
            if (gchar* text = wpe().jsc_value_to_json(value, 0)) {
                json = text;
                wpe().g_free(text);
            }
        }
        wpe().webkit_javascript_result_unref(js);
    }
    if (error != nullptr) wpe().g_error_free(error);
    // A page that is gone answers no one.
    const std::shared_ptr<WpeWebView*> page = pending->page.lock();
    if (!page) return;
    (*page)->scriptFinished();
    if (pending->done) pending->done(json);
}

}  // namespace

std::unique_ptr<WebView> makeEngineWebView(const WebViewConfig& config) {
    return WpeWebView::make(config);
}

std::unique_ptr<WpeWebView> WpeWebView::make(const WebViewConfig& config) {
    if (!WpeEngine::start()) return nullptr;
    std::unique_ptr<WpeWebView> page(new WpeWebView(config));
    if (!page->build()) return nullptr;
    return page;
}

WpeWebView::WpeWebView(const WebViewConfig& config)
    : config_(config), self_(std::make_shared<WpeWebView*>(this)) {}

bool WpeWebView::build() {
    static const wpe_view_backend_exportable_fdo_client client = {
        nullptr, nullptr, &onExportShmBuffer, nullptr, nullptr};
    width_ = kInitialSide;
    height_ = kInitialSide;
    auto sink = std::make_unique<WpeFrameSink>();
    sink->page = this;
    exportable_ = wpe().wpe_view_backend_exportable_fdo_create(&client, sink.get(), width_, height_);
    if (exportable_ == nullptr) {
        Console::log("web: the engine's view backend cannot be made");
        return false;
    }
    sink->exportable = exportable_;
    frameSink_ = sink.release();
    WebKitWebViewBackend* backend = wpe().webkit_web_view_backend_new(
        wpe().wpe_view_backend_exportable_fdo_get_view_backend(exportable_), &onBackendGone, frameSink_);

    contentManager_ = wpe().webkit_user_content_manager_new();
    // Our message handlers live in the bridge's world only; page scripts cannot reach them.
    auto addHandler = [&](const std::string& handler, GCallback callback) {
        wpe().webkit_user_content_manager_register_script_message_handler_in_world(contentManager_,
                                                                                   handler.c_str(), kBridgeWorld);
        connect(contentManager_, ("script-message-received::" + handler).c_str(), callback, this);
    };
    const std::string& name = config_.bridgeMessageName;
    addHandler(name, G_CALLBACK(onScriptMessage));
    addHandler(kDrawnHandler, G_CALLBACK(onDocumentDrawn));
    auto addScript = [&](const std::string& source, const char* world) {
        constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        WebKitUserScript* script =
            world == nullptr
                ? wpe().webkit_user_script_new(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                : wpe().webkit_user_script_new_for_world(source.c_str(), frames,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                         nullptr, nullptr);
        wpe().webkit_user_content_manager_add_script(contentManager_, script);
        wpe().webkit_user_script_unref(script);
    };
    addScript(relayScript(name), kBridgeWorld);
    addScript(drawnScript(), kBridgeWorld);
    addScript(pageSideScript(name), nullptr);
    if (!config_.bridgeScript.empty()) addScript(config_.bridgeScript, nullptr);

    webView_ = reinterpret_cast<WebKitWebView*>(
        wpe().g_object_new(wpe().webkit_web_view_get_type(), "backend", backend, "user-content-manager", contentManager_, nullptr));
    if (webView_ == nullptr) {
        Console::log("web: the engine's web view cannot be made");
        return false;
    }
    // The web view lets the backend go when it goes (onBackendGone).
    WpeEngine::viewMade();
    connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    connect(webView_, "load-changed", G_CALLBACK(onLoadChanged), this);
    connect(webView_, "load-failed", G_CALLBACK(onLoadFailed), this);
    connect(webView_, "notify::uri", G_CALLBACK(onUriChanged), this);
    connect(webView_, "notify::estimated-load-progress", G_CALLBACK(onProgressChanged), this);
    connect(webView_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
    cancellable_ = wpe().g_cancellable_new();

    wpe_view_backend* view = wpe().wpe_view_backend_exportable_fdo_get_view_backend(exportable_);
    input_ = std::make_unique<WpeInput>(webView_, view);
    wpe().wpe_view_backend_add_activity_state(
        view, wpe_view_activity_state_visible | wpe_view_activity_state_focused | wpe_view_activity_state_in_window);

    updateDeviceScale();
    view_ = std::make_shared<WebPageView>(this, [this](int width, int height) { resize(width, height); });
    WpeEngine::add(this);
    return true;
}

WpeWebView::~WpeWebView() {
    // First nothing of the engine reaches the page any more: no due work, no frames (the sink
    // hands them straight back), no script answers, no input from its view, no signals.
    WpeEngine::remove(this);
    if (frameSink_ != nullptr) frameSink_->page = nullptr;
    self_.reset();
    if (view_) view_->detach();
    if (webView_ != nullptr)
        wpe().g_signal_handlers_disconnect_matched(webView_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                   this);
    if (contentManager_ != nullptr)
        wpe().g_signal_handlers_disconnect_matched(contentManager_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                   nullptr, this);
    if (cancellable_ != nullptr) {
        wpe().g_cancellable_cancel(cancellable_);
        wpe().g_object_unref(cancellable_);
    }
    // Then the engine's objects go, on the engine's later pumps (this may be inside one of its
    // callbacks): the web view once its web process answered or was ended or, while scripts
    // it still owes answers to hold it, later (the engine is pumped until then), and its
    // backend with it (onBackendGone). Nothing is pumped here: the engine's callbacks would
    // run inside whatever closes the page.
    WpeEngine::release(webView_, contentManager_);
}

std::shared_ptr<ui::View> WpeWebView::view() {
    return view_;
}

// --- Loads.

void WpeWebView::beginLoadWork(const std::string& url, bool localPage) {
    WpeEngine::loadBegins(this);
    ownLoadPending_ = true;
    ownLoadURL_ = url;
    ownLoadUnstarted_ = true;
    uncommittedOwnLoad_.reset();
    processGone_ = false;
    stoppedURL_.clear();
    loadWork_.emplace();
    loadHoldEnd_ = SteadyClock::now() + (localPage ? kLongestLocalPageHold : kLongestClockHold);
    loadWorkDeadline_ = SteadyClock::now() + kLongestLoadWork;
    frameDeadline_.reset();
    awaitingFirstFrame_ = false;
}

void WpeWebView::endLoadWork() {
    ownLoadPending_ = false;
    ownLoadUnstarted_ = false;
    uncommittedOwnLoad_.reset();
    loadWork_.reset();
    commitDeadline_.reset();
}

void WpeWebView::loadURL(const std::string& url, double timeoutSeconds) {
    beginLoadWork(url, isLocalPage(url));
    timedOut_ = false;
    if (timeoutSeconds > 0 && std::isfinite(timeoutSeconds)) {
        commitDeadline_ = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(timeoutSeconds));
    } else {
        commitDeadline_.reset();
    }
    loadingURL_ = url;
    uncommittedOwnLoad_ = OwnLoad{url, std::nullopt, timeoutSeconds};
    wpe().webkit_web_view_load_uri(webView_, url.c_str());
}

void WpeWebView::loadHTML(const std::string& html, const std::string& baseURL) {
    beginLoadWork(baseURL.empty() ? "about:blank" : baseURL, true);
    commitDeadline_.reset();
    uncommittedOwnLoad_ = OwnLoad{baseURL, html, 0};
    wpe().webkit_web_view_load_html(webView_, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void WpeWebView::stopLoading() {
    // The engine goes on giving the URL of a load of ours stopped before it started as the
    // page's, which it is not.
    if (ownLoadPending_) {
        const gchar* uri = wpe().webkit_web_view_get_uri(webView_);
        stoppedURL_ = uri != nullptr ? uri : "";
    }
    wpe().webkit_web_view_stop_loading(webView_);
    // A stopped load holds the clock no longer, nor times out: one that had not started yet is
    // never heard of again, and the engine reports the cancellation of one under way itself.
    // A finished page's wait for its first frame goes on.
    if (!frameDeadline_) endLoadWork();
    WpeEngine::loadEnds(this);
}

void WpeWebView::reload() {
    const std::string url = currentURL();
    if (url.empty()) return;
    if (documentFromBody_) {
        Console::log(kSentFormNotReloadedLine);
        return;
    }
    beginLoadWork(url, isLocalPage(url));
    wpe().webkit_web_view_reload(webView_);
}

bool WpeWebView::canGoBack() const {
    return wpe().webkit_web_view_can_go_back(webView_) != FALSE;
}

bool WpeWebView::canGoForward() const {
    return wpe().webkit_web_view_can_go_forward(webView_) != FALSE;
}

void WpeWebView::goBack() {
    if (!canGoBack()) return;
    expectHistoryLoad(wpe().webkit_back_forward_list_get_back_item(wpe().webkit_web_view_get_back_forward_list(webView_)));
    wpe().webkit_web_view_go_back(webView_);
}

void WpeWebView::goForward() {
    if (!canGoForward()) return;
    expectHistoryLoad(wpe().webkit_back_forward_list_get_forward_item(wpe().webkit_web_view_get_back_forward_list(webView_)));
    wpe().webkit_web_view_go_forward(webView_);
}

void WpeWebView::expectHistoryLoad(WebKitBackForwardListItem* item) {
    // A step to another document is a load, whose URL shows before the load starts; a step
    // within the page (another fragment) is a URL change. A step to a pushed state of another
    // path looks like a load until it has not started for a moment.
    const gchar* to = item != nullptr ? wpe().webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (to == nullptr || withoutFragment(to) == withoutFragment(currentURL())) return;
    beginLoadWork(to, isLocalPage(to));
    loadWorkDeadline_ = SteadyClock::now() + kHistoryStepWait;
}

bool WpeWebView::isOwnPendingLoad(const std::string& url) const {
    if (!ownLoadPending_) return false;
    // The engine shows the URL asked for, as it writes it, until the load starts.
    const gchar* shown = wpe().webkit_web_view_get_uri(webView_);
    return url == ownLoadURL_ || (shown != nullptr && url == shown);
}

std::string WpeWebView::currentURL() const {
    // A page whose process ended is still at its URL, which the engine no longer gives.
    if (processGone_) return committedURL_;
    const gchar* uri = wpe().webkit_web_view_get_uri(webView_);
    if (uri == nullptr) return "";
    return !stoppedURL_.empty() && stoppedURL_ == uri ? committedURL_ : uri;
}

bool WpeWebView::isLoading() const {
    return wpe().webkit_web_view_is_loading(webView_) != FALSE;
}

bool WpeWebView::decidePolicy(WebKitPolicyDecision* decision, int type) {
    switch (static_cast<WebKitPolicyDecisionType>(type)) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // The engine's interface (2.38) does not say which frame a navigation is for, so
            // every frame's navigation is put to the delegate: a sub-frame loads only what the
            // main frame could. A sub-frame's inline document is the parent page's own text.
            WebKitNavigationAction* action =
                wpe().webkit_navigation_policy_decision_get_navigation_action(reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
            WebKitURIRequest* request = wpe().webkit_navigation_action_get_request(action);
            const gchar* uri = wpe().webkit_uri_request_get_uri(request);
            const std::string url = uri != nullptr ? uri : "";
            if (url == "about:srcdoc") return false;
            const std::weak_ptr<WpeWebView*> alive = self_;
            const bool allowed = delegate_ == nullptr || delegate_->webViewShouldStartLoad(url);
            if (alive.expired()) {
                // The delegate closed the page: nothing loads in it any more.
                wpe().webkit_policy_decision_ignore(decision);
                return true;
            }
            if (!allowed) {
                wpe().webkit_policy_decision_ignore(decision);
                // A refused navigation begins nothing, and ends no load but the owner's own one it
                // was: a sub-frame's, or the page's own while another load is under way, leaves
                // that load as it is.
                if (isOwnPendingLoad(url)) {
                    endLoadWork();
                    WpeEngine::loadEnds(this);
                }
                if (delegate_ != nullptr) delegate_->webViewDidFailLoad(url, "the load was refused");
                return true;
            }
            wpe().webkit_policy_decision_use(decision);
            WpeEngine::loadBegins(this);
            decidedURL_ = url;
            noteNavigation(url, sendsRequestBody(request));
            return true;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // A page opens no windows of its own.
            wpe().webkit_policy_decision_ignore(decision);
            return true;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // What the page cannot show is not downloaded either.
            auto* response = reinterpret_cast<WebKitResponsePolicyDecision*>(decision);
            if (wpe().webkit_response_policy_decision_is_mime_type_supported(response) == FALSE) {
                wpe().webkit_policy_decision_ignore(decision);
                return true;
            }
            return false;
        }
    }
    return false;
}

void WpeWebView::loadChanged(int event) {
    const std::string url = currentURL();
    switch (static_cast<WebKitLoadEvent>(event)) {
        case WEBKIT_LOAD_STARTED: {
            // A load the page started shows its URL only later: the one last let through is it.
            const std::string started = ownLoadPending_ || decidedURL_.empty() ? url : decidedURL_;
            decidedURL_.clear();
            stoppedURL_.clear();
            // The owner's load holds the clock as it did since it was asked for; the page's own begins here.
            if (ownLoadPending_) {
                loadWorkDeadline_ = SteadyClock::now() + kLongestLoadWork;
            } else {
                beginLoadWork(started, isLocalPage(started));
            }
            ownLoadPending_ = false;
            ownLoadUnstarted_ = false;
            provisional_ = true;
            failed_ = false;
            if (delegate_ != nullptr) delegate_->webViewDidStartLoad(started);
            break;
        }
        case WEBKIT_LOAD_REDIRECTED:
            break;
        case WEBKIT_LOAD_COMMITTED:
            WpeEngine::loadEnds(this);
            // The document shown is the owner's text, which only the owner can give again.
            committedOwnText_.reset();
            if (uncommittedOwnLoad_ && uncommittedOwnLoad_->html) committedOwnText_ = std::move(uncommittedOwnLoad_);
            uncommittedOwnLoad_.reset();
            provisional_ = false;
            committedURL_ = url;
            // The engine tells neither the frame nor the request of a commit: the main frame's
            // navigation to the committed URL was the last one let through to it.
            documentFromBody_ = std::find(bodyNavigations_.begin(), bodyNavigations_.end(),
                                          withoutFragment(url)) != bodyNavigations_.end();
            bodyNavigations_.clear();
            commitDeadline_.reset();
            awaitingFirstFrame_ = true;
            break;
        case WEBKIT_LOAD_FINISHED:
            provisional_ = false;
            if (failed_) {
                endLoadWork();
                break;
            }
            endLoadWork();
            if (awaitingFirstFrame_) {
                // The outside work goes on until the finished page's first frame is drawn.
                loadWork_.emplace();
                frameDeadline_ = std::max(loadHoldEnd_, SteadyClock::now() + kFirstFrameWait);
                loadHoldEnd_ = *frameDeadline_;
            }
            if (delegate_ != nullptr) delegate_->webViewDidFinishLoad(url);
            break;
    }
}

void WpeWebView::loadFailed(const char* uri, const char* message, bool cancelled) {
    provisional_ = false;
    // The cancellation of a load that timed out was reported when it timed out.
    if (timedOut_ && cancelled) {
        timedOut_ = false;
        return;
    }
    failed_ = true;
    // A load replaced by another is cancelled once the other is under way.
    if (!cancelled) WpeEngine::loadEnds(this);
    const std::string url = uri != nullptr ? uri : "";
    std::string error = message != nullptr ? message : "";
    if (cancelled && error.empty()) error = "the load was cancelled";
    endLoadWork();
    if (delegate_ != nullptr) delegate_->webViewDidFailLoad(url, error);
}

void WpeWebView::uriChanged() {
    // Looked at after the pump: a new load's URL may come just before the load's start.
    uriMayHaveChanged_ = true;
}

bool WpeWebView::reportURLChange() {
    uriMayHaveChanged_ = false;
    const std::string url = currentURL();
    // A page whose process ended shows no URL until it comes back: no change of the page's.
    if (provisional_ || ownLoadPending_ || url.empty() || url == committedURL_ || committedURL_.empty())
        return false;
    committedURL_ = url;
    if (delegate_ != nullptr) delegate_->webViewDidChangeURL(url);
    return true;
}

void WpeWebView::progressChanged() {
    if (delegate_ != nullptr) delegate_->webViewProgressChanged(wpe().webkit_web_view_get_estimated_load_progress(webView_));
}

void WpeWebView::bridgeMessage(const std::string& json) {
    if (delegate_ != nullptr) delegate_->webViewDidReceiveBridgeMessage(json);
}

void WpeWebView::processEnded() {
    Console::log("web: the page's web process ended");
    input_->processEnded();
    const bool loadFailed = loadWork_ && !failed_;
    const std::string url = currentURL();
    // What the page comes back with: the owner's load that had not committed, else the document
    // shown, the owner's text given again or the page's history item reloaded, unless reloading
    // it would send a request body (a form) again.
    std::optional<OwnLoad> again = uncommittedOwnLoad_ ? std::move(uncommittedOwnLoad_) : committedOwnText_;
    const bool answerToSentForm = !again && documentFromBody_;
    if (!again && !answerToSentForm && !committedURL_.empty())
        again = OwnLoad{committedURL_, std::nullopt, 0, true};
    endLoadWork();
    WpeEngine::loadEnds(this);
    processGone_ = true;
    // As a browser tab does, the page comes back in a new process, after the pump (this is the
    // engine's callback); once in a while: a page whose process ends again soon stays as it is.
    const auto now = SteadyClock::now();
    if (again) {
        if (!cameBack_ || now - *cameBack_ >= WpeEngine::comeBackWindow()) {
            comeBack_ = std::move(again);
            return;
        }
        Console::log(kStaysLine);
    } else if (answerToSentForm) {
        Console::log(kSentFormStaysLine);
    }
    // Last: the delegate may close the page.
    if (loadFailed && delegate_ != nullptr)
        delegate_->webViewDidFailLoad(url, "the page's web process ended");
}

void WpeWebView::comeBack(const OwnLoad& load) {
    cameBack_ = SteadyClock::now();
    loadAgain(load);
}

void WpeWebView::loadAgain(const OwnLoad& load) {
    if (load.html) {
        loadHTML(*load.html, load.url);
    } else if (load.historyItem) {
        beginLoadWork(load.url, isLocalPage(load.url));
        wpe().webkit_web_view_reload(webView_);
    } else {
        loadURL(load.url, load.timeoutSeconds);
    }
}

void WpeWebView::noteNavigation(const std::string& url, bool sendsBody) {
    const std::string key = withoutFragment(url);
    std::erase(bodyNavigations_, key);
    if (!sendsBody) return;
    if (bodyNavigations_.size() == kMostBodyNavigations) bodyNavigations_.erase(bodyNavigations_.begin());
    bodyNavigations_.push_back(key);
}

void WpeWebView::loadMayBeLost() {
    // The engine drops a load going to a process that ends without a word. One of the owner's
    // that never started (the process it went to was busy) and is still under way is stopped
    // and asked for again; one that started is in a process that goes on.
    if (!ownLoadUnstarted_ || wpe().webkit_web_view_is_loading(webView_) == FALSE) return;
    const OwnLoad again = uncommittedOwnLoad_ ? *uncommittedOwnLoad_ : OwnLoad{ownLoadURL_, std::nullopt, 0};
    // The delegate, told of the stop, may close the page.
    const std::weak_ptr<WpeWebView*> alive = self_;
    wpe().webkit_web_view_stop_loading(webView_);
    if (!alive.expired()) loadAgain(again);
}

// --- Frames and the pump.

void WpeWebView::frameExported(wpe_fdo_shm_exported_buffer* buffer) {
    wl_shm_buffer* shm = wpe().wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    if (shm != nullptr) {
        wpe().wl_shm_buffer_begin_access(shm);
        const auto format = wpe().wl_shm_buffer_get_format(shm);
        if (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888) {
            view_->setPixels(static_cast<const uint8_t*>(wpe().wl_shm_buffer_get_data(shm)), wpe().wl_shm_buffer_get_width(shm),
                             wpe().wl_shm_buffer_get_height(shm), static_cast<std::size_t>(wpe().wl_shm_buffer_get_stride(shm)),
                             format == WL_SHM_FORMAT_XRGB8888);
        }
        wpe().wl_shm_buffer_end_access(shm);
    }
    wpe().wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(exportable_, buffer);
    frameToComplete_ = true;
}

void WpeWebView::documentDrawn() {
    if (!awaitingFirstFrame_) return;
    awaitingFirstFrame_ = false;
    if (frameDeadline_) {
        // The finished load's work is done.
        frameDeadline_.reset();
        loadWork_.reset();
    } else if (loadWork_) {
        // Drawn before the load has finished (a picture of a slow host still to come): the game's
        // frames go on beside the rest of the load.
        loadWork_->end();
    }
}

bool WpeWebView::afterPump() {
    // A delegate told of a URL change may close the page.
    const std::weak_ptr<WpeWebView*> alive = self_;
    bool did = uriMayHaveChanged_ && reportURLChange();
    if (alive.expired()) return true;
    updateDeviceScale();
    const auto now = SteadyClock::now();
    if (frameToComplete_ && now - lastFrameComplete_ >= kFrameInterval) {
        frameToComplete_ = false;
        lastFrameComplete_ = now;
        wpe().wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable_);
        did = true;
    }
    did = input_->afterPump() || did;
    if (comeBack_) {
        comeBack(*std::exchange(comeBack_, std::nullopt));
        did = true;
    }
    // Past its hold the load goes on without the clock.
    if (loadWork_ && now >= loadHoldEnd_) loadWork_->end();
    if (scriptWork_ && now >= scriptHoldEnd_) scriptWork_.reset();
    if ((frameDeadline_ && now >= *frameDeadline_) || (loadWork_ && now >= loadWorkDeadline_)) {
        frameDeadline_.reset();
        loadWork_.reset();
        if (ownLoadPending_) {
            // What was asked for never started: the URL shown since then is a change.
            ownLoadPending_ = false;
            did = reportURLChange() || did;
            if (alive.expired()) return true;
        }
    }
    if (commitDeadline_ && now >= *commitDeadline_) {
        const std::string url = loadingURL_;
        timedOut_ = true;
        failed_ = true;
        endLoadWork();
        WpeEngine::loadEnds(this);
        wpe().webkit_web_view_stop_loading(webView_);
        if (delegate_ != nullptr) delegate_->webViewDidFailLoad(url, "the load timed out");
        did = true;
    }
    return did;
}

void WpeWebView::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    wpe().wpe_view_backend_dispatch_set_size(wpe().wpe_view_backend_exportable_fdo_get_view_backend(exportable_),
                                       static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void WpeWebView::updateDeviceScale() {
    const double scale = ui::shownScale();
    if (scale == deviceScale_ || !(scale > 0) || !std::isfinite(scale)) return;
    deviceScale_ = scale;
    wpe().wpe_view_backend_dispatch_set_device_scale_factor(
        wpe().wpe_view_backend_exportable_fdo_get_view_backend(exportable_), static_cast<float>(scale));
}

// --- Scripts and input.

void WpeWebView::evaluateJavaScript(const std::string& script, ScriptResult done) {
    if (pendingScripts_++ == 0) {
        scriptWork_.emplace();
        scriptHoldEnd_ = SteadyClock::now() + kLongestClockHold;
    }
    auto* pending = new PendingScript{self_, std::move(done)};
    wpe().webkit_web_view_run_javascript(webView_, script.c_str(), cancellable_, &onScriptFinished, pending);
}

void WpeWebView::scriptFinished() {
    if (pendingScripts_ > 0 && --pendingScripts_ == 0) scriptWork_.reset();
}

void WpeWebView::sendPointerMove(double x, double y) {
    PageInputQueue::Input input = pointerInput(x, y, deviceScale_);
    input.modifiers = pressed_ ? wpe_input_pointer_modifier_button1 : 0;
    input_->add(input);
}

void WpeWebView::sendPointer(double x, double y, bool pressed) {
    pressed_ = pressed;
    PageInputQueue::Input input = pointerInput(x, y, deviceScale_);
    input.button = true;
    input.pressed = pressed;
    input.modifiers = pressed ? wpe_input_pointer_modifier_button1 : 0;
    input_->add(input);
}

void WpeWebView::keyEvent(uint32_t keyCode, uint32_t modifiers, PageInputQueue::ClipboardUse clipboard) {
    PageInputQueue::Input input;
    input.time = eventTime();
    input.keyCode = keyCode;
    input.modifiers = modifiers;
    input.clipboard = clipboard;
    input_->add(input);
}

void WpeWebView::sendText(const std::string& text) {
    for (uint32_t point : codePoints(text))
        keyEvent(wpe().wpe_unicode_to_key_code(point), 0, PageInputQueue::ClipboardUse::None);
}

void WpeWebView::sendKey(WebKey key, ui::KeyModifiers modifiers) {
    keyEvent(keyCodeOf(key), modifierMask(modifiers), clipboardUseOf(key, modifiers));
}

}  // namespace platform::web
