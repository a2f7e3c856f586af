// Byte arrays as the API classes take and give them.
#pragma once

#include <algorithm>

#include "classes/engine/vm/NSBaseArray.h"
#include "platform/foundation/Bytes.h"

// A copy of the array's bytes, as many as the array is long (an array over a buffer that
// has grown since keeps its own length).
inline platform::Bytes bytesOf(NSBaseArray& array) {
    platform::BytesPtr data = array.getData();
    if (!data) return {};
    const size_t length = std::min(data->size(), static_cast<size_t>(array.getLength()));
    return platform::Bytes(data->begin(), data->begin() + static_cast<ptrdiff_t>(length));
}

// A byte array over the buffer (no copy); an empty one for none.
inline Ref<NSBaseArray> byteArrayOver(platform::BytesPtr bytes) {
    return NSBaseArray::initWithData(NSBaseArray::Byte, bytes ? std::move(bytes) : platform::makeBytes());
}
