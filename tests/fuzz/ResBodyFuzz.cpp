// libFuzzer target for resource files: any bytes go through the head and body readers
// of every kind, then the measures, sub-rectangles and rebuilt palette streams of what
// came out, and the picture decoder on those streams. Sources and parts are looked up
// in a small bundle of real resources; waits for missing ones end at once on a virtual
// clock.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/gfx/PictureDecoder.h"
#include "tests/fuzz/ResFuzzSeeds.h"

namespace {

void exercise(Res& res) {
    for (int param : {-1, 0, 1, 200}) {
        Res::getWidth(&res, param);
        Res::getHeight(&res, param);
    }
    if (auto* png = dynamic_cast<Png*>(&res)) {
        for (int n : {-1, 0, 1, 127})
            png->getSelRefInfo(n);
        for (int k : {-1, 0, 1, 64}) {
            platform::Bytes stream = png->buildColorPng(k);
            if (!stream.empty()) platform::decodePicture(stream.data(), stream.size());
        }
        const platform::Bytes& own = png->getPngData();
        if (!own.empty()) platform::decodePicture(own.data(), own.size());
    }
    if (auto* sprite = dynamic_cast<SpriteInfo*>(&res)) {
        for (int s : {-1, 0, 1, 100}) {
            sprite->getSeriesSize(s);
            sprite->getBaseX_series(s);
            sprite->getBaseY_series(s);
        }
        // Drawing without a target walks every part without touching GL.
        for (int s = 0; s < sprite->getSeriesNum() && s < 4; ++s)
            for (int f = -1; f < sprite->getSeriesSize(s) && f < 4; ++f)
                sprite->drawEx(nullptr, 0, 0, 0, s, f, s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = (fuzzseeds::prepareProcess("stage-res-fuzz-bundle"), true);
    (void)prepared;
    fuzzseeds::beforeEachInput();
    OvDataInputStream in(std::make_shared<const platform::Bytes>(data, data + size));
    if (std::shared_ptr<Res> res = Res::loadRes(in)) exercise(*res);
    return 0;
}
