/*
 * Paints scenery objects in one of two forms chosen by isCache. In the whole form, load copies the
 * object list and keeps refRes and sprs parallel to it. paint retries, without waiting, any
 * resource not yet there. In the streamed form, loadRectArea and flushRectInfo fill and shift an
 * area window. paintRect walks it, fetching each resource by id on every paint. Both paths test
 * visibility in map pixels before converting to screen positions.
 */
#include "classes/engine/res/SurfaceLayer.h"

#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"

namespace {

// The object's resource once there; an animation also gets its sprite.
void resolve(const mapformat::WholeObject& o, bool wait, std::shared_ptr<Res>& res, std::shared_ptr<Sprite>& spr) {
    // Waiting or not is the caller's choice; a null result leaves both outputs unset, and spr is
    // set only when the resource is an animation.
    res = ResManager::getRes(o.resId, wait);
    if (auto info = std::dynamic_pointer_cast<SpriteInfo>(res)) spr = Sprite::sprite(info, o.x, o.y);
}

}  // namespace

void SurfaceLayer::load(const mapformat::WholeLayer& body) {
    refs = body.objects;
    refSize = static_cast<int32_t>(refs.size());
    // refRes and sprs are indexed like refs, so all three must keep the same length.
    refRes.assign(refs.size(), nullptr);
    sprs.assign(refs.size(), nullptr);
    for (size_t i = 0; i < refs.size(); ++i)
        resolve(refs[i], true, refRes[i], sprs[i]);
}

void SurfaceLayer::loadRectArea(const mapformat::AreaItem& item, int rectRow, int rectCol) {
    // Areas with no objects are not added to the window; the position argument is 0 since objects
    // carry their own pixel positions.
    if (item.objects) window.append(mapformat::areaKey(rectRow, rectCol), 0, item.objects);
}

void SurfaceLayer::flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol,
                                 int rectRowNum, int rectColNum) {
    window.shift(newStartRow, newStartCol, rectStartRow, rectStartCol, rectRowNum, rectColNum,
                 MapInfo::getMapCacheMaxSize(), "地表刷新缓冲区错误！");
}

void SurfaceLayer::paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (isCache) {
        paintRect(g, drawX, drawY, offX, offY, w, h);
        return;
    }
    g->setClip(drawX, drawY, w, h);
    for (size_t i = 0; i < refs.size(); ++i) {
        const mapformat::WholeObject& o = refs[i];
        // Objects whose resource was missing at load are looked up again, without waiting, on each
        // paint until it arrives.
        if (!refRes[i]) resolve(o, false, refRes[i], sprs[i]);
        if (!refRes[i]) continue;
        // Map to screen: drawX 0, o.x 300, offX 250 puts the object at x 50.
        const int toX = drawX + o.x - offX, toY = drawY + o.y - offY;
        if (auto* info = dynamic_cast<SpriteInfo*>(refRes[i].get())) {
            const int s = o.seriesOrPart;
            // Visibility uses the series' frame box moved by its base point, in map coordinates;
            // an animation without a sprite is skipped.
            if (!sprs[i] || !visible(o.x - info->getBaseX_series(s), o.y - info->getBaseY_series(s), info->getWidth(s),
                                     info->getHeight(s), offX, offY, w, h))
                continue;
            sprs[i]->move(toX, toY);
            sprs[i]->play(s, -1);
            sprs[i]->draw(g, o.flip);
        } else if (auto* png = dynamic_cast<Png*>(refRes[i].get())) {
            const Png::Rect part = png->getSelRefInfo(o.seriesOrPart);
            // Entries 2 and 3 of the part rectangle serve as its width and height.
            if (!visible(o.x, o.y, part[2], part[3], offX, offY, w, h)) continue;
            png->draw(g, toX, toY, o.colorIndex, o.seriesOrPart, o.flip, true);
        }
    }
    resetClip(g);
}

void SurfaceLayer::paintRect(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (!window.hasWindow()) return;
    const int areaW = MapInfo::getMapBufferW(), areaH = MapInfo::getMapBufferH();
    g->setClip(drawX, drawY, w, h);
    for (int i = 0; i < window.rows(); ++i) {
        for (int j = 0; j < window.cols(); ++j) {
            const auto& area = window.cell(i, j);
            if (!area) continue;
            // The area's left and top edges in map pixels, computed in 64 bits so large buffer
            // sizes times indices cannot overflow int.
            const int64_t left = int64_t{areaW} * (window.curBufferStartCol + j);
            const int64_t top = int64_t{areaH} * (window.curBufferStartRow + i);
            for (const mapformat::AreaObject& o : area->objects) {
                std::shared_ptr<Res> res = ResManager::getRes(o.resId, true);
                if (!res) continue;
                auto* info = dynamic_cast<SpriteInfo*>(res.get());
                auto* png = info ? nullptr : dynamic_cast<Png*>(res.get());
                if (!info && !png) continue;
                const int s = o.series();
                int x = o.x, y = o.y, rw = 0, rh = 0;
                if (info) {
                    x -= info->getBaseX_series(s);
                    y -= info->getBaseY_series(s);
                    rw = info->getWidth(s);
                    rh = info->getHeight(s);
                } else {
                    // Part -1 selects the whole image, and it is drawn below with part -1 as well.
                    const Png::Rect whole = png->getSelRefInfo(-1);
                    rw = whole[2];
                    rh = whole[3];
                }
                if (!visible(x, y, rw, rh, offX, offY, w, h)) continue;
                // Example: areaW 256, window start column 2, j 1 gives left 768, so an object
                // whose box starts at x 700 is left to column 0.
                if ((j > 0 && x < left) || (i > 0 && y < top)) continue;  // drawn by the area to its left or above
                const int toX = drawX + o.x - offX, toY = drawY + o.y - offY;
                if (info)
                    info->drawEx(g, toX, toY, -1, s, 0, o.flip());
                else
                    png->draw(g, toX, toY, -1, -1, o.flip(), true);
            }
        }
    }
    resetClip(g);
}
