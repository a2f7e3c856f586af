// A first pass over JSON text or CBOR read from files: it checks that the input is well
// formed and nests no deeper than a limit, without building any values. The library's
// CBOR reader and value copies recurse once per level, so deeper input is refused before
// it is turned into values; for malformed input the pass gives the offending position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kMaxJsonDepth = 256;

struct JsonCheck {
    enum class Outcome { ok, malformed, tooDeep };
    Outcome outcome = Outcome::ok;
    size_t errorOffset = 0;  // byte offset of the fault when malformed

    bool ok() const { return outcome == Outcome::ok; }
};

JsonCheck checkJsonText(std::string_view text, int maxDepth = kMaxJsonDepth);
JsonCheck checkCbor(const std::vector<uint8_t>& bytes, int maxDepth = kMaxJsonDepth);

}  // namespace platform
