// SpriteFrame: one frame of an animation, a list of parts. Each part is an image
// resource placed at an offset in the frame box with its own flip, sub-rectangle and
// palette, packed into four signed 16-bit values as the file stores them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Graphics;
class OvDataInputStream;
class Res;

class SpriteFrame {
  public:
    // Reads the frame; false when the data ends first.
    bool load(OvDataInputStream& in);
    // Obtains every part's image resource (waiting), as the animation is loaded.
    void obtainParts();

    int getRefsNum() const { return refsNum; }
    int getRefsId(int part) const { return refsInfoOne[part]; }
    int getRefsX(int part) const { return refsInfoTwo[part]; }
    int getRefsY(int part) const { return refsInfoThree[part] & 0x1FFF; }
    int getRefsFlip(int part) const { return refsInfoThree[part] >> 13; }
    int getRefIndex(int part) const { return refsInfoFour[part] >> 8; }
    int getColorIndex(int part) const {
        const int palette = refsInfoFour[part] & 0xFF;
        return palette == 63 ? -1 : palette;
    }

    // Draws every part into the frame box at (toX, toY) with the sprite's palette and flip.
    void draw(Graphics* g, int toX, int toY, int frameW, int frameH, int colorIndex, int flip_SpriteFrame);

    // Where a part whose rectangle is rectW x rectH, at (x, y) in a w x h box, goes under
    // the sprite flip, and the flip it is drawn with.
    struct Placement {
        int x = 0, y = 0, flip = 0;
    };
    static Placement setSpriteFrame(int rectW, int rectH, int x, int y, int w, int h, int flip,
                                    int flip_Surface);

  private:
    int32_t refsNum = 0;
    std::vector<std::shared_ptr<Res>> refsRes;
    std::vector<int16_t> refsInfoOne, refsInfoTwo, refsInfoThree, refsInfoFour;
};
