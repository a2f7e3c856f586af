/*
 * Fetches resources and data files from an HTTP resource server in chunks and assembles them. A
 * fetch first asks the server for the size, turns it into a ChunkPlan of maxPacketSize - 1 byte
 * chunks, then requests each chunk still missing and stores the plan and chunks in a table under
 * the key. assemble joins the chunks once all are present, and forget drops the entry. getRes
 * parses the assembled bytes into a Res and drops the entry when parsing fails. requestMutex_
 * allows one fetch at a time, while tablesMutex_ guards only table access, so the waits on the
 * connection happen outside the tables lock.
 */
#include "classes/engine/res/HttpResChannel.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/Res.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

std::shared_ptr<HttpResChannel> HttpResChannel::initWithChannelInfo(std::string serverUrl, std::string resPath,
                                                                    int32_t maxPacketSize) {
    // A maxPacketSize of 1 gives a chunkSize of 0, and ChunkPlan::count divides by chunkSize.
    if (maxPacketSize <= 1) {
        platform::Console::logf("resource channel refused: a packet size of %d leaves no room for data",
                                maxPacketSize);
        return nullptr;
    }
    return initWithChannelInfo(std::move(serverUrl), std::move(resPath), maxPacketSize,
                               std::make_unique<ResServerConnection>());
}

std::shared_ptr<HttpResChannel> HttpResChannel::initWithChannelInfo(std::string serverUrl, std::string resPath,
                                                                    int32_t maxPacketSize,
                                                                    std::unique_ptr<ResServerConnection> connection,
                                                                    std::chrono::milliseconds wait) {
    // This overload also takes a caller's connection, so it repeats the packet size check and
    // refuses a null connection, because every request goes through httpConn.
    if (maxPacketSize <= 1 || !connection) return nullptr;
    // Uses new rather than make_shared because the constructor is private.
    return std::shared_ptr<HttpResChannel>(new HttpResChannel(std::move(serverUrl), std::move(resPath),
                                                              maxPacketSize, std::move(connection), wait));
}

HttpResChannel::HttpResChannel(std::string serverUrl, std::string resPath, int32_t maxPacketSize,
                               std::unique_ptr<ResServerConnection> connection, std::chrono::milliseconds wait)
    : SERVER_URL(std::move(serverUrl)),
      RES_PATH(std::move(resPath)),
      maxPacketSize(maxPacketSize),
      httpConn(std::move(connection)),
      wait_(wait),
      maxSize_(platform::Settings::current()->getInt(kMaxSizeSetting, kDefaultMaxSize)) {}

// Reads leading spaces, an optional sign, then digits up to the first non-digit. For example, "
// 1200:x" gives 1200, "12x3:" gives 12, and ":" gives 0.
std::optional<int64_t> HttpResChannel::parseSizeReply(std::string_view reply, int64_t maxSize) {
    const size_t colon = reply.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view text = reply.substr(0, colon);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits beyond the bound only make the size larger: stop counting once past it.
    int64_t size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        size = std::min<int64_t>(size * 10 + (c - '0'), maxSize + 1);
    }
    // "-0" yields 0, which is accepted.
    if (negative && size > 0) return std::nullopt;
    if (size > maxSize) return std::nullopt;
    return size;
}

// Returns whatever takeBody yields after waiting up to wait_. None comes back only when startURL
// refuses the URL.
std::optional<platform::Bytes> HttpResChannel::exchange(const std::string& url) {
    if (!httpConn->startURL(url)) return std::nullopt;
    httpConn->waitWhileBusy(wait_);
    return httpConn->takeBody();
}

std::optional<HttpResChannel::ChunkPlan> HttpResChannel::getDataSizes(const std::string& server,
                                                                      const std::string& path,
                                                                      const std::string& name) {
    std::optional<platform::Bytes> body =
        exchange(server + "resource/list.action?path=" + path + "&name=" + name + "&target=1");
    if (!body) return std::nullopt;
    std::string_view reply(reinterpret_cast<const char*>(body->data()), body->size());
    std::optional<int64_t> size = parseSizeReply(reply, maxSize_);
    if (!size) return std::nullopt;
    // The size is widened before subtracting. For example, size 2500 with maxPacketSize 1001 gives
    // chunks of 1000, 1000 and 500. A size of 0 gives no chunks, and assemble then returns empty
    // bytes.
    return ChunkPlan{*size, int64_t{maxPacketSize} - 1};
}

std::optional<platform::Bytes> HttpResChannel::getChunk(const std::string& server, const std::string& fullName,
                                                        int64_t start, int64_t length) {
    std::optional<platform::Bytes> body = exchange(server + "resource/get.action?name=" + fullName + "&start=" +
                                                   std::to_string(start) + "&length=" + std::to_string(length));
    // A body of the wrong length is dropped, so that chunk stays missing and a later request asks
    // for it again.
    if (!body || static_cast<int64_t>(body->size()) != length) return std::nullopt;
    return body;
}

void HttpResChannel::fetch(Table& table, const std::string& key, const std::string& server,
                           const std::string& path, const std::string& name) {
    // try_to_lock makes a second caller return at once instead of waiting out the whole fetch.
    std::unique_lock request(requestMutex_, std::try_to_lock);
    if (!request || httpConn->isBusy()) return;

    std::optional<ChunkPlan> plan;
    {
        std::lock_guard lock(tablesMutex_);
        auto found = table.find(key);
        // A plan stored earlier skips the size request when a cut-short fetch is resumed.
        if (found != table.end()) plan = found->second.plan;
    }
    if (!plan) {
        plan = getDataSizes(server, path, name);
        if (!plan) return;
        std::lock_guard lock(tablesMutex_);
        table[key].plan = plan;
    }
    for (int64_t k = 0; k < plan->count(); ++k) {
        {
            std::lock_guard lock(tablesMutex_);
            Entry& entry = table[key];
            // Chunks already stored are skipped, so a resumed fetch requests only the missing
            // ones.
            if (entry.chunks.count(k)) continue;
        }
        std::optional<platform::Bytes> chunk = getChunk(server, path + name, plan->offset(k), plan->length(k));
        // A failed chunk does not stop the loop, so each failure can cost up to wait_ before the
        // next chunk is tried.
        if (!chunk) continue;
        std::lock_guard lock(tablesMutex_);
        Entry& entry = table[key];
        // table[key] recreates an entry that forget removed during the download, and storing the
        // plan with it keeps the entry usable by assemble.
        entry.plan = plan;  // kept with its chunks, also when removed meanwhile
        entry.chunks[k] = std::move(*chunk);
    }
}

// Returns null until every chunk from 0 to count - 1 is present, or when the entry has no plan.
// The chunks stay in the table until forget is called.
platform::BytesPtr HttpResChannel::assemble(const Table& table, const std::string& key) const {
    std::lock_guard lock(tablesMutex_);
    auto found = table.find(key);
    if (found == table.end() || !found->second.plan) return nullptr;
    const Entry& entry = found->second;
    auto bytes = platform::makeBytes();
    bytes->reserve(static_cast<size_t>(entry.plan->size));
    for (int64_t k = 0; k < entry.plan->count(); ++k) {
        auto chunk = entry.chunks.find(k);
        if (chunk == entry.chunks.end()) return nullptr;
        bytes->insert(bytes->end(), chunk->second.begin(), chunk->second.end());
    }
    return bytes;
}

void HttpResChannel::forget(Table& table, const std::string& key) {
    std::lock_guard lock(tablesMutex_);
    table.erase(key);
}

void HttpResChannel::reqRes(int id, bool /*isRepaint: the wait is the same on every thread*/) {
    const std::string name = std::to_string(id) + ".dat";
    fetch(resTable_, std::to_string(id), SERVER_URL, RES_PATH, name);
}

platform::BytesPtr HttpResChannel::getResData(int id) {
    return assemble(resTable_, std::to_string(id));
}

std::shared_ptr<Res> HttpResChannel::getRes(int id) {
    platform::BytesPtr bytes = getResData(id);
    if (!bytes) return nullptr;
    OvDataInputStream in(std::move(bytes));
    std::shared_ptr<Res> res = Res::loadRes(in);
    if (!res) {
        // Dropping the plan as well makes the next reqRes ask for the size again.
        removeRes(id);  // fetched again from the start on the next request
        return nullptr;
    }
    // The id is narrowed to int16_t.
    res->resId = static_cast<int16_t>(id);
    return res;
}

void HttpResChannel::removeRes(int id) {
    forget(resTable_, std::to_string(id));
}

void HttpResChannel::reqData(const std::string& server, const std::string& path, const std::string& name,
                             bool /*isRepaint*/) {
    // Data files are keyed by name alone, so the same name under another server or path shares one
    // entry.
    fetch(fileTable_, name, server, path, name);
}

platform::BytesPtr HttpResChannel::getData(const std::string& name) {
    return assemble(fileTable_, name);
}

void HttpResChannel::removeData(const std::string& name) {
    forget(fileTable_, name);
}

void HttpResChannel::close() {
    httpConn->close();
}
