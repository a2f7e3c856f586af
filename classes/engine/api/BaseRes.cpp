#include "classes/engine/api/BaseRes.h"

#include "classes/engine/graphics/Graphics.h"

namespace {

std::shared_ptr<Graphics>& currentGraphics() {
    static std::shared_ptr<Graphics> g;
    return g;
}

}  // namespace

void BaseRes::setGraphics(std::shared_ptr<Graphics> g) {
    currentGraphics() = std::move(g);
}

const std::shared_ptr<Graphics>& BaseRes::getGraphics() {
    return currentGraphics();
}

bool BaseRes::invokeNative(int32_t /*code*/) {
    return false;
}
