// KXBaseRequestController: the base of every SDK request controller. A subclass builds its
// service's data; the base wraps it in the envelope {"id", "service", "data", "game",
// "client"}, enciphers it with the local key, posts it with the SDK's User-Agent and nothing
// else, deciphers the reply with the server key and hands the result to handleResponse.
//
// Asynchronous requests may start on any thread; their answers run on the main thread. On
// the way the base keeps the session: a successful reply whose data holds "sid" stores it
// and hands it to the session refresher before the subclass's handler runs. Synchronous
// requests run on the caller's thread and only return the result.
//
// Each request is sent once: a connection that closes before an answer fails it as the
// network, and a body that cannot be enciphered (a missing key) is never sent at all.
//
// Controllers are made with std::make_shared: an answer reaches a controller only while it
// is alive, and destroying or cancelling one drops its request's answer.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HttpClient.h"
#include "sdk/core/KXResponseModel.h"

class KXBaseRequestController : public std::enable_shared_from_this<KXBaseRequestController> {
  public:
    explicit KXBaseRequestController(std::string notificationName = {});
    virtual ~KXBaseRequestController();
    KXBaseRequestController(const KXBaseRequestController&) = delete;
    KXBaseRequestController& operator=(const KXBaseRequestController&) = delete;

    // The envelope of a request; data null is sent as "".
    static nlohmann::json createDictionaryData(const nlohmann::json& data, std::string_view apiName);

    // Sends asynchronously; an empty URL means the host service. The answer comes later in
    // handleResponse on the main thread.
    void postData(const nlohmann::json& data, std::string_view apiName, std::string url);
    // Sends and waits on the calling thread: the reply's result, the network failure, or
    // null when the reply did not decipher or parse. Never calls handleResponse or posts.
    // An asynchronous request still held is released first (its answer never comes).
    KXResponseModelPtr postdataSyc(const nlohmann::json& data, std::string_view apiName, std::string url);
    // Drops the running request; no answer follows. Called on the main thread.
    void cancelRequest();

    // The answer to the last asynchronous request; never null.
    virtual void handleResponse(const KXResponseModelPtr& response);
    // Runs the shared UI package check.
    virtual void updateMatchAndDownloadPackage();

    // Post m_notificationName (nothing when it is empty).
    void postNotificationWithResponse(std::any object, nlohmann::json userInfo = nullptr);
    void postNotificationWithObject(std::any object);
    void postNotificationToGameWithResponse(const KXResponseModel* response);

    // Observes m_notificationName from any sender (nothing when it is empty); handler is
    // called as handler(T&, const Notification&).
    template <class T, class F>
    void addNotificationObserverWithTarget(const std::shared_ptr<T>& observer, F handler) {
        if (m_notificationName.empty()) return;
        platform::NotificationCenter::defaultCenter().addObserver(observer, m_notificationName, std::move(handler));
    }
    // The same, seeing only this controller's own posts.
    template <class T, class F>
    void addOwnNotificationObserverWithTarget(const std::shared_ptr<T>& observer, F handler) {
        if (m_notificationName.empty()) return;
        platform::NotificationCenter::defaultCenter().addObserver(observer, m_notificationName, std::move(handler),
                                                                  this);
    }
    template <class T>
    void removeNotificationObserverWithTarget(const T* observer) {
        if (m_notificationName.empty()) return;
        platform::NotificationCenter::defaultCenter().removeObserver(observer, m_notificationName);
    }

    const std::string& notificationName() const { return m_notificationName; }
    const std::string& apiName() const { return m_apiName; }
    // The "state"."updateFreq" of the last asynchronous reply; -1 when it had none.
    int32_t lastUpdateFreq() const { return m_lastUpdateFreq; }

    // The reply body as a decoded server dictionary, or null.
    static KXResponseModelPtr responseFromBody(const platform::Bytes& body);

  protected:
    // The POST of an envelope to the URL: enciphered, with the SDK's User-Agent and nothing
    // else, sent once. Nullopt when the envelope cannot be enciphered (a missing key, which
    // the cipher reports once): nothing is ever sent without its body.
    static std::optional<platform::HttpRequest> makeRequest(const nlohmann::json& envelope, std::string url);

    std::string m_notificationName;
    std::string m_apiName;
    int32_t m_lastUpdateFreq = -1;

  private:
    void requestFinished(const platform::HttpResponse& response);
    // The answer to a request that could not be sent.
    void requestNotSent();
    // Whether the answer to the request of that number is still wanted; it is the last one
    // and nothing released it. Then it is no longer held.
    bool takeAnswer(uint64_t ticket);
    // Drops the held request; true when there was one.
    bool releaseRequest();

    std::mutex m_requestMutex;
    platform::HttpTask m_request;  // guarded by m_requestMutex
    uint64_t m_ticket = 0;         // guarded by m_requestMutex: the number of the last request
    bool m_holding = false;        // guarded by m_requestMutex: an asynchronous request awaits its answer
};
