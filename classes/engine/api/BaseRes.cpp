#include "classes/engine/api/BaseRes.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/res/HttpResChannel.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {

struct ResState {
    std::shared_ptr<Graphics> graphics;
    std::unordered_map<std::u16string, std::shared_ptr<Sprite>> sprites;
    std::set<int32_t> reportedRows;  // rows reported once as not built
};

ResState& state() {
    static ResState s;
    return s;
}

Graphics* target() {
    return state().graphics.get();
}

Sprite* spriteNamed(const ScriptString* name) {
    if (!name) return nullptr;
    auto found = state().sprites.find(name->text());
    return found == state().sprites.end() ? nullptr : found->second.get();
}

SpriteInfo* animationOf(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->getSpriteInfo().get() : nullptr;
}

std::optional<std::string> utf8OrNone(const ScriptString* text) {
    if (!text) return std::nullopt;
    return text->utf8();
}

void reportOnce(int32_t code, const char* message) {
    if (state().reportedRows.insert(code).second) platform::Console::log(message);
}

Ref<ScriptString> popString() {
    Ref<ScriptObject> object = PageRunner::popObj();
    return Ref<ScriptString>(asString(object.get()));
}

// --- Rows built later (maps and sound) ---------------------------------------------

// Maps (388-414 and 432) and sound (417-428).
bool isLaterRow(int32_t code) {
    return (code >= 388 && code <= 414) || code == 432 || (code >= 417 && code <= 428);
}

// What a later row answers meanwhile: runMap's value for a name not held and
// getSoundState's for an engine that plays nothing are -1; everything else 0, false or null.
int32_t laterRowAnswer(int32_t code) {
    return code == 393 || code == 428 ? -1 : 0;
}

const NativeMethodRow* bindingRow(int32_t code) {
    for (const NativeMethodRow& row : NativeBindingTable::rows())
        if (row.code == code) return &row;
    return nullptr;
}

// Parameters of a descriptor, each one operand-stack value.
int parameterCount(std::string_view desc) {
    int count = 0;
    size_t i = desc.find('(');
    if (i == std::string_view::npos) return 0;
    for (++i; i < desc.size() && desc[i] != ')'; ++i) {
        while (i < desc.size() && desc[i] == '[')
            ++i;
        if (i < desc.size() && desc[i] == 'L') i = desc.find(';', i);
        if (i == std::string_view::npos) break;
        ++count;
    }
    return count;
}

// Takes the row's arguments off the stack, unused.
void dropArguments(const NativeMethodRow& row) {
    for (int n = parameterCount(row.descriptor); n > 0; --n)
        PageRunner::pop();
}

// Takes a later row's arguments off the stack and answers as for a name not held, so the
// script's stack stays even while the feature is missing.
bool answerLaterRow(int32_t code) {
    if (!isLaterRow(code)) return false;
    const NativeMethodRow* row = bindingRow(code);
    if (!row) return false;
    const std::string message = "native method " + std::to_string(code) + " is not built yet";
    reportOnce(code, message.c_str());
    dropArguments(*row);
    const size_t close = row->descriptor.find(')');
    const char result = close != std::string_view::npos && close + 1 < row->descriptor.size()
                            ? row->descriptor[close + 1]
                            : 'V';
    if (result == '[' || result == 'L')
        PageRunner::push(nullptr);
    else if (result != 'V')
        PageRunner::pushInt(laterRowAnswer(code));
    return true;
}

}  // namespace

// --- Engine side ---------------------------------------------------------------

void BaseRes::setGraphics(std::shared_ptr<Graphics> g) {
    state().graphics = std::move(g);
}

const std::shared_ptr<Graphics>& BaseRes::getGraphics() {
    return state().graphics;
}

std::shared_ptr<Sprite> BaseRes::getSprite(std::u16string_view name) {
    auto found = state().sprites.find(std::u16string(name));
    return found == state().sprites.end() ? nullptr : found->second;
}

void BaseRes::reset() {
    state().sprites.clear();
    state().reportedRows.clear();
}

// --- Resources, channel and data files -----------------------------------------

void BaseRes::init() {
    ResManager::initManager();
}

void BaseRes::setResBufSize(int32_t size) {
    ResManager::setResBufSize(size);
}

void BaseRes::setRmsResChannelMaxSize(int32_t size) {
    ResManager::setRmsResChannelMaxSize(size);
}

void BaseRes::addHttpResChannel(const ScriptString* server, const ScriptString* path, int32_t maxPacket) {
    if (!server || !path) {
        platform::Console::log("addHttpResChannel: a server address and a resource path are needed");
        return;
    }
    if (auto channel = HttpResChannel::initWithChannelInfo(server->utf8(), path->utf8(), maxPacket))
        ResManager::addResChannel(std::move(channel));
}

void BaseRes::closeLoadingList() {
    ResManager::closeLoadingList();
}

bool BaseRes::isRmsChannelSpaceFull() {
    return false;
}

int32_t BaseRes::getResWidth(int32_t id, int32_t param) {
    std::shared_ptr<Res> res = Res::getRes(id);
    return Res::getWidth(res.get(), param);
}

int32_t BaseRes::getResHeight(int32_t id, int32_t param) {
    std::shared_ptr<Res> res = Res::getRes(id);
    return Res::getHeight(res.get(), param);
}

void BaseRes::clearRes() {
    ResManager::clearAllBuffer(false);
}

void BaseRes::clearRes(int32_t id) {
    ResManager::clearRes(id);
}

bool BaseRes::isResExist(int32_t id) {
    return ResManager::getRes(id, false) != nullptr;
}

void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t flip) {
    Res::draw(target(), id, x, y, flip);
}

void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t flip, bool wait) {
    std::shared_ptr<Res> res = ResManager::getRes(id, wait);
    Res::draw(target(), res.get(), x, y, flip);
}

void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t subX, int32_t subY, int32_t subW,
                      int32_t subH, int32_t flip, bool wait) {
    std::shared_ptr<Png> png = ResManager::getPng(id, wait);
    if (!png) return;
    std::shared_ptr<Image> image = png->getImage(wait);
    Res::drawRegion(target(), image.get(), subX, subY, subW, subH, flip, x, y, 0);
}

void BaseRes::clearImg(int32_t id) {
    ResManager::clearImg(id);
}

void BaseRes::clearAllImg() {
    ResManager::clearAllImg(false);
}

Ref<NSBaseArray> BaseRes::getData(const ScriptString* server, const ScriptString* path,
                                  const ScriptString* name, bool wait) {
    platform::BytesPtr bytes =
        ResManager::getData(utf8OrNone(server), utf8OrNone(path), utf8OrNone(name), wait);
    if (!bytes) return nullptr;
    return NSBaseArray::initWithData(NSBaseArray::Byte, std::move(bytes));
}

// --- Sprites ---------------------------------------------------------------------

int32_t BaseRes::newSprite(const ScriptString* name, int32_t id, int32_t x, int32_t y, bool wait) {
    if (!name || spriteNamed(name)) return 2;
    std::shared_ptr<SpriteInfo> info = ResManager::getSpriteInfo(id, wait);
    if (!info) return 1;
    state().sprites.emplace(name->text(), Sprite::sprite(std::move(info), x, y));
    return 0;
}

void BaseRes::setSpriteInfo(const ScriptString* name, int32_t id) {
    Sprite* sprite = spriteNamed(name);
    if (!sprite) return;
    if (auto info = ResManager::getSpriteInfo(id, false)) sprite->setSpriteInfo(std::move(info));
}

void BaseRes::playSprite(const ScriptString* name, int32_t series, int32_t loop) {
    if (Sprite* sprite = spriteNamed(name)) sprite->play(series, loop);
}

void BaseRes::showFrame(const ScriptString* name, int32_t series, int32_t frame, bool playing) {
    if (Sprite* sprite = spriteNamed(name)) sprite->showFrame(series, frame, playing);
}

int32_t BaseRes::isPlaying(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    if (!sprite) return 2;
    return sprite->isPlaying ? 0 : 1;
}

void BaseRes::runSprite(const ScriptString* name) {
    if (Sprite* sprite = spriteNamed(name)) sprite->run();
}

void BaseRes::moveSprite(const ScriptString* name, int32_t x, int32_t y) {
    if (Sprite* sprite = spriteNamed(name)) sprite->move(x, y);
}

void BaseRes::drawSprite(const ScriptString* name, int32_t flip) {
    Sprite* sprite = spriteNamed(name);
    if (!sprite) return;
    // The frame box is mirrored about the base point, which stays where the sprite is.
    const bool acrossX = flip == 2 || flip == 3;
    const bool acrossY = flip == 1 || flip == 3;
    const int32_t offX = acrossX ? getSpriteW(name) - 2 * getSpriteBaseX(name) : 0;
    const int32_t offY = acrossY ? getSpriteH(name) - 2 * getSpriteBaseY(name) : 0;
    sprite->draw(target(), offX, offY, flip);
}

int32_t BaseRes::getSpriteFrameNum(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    SpriteInfo* info = animationOf(name);
    return info ? info->getSeriesSize(sprite->getCurSeries()) : 0;
}

int32_t BaseRes::getSpriteSeries(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->getCurSeries() : -1;
}

int32_t BaseRes::getSpriteFrame(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->getCurFrame() : -1;
}

int32_t BaseRes::getSpriteX(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->x : 0;
}

int32_t BaseRes::getSpriteY(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->y : 0;
}

int32_t BaseRes::getSpriteW(const ScriptString* name) {
    SpriteInfo* info = animationOf(name);
    return info ? info->getWidth(spriteNamed(name)->getCurSeries()) : 0;
}

int32_t BaseRes::getSpriteH(const ScriptString* name) {
    SpriteInfo* info = animationOf(name);
    return info ? info->getHeight(spriteNamed(name)->getCurSeries()) : 0;
}

int32_t BaseRes::getSpriteBaseX(const ScriptString* name) {
    SpriteInfo* info = animationOf(name);
    return info ? info->getBaseX_series(spriteNamed(name)->getCurSeries()) : 0;
}

int32_t BaseRes::getSpriteBaseY(const ScriptString* name) {
    SpriteInfo* info = animationOf(name);
    return info ? info->getBaseY_series(spriteNamed(name)->getCurSeries()) : 0;
}

void BaseRes::setSpriteX(const ScriptString* name, int32_t x) {
    if (Sprite* sprite = spriteNamed(name)) sprite->x = x;
}

void BaseRes::setSpriteY(const ScriptString* name, int32_t y) {
    if (Sprite* sprite = spriteNamed(name)) sprite->y = y;
}

void BaseRes::clearSprite(const ScriptString* name, bool clearPictures) {
    if (!name) return;
    auto found = state().sprites.find(name->text());
    if (found == state().sprites.end()) return;
    found->second->destroySprInfo(clearPictures);
    state().sprites.erase(found);
}

void BaseRes::clearSprites(bool clearPictures) {
    for (auto& [name, sprite] : state().sprites)
        sprite->destroySprInfo(clearPictures);
    state().sprites.clear();
}

Ref<NSBaseArray> BaseRes::sortSprite(NSBaseArray* names) {
    // Each name goes before the first placed one whose sprite lies lower, so equal y keeps
    // the given order.
    std::vector<std::pair<Ref<ScriptString>, int32_t>> placed;
    const int32_t count = names ? names->getLength() : 0;
    for (int32_t i = 0; i < count; ++i) {
        ScriptString* name = names->getStringValue(i);
        Sprite* sprite = spriteNamed(name);
        if (!sprite) continue;
        auto at = placed.begin();
        while (at != placed.end() && at->second <= sprite->y)
            ++at;
        placed.insert(at, {Ref<ScriptString>(name), sprite->y});
    }
    Ref<NSBaseArray> sorted =
        NSBaseArray::initWithInfo(NSBaseArray::String, static_cast<int32_t>(placed.size()));
    for (size_t i = 0; i < placed.size(); ++i)
        sorted->setStringValue(static_cast<int32_t>(i), placed[i].first.get());
    return sorted;
}

// --- Dispatch --------------------------------------------------------------------

namespace {

// The rows that take a sprite's name and answer a number.
using SpriteQuery = int32_t (*)(const ScriptString*);
const std::pair<int32_t, SpriteQuery> kSpriteQueries[] = {
    {372, &BaseRes::isPlaying},         {376, &BaseRes::getSpriteSeries}, {377, &BaseRes::getSpriteFrame},
    {378, &BaseRes::getSpriteX},        {379, &BaseRes::getSpriteY},      {380, &BaseRes::getSpriteW},
    {381, &BaseRes::getSpriteH},        {382, &BaseRes::getSpriteBaseX},  {383, &BaseRes::getSpriteBaseY},
    {416, &BaseRes::getSpriteFrameNum},
};

}  // namespace

bool BaseRes::invokeNative(int32_t code) {
    using P = PageRunner;
    switch (code) {
        // Resources, the channel and data files.
        case 351:
            init();
            return true;
        case 352:
            setResBufSize(P::popInt());
            return true;
        case 353:
            setRmsResChannelMaxSize(P::popInt());
            return true;
        case 354: {
            int32_t maxPacket = P::popInt();
            Ref<ScriptString> path = popString();
            Ref<ScriptString> server = popString();
            addHttpResChannel(server.get(), path.get(), maxPacket);
            return true;
        }
        case 355:
            closeLoadingList();
            return true;
        case 356:
            P::pushInt(isRmsChannelSpaceFull() ? 1 : 0);
            return true;
        case 357:
        case 358: {
            int32_t param = P::popInt(), id = P::popInt();
            P::pushInt(code == 357 ? getResWidth(id, param) : getResHeight(id, param));
            return true;
        }
        case 359:
        case 436:
            clearRes();
            return true;
        case 360:
            clearRes(P::popInt());
            return true;
        case 361:
            P::pushInt(isResExist(P::popInt()) ? 1 : 0);
            return true;
        case 362: {
            int32_t flip = P::popInt(), y = P::popInt(), x = P::popInt(), id = P::popInt();
            drawPng(id, x, y, flip);
            return true;
        }
        case 363: {
            bool wait = P::popInt() != 0;
            int32_t flip = P::popInt(), y = P::popInt(), x = P::popInt(), id = P::popInt();
            drawPng(id, x, y, flip, wait);
            return true;
        }
        case 364: {
            bool wait = P::popInt() != 0;
            int32_t flip = P::popInt(), sh = P::popInt(), sw = P::popInt(), sy = P::popInt(),
                    sx = P::popInt();
            int32_t y = P::popInt(), x = P::popInt(), id = P::popInt();
            drawPng(id, x, y, sx, sy, sw, sh, flip, wait);
            return true;
        }
        case 365:
            clearImg(P::popInt());
            return true;
        case 366:
        case 435:
            clearAllImg();
            return true;
        case 415: {
            bool wait = P::popInt() != 0;
            Ref<ScriptString> name = popString();
            Ref<ScriptString> path = popString();
            Ref<ScriptString> server = popString();
            P::push(getData(server.get(), path.get(), name.get(), wait).get());
            return true;
        }
        // Kept for older scripts; they have no effect.
        case 430:
        case 431:
        case 433:
        case 434:
            if (const NativeMethodRow* row = bindingRow(code)) dropArguments(*row);
            return true;

        // Sprites.
        case 367:
        case 368: {
            bool wait = code == 367 || P::popInt() != 0;
            int32_t y = P::popInt(), x = P::popInt(), id = P::popInt();
            Ref<ScriptString> name = popString();
            P::pushInt(newSprite(name.get(), id, x, y, wait));
            return true;
        }
        case 369: {
            int32_t id = P::popInt();
            Ref<ScriptString> name = popString();
            setSpriteInfo(name.get(), id);
            return true;
        }
        case 370: {
            int32_t loop = P::popInt(), series = P::popInt();
            Ref<ScriptString> name = popString();
            playSprite(name.get(), series, loop);
            return true;
        }
        case 371: {
            bool playing = P::popInt() != 0;
            int32_t frame = P::popInt(), series = P::popInt();
            Ref<ScriptString> name = popString();
            showFrame(name.get(), series, frame, playing);
            return true;
        }
        case 374: {
            int32_t y = P::popInt(), x = P::popInt();
            Ref<ScriptString> name = popString();
            moveSprite(name.get(), x, y);
            return true;
        }
        case 375:
        case 384:
        case 385:
        case 386: {
            int32_t value = P::popInt();
            Ref<ScriptString> name = popString();
            if (code == 375) drawSprite(name.get(), value);
            if (code == 384) setSpriteX(name.get(), value);
            if (code == 385) setSpriteY(name.get(), value);
            if (code == 386) clearSprite(name.get(), value != 0);
            return true;
        }
        case 373: {
            Ref<ScriptString> name = popString();
            runSprite(name.get());
            return true;
        }
        case 372:
        case 376:
        case 377:
        case 378:
        case 379:
        case 380:
        case 381:
        case 382:
        case 383:
        case 416: {
            Ref<ScriptString> name = popString();
            for (const auto& [queryCode, query] : kSpriteQueries)
                if (queryCode == code) P::pushInt(query(name.get()));
            return true;
        }
        case 429:
            clearSprites(P::popInt() != 0);
            return true;
        case 387: {
            Ref<ScriptObject> names = P::popObj();
            P::push(sortSprite(asArray(names.get())).get());
            return true;
        }
        default:
            return answerLaterRow(code);
    }
}
