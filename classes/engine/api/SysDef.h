// SysDef: the engine-wide settings: the logical screen size in pixels (written by the
// game view's layout), the numeric soft-key flag and the default font. Main thread only.
#pragma once

#include <memory>

class Font;

class SysDef {
  public:
    // 0 x 0 until the game view's first layout.
    static int getScreenW();
    static int getScreenH();
    static void setScreenW(int width);
    static void setScreenH(int height);

    // Stored for the script; nothing in the engine reads it.
    static bool isNum_SoftKey();
    static void setIsNum_SoftKey(bool numeric);

    // The default font (size 18, set by the game view's first frame); null before.
    static std::shared_ptr<Font> getFont();
    static void setFont(std::shared_ptr<Font> font);
};
