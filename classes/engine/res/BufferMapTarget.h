// BufferMapTarget: what the loader thread needs of a streamed map that was handed the
// bytes of its areas: it decodes them off the main thread into a form that touches no
// live map state, which the map commits on the main thread.
#pragma once

#include "platform/foundation/Bytes.h"

class BufferMapTarget {
  public:
    virtual ~BufferMapTarget() = default;
    virtual void loadRectArea(const platform::BytesPtr& data) = 0;
};
