/*
 * Keeps one process-wide handler behind a mutex. openURL copies the handler under the lock and
 * calls it outside the lock, so a handler may itself call setHandler or openURL without blocking.
 */
#include "platform/ui/UrlOpener.h"

#include <mutex>
#include <utility>

#include "platform/foundation/Console.h"

namespace platform::ui {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UrlOpener::Handler& installed() {
    static UrlOpener::Handler handler;
    return handler;
}

}  // namespace

bool UrlOpener::openURL(const std::string& url) {
    Handler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = installed();
    }
    if (handler) return handler(url);
    const size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string("?") : url.substr(0, colon);
    Console::logf("no application opens %s: addresses", scheme.c_str());
    return false;
}

void UrlOpener::setHandler(Handler handler) {
    std::lock_guard lock(handlerMutex());
    installed() = std::move(handler);
}

}  // namespace platform::ui
