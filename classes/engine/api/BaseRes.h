// BaseRes: the script API class for resources, sprites, maps and sound (codes 351-450).
//
// Scripts reach resources only through it: they load, measure and draw resources by id
// (ResManager finds them in the bundle or queues them for the loader), fetch data files,
// and keep sprites in a table under names they choose. Every call on a name the table
// does not hold does nothing and answers that call's "not held" value. Drawing goes to
// the current target, which BaseRes shares with BasePaint.
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h); the map rows run BaseResMaps and the
// sound rows BaseResSound.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "classes/engine/vm/ScriptObject.h"

class Graphics;
class NSBaseArray;
struct NativeClassBindings;
class ScriptString;
class Sprite;

class BaseRes {
  public:
    static NativeClassBindings nativeBindings();

    // --- Engine side.
    // The drawing target resources, sprites and maps draw into. The game view sets it at
    // start; BasePaint's setCurGraphics and resetCurGraphics keep it on BasePaint's target.
    static void setGraphics(std::shared_ptr<Graphics> g);
    static const std::shared_ptr<Graphics>& getGraphics();
    // The sprite held under the name, or null.
    static std::shared_ptr<Sprite> getSprite(std::u16string_view name);
    // Forgets every sprite and map and which rows were reported as not built (a fresh
    // engine, for tests). The target is left as it is.
    static void reset();

    // --- Resources, the resource channel and data files.
    static void init();
    static void setResBufSize(int32_t size);
    static void setRmsResChannelMaxSize(int32_t size);
    // Makes an HTTP resource channel the current one, closing the previous one. Missing
    // strings or a packet size of 1 or less make no channel and leave the current one.
    static void addHttpResChannel(const ScriptString* server, const ScriptString* path, int32_t maxPacket);
    static void closeLoadingList();
    static bool isRmsChannelSpaceFull();
    // Wait for the resource, then its width or height by kind (an animation's series param).
    static int32_t getResWidth(int32_t id, int32_t param);
    static int32_t getResHeight(int32_t id, int32_t param);
    // Drops every decoded picture and empties the resource table.
    static void clearRes();
    static void clearRes(int32_t id);
    // Whether the resource is in the table now; a missing one is queued for the loader.
    static bool isResExist(int32_t id);
    // Waits for the resource and draws its default picture (an animation its first frame).
    static void drawPng(int32_t id, int32_t x, int32_t y, int32_t flip);
    static void drawPng(int32_t id, int32_t x, int32_t y, int32_t flip, bool wait);
    // That rectangle of an image resource's picture at (x, y); nothing for other kinds.
    static void drawPng(int32_t id, int32_t x, int32_t y, int32_t subX, int32_t subY, int32_t subW,
                        int32_t subH, int32_t flip, bool wait);
    static void clearImg(int32_t id);
    static void clearAllImg();
    // The data file's bytes: collected once the loader fetched them, fetched now with wait,
    // else queued. Null while there are none, or when a string is missing.
    static Ref<NSBaseArray> getData(const ScriptString* server, const ScriptString* path,
                                    const ScriptString* name, bool wait);

    // --- Sprites (a null name is never held).
    // 2 when the name is taken, 1 when the animation is not available (queued without
    // wait), else a new stopped sprite at (x, y) under the name and 0.
    static int32_t newSprite(const ScriptString* name, int32_t id, int32_t x, int32_t y, bool wait);
    // The sprite takes the animation when it is loaded; a missing one is queued.
    static void setSpriteInfo(const ScriptString* name, int32_t id);
    static void playSprite(const ScriptString* name, int32_t series, int32_t loop);
    static void showFrame(const ScriptString* name, int32_t series, int32_t frame, bool playing);
    // 0 while playing, 1 when stopped, 2 for a name not held.
    static int32_t isPlaying(const ScriptString* name);
    static void runSprite(const ScriptString* name);
    static void moveSprite(const ScriptString* name, int32_t x, int32_t y);
    // Draws the sprite's frame mirrored about its base point by the flip.
    static void drawSprite(const ScriptString* name, int32_t flip);
    static int32_t getSpriteFrameNum(const ScriptString* name);
    static int32_t getSpriteSeries(const ScriptString* name);
    static int32_t getSpriteFrame(const ScriptString* name);
    static int32_t getSpriteX(const ScriptString* name);
    static int32_t getSpriteY(const ScriptString* name);
    static int32_t getSpriteW(const ScriptString* name);
    static int32_t getSpriteH(const ScriptString* name);
    static int32_t getSpriteBaseX(const ScriptString* name);
    static int32_t getSpriteBaseY(const ScriptString* name);
    static void setSpriteX(const ScriptString* name, int32_t x);
    static void setSpriteY(const ScriptString* name, int32_t y);
    // The sprite gives up its animation (emptying the animation's slot in the resource
    // table) and the name is forgotten.
    static void clearSprite(const ScriptString* name, bool clearPictures);
    static void clearSprites(bool clearPictures);
    // The names that denote sprites, ordered by y; equal y keeps the given order.
    static Ref<NSBaseArray> sortSprite(NSBaseArray* names);
};
