/*
 * Holds the process's one HTTP client in a heap slot guarded by a mutex. The first httpClient call
 * builds it from the current settings and each later call returns the same object until
 * resetHttpClientForTesting empties the slot. The lock stays held while the client is built, so
 * two first calls never make two clients.
 */
#include "sdk/core/SdkHttpClient.h"

#include <memory>
#include <mutex>

#include "platform/foundation/Settings.h"

namespace sdk {
namespace {

std::mutex& clientMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<platform::HttpClient>& clientSlot() {
    static auto* slot = new std::unique_ptr<platform::HttpClient>;  // used until the process ends
    return *slot;
}

std::chrono::milliseconds secondsSetting(const platform::Settings& settings, const char* key, double fallback) {
    double seconds = settings.getDouble(key, fallback);
    // The negated test also catches NaN; e.g. 0, -5, 900 or NaN each fall back to the default.
    if (!(seconds > 0) || seconds > 600) seconds = fallback;
    // E.g. 2.5 seconds becomes 2500 ms; any part below a millisecond is cut off.
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

}  // namespace

platform::HttpClient& httpClient() {
    std::lock_guard lock(clientMutex());
    std::unique_ptr<platform::HttpClient>& slot = clientSlot();
    if (!slot) {
        const auto settings = platform::Settings::current();
        platform::HttpClientSettings options;
        options.timeout = secondsSetting(*settings, "sdk.http.timeoutSeconds", 30);
        options.connectTimeout = secondsSetting(*settings, "sdk.http.connectTimeoutSeconds", 10);
        options.caFile = settings->getString("sdk.http.caFile");
        // Answers are delivered through the main run loop's poster.
        slot = std::make_unique<platform::HttpClient>(platform::HttpClient::mainRunLoopPoster(), options);
    }
    return *slot;
}

void resetHttpClientForTesting() {
    std::unique_ptr<platform::HttpClient> old;
    {
        std::lock_guard lock(clientMutex());
        // The old client is moved out under the lock and destroyed only when old leaves scope,
        // after the lock is released.
        old = std::move(clientSlot());
    }
}

}  // namespace sdk
