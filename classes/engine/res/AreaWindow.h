// AreaWindow: what every streamed map layer keeps of its areas: the window of areas in
// use for painting (rows x cols cells, each the data of one area or empty, with the
// area's first-tile position), and the bounded cache of areas that left the window or
// arrived outside it (keys, positions and data in parallel, oldest first).
//
// An empty cell is never cached and never evicts a cached area, so an area that
// arrived late is not overwritten by the empty cell it was meant to fill; an empty cell
// still looks in the cache when the window moves, so it heals once its area is there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "classes/engine/res/MapFormat.h"
#include "platform/foundation/Console.h"

template <class Area>
class AreaWindow {
  public:
    using Data = std::shared_ptr<const Area>;

    // Appends an area to the cache; an entry with the same key stays (lookups take the oldest).
    void append(int32_t key, int32_t pos, Data data) {
        cacheAreasKey.push_back(key);
        cacheAreasPos.push_back(pos);
        cacheAreas.push_back(std::move(data));
    }

    // Moves the window to start at (newRow, newCol) with rows x cols cells; the old
    // window started at (oldRow, oldCol). A cell whose area is neither in the old window
    // nor in the cache stays empty and prints the message. Keeps at most maxCache areas
    // cached (a negative limit keeps none).
    void shift(int newRow, int newCol, int oldRow, int oldCol, int rows, int cols, int maxCache,
               std::string_view message) {
        rows = std::max(rows, 0);
        cols = std::max(cols, 0);
        const bool oldValid = oldRow >= 0 && oldCol >= 0 && !cells.empty();
        std::vector<Data> next(static_cast<size_t>(rows) * cols);
        std::vector<int32_t> nextPos(next.size(), 0);
        std::vector<bool> kept(cells.size(), false);
        for (int i = 0; i < rows; ++i) {
            for (int k = 0; k < cols; ++k) {
                const int row = newRow + i, col = newCol + k;
                const size_t at = static_cast<size_t>(i) * cols + k;
                if (oldValid && row >= oldRow && row < oldRow + windowRows && col >= oldCol &&
                    col < oldCol + windowCols) {
                    const size_t old = static_cast<size_t>(row - oldRow) * windowCols + (col - oldCol);
                    if (cells[old]) {
                        next[at] = cells[old];
                        nextPos[at] = positions[old];
                        kept[old] = true;
                        continue;
                    }
                }
                if (!takeFromCache(mapformat::areaKey(row, col), next[at], nextPos[at]))
                    platform::Console::log(message);
            }
        }
        if (oldValid) {
            for (size_t old = 0; old < cells.size(); ++old) {
                if (kept[old] || !cells[old]) continue;
                const int row = oldRow + static_cast<int>(old) / windowCols;
                const int col = oldCol + static_cast<int>(old) % windowCols;
                const int32_t key = mapformat::areaKey(row, col);
                Data dropped;
                int32_t unused = 0;
                takeFromCache(key, dropped, unused);
                append(key, positions[old], cells[old]);
            }
        }
        const size_t limit = static_cast<size_t>(std::max(maxCache, 0));
        if (cacheAreasKey.size() > limit) {
            const auto drop = static_cast<std::ptrdiff_t>(cacheAreasKey.size() - limit);
            cacheAreasKey.erase(cacheAreasKey.begin(), cacheAreasKey.begin() + drop);
            cacheAreasPos.erase(cacheAreasPos.begin(), cacheAreasPos.begin() + drop);
            cacheAreas.erase(cacheAreas.begin(), cacheAreas.begin() + drop);
        }
        cells = std::move(next);
        positions = std::move(nextPos);
        windowRows = rows;
        windowCols = cols;
        curBufferStartRow = static_cast<int16_t>(newRow);
        curBufferStartCol = static_cast<int16_t>(newCol);
    }

    bool hasWindow() const { return windowRows > 0 && windowCols > 0; }
    int rows() const { return windowRows; }
    int cols() const { return windowCols; }
    const Data& cell(int i, int j) const { return cells[static_cast<size_t>(i) * windowCols + j]; }
    // The cell's first tile as (tile row * 65536 + tile column), 0 for an empty cell.
    int32_t position(int i, int j) const { return positions[static_cast<size_t>(i) * windowCols + j]; }
    const std::vector<int32_t>& keys() const { return cacheAreasKey; }
    size_t cached() const { return cacheAreas.size(); }

    int16_t curBufferStartRow = 0, curBufferStartCol = 0;

  private:
    bool takeFromCache(int32_t key, Data& data, int32_t& pos) {
        auto found = std::find(cacheAreasKey.begin(), cacheAreasKey.end(), key);
        if (found == cacheAreasKey.end()) return false;
        const auto at = found - cacheAreasKey.begin();
        data = std::move(cacheAreas[static_cast<size_t>(at)]);
        pos = cacheAreasPos[static_cast<size_t>(at)];
        cacheAreasKey.erase(found);
        cacheAreasPos.erase(cacheAreasPos.begin() + at);
        cacheAreas.erase(cacheAreas.begin() + at);
        return true;
    }

    std::vector<Data> cells;
    std::vector<int32_t> positions;
    int windowRows = 0, windowCols = 0;
    std::vector<int32_t> cacheAreasKey;
    std::vector<int32_t> cacheAreasPos;
    std::vector<Data> cacheAreas;
};
