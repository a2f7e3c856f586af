/*
 * Keeps five y-ordered lists of actors. flushBaseAct turns the map's objects into baseActs,
 * reusing matching sprites, and resetLayer clears every level before copying baseActs into
 * baseLevel, so sprites added with addToLayer last only until the next reset. run advances the
 * shown levels and keeps completing pending records; draw paints the shown sprites of each level
 * in list order.
 */
#include "classes/engine/res/ActLayer.h"

#include <algorithm>

#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"

int32_t ActLayer::Entry::sortY() const {
    // Uses the sprite's current y, so the order reflects where the sprite stood when it was
    // inserted.
    return sprite ? sprite->y : y;
}

void ActLayer::load(const mapformat::WholeLayer& body) {
    refs = body.objects;
    refSize = static_cast<int32_t>(refs.size());
    refRes.assign(refs.size(), nullptr);
    sprs.assign(refs.size(), nullptr);
    flushBaseAct();
}

void ActLayer::flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol, int rectRowNum,
                             int rectColNum) {
    SurfaceLayer::flushRectInfo(newStartRow, newStartCol, rectStartRow, rectStartCol, rectRowNum, rectColNum);
    flushBaseAct();
}

void ActLayer::insertByY(std::vector<Entry>& list, Entry entry) {
    const int32_t y = entry.sortY();
    // Inserts before the first strictly greater y, so equal ys keep insertion order: into 10, 20,
    // 20, 30 a new 20 goes before 30.
    auto at = std::find_if(list.begin(), list.end(), [y](const Entry& e) { return e.sortY() > y; });
    list.insert(at, std::move(entry));
}

bool ActLayer::complete(Entry& entry) {
    std::shared_ptr<Res> res = ResManager::getRes(entry.resId, false);
    // The resource is not there yet, so the record stays pending.
    if (!res) return true;
    auto info = std::dynamic_pointer_cast<SpriteInfo>(res);
    // A resource of another kind can never become a sprite, so the caller drops the record.
    if (!info) return false;
    entry.sprite = Sprite::sprite(info, entry.x, entry.y);
    entry.sprite->play(entry.series, -1);
    return true;
}

void ActLayer::flushBaseAct() {
    std::vector<Entry> fresh;
    // With isCache set, the base list ends up empty.
    if (!isCache) {
        for (const mapformat::WholeObject& o : refs) {
            Entry entry{nullptr, o.resId, o.x, o.y, o.seriesOrPart, o.flip};
            // Searches from the back for a live sprite with the same resource, position, series
            // and flip. The match is erased from baseActs so duplicate objects cannot share one
            // sprite, and old entries left unmatched are dropped when fresh replaces the list.
            auto reuse = std::find_if(baseActs.rbegin(), baseActs.rend(), [&](const Entry& e) {
                return e.sprite && e.sprite->getSpriteInfo() && e.sprite->getSpriteInfo()->resId == o.resId &&
                       e.sprite->x == o.x && e.sprite->y == o.y && e.sprite->getCurSeries() == o.seriesOrPart &&
                       e.flip == o.flip;
            });
            if (reuse != baseActs.rend()) {
                entry = std::move(*reuse);
                baseActs.erase(std::next(reuse).base());
            } else if (!complete(entry)) {
                continue;
            }
            insertByY(fresh, std::move(entry));
        }
    }
    baseActs = std::move(fresh);
}

void ActLayer::resetLayer() {
    for (auto& list : allActs)
        list.clear();
    if (!isBaseSpriteReseted) {
        isBaseSpriteReseted = true;
        // Runs backwards so that erasing index i leaves the unvisited lower indices in place. The
        // flag ends true only after a pass meets no pending record, and later calls then skip the
        // scan.
        for (size_t i = baseActs.size(); i-- > 0;) {
            if (baseActs[i].sprite) continue;
            isBaseSpriteReseted = false;
            if (!complete(baseActs[i])) baseActs.erase(baseActs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A copy that shares the sprites; a baseLevel outside 0 to 4 shows no base actors.
    if (baseLevel >= 0 && baseLevel < kLevels) allActs[static_cast<size_t>(baseLevel)] = baseActs;
}

void ActLayer::setLevelShowInfo(int level, bool isDraw) {
    if (level < 0 || level >= kLevels) return;
    // Stored inverted: 0 means drawn, and run and draw skip any level holding a nonzero value.
    isLevelDraw[static_cast<size_t>(level)] = isDraw ? 0 : 1;
}

void ActLayer::addToLayer(int level, std::shared_ptr<Sprite> sprite, int flip) {
    if (level < 0 || level >= kLevels || !sprite) return;
    Entry entry;
    entry.x = sprite->x;
    entry.y = sprite->y;
    entry.flip = flip;
    entry.sprite = std::move(sprite);
    insertByY(allActs[static_cast<size_t>(level)], std::move(entry));
}

void ActLayer::run() {
    for (int n = 0; n < kLevels; ++n) {
        if (isLevelDraw[static_cast<size_t>(n)] != 0) continue;
        auto& list = allActs[static_cast<size_t>(n)];
        // Backwards for the same erase reason; a record completed here runs only from the next
        // call on.
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i].sprite) {
                list[i].sprite->run();
            } else if (!complete(list[i])) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

void ActLayer::draw(Graphics* g, int offX, int offY, int w, int h, bool) {
    for (int n = 0; n < kLevels; ++n) {
        if (isLevelDraw[static_cast<size_t>(n)] != 0) continue;
        for (const Entry& e : allActs[static_cast<size_t>(n)]) {
            if (!e.sprite) continue;
            const auto& info = e.sprite->getSpriteInfo();
            if (!info) continue;
            const int s = e.sprite->getCurSeries();
            // The sprite's box for its current series, its position less the series base offsets,
            // is tested against the view by visible.
            if (!visible(e.sprite->x - info->getBaseX_series(s), e.sprite->y - info->getBaseY_series(s),
                         info->getWidth(s), info->getHeight(s), offX, offY, w, h))
                continue;
            e.sprite->draw(g, offX, offY, e.flip);
        }
    }
}
