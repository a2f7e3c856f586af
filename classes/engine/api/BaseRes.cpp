/*
 * Forwards script resource calls to ResManager and Res, and keeps the named sprite table and the
 * shared drawing target in one lazily built ResState. Script calls arrive through the rows
 * nativeBindings builds; sprite calls resolve their name with spriteNamed and return early, or
 * return that call's "not held" value, when the table has no such name. Every draw passes the raw
 * pointer target() returns, which is whatever setGraphics last stored. reset empties sprites and
 * maps but leaves the target, so a test can reset without re-supplying graphics.
 */
#include "classes/engine/api/BaseRes.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/engine/api/BaseResMaps.h"
#include "classes/engine/api/BaseResSound.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/res/HttpResChannel.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/Descriptor.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {

// graphics is the target shared with BasePaint; sprites owns each sprite under the exact UTF-16
// text of the script's name, so names differing only in case are separate entries.
struct ResState {
    std::shared_ptr<Graphics> graphics;
    std::unordered_map<std::u16string, std::shared_ptr<Sprite>> sprites;
};

// A function-local static is built on first use, so no call depends on the order in which globals
// are initialised.
ResState& state() {
    static ResState s;
    return s;
}

// Borrowed pointer, valid only while state().graphics still holds the target; callers use it
// immediately and never store it.
Graphics* target() {
    return state().graphics.get();
}

// Every sprite method goes through this lookup, so a null name behaves exactly like a name that
// was never registered.
Sprite* spriteNamed(const ScriptString* name) {
    if (!name) return nullptr;
    auto found = state().sprites.find(name->text());
    return found == state().sprites.end() ? nullptr : found->second.get();
}

// Null both for an unknown name and for a sprite holding no animation; the getters below rely on a
// non-null result implying the sprite exists.
SpriteInfo* animationOf(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    return sprite ? sprite->getSpriteInfo().get() : nullptr;
}

// Keeps "no string" distinct from an empty string, so ResManager::getData receives std::nullopt
// rather than "" for a null argument.
std::optional<std::string> utf8OrNone(const ScriptString* text) {
    if (!text) return std::nullopt;
    return text->utf8();
}

}  // namespace

// --- Engine side ---------------------------------------------------------------

void BaseRes::setGraphics(std::shared_ptr<Graphics> g) {
    state().graphics = std::move(g);
}

const std::shared_ptr<Graphics>& BaseRes::getGraphics() {
    return state().graphics;
}

// The table's find takes its key type, so the view is copied into a u16string first; the returned
// shared_ptr keeps the sprite alive even if a script later clears it.
std::shared_ptr<Sprite> BaseRes::getSprite(std::u16string_view name) {
    auto found = state().sprites.find(std::u16string(name));
    return found == state().sprites.end() ? nullptr : found->second;
}

void BaseRes::reset() {
    BaseResMaps::reset();
    state().sprites.clear();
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
    // Both strings are required here; HttpResChannel judges maxPacket, and a null channel from it
    // adds nothing and leaves the current channel in place.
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

// Always false; the channel-space query has a fixed answer.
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

// Passes only the id, leaving Res::draw to look the resource up; the overload below fetches it
// first so the caller chooses whether to wait.
void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t flip) {
    Res::draw(target(), id, x, y, flip);
}

void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t flip, bool wait) {
    std::shared_ptr<Res> res = ResManager::getRes(id, wait);
    Res::draw(target(), res.get(), x, y, flip);
}

void BaseRes::drawPng(int32_t id, int32_t x, int32_t y, int32_t subX, int32_t subY, int32_t subW,
                      int32_t subH, int32_t flip, bool wait) {
    // Only picture resources give a Png; other kinds, or one not loaded without wait, draw
    // nothing.
    std::shared_ptr<Png> png = ResManager::getPng(id, wait);
    if (!png) return;
    std::shared_ptr<Image> image = png->getImage(wait);
    // The anchor is fixed at 0, so (x, y) is always used with the default anchor.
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
    // No bytes yet (still queued, or a string missing) answers null rather than an empty array, so
    // scripts can test for arrival.
    if (!bytes) return nullptr;
    return NSBaseArray::initWithData(NSBaseArray::Byte, std::move(bytes));
}

// --- Sprites ---------------------------------------------------------------------

int32_t BaseRes::newSprite(const ScriptString* name, int32_t id, int32_t x, int32_t y, bool wait) {
    // The name is checked before ResManager is asked, so a taken or null name queues no load; the
    // emplace below never replaces an entry because the name is known to be free.
    if (!name || spriteNamed(name)) return 2;
    std::shared_ptr<SpriteInfo> info = ResManager::getSpriteInfo(id, wait);
    if (!info) return 1;
    state().sprites.emplace(name->text(), Sprite::sprite(std::move(info), x, y));
    return 0;
}

// wait is false: an animation not yet loaded is only queued and the sprite keeps its current one,
// so scripts call again later to apply it.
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
    // Inverted on purpose for the script API: 0 means playing, 1 stopped.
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
    // sprite is dereferenced only when info is non-null, which animationOf returns only for a
    // registered sprite.
    return info ? info->getSeriesSize(sprite->getCurSeries()) : 0;
}

int32_t BaseRes::getSpriteSeries(const ScriptString* name) {
    Sprite* sprite = spriteNamed(name);
    // -1 marks an unknown name here, since 0 is a valid series and frame.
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
    // The second spriteNamed cannot be null because info came from that same sprite; width, height
    // and base point all follow the sprite's current series.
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
    // The animation is given up before erase, since erasing drops the table's reference to the
    // sprite.
    found->second->destroySprInfo(clearPictures);
    state().sprites.erase(found);
}

void BaseRes::clearSprites(bool clearPictures) {
    // Each sprite releases its animation inside the loop; the table is emptied only afterwards so
    // the loop's iterators stay valid.
    for (auto& [name, sprite] : state().sprites)
        sprite->destroySprInfo(clearPictures);
    state().sprites.clear();
}

Ref<NSBaseArray> BaseRes::sortSprite(NSBaseArray* names) {
    // Each name goes before the first placed one whose sprite lies lower, so equal y keeps
    // the given order.
    std::vector<std::pair<Ref<ScriptString>, int32_t>> placed;
    // A null array is treated as empty and yields an empty result.
    const int32_t count = names ? names->getLength() : 0;
    for (int32_t i = 0; i < count; ++i) {
        ScriptString* name = names->getStringValue(i);
        Sprite* sprite = spriteNamed(name);
        // Names with no sprite are dropped, so the result can be shorter than the input.
        if (!sprite) continue;
        auto at = placed.begin();
        // Stable insertion: names A(y 5), B(y 3), C(y 5) give [A], then [B, A] because 5 <= 3
        // fails at once, then [B, A, C] because C passes both entries.
        while (at != placed.end() && at->second <= sprite->y)
            ++at;
        // The Ref keeps each name string alive until it is copied into the result array.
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

// Fixes wait to true so code 367 takes four script arguments; code 368 binds newSprite directly
// and lets the script pass wait.
int32_t newSpriteWaiting(const ScriptString* name, int32_t id, int32_t x, int32_t y) {
    return BaseRes::newSprite(name, id, x, y, true);
}

}  // namespace

NativeClassBindings BaseRes::nativeBindings() {
    using native::bind;
    using native::noEffect;
    using native::overload;
    using Name = const ScriptString*;
    using I = int32_t;
    // Built once on first call and reused; overload<...> picks an overload by its parameter types.
    // Codes 435 and 436 repeat clearAllImg and clearRes() under second codes.
    static const std::vector<NativeBinding> rows = [] {
        std::vector<NativeBinding> made = {
            // Resources, the channel and data files.
            bind(351, &init),
            bind(352, &setResBufSize),
            bind(353, &setRmsResChannelMaxSize),
            bind(354, &addHttpResChannel),
            bind(355, &closeLoadingList),
            bind(356, &isRmsChannelSpaceFull),
            bind(357, &getResWidth),
            bind(358, &getResHeight),
            bind(359, overload<>(&clearRes)),
            bind(360, overload<I>(&clearRes)),
            bind(361, &isResExist),
            bind(362, overload<I, I, I, I>(&drawPng)),
            bind(363, overload<I, I, I, I, bool>(&drawPng)),
            bind(364, overload<I, I, I, I, I, I, I, I, bool>(&drawPng)),
            bind(365, &clearImg),
            bind(366, &clearAllImg),
            bind(415, &getData),
            bind(435, &clearAllImg),
            bind(436, overload<>(&clearRes)),
            // Kept for older scripts; they have no effect.
            bind(430, &noEffect<I>),
            bind(431, &noEffect<>),
            bind(433, &noEffect<Name, I, I, I, I, I>),
            bind(434, &noEffect<I, Name, I, I, I, bool>),
            // Sprites.
            bind(367, &newSpriteWaiting),
            bind(368, &newSprite),
            bind(369, &setSpriteInfo),
            bind(370, &playSprite),
            bind(371, &showFrame),
            bind(372, &isPlaying),
            bind(373, &runSprite),
            bind(374, &moveSprite),
            bind(375, &drawSprite),
            bind(376, &getSpriteSeries),
            bind(377, &getSpriteFrame),
            bind(378, &getSpriteX),
            bind(379, &getSpriteY),
            bind(380, &getSpriteW),
            bind(381, &getSpriteH),
            bind(382, &getSpriteBaseX),
            bind(383, &getSpriteBaseY),
            bind(384, &setSpriteX),
            bind(385, &setSpriteY),
            bind(386, &clearSprite),
            bind(387, &sortSprite),
            bind(416, &getSpriteFrameNum),
            bind(429, &clearSprites),
            // Maps.
            bind(388, &BaseResMaps::newMap),
            bind(389, &BaseResMaps::resetBufferImage),
            bind(390, &BaseResMaps::newBufferMap),
            bind(391, &BaseResMaps::resetBufferMap),
            bind(392, &BaseResMaps::recieveBufferMapData),
            bind(393, &BaseResMaps::runMap),
            bind(394, &BaseResMaps::getBufferReqDatas),
            bind(395, &BaseResMaps::getBufferMapStartRow),
            bind(396, &BaseResMaps::getBufferMapStartCol),
            bind(397, &BaseResMaps::getBufferMapRectW),
            bind(398, &BaseResMaps::getBufferMapRectH),
            bind(399, &BaseResMaps::getBufferMapCacheRects),
            bind(400, &BaseResMaps::setBufferMapBaseInfo),
            bind(401, &BaseResMaps::setBufferMapWapBaseInfo),
            bind(402, &BaseResMaps::resetLayer),
            bind(403, &BaseResMaps::setBaseActLevel),
            bind(404, &BaseResMaps::runActLayer),
            bind(405, &BaseResMaps::addToLayer),
            bind(406, &BaseResMaps::drawActLayer),
            bind(407, &BaseResMaps::drawMap),
            bind(408, &BaseResMaps::getMapW),
            bind(409, &BaseResMaps::getMapH),
            bind(410, &BaseResMaps::getMapOffX),
            bind(411, &BaseResMaps::getMapOffY),
            bind(412, &BaseResMaps::setMapOffX),
            bind(413, &BaseResMaps::setMapOffY),
            bind(414, &BaseResMaps::clearMap),
            bind(432, &BaseResMaps::setLevelShowInfo),
            // Sound.
            bind(417, &BaseResSound::playSound),
            bind(418, &BaseResSound::pauseSound),
            bind(419, &BaseResSound::resumeSound),
            bind(420, &BaseResSound::stopSound),
            bind(421, &BaseResSound::getVolume),
            bind(422, &BaseResSound::setVolume),
            bind(423, &BaseResSound::playEffectSound),
            bind(424, &BaseResSound::stopEffectSound),
            bind(425, &BaseResSound::getEffectVolume),
            bind(426, &BaseResSound::setEffectVolume),
            bind(427, &BaseResSound::stopAllSound),
            bind(428, &BaseResSound::getSoundState),
        };
        return made;
    }();
    return {rows};
}
