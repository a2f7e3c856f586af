/*
 * Runs synchronous requests on the caller's thread and asynchronous ones on a single background
 * thread that drives one curl multi handle. start() answers requests refused before libcurl at
 * once; otherwise it creates the network thread on first use and queues the transfer under a
 * mutex, then wakes the thread. Each loop pass takes the queue, drops cancelled jobs, prepares and
 * adds the rest, removes cancelled active ones, performs, reaps finished transfers and polls. A
 * shared task state carries the cancel flag, checked only at delivery, and the waker that lets
 * cancel() cut the poll short.
 */
#include "platform/net/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/CurlTransfer.h"

namespace platform {

// Lets a handle wake the network thread after a cancel, and stop doing so once the
// thread is gone.
class HttpWaker {
  public:
    // Guarded by the mutex so a wake racing with the destructor sees either the live multi handle
    // or null, never one being cleaned up.
    void attach(CURLM* multi) {
        std::lock_guard lock(mutex_);
        multi_ = multi;
    }
    void wake() {
        std::lock_guard lock(mutex_);
        // Makes a pending curl_multi_poll return at once instead of waiting out its one-second
        // limit.
        if (multi_ != nullptr) curl().curl_multi_wakeup(multi_);
    }

  private:
    std::mutex mutex_;
    CURLM* multi_ = nullptr;
};

// Shared by the HttpTask handle, the queued job and the posted completion, so the flag outlives
// whichever of them goes first.
struct HttpTaskState {
    std::atomic<bool> cancelled{false};
    std::shared_ptr<HttpWaker> waker;
};

namespace {

// Always posts, also for a cancelled request, so that completions (and what they hold) are
// destroyed on the main thread and never on the network thread.
void postCompletion(HttpClient::MainPoster& postToMain, std::shared_ptr<HttpTaskState> state,
                    HttpClient::Completion completion, HttpResponse response) {
    postToMain([state = std::move(state), completion = std::move(completion),
                response = std::move(response)]() mutable {
        // Checked here, on the delivering thread, so a cancel made there before now always wins.
        if (state->cancelled.load()) return;
        completion(std::move(response));
    });
}

}  // namespace

// The wake brings the network thread to its removal pass promptly; the delivering thread still
// rechecks the flag, so a cancel that loses the race with a finishing transfer still drops its
// completion.
void HttpTask::cancel() const {
    if (state_ == nullptr) return;
    state_->cancelled.store(true);
    state_->waker->wake();
}

bool HttpTask::isCancelled() const {
    return state_ != nullptr && state_->cancelled.load();
}

// The network thread: one curl multi handle running every asynchronous transfer.
class HttpNetworkThread {
  public:
    struct Job {
        std::unique_ptr<CurlTransfer> transfer;
        HttpClient::Completion completion;
        std::shared_ptr<HttpTaskState> state;
        // Keeps a run loop on the virtual clock waiting in real time for the reply.
        OutsideWork inFlight;
    };

    explicit HttpNetworkThread(HttpClient::MainPoster& postToMain) : postToMain_(postToMain) {
        multi_ = curl().curl_multi_init();
        // Thrown out of start(), where network_ then stays null, so the next start() tries again.
        if (multi_ == nullptr) throw std::bad_alloc();
        waker_->attach(multi_);
        // Started last, because run() uses the multi handle and the waker set up above.
        thread_ = std::thread([this] { run(); });
    }

    ~HttpNetworkThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // stopping_ is set under the mutex before the wake, so the loop's next pass sees it.
        waker_->wake();
        thread_.join();
        // Detaching after join matters because HttpTask handles may keep this waker alive; their
        // later cancel() calls then find null and skip curl.
        waker_->attach(nullptr);
        curl().curl_multi_cleanup(multi_);
    }

    std::shared_ptr<HttpTaskState> submit(std::unique_ptr<CurlTransfer> transfer,
                                          HttpClient::Completion completion) {
        auto state = std::make_shared<HttpTaskState>();
        state->waker = waker_;
        {
            std::lock_guard lock(mutex_);
            // The task state is shared three ways here: the job, the returned handle, and later
            // the posted completion.
            incoming_.push_back(Job{std::move(transfer), std::move(completion), state, OutsideWork()});
        }
        waker_->wake();
        return state;
    }

  private:
    void run() {
        // Touched only by this thread, so it needs no lock; keyed by easy handle to match curl's
        // done messages.
        std::unordered_map<CURL*, Job> active;
        for (;;) {
            std::deque<Job> incoming;
            bool stopping;
            {
                std::lock_guard lock(mutex_);
                // Swapping the whole queue out keeps the lock short: prepare() and curl calls
                // below run without holding it, so submit() never waits on them.
                incoming.swap(incoming_);
                stopping = stopping_;
            }
            if (stopping) {
                for (auto& job : incoming)
                    deliver(job, job.transfer->finishCancelled());
                // Active handles leave the multi handle before their transfers are finished; every
                // job still gets a Cancelled completion posted.
                for (auto& [easy, job] : active) {
                    curl().curl_multi_remove_handle(multi_, easy);
                    deliver(job, job.transfer->finishCancelled());
                }
                return;
            }
            for (auto& job : incoming) {
                if (job.state->cancelled.load()) {
                    deliver(job, job.transfer->finishCancelled());
                    continue;
                }
                if (!job.transfer->prepare()) {
                    deliver(job, job.transfer->finishRefused());
                    continue;
                }
                CURL* easy = job.transfer->handle();
                // A failed add is reported through finish() as CURLE_FAILED_INIT, like any other
                // transfer failure.
                if (curl().curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                    deliver(job, job.transfer->finish(CURLE_FAILED_INIT));
                    continue;
                }
                active.emplace(easy, std::move(job));
            }
            for (auto it = active.begin(); it != active.end();) {
                if (it->second.state->cancelled.load()) {
                    curl().curl_multi_remove_handle(multi_, it->first);
                    deliver(it->second, it->second.transfer->finishCancelled());
                    // erase returns the next iterator, so the loop stays valid while removing.
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }

            int running = 0;
            curl().curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl().curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                CURLcode code = message->data.result;
                auto found = active.find(easy);
                if (found == active.end()) continue;
                curl().curl_multi_remove_handle(multi_, easy);
                // Moved out before erasing so deliver() works on the job after its map entry is
                // gone; the handle is removed from the multi handle first.
                Job job = std::move(found->second);
                active.erase(found);
                deliver(job, job.transfer->finish(code));
            }
            // Returns on socket activity, curl's own timers, a wake-up, or after a second at most.
            curl().curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    // The transfer is destroyed here on the network thread; the completion, with what it holds,
    // goes to the poster. inFlight ends only after the completion is already queued.
    void deliver(Job& job, HttpResponse response) {
        job.transfer.reset();
        postCompletion(postToMain_, std::move(job.state), std::move(job.completion), std::move(response));
        job.inFlight.end();
    }

    HttpClient::MainPoster& postToMain_;
    CURLM* multi_ = nullptr;
    std::shared_ptr<HttpWaker> waker_ = std::make_shared<HttpWaker>();
    std::mutex mutex_;
    std::deque<Job> incoming_;
    bool stopping_ = false;
    std::thread thread_;
};

HttpClient::MainPoster HttpClient::mainRunLoopPoster() {
    return [](Task task) { RunLoop::main().post(std::move(task)); };
}

HttpClient::HttpClient(MainPoster postToMain, HttpClientSettings settings)
    : postToMain_(std::move(postToMain)), settings_(std::move(settings)) {
    if (!postToMain_) throw std::invalid_argument("HttpClient needs a poster to the main thread");
}

// network_ is declared last, so it is destroyed first: its thread stops before postToMain_, which
// it holds by reference, goes away.
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::send(HttpRequest request) const {
    CurlTransfer transfer(std::move(request), settings_);
    return transfer.perform();
}

HttpTask HttpClient::start(HttpRequest request, Completion completion) {
    auto transfer = std::make_unique<CurlTransfer>(std::move(request), settings_);
    // The empty-address check comes first so such a request never loads libcurl.
    if (transfer->refuseBeforeLibrary() || transfer->refuseWithoutLibrary()) {
        // Answered here, without libcurl or the network thread, and posted as any completion.
        auto state = std::make_shared<HttpTaskState>();
        // This waker is never attached, so cancel() on this handle only sets the flag.
        state->waker = std::make_shared<HttpWaker>();
        postCompletion(postToMain_, state, std::move(completion), transfer->finishRefused());
        return HttpTask(std::move(state));
    }
    {
        std::lock_guard lock(networkMutex_);
        // Created lazily under the mutex so two threads starting at once make one network thread.
        if (network_ == nullptr) network_ = std::make_unique<HttpNetworkThread>(postToMain_);
    }
    return HttpTask(network_->submit(std::move(transfer), std::move(completion)));
}

}  // namespace platform
