// BasePaint: the script API class for drawing, images and fonts (codes 251-276).
//
// It keeps the drawing state scripts see as global: the current drawing target (the
// screen's, or an image's own after setCurGraphics), the current font, and a registry of
// images by a name the script chooses. Every drawing call goes through the current target;
// an operation on a name that is not registered does nothing and answers 0 or false.
// The resource API (BaseRes) is kept on the same current target.
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "classes/engine/vm/ScriptObject.h"

class Font;
class Graphics;
class Image;
class NSBaseArray;
struct NativeClassBindings;
class ScriptString;

class BasePaint {
  public:
    static NativeClassBindings nativeBindings();

    // --- Engine side.
    // Makes the target current; the first target ever given also becomes the screen target.
    // Until the game view gives one, the first script call adopts the game view's screen
    // target and the default font.
    static void setGraphics(std::shared_ptr<Graphics> g);
    // Makes the font current and gives it to the current target.
    static void setFont(std::shared_ptr<Font> font);
    static const std::shared_ptr<Graphics>& getCurGraphics();
    static const std::shared_ptr<Graphics>& getScreenGraphics();
    static const std::shared_ptr<Font>& getCurFont();
    // The registered image, or null.
    static std::shared_ptr<Image> getImage(std::u16string_view name);
    // Forgets every image, font and target (a fresh engine, for tests).
    static void reset();

    // --- Script methods (a null name or text counts as absent).
    static int32_t getFontHeight();
    static int32_t getStringWidth(const ScriptString* text);
    static void setClip(int32_t x, int32_t y, int32_t w, int32_t h);
    static Ref<NSBaseArray> getClip();
    static void setColor(int32_t color);
    static void drawRect(int32_t x, int32_t y, int32_t w, int32_t h);
    static void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static void fillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Fills at alpha percent (0 fills opaquely), then leaves the colour at rgb.
    static void fillAlphaRect(int32_t rgb, int32_t alpha, int32_t x, int32_t y, int32_t w, int32_t h);
    static void drawString(const ScriptString* text, int32_t x, int32_t y, int32_t anchor);
    // drawStrRect with line space 2, answering the bottom of the last line.
    static int32_t drawStringRect(const ScriptString* text, int32_t startX, int32_t startY, int32_t boxX,
                                  int32_t boxY, int32_t boxW, int32_t boxH);
    // Wrapped text (TextBoxLayout.h) clipped to the box two pixels shorter; the clip is
    // restored afterwards. Answers {where the pen stopped, the bottom of the last line}.
    static std::array<int32_t, 2> drawStrRect(const ScriptString* text, int32_t startX, int32_t startY,
                                              int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH,
                                              int32_t lineSpace);
    // Registers the bundle picture "<path>.png" (".png" added unless present) under path; a
    // missing picture, or a path leaving the bundle, registers an image of size 0.
    static void newImage(const ScriptString* path);
    // A blank image; true when the name was already taken (nothing made), false once made.
    static bool createImage(const ScriptString* name, int32_t width, int32_t height, bool alpha);
    // The picture decoded from the bytes; true when the name was taken or there are no bytes.
    static bool createImage(const ScriptString* name, NSBaseArray* bytes);
    static void setCurGraphics(const ScriptString* name);
    static void resetCurGraphics();
    static int32_t getImageWidth(const ScriptString* name);
    static int32_t getImageHeight(const ScriptString* name);
    static void clearImage(const ScriptString* name);
    static bool drawImage(const ScriptString* name, int32_t x, int32_t y, int32_t flip, int32_t anchor);
    static bool drawImage(const ScriptString* name, int32_t subX, int32_t subY, int32_t subW, int32_t subH,
                          int32_t flip, int32_t x, int32_t y, int32_t anchor);
    static bool isImageExist(const ScriptString* name);
    // The font of that point size (kept in 1 to 1024); the style is not used.
    static void setFont(int32_t style, int32_t size);
    static void resetDefaultFont();
    // The named image drops its own target.
    static void clearGraphics(const ScriptString* name);
};
