/*
 * Holds the behaviour shared by every tip kind: building a banner in the shared tips window,
 * sliding it in and out, timing its automatic end, opening its link and watching the page it
 * opened, and reading or marking stored messages. The show path is makeBanner, then
 * tipsViewFadeIn. A banner ends by onAutoFadeOut, by a tap or button through didShowTipsFinish, or
 * by clearTips. didShowTipsFinish posts to the main queue and asks the delegate to schedule
 * onTipsFinish after the blank period, while tipsViewFadeOut cancels both that pending finish and
 * the pending auto-fade. Timer callbacks and notification handlers hold only weak references, so
 * they do nothing once the controller or banner is gone.
 */
#include "sdk/tips/KXTipsController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/PercentEncoding.h"
#include "platform/ui/ViewAnimation.h"
#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/tips/KXTipsDao.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXUiPaths.h"

namespace {

constexpr const char* kTipsControllerName = "KXTipsController";
constexpr const char* kAutoFadeOut = "onAutoFadeOut";
constexpr const char* kFileScheme = "file://";

// Reads the client config value "tipsShowBlankPeriod". A value of 0 becomes 60 seconds; any other
// value, including a negative one, is used as it is, so 30 gives 30.0.
double blankPeriodSeconds() {
    const int64_t seconds = kxjson::integerAt(KXSharedInstance::sharedIns().clientConfig(), "tipsShowBlankPeriod");
    return seconds == 0 ? 60 : static_cast<double>(seconds);
}

// The link's literal pieces between its "{word}" placeholders.
std::vector<std::string> literalSegments(std::string_view link, bool& hasPlaceholder) {
    // Starts with one empty segment so that text before the first placeholder has a slot, and each
    // placeholder opens a new segment. Tracing "a{id}b": 'a' goes to segment 0, the '{' scan stops
    // at '}', and 'b' goes to segment 1, giving ["a","b"]. Bytes of 0x80 or more count as name
    // characters, so UTF-8 names also form placeholders.
    std::vector<std::string> segments(1);
    hasPlaceholder = false;
    for (size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '{') {
            size_t end = i + 1;
            while (end < link.size() && (std::isalnum(static_cast<unsigned char>(link[end])) || link[end] == '_' ||
                                         static_cast<unsigned char>(link[end]) >= 0x80))
                ++end;
            // A placeholder needs at least one name character and a '}' right after the name. "{}"
            // or an unclosed "{x" falls through and is kept as literal text.
            if (end > i + 1 && end < link.size() && link[end] == '}') {
                segments.emplace_back();
                hasPlaceholder = true;
                i = end;
                continue;
            }
        }
        segments.back() += link[i];
    }
    return segments;
}

std::string withoutFileScheme(std::string_view text) {
    std::string out(text);
    for (size_t at; (at = out.find(kFileScheme)) != std::string::npos;)
        out.erase(at, std::char_traits<char>::length(kFileScheme));
    return out;
}

}  // namespace

// Each search resumes after the inserted text, so an encoded value that happens to contain the
// placeholder is not replaced again. For example, "p?id={tipsMsgId}" with value "42" gives
// "p?id=42".
std::string replaceTipsPlaceholder(std::string_view url, std::string_view name, std::string_view value) {
    const std::string placeholder = "{" + std::string(name) + "}";
    const std::string encoded = platform::percentEncode(value);
    std::string out(url);
    for (size_t at = 0; (at = out.find(placeholder, at)) != std::string::npos; at += encoded.size())
        out.replace(at, placeholder.size(), encoded);
    return out;
}

KXTipsController::KXTipsController(std::weak_ptr<KXTipsControllerDelegate> delegate, int32_t type)
    : delegate_(std::move(delegate)), tipsType_(type) {}

// Drops the notification observers first so that no page handler runs during teardown, then
// cancels every perform still queued under this controller's target.
KXTipsController::~KXTipsController() {
    pageObservers_.clear();
    platform::RunLoop::main().cancelPerforms(performs_);
}

// Gives 0 when no banner exists or the banner has no model.
int32_t KXTipsController::messageId() const {
    return tipsViewShowing_ && tipsViewShowing_->tipsModel() ? tipsViewShowing_->tipsModel()->msgId : 0;
}

void KXTipsController::writeStat(std::string_view key, std::string_view message) const {
    // The record key joins the key and the message id, so key "k" with message 17 gives "k_17".
    KXLogController::statPvLog(std::string(key) + "_" + std::to_string(messageId()), "S", message);
}

void KXTipsController::tellDelegateFinished() {
    if (auto target = delegate()) target->onTipsFinish();
}

// Replaces tipsViewShowing_ without fading out the previous banner. The new view gets this
// controller as a weak delegate, and it is only built here; tipsViewFadeIn puts it into the
// window.
void KXTipsController::makeBanner(const KXTipsModel& model, int32_t viewType, bool isNeedButton) {
    std::shared_ptr<KXTipsWindow> window = KXSharedInstance::sharedIns().windowTips();
    window->setHidden(false);
    tipsViewShowing_ = std::make_shared<KXTipsView>();
    tipsViewShowing_->build(model, window, std::weak_ptr<KXTipsViewDelegate>(shared_from_this()), viewType,
                            isNeedButton);
}

// Slides the view's centre to half its height and fades it to kShownAlpha, both over
// kSlideSeconds. A negative duration sets no timer, so the banner stays until it is tapped or
// cleared. A duration of 0 is derived from the height: a height of 100 gives 100 × 0.04 + 1.8 =
// 5.8 seconds.
void KXTipsController::tipsViewFadeIn() {
    if (!tipsViewShowing_) return;
    isShowing_ = true;
    isSuccess_ = true;
    std::shared_ptr<KXTipsView> view = tipsViewShowing_;
    std::shared_ptr<KXTipsWindow> window =
        view->tipsWindow() ? view->tipsWindow() : KXSharedInstance::sharedIns().windowTips();
    window->setHidden(false);
    window->updateWindowFrame(platform::ui::Rect(view->frame().x(), -view->frame().y(), view->bounds().width(),
                                                 view->bounds().height()));
    window->addSubview(view);
    const double height = view->bounds().height();
    const platform::Duration slide = platform::fromSeconds(kSlideSeconds);
    platform::ui::ViewAnimation::animateCenter(view, {view->center().x, height / 2}, slide);
    platform::ui::ViewAnimation::animateAlpha(view, kShownAlpha, slide);
    double duration = view->duration();
    if (duration < 0) return;
    if (duration == 0) duration = height * 0.04 + 1.8;
    scheduleAutoFadeOut(duration);
}

// Scheduled from the main queue, as the banner's reports are, so that it lands after any
// cancellation made in the same pass.
void KXTipsController::scheduleAutoFadeOut(double seconds) {
    // The timer is keyed kAutoFadeOut under performs_ so that tipsViewFadeOut and the destructor
    // can cancel it. If the banner has been released by the time it fires, nothing happens.
    std::weak_ptr<KXTipsController> weak = weak_from_this();
    std::weak_ptr<platform::ui::View> weakView = tipsViewShowing_;
    platform::RunLoop::main().post([weak, weakView, seconds] {
        auto self = weak.lock();
        if (!self) return;
        platform::RunLoop::main().performAfter(self->performs_, kAutoFadeOut, platform::fromSeconds(seconds),
                                               [weak, weakView] {
                                                   auto controller = weak.lock();
                                                   auto banner = std::static_pointer_cast<KXTipsView>(weakView.lock());
                                                   if (controller && banner) controller->onAutoFadeOut(*banner);
                                               });
    });
}

// Cancels the auto-fade and the delegate's pending finish before the null check, so clearing with
// no banner still stops both timers. At the end, the window is hidden only if no other KXTipsView
// remains in it, because a newer banner may already be there.
void KXTipsController::tipsViewFadeOut(const std::shared_ptr<KXTipsView>& view, bool animated) {
    platform::RunLoop::main().cancelPerforms(performs_, kAutoFadeOut);
    if (auto target = delegate()) target->cancelTipsFinish();
    if (!view) return;
    const platform::ui::Point above{view->center().x, -view->bounds().height() / 2};
    std::weak_ptr<KXTipsController> weak = weak_from_this();
    // Once: a slide-out replaced by another (a close during the slide) leaves the end to it.
    auto finish = [weak, view](bool finished) {
        if (!finished) return;
        std::shared_ptr<KXTipsWindow> window = view->tipsWindow();
        view->removeFromSuperview();
        bool bannerLeft = false;
        if (window)
            for (const auto& sub : window->subviews())
                bannerLeft |= dynamic_cast<KXTipsView*>(sub.get()) != nullptr;
        if (window && !bannerLeft) window->setHidden(true);
        if (auto self = weak.lock()) {
            self->isShowing_ = false;
            self->isSuccess_ = true;
        }
    };
    if (animated) {
        const platform::Duration slide = platform::fromSeconds(kSlideSeconds);
        platform::ui::ViewAnimation::animateAlpha(view, 0, slide);
        platform::ui::ViewAnimation::animateCenter(view, above, slide, finish);
    } else {
        // Stops any running slide before placing the view above the screen, then runs the
        // finishing step directly with true.
        platform::ui::ViewAnimation::cancelAnimations(*view);
        view->setCenter(above);
        view->setAlpha(0);
        finish(true);
    }
}

// Posting lets the delegate get the request after the current pass. Passing *self lets the
// delegate tell which controller is asking.
void KXTipsController::didShowTipsFinish() {
    const double seconds = blankPeriodSeconds();
    KXLogController::debugLog(kTipsControllerName, "didShowTipsFinish",
                              std::to_string(static_cast<int64_t>(seconds)) + " 秒后显示下一条 Tips");
    std::weak_ptr<KXTipsController> weak = weak_from_this();
    platform::RunLoop::main().post([weak, seconds] {
        auto self = weak.lock();
        if (!self) return;
        if (auto target = self->delegate()) target->scheduleTipsFinish(*self, seconds);
    });
}

// Fading out first means its cancelTipsFinish runs before the newly posted schedule reaches the
// delegate, so the new blank period is not cancelled.
void KXTipsController::onAutoFadeOut(KXTipsView& view) {
    tipsViewFadeOut(std::static_pointer_cast<KXTipsView>(view.shared_from_this()), true);
    didShowTipsFinish();
}

// Only slides the banner out. Unlike onAutoFadeOut, it does not start a blank period.
void KXTipsController::onShowFinished(KXTipsView& view) {
    tipsViewFadeOut(std::static_pointer_cast<KXTipsView>(view.shared_from_this()), true);
}

// Dropping the page observers means that leaving a page later cannot start a blank period for a
// banner that is already cleared. The fade-out is immediate.
void KXTipsController::clearTips() {
    pageObservers_.clear();
    tipsViewFadeOut(tipsViewShowing_, false);
}

bool KXTipsController::openInWebViewWithTipsURL(const std::string& url) {
    const std::string filled = replaceTipsPlaceholder(url, "tipsMsgId", std::to_string(messageId()));
    std::string page, full;
    if (KXUrlUtil::isLegalURL(filled)) {
        if (KXUrlUtil::isLocalURL(filled)) {
            const size_t at = filled.find(kFileScheme);
            if (at != std::string::npos) {
                const std::string part = filled.substr(at + std::char_traits<char>::length(kFileScheme));
                if (std::optional<std::string> relative = KXUiPaths::uiProjectRelativePath(part)) {
                    page = *relative;
                    full = std::string(kFileScheme) + KXUiPaths::uiRootFilePath(*relative).string();
                }
            }
        } else if (KXUrlUtil::isLegalRemoteURL(filled)) {
            page = full = filled;
        }
    }
    // Stored even when the link is rejected; exitTipsView compares new addresses against it.
    loadUrl_ = filled;
    if (page.empty()) {
        KXLogController::warnLog(kTipsControllerName, "openInWebViewWithTipsURL",
                                 "tips的地址不合法，ID：" + std::to_string(messageId()) + ", URL:" + url);
        return false;
    }
    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodeTipsLink);
    const KXTipsPageHooks pages = KXTipsPageHooks::current();
    // Inside the SDK's own page, the full address is loaded in place; otherwise the page is
    // presented by its relative or remote address. Either hook may be absent, and the result is
    // still true.
    if (pages.isInSDK && pages.isInSDK()) {
        if (pages.loadURLInSDKPage) pages.loadURLInSDKPage(full);
    } else if (pages.presentPage) {
        pages.presentPage(page);
    }
    return true;
}

// The old observers are cleared first so that only one pair of page handlers exists at a time.
// Hiding the tips window keeps the banner out of the way while the page is open.
void KXTipsController::openLinkAndWait(const std::string& url, std::string_view openedLog,
                                       std::string_view notOpenedLog) {
    if (!openInWebViewWithTipsURL(url)) {
        KXLogController::debugLog(kTipsControllerName, "onTap", notOpenedLog);
        didShowTipsFinish();
        return;
    }
    KXLogController::debugLog(kTipsControllerName, "onTap", openedLog);
    KXSharedInstance::sharedIns().windowTips()->setHidden(true);
    isTappedTips_ = true;
    std::weak_ptr<KXTipsController> weak = weak_from_this();
    auto handler = [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->exitTipsView(n);
    };
    pageObservers_.clear();
    pageObservers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(kSdkExit, handler));
    pageObservers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(kUrlChange, handler));
}

// The notification's object is taken as the new address, and a missing object is compared as an
// empty string. An address that still matches the opened link counts as still on the page, and the
// handlers stay.
void KXTipsController::exitTipsView(const platform::Notification& notification) {
    const std::string* url = notification.objectAs<std::string>();
    if (isTappedTips_ && !isSameUrl(url ? *url : std::string(), loadUrl_)) {
        isTappedTips_ = false;
        loadUrl_.clear();
        KXLogController::debugLog(kTipsControllerName, "exitTipsView", "Tips 从业务页面退出");
        didShowTipsFinish();
        pageObservers_.clear();  // may drop this very handler: nothing after it
        return;
    }
    KXLogController::debugLog(kTipsControllerName, "exitTipsView", "Tips 加载到业务页面");
}

bool KXTipsController::isSameUrl(std::string_view newUrl, std::string_view link) {
    std::string subject(newUrl), pattern(link);
    if (KXUrlUtil::isLocalURL(newUrl) && KXUrlUtil::isLocalURL(link)) {
        pattern = withoutFileScheme(pattern);
    } else if (!(KXUrlUtil::isLegalRemoteURL(newUrl) && KXUrlUtil::isLegalRemoteURL(link))) {
        return false;
    }
    // The literal pieces in order, each placeholder standing for any text: no pattern engine
    // ever sees the server's address.
    bool hasPlaceholder = false;
    const std::vector<std::string> segments = literalSegments(pattern, hasPlaceholder);
    size_t from = 0, literalLength = 0;
    for (const std::string& segment : segments) {
        const size_t at = subject.find(segment, from);
        if (at == std::string::npos) return false;
        from = at + segment.size();
        literalLength += segment.size();
    }
    // A link made only of placeholders has no literal length and matches any non-empty address. An
    // empty link matches nothing.
    return literalLength > 0 || (hasPlaceholder && !subject.empty());
}

// Only undisplayed rows (state 0) valid now are read. The operator kind orders by priority and
// then id, both ascending, and takes 1 row. The password kind takes the newest id. The secure kind
// reads every row newest first and returns the first whose extension "subType" equals subType.
// Other kinds, or no user, give nullopt.
std::optional<KXTipsModel> KXTipsController::getTipsModel(int32_t type, int32_t subType) {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    if (!user) return std::nullopt;
    const int64_t now = KXNumUtil::getTimeStamp();
    auto dao = KXTipsDao::tipsDao();
    std::optional<std::vector<KXTipsModel>> rows;
    if (type == KXTipsModel::kOperator) rows = dao->getTips(user->kxid, type, 0, now, "ASC", "ASC", 1);
    else if (type == KXTipsModel::kPassword) rows = dao->getTips(user->kxid, type, 0, now, "DESC", "", 1);
    else if (type == KXTipsModel::kSecure) rows = dao->getTips(user->kxid, type, 0, now, "DESC", "", 0);
    if (!rows) return std::nullopt;
    for (const KXTipsModel& row : *rows) {
        if (type != KXTipsModel::kSecure) return row;
        if (kxjson::integerAt(row.extendDic, "subType") == subType) return row;
    }
    return std::nullopt;
}

// Ids of 0 or less are ignored.
void KXTipsController::deleteCurrentTipsById(int32_t incrementId) {
    if (incrementId > 0) KXTipsDao::tipsDao()->deleteTipsById(incrementId);
}

// Sets the display state to 1, so getTips with state 0 no longer returns the row.
void KXTipsController::updateTipsHaveDisplayById(int32_t incrementId) {
    if (incrementId > 0) KXTipsDao::tipsDao()->updateTipsDisplayStateById(incrementId, 1);
}
