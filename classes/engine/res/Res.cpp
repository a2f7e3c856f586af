/*
 * Reads a resource file's head, hands the body to the reader of its kind and stamps id and kind on
 * the result only when the body is intact. The static helpers fetch resources by id through
 * ResManager, waiting for them, and forward drawing and measuring to the concrete classes.
 */
#include "classes/engine/res/Res.h"

#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"

using platform::Console;

// The base draws nothing; concrete resources override.
void Res::draw(Graphics*, int, int, int) {}
void Res::drawEx(Graphics*, int, int, int, int, int, int) {}

std::shared_ptr<Res> Res::loadRes(OvDataInputStream& in) {
    const int16_t id = in.readShort();
    const int kind = in.readByte();
    // Checked once after both reads, so a file shorter than the head gives no resource.
    if (in.overrun()) {
        Console::log("resource file too short for its head, refused");
        return nullptr;
    }
    std::shared_ptr<Res> res;
    bool intact = false;
    switch (kind) {
        case kKindAnimation: {
            auto sprite = std::make_shared<SpriteInfo>();
            intact = sprite->load(in);
            res = sprite;
            break;
        }
        case kKindMap:
            res = MapInfo::readBody(in, id);
            if (!res) return nullptr;  // reported with its reason
            intact = true;
            break;
        case kKindImage:
        case kKindPaletteVariant:
        case kKindReference:
        case kKindPaletteImage: {
            // One Png serves four kinds; exactly one of the readers below runs, chosen by the kind
            // code.
            auto png = Png::pngWithType(kind);
            if (kind == kKindImage) intact = png->loadNormalImage(in);
            if (kind == kKindPaletteVariant) intact = png->loadColorRefPng(in);
            if (kind == kKindReference) intact = png->loadNormalRefPng(in);
            if (kind == kKindPaletteImage) intact = png->readColorImgData(in);
            res = png;
            break;
        }
        default:
            return nullptr;
    }
    // The partly read object is dropped here along with its reference.
    if (!intact) {
        Console::logf("resource %d: body of kind %d is damaged, refused", id, kind);
        return nullptr;
    }
    // Set only on success; measure switches on resType, so it has to hold the kind code.
    res->resId = id;
    res->resType = kind;
    return res;
}

// Each of these waits for the resource, so it may block the calling thread until ResManager gives
// up.
std::shared_ptr<Res> Res::getRes(int id) {
    return ResManager::getRes(id, true);
}
std::shared_ptr<Png> Res::getPng(int id) {
    return ResManager::getPng(id, true);
}
std::shared_ptr<Res> Res::getMapInfo(int id) {
    return ResManager::getMapInfo(id, true);
}

void Res::draw(Graphics* g, Res* res, int toX, int toY, int flip) {
    if (res) res->draw(g, toX, toY, flip);
}

// Fetching by id can block; a missing resource draws nothing.
void Res::draw(Graphics* g, int resId, int toX, int toY, int flip) {
    std::shared_ptr<Res> res = getRes(resId);
    draw(g, res.get(), toX, toY, flip);
}

void Res::drawRegion(Graphics* g, const Image* image, int subX, int subY, int subW, int subH, int flip,
                     int toX, int toY, int auth) {
    if (g && image) g->drawRegion(image, subX, subY, subW, subH, flip, toX, toY, auth);
}

namespace {

// Chooses by resType and then checks the cast, so a resource whose resType does not match its
// class measures 0.
int measure(Res* res, int param, bool wantWidth) {
    if (!res) return 0;
    switch (res->resType) {
        case Res::kKindAnimation: {
            auto* sprite = dynamic_cast<SpriteInfo*>(res);
            if (!sprite) return 0;
            return wantWidth ? sprite->getWidth(param) : sprite->getHeight(param);
        }
        case Res::kKindMap:
            return wantWidth ? res->mapWidth() : res->mapHeight();
        case Res::kKindImage:
        case Res::kKindPaletteVariant:
        case Res::kKindReference:
        case Res::kKindPaletteImage: {
            auto* png = dynamic_cast<Png*>(res);
            if (!png) return 0;
            return wantWidth ? png->getWidth() : png->getHeight();
        }
        default:
            return 0;
    }
}

}  // namespace

int Res::getWidth(Res* res, int param) {
    return measure(res, param, true);
}
int Res::getHeight(Res* res, int param) {
    return measure(res, param, false);
}

// Edges count as touching: with mapX 100 and a screen width of 320, a rectangle at x 420 reaches
// the view and one at x 421 does not; x 90 with w 10 also reaches it.
bool Res::inField(int mapX, int mapY, int x, int y, int w, int h) {
    return x + w >= mapX && y + h >= mapY && mapX + SysDef::getScreenW() >= x &&
           mapY + SysDef::getScreenH() >= y;
}
