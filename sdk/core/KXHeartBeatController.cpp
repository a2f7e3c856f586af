/*
 * Runs one process-wide heartbeat controller, created under a mutex by shared().
 * startSendUserHeartBeat replaces the main-loop timer, and each tick calls sendUserHeartBeat. That
 * call claims the m_sending flag and posts the keepalive synchronously on a pool thread, then
 * releases the flag. The controller must be owned by a shared_ptr, because both paths take
 * weak_from_this or shared_from_this.
 */
#include "sdk/core/KXHeartBeatController.h"

#include <mutex>

#include "platform/foundation/ThreadPool.h"
#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"

namespace {

constexpr const char* kHeartBeatControllerName = "KXHeartBeatController";

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KXHeartBeatController>& sharedController() {
    static std::shared_ptr<KXHeartBeatController> controller;
    return controller;
}

}  // namespace

std::shared_ptr<KXHeartBeatController> KXHeartBeatController::shared() {
    std::lock_guard lock(sharedMutex());
    // Creating it under the lock means that threads racing on first use all get the same instance.
    if (!sharedController()) sharedController() = std::make_shared<KXHeartBeatController>();
    return sharedController();
}

KXHeartBeatController::~KXHeartBeatController() {
    // Stops the timer from firing once the controller is gone.
    m_timer.cancel();
}

void KXHeartBeatController::resetForTesting() {
    std::lock_guard lock(sharedMutex());
    // The timer is cancelled before the pointer is dropped, because other holders may keep this
    // controller alive.
    if (sharedController()) sharedController()->m_timer.cancel();
    sharedController().reset();
}

std::chrono::seconds KXHeartBeatController::interval() {
    const nlohmann::json config = KXSharedInstance::sharedIns().clientConfig();
    if (config.is_object() && config.contains("sendUserAliveInterval")) {
        const int64_t seconds = kxjson::integerValue(config["sendUserAliveInterval"]);
        // A value below 1 falls back to 60 seconds, and so does non-numeric text, which reads as
        // 0: "30" gives 30 seconds, while "0" or "abc" gives 60.
        if (seconds >= 1) return std::chrono::seconds(seconds);
    }
    return kDefaultInterval;
}

void KXHeartBeatController::startSendUserHeartBeat() {
    const std::chrono::seconds every = interval();
    // Cancelling first keeps a single timer running, however often a login restarts it.
    m_timer.cancel();
    KXLogController::debugLog(kHeartBeatControllerName, "startSendUserHeartBeat", "心跳频率为:" + std::to_string(every.count()));
    // A weak pointer keeps the timer from holding the controller alive; a tick after the
    // controller is destroyed does nothing.
    std::weak_ptr<KXBaseRequestController> weak = weak_from_this();
    m_timer = platform::RunLoop::main().scheduleTimer(every, true, [weak] {
        if (auto self = std::static_pointer_cast<KXHeartBeatController>(weak.lock())) self->sendUserHeartBeat();
    });
}

void KXHeartBeatController::sendUserHeartBeat() {
    const std::string sid = KXSharedInstance::sharedIns().sid();
    if (sid.empty()) return;
    // Claimed here, so a tick while a beat is under way never starts a second one.
    if (m_sending.exchange(true)) return;
    // The strong copy keeps the controller alive until the pool task finishes, even if the shared
    // instance is reset.
    auto self = std::static_pointer_cast<KXHeartBeatController>(shared_from_this());
    platform::ThreadPool::global().async([self, sid] {
        KXLogController::debugLog(kHeartBeatControllerName, "sendUserHeartBeat", "开始发送心跳包");
        const KXResponseModelPtr response = self->postdataSyc({{"sid", sid}}, "kxid.user.keepalive", KXUrlUtil::kxidUrlStr());
        const bool ok = response && response->isSuccess();
        KXLogController::debugLog(kHeartBeatControllerName, "sendUserHeartBeat", std::string("心跳包发送完成，结果：") + (ok ? "成功" : "失败"));
        // The flag is released whether the beat succeeded or failed, so the next tick can try
        // again.
        self->m_sending.store(false);
    });
}
