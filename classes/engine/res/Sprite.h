// Sprite: one playing instance of an animation: a position, the current series and
// frame, a palette, and the play and loop state. Frames advance only in run(), by the
// animation's delay on the monotonic clock. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class Graphics;
class SpriteInfo;

class Sprite {
  public:
    // A visible, enabled, stopped sprite at (x, y) on series 0, frame 0, palette -1.
    static std::shared_ptr<Sprite> sprite(std::shared_ptr<SpriteInfo> info, int locX, int locY);

    void move(int x, int y);
    // One tick of playback; the script calls it once per frame.
    void run();
    // Plays the series: a loop below 0 forever, n > 0 n + 1 times, 0 keeps the loop limit.
    void play(int series, int loop);
    // Shows a frame; when playing, isplaying may stop the sprite (it never starts it).
    void showFrame(int series, int frame, bool isplaying = false);
    void setSpriteInfo(std::shared_ptr<SpriteInfo> info);
    // Lets the animation go and empties its slot in the resource table.
    void destroySprInfo(bool flag);
    void draw(Graphics* g, int offX, int offY, int manipulation);
    void draw(Graphics* g, int manipulation) { draw(g, 0, 0, manipulation); }

    const std::shared_ptr<SpriteInfo>& getSpriteInfo() const { return spInfo; }
    int getCurSeries() const { return curSeries; }
    int getCurFrame() const { return curFrame; }

    int32_t colorIndex = -1;
    bool visable = true;
    bool enable = true;
    bool isPlaying = false;
    int32_t x = 0, y = 0;

  private:
    std::shared_ptr<SpriteInfo> spInfo;
    int32_t curSeries = 0, curFrame = 0;
    int32_t loopTime = 0, loopTimeMax = 0;
    int64_t lastRunTime = 0;
    bool hasRun = false;  // lastRunTime holds a time (a new sprite advances on its first tick)
};
