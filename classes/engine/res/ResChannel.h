// ResChannel: what the resource manager needs of a resource channel, the way to the
// resource server for resources and data files that the bundle does not hold. The
// manager calls a channel from its loader thread and, for waiting requests, from the
// thread that waits; a channel guards its own tables.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Bytes.h"

class Res;

class ResChannel {
  public:
    virtual ~ResChannel() = default;

    // Fetches (the missing part of) the resource's bytes. isRepaint is true when the
    // request comes from any thread but the loader thread.
    virtual void reqRes(int id, bool isRepaint) = 0;
    // The resource parsed from the complete bytes, with resId set to id; null while they
    // are incomplete.
    virtual std::shared_ptr<Res> getRes(int id) = 0;
    // Forgets the bytes held for the id.
    virtual void removeRes(int id) = 0;

    // The same for data files, keyed by file name.
    virtual void reqData(const std::string& server, const std::string& path, const std::string& name,
                         bool isRepaint) = 0;
    virtual platform::BytesPtr getData(const std::string& name) = 0;
    virtual void removeData(const std::string& name) = 0;

    // Ends the channel (cancels what is in flight).
    virtual void close() = 0;
};
