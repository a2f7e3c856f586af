/*
 * Keeps one path-line table for the whole process, read and replaced only under tableMutex, and
 * maps each code to an entry. cachePathLineResIds returns a copy taken under the lock.
 */
#include "classes/engine/res/WapLayer.h"

#include <mutex>

#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"

namespace {

std::mutex tableMutex;
std::vector<int16_t>& table() {
    static std::vector<int16_t> ids;
    return ids;
}

}  // namespace

void WapLayer::setCachePathLineResIds(std::vector<int16_t> ids) {
    std::lock_guard lock(tableMutex);
    table() = std::move(ids);
}

std::vector<int16_t> WapLayer::cachePathLineResIds() {
    std::lock_guard lock(tableMutex);
    return table();
}

int WapLayer::imageIdOf(int, int code) const {
    std::lock_guard lock(tableMutex);
    const auto& ids = table();
    // Code 1 reads entry 0; code 0 or a code past the table gives -1.
    return code >= 1 && static_cast<size_t>(code - 1) < ids.size() ? ids[static_cast<size_t>(code - 1)] : -1;
}

std::shared_ptr<Res> WapLayer::imageOf(int id) const {
    // Path lines are looked up as Png images, waiting.
    return ResManager::getPng(id, true);
}
