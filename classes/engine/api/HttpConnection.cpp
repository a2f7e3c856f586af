/*
 * Runs one HTTP request at a time on a shared client and keeps the response body until the caller
 * takes it. All mutable state lives in a State object that the completion callback holds only
 * weakly, so the callback does nothing once the connection is gone. A generation counter moves on
 * whenever a request is dropped or replaced, which lets a late callback see that its request no
 * longer counts. The mutex guards every field. The condition variable wakes waitWhileBusy when a
 * request finishes or the connection closes.
 */
#include "classes/engine/api/HttpConnection.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/foundation/Console.h"

struct HttpConnection::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool busy = false;
    platform::BytesPtr respData;
    uint64_t generation = 0;  // the request whose completion counts
    platform::HttpTask task;

    // Forgets the request in flight (its completion will not count); under the lock.
    void dropRequest() {
        // The generation is bumped first, so a completion already waiting on the lock sees a stale
        // generation and stores nothing.
        ++generation;
        if (task) task.cancel();
        task = {};
        busy = false;
    }
};

HttpConnection::HttpConnection(std::shared_ptr<platform::HttpClient> client)
    : client_(std::move(client)), state_(std::make_shared<State>()) {}

HttpConnection::~HttpConnection() {
    close();
}

bool HttpConnection::startURL(const std::string& url, const platform::Bytes* postData) {
    std::unique_lock lock(state_->mutex);
    if (state_->busy) return false;
    if (state_->respData) {
        platform::Console::log("缓冲数据非空 强制启动新的请求，上一次的响应数据丢失！");
        state_->respData.reset();
    }
    // Clears any leftover task handle and moves to a fresh generation, which this request's
    // callback captures.
    state_->dropRequest();
    state_->busy = true;
    const uint64_t generation = state_->generation;
    platform::HttpRequest request =
        postData ? platform::HttpRequest::post(url, *postData) : platform::HttpRequest::get(url);
    std::weak_ptr<State> weak = state_;
    // The lock is released around start because the callback takes the same mutex; the completion
    // may already have run by the time start returns.
    lock.unlock();

    platform::HttpTask task =
        client_->start(std::move(request), [weak, generation](platform::HttpResponse response) {
            std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            std::lock_guard done(state->mutex);
            if (state->generation != generation) return;
            if (response.completed()) {
                state->respData = platform::makeBytes(std::move(response.body));
            } else {
                platform::Console::logf("error: %s%s%s", platform::httpErrorName(response.error),
                                        response.message.empty() ? "" : ": ", response.message.c_str());
            }
            state->busy = false;
            state->task = {};
            state->changed.notify_all();
        });

    lock.lock();
    // Keep the handle only while this request is still the connection's own and running.
    if (state_->generation == generation && state_->busy)
        state_->task = task;
    else if (state_->generation != generation)
        task.cancel();
    return true;
}

bool HttpConnection::isBusy() const {
    std::lock_guard lock(state_->mutex);
    return state_->busy;
}

platform::BytesPtr HttpConnection::checkRespData() const {
    std::lock_guard lock(state_->mutex);
    return state_->respData;
}

platform::BytesPtr HttpConnection::pollRespData() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->respData, nullptr);
}

bool HttpConnection::waitWhileBusy(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    // The predicate guards against spurious wakeups, and the wait returns true at once when the
    // connection is already idle.
    return state_->changed.wait_for(lock, limit, [&] { return !state_->busy; });
}

void HttpConnection::close() {
    std::lock_guard lock(state_->mutex);
    state_->dropRequest();
    state_->respData.reset();
    state_->changed.notify_all();
}
