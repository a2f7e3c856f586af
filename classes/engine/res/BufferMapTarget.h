// BufferMapTarget: what the loader thread needs of a streamed map that was handed the
// bytes of its areas: it loads them off the main thread and then raises the map's
// "areas ready" flag, which the main thread polls.
#pragma once

#include "platform/foundation/Bytes.h"

class BufferMapTarget {
  public:
    virtual ~BufferMapTarget() = default;
    virtual void loadRectArea(const platform::BytesPtr& data) = 0;
    virtual void setIsInvokeReqDatas(bool ready) = 0;
};
