// Shared ground for the map tests: the resource fixture plus fresh map statics and
// path-line table around each test, solid-colour pictures and animations, and readers
// of map bodies and blocks from bytes.
#pragma once

#include <memory>
#include <optional>

#include "classes/engine/res/MapFormat.h"
#include "classes/engine/res/MapInfo.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/MapFileBuilder.h"

namespace fixtures {

// A kind-1 picture of one colour.
Bytes solidImage(int id, int width, int height, const Rgba& colour);
// A kind-1 picture of width x height whose tiles of tileW x tileH are coloured by the
// palette in row order (tile k takes colours[k % size]).
Bytes tilesetImage(int id, int width, int height, int tileW, int tileH, const std::vector<Rgba>& colours);
// A kind-3 animation whose every series (same box) shows one picture part per frame,
// frame f showing image frameImages[f].
Bytes animationOf(int id, int delay, int width, int height, int baseX, int baseY, const std::vector<int>& frameImages,
                  int seriesCount = 1);

// A block of a streamed map with one scenery layer; each listed area carries one object
// whose resource id names the area (row * 10 + column).
Bytes sceneryBlock(int mapW, int mapH, int areaW, int areaH, const std::vector<MapInfo::Cell>& areas);

std::optional<mapformat::WholeMap> decodeWhole(const Bytes& body);
std::optional<mapformat::MapBlock> decodeBlock(const Bytes& block);
// A streamed map made of its blocks, read in order on this thread.
std::shared_ptr<MapInfo> streamedMap(const std::vector<Bytes>& blocks);

class MapTest : public ResTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace fixtures
