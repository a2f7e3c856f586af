// HttpResChannel: the resource channel to the game's resource server over HTTP. It
// fetches a resource (the file "<id>.dat" in the server's resource folder) or a data file
// in chunks of at most maxPacketSize - 1 bytes, keeps the chunks that came until all have
// arrived, and hands back the assembled bytes or the parsed resource. A fetch cut short
// (time-out, busy connection, a chunk of the wrong length) keeps what it got, and the next
// request asks only for the chunks still missing.
//
// The server's protocol, for server S (ending in "/"), folder P, name N:
//   S + "resource/list.action?path=" + P + "&name=" + N + "&target=1"  -> "<size in bytes>:..."
//   S + "resource/get.action?name=" + P + N + "&start=" + O + "&length=" + L  -> exactly L bytes
//
// Threads: the loader thread and a waiting thread (often the main thread) may call it at
// once. One request runs at a time: a caller that finds another one running gets nothing,
// as for a busy connection. The tables have a lock of their own, held only for a lookup,
// insertion or removal.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "classes/engine/res/ResChannel.h"
#include "classes/engine/res/ResServerConnection.h"

class HttpResChannel : public ResChannel {
  public:
    // How long a request waits for its reply.
    static constexpr std::chrono::milliseconds kWait{30'000};
    // The largest size a size reply may give; a larger or negative one counts as no size.
    static constexpr const char* kMaxSizeSetting = "resChannel.maxResourceBytes";
    static constexpr int64_t kDefaultMaxSize = 32 * 1024 * 1024;

    // A channel with its own connection and empty tables; null (with a console line) for a
    // maxPacketSize of 1 or less, which leaves no room for a chunk.
    static std::shared_ptr<HttpResChannel> initWithChannelInfo(std::string serverUrl, std::string resPath,
                                                               int32_t maxPacketSize);
    static std::shared_ptr<HttpResChannel> initWithChannelInfo(std::string serverUrl, std::string resPath,
                                                               int32_t maxPacketSize,
                                                               std::unique_ptr<ResServerConnection> connection,
                                                               std::chrono::milliseconds wait = kWait);

    void reqRes(int id, bool isRepaint) override;
    std::shared_ptr<Res> getRes(int id) override;
    void removeRes(int id) override;
    // The assembled bytes when every chunk is there, else null.
    platform::BytesPtr getResData(int id);

    void reqData(const std::string& server, const std::string& path, const std::string& name,
                 bool isRepaint) override;
    platform::BytesPtr getData(const std::string& name) override;
    void removeData(const std::string& name) override;

    void close() override;

    // How a size in bytes is cut into chunks of at most chunkSize bytes: all full but the
    // last, which holds the rest.
    struct ChunkPlan {
        int64_t size = 0;
        int64_t chunkSize = 1;
        int64_t count() const { return (size + chunkSize - 1) / chunkSize; }
        int64_t offset(int64_t k) const { return k * chunkSize; }
        int64_t length(int64_t k) const { return std::min(chunkSize, size - offset(k)); }
    };

    // The size a size reply gives: the number before its first ":", read like intValue;
    // none without ":", or for a size below 0 or above maxSize.
    static std::optional<int64_t> parseSizeReply(std::string_view reply, int64_t maxSize);

    const std::string SERVER_URL;
    const std::string RES_PATH;
    const int32_t maxPacketSize;

  private:
    struct Entry {
        std::optional<ChunkPlan> plan;
        std::map<int64_t, platform::Bytes> chunks;
    };
    using Table = std::unordered_map<std::string, Entry>;

    HttpResChannel(std::string serverUrl, std::string resPath, int32_t maxPacketSize,
                   std::unique_ptr<ResServerConnection> connection, std::chrono::milliseconds wait);

    void fetch(Table& table, const std::string& key, const std::string& server, const std::string& path,
               const std::string& name);
    platform::BytesPtr assemble(const Table& table, const std::string& key) const;
    void forget(Table& table, const std::string& key);
    // One GET through the connection, waited for; the reply body or none.
    std::optional<platform::Bytes> exchange(const std::string& url);
    std::optional<ChunkPlan> getDataSizes(const std::string& server, const std::string& path,
                                          const std::string& name);
    std::optional<platform::Bytes> getChunk(const std::string& server, const std::string& fullName,
                                            int64_t start, int64_t length);

    std::unique_ptr<ResServerConnection> httpConn;
    const std::chrono::milliseconds wait_;
    const int64_t maxSize_;
    std::mutex requestMutex_;  // held for a whole fetch; try-locked
    mutable std::mutex tablesMutex_;
    Table resTable_;   // resSizes and dataBuffer, by id in decimal
    Table fileTable_;  // fileSizes and fileDataBuffer, by file name
};
