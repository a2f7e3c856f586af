// libFuzzer target for maps: any bytes are read as a streamed block and committed into a
// map, then a second block over the same layers (the bytes after the first block, or the
// same block again when none follow) is committed and the window moves over them; and the
// bytes are read as the body of a whole map. Pictures come from a small bundle of real
// resources; waits for missing ones end at once on a virtual clock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/MapInfo.h"
#include "tests/fuzz/ResFuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = (fuzzseeds::prepareProcess("stage-map-fuzz-bundle"), true);
    (void)prepared;
    fuzzseeds::beforeEachInput();
    auto bytes = std::make_shared<const platform::Bytes>(data, data + size);

    MapInfo::resetStatics();
    MapInfo::setMapBufferRows(size > 0 ? data[0] % 4 : 2);
    MapInfo::setMapBufferCols(size > 1 ? data[1] % 4 : 2);
    MapInfo::setMapCacheMaxSize(size > 2 ? static_cast<int8_t>(data[2]) : 3);
    MapInfo streamed;
    OvDataInputStream block(bytes);
    if (streamed.loadRectArea(block)) {
        const auto rest = static_cast<size_t>(block.position());
        auto later = rest < size ? std::make_shared<const platform::Bytes>(data + rest, data + size) : bytes;
        OvDataInputStream again(later);
        streamed.loadRectArea(again);
        for (auto [row, col] : {std::pair{0, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}})
            streamed.flushMapInfo(row, col);
        for (int dir = 0; dir < 4; ++dir)
            streamed.flushMapInfo(1, 1, dir, 2);
        streamed.getCacheRects();
        streamed.runActLayer();
        streamed.resetLayer();
    }

    MapInfo whole;
    OvDataInputStream body(bytes);
    if (whole.load(body)) {
        whole.resetLayer();
        whole.runActLayer();
    }
    return 0;
}
