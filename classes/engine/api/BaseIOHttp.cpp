// BaseIO's named HTTP connections, on one HTTP client of their own whose completions are
// stored where they arrive (HttpConnection.h). Its time-out and body cap are settings:
// "baseio.httpTimeoutSeconds" (30) and "baseio.httpMaxBodyBytes" (32 MiB).
#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/HttpConnection.h"
#include "classes/engine/api/ScriptBytes.h"
#include "classes/engine/api/ScriptNames.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr double kDefaultTimeoutSeconds = 30;

struct HttpState {
    std::shared_ptr<platform::HttpClient> client;
    NamedTable<HttpConnection> connections;
};

// Kept to the end of the process: connections may still be running when it exits.
HttpState& http() {
    static auto* state = new HttpState();
    return *state;
}

std::shared_ptr<platform::HttpClient> client() {
    HttpState& s = http();
    if (!s.client) {
        const auto& settings = *platform::Settings::current();
        platform::HttpClientSettings limits;
        limits.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
            platform::fromSeconds(settings.getDouble("baseio.httpTimeoutSeconds", kDefaultTimeoutSeconds)));
        limits.maxBodySize = static_cast<size_t>(
            settings.getInt("baseio.httpMaxBodyBytes", static_cast<int64_t>(limits.maxBodySize)));
        // Completions are stored on the network thread, under each connection's lock.
        s.client = std::make_shared<platform::HttpClient>([](platform::HttpClient::Task task) { task(); },
                                                          std::move(limits));
    }
    return s.client;
}

}  // namespace

void BaseIO::openHttp(ScriptString* name, ScriptString* url, NSBaseArray* body, ScriptString* /*configUrl*/) {
    if (!name || !url) return;
    HttpConnection* connection = http().connections.find(name);
    if (!connection) connection = http().connections.put(name, std::make_shared<HttpConnection>(client()));
    if (!body) {
        connection->startURL(url->utf8());
        return;
    }
    const platform::Bytes bytes = bytesOf(*body);
    connection->startURL(url->utf8(), &bytes);
}

int32_t BaseIO::httpConfig(ScriptString* /*name*/) {
    return 1;
}

void BaseIO::setHttpConnStyle(int32_t /*style*/) {}

int32_t BaseIO::getHttpConnStyle() {
    return 1;
}

bool BaseIO::checkRespData(ScriptString* name) {
    HttpConnection* connection = http().connections.find(name);
    return connection && connection->checkRespData() != nullptr;
}

Ref<NSBaseArray> BaseIO::pollRespData(ScriptString* name) {
    HttpConnection* connection = http().connections.find(name);
    return connection ? byteArrayOver(connection->pollRespData()) : nullptr;
}

void BaseIO::closeHttp(ScriptString* name) {
    if (std::shared_ptr<HttpConnection> connection = http().connections.take(name)) connection->close();
}

HttpConnection* BaseIO::httpConnection(ScriptString* name) {
    return http().connections.find(name);
}

void BaseIO::resetHttp() {
    HttpState& s = http();
    s.connections.clear();
    s.client.reset();
}
