// Byte buffers shared between the engine's streams, typed arrays and the platform.
//
// A buffer is held by shared pointer so that a stream, a script byte array and a
// caller can look at the same bytes without copying, as the engine's formats expect.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

using Bytes = std::vector<uint8_t>;
using BytesPtr = std::shared_ptr<Bytes>;
using ConstBytesPtr = std::shared_ptr<const Bytes>;

inline BytesPtr makeBytes() { return std::make_shared<Bytes>(); }
inline BytesPtr makeBytes(Bytes bytes) { return std::make_shared<Bytes>(std::move(bytes)); }

}  // namespace platform
