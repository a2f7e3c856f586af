// Graphics: a drawing target bound to one GL framebuffer, the screen or the texture of an
// image. It holds a clip rectangle, a colour with an opacity and a font, and draws
// rectangles, lines, pictures and strings. Coordinates are script coordinates (whole
// pixels from the top-left, y downwards); each primitive converts them to the bottom-up
// GL projection. Main thread only.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <string_view>

class Font;
class Image;
class Texture2D;

class Graphics {
  public:
    // Clip (0, 0, screen width, screen height), the screen size read from SysDef now.
    Graphics();
    // Deletes the target's framebuffer and renderbuffer, except the screen's, which belong
    // to the game view. A deleted framebuffer no longer counts as bound.
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void setBuffer(GLuint framebuffer, GLuint colorRenderbuffer, int frameWidth, int frameHeight);
    // Marks the game view's target; every other target is an image.
    void setIsScreen(bool screen) { isScreen_ = screen; }
    bool isScreen() const { return isScreen_; }
    // A target that cannot be drawn into binds nothing and draws nothing.
    void setDrawable(bool drawable) { drawable_ = drawable; }
    bool isDrawable() const { return drawable_; }

    // Makes this target current; does nothing when it already is.
    void bindSelfBuffer();

    void setFont(std::shared_ptr<Font> font) { curFont = std::move(font); }
    const std::shared_ptr<Font>& getFont() const { return curFont; }

    // 0xAARRGGBB with AA an opacity in percent: above 100 counts as 100, and a top byte
    // of 0 as fully opaque.
    void setColor(int32_t color);

    // Stores the clip and sets the scissor box (converted when the bound target is the screen).
    void setClip(int x, int y, int w, int h);
    // Stores the clip only; it is applied when the target is bound.
    void setStoredClip(int x, int y, int w, int h);
    int getClipX() const { return rectX; }
    int getClipY() const { return rectY; }
    int getClipWidth() const { return rectW; }
    int getClipHeight() const { return rectH; }

    void fillRect(int x, int y, int w, int h);
    void drawRect(int x, int y, int w, int h);
    void drawLine(int x1, int y1, int x2, int y2);
    // Part of an image with its top-left corner at (toX, toY); the anchor is not used.
    void drawRegion(const Image* image, int subX, int subY, int subW, int subH, int flip, int toX, int toY,
                    int anchor);
    void drawImage(const Image* image, int toX, int toY, int anchor);
    // Text with its top-left corner at (x, y), in the colour, with the font.
    void drawString(std::u16string_view text, int x, int y);

    // While a Batch lives, pictures drawn with drawRegion/drawImage (into any target) are
    // gathered per texture (QuadBatch) and drawn when the texture changes, before any other
    // drawing, colour, clip or target change through a Graphics, and when the last Batch
    // ends. The gathered pictures' texture is held until it is drawn, so an image may be
    // dropped after it was drawn and before the flush.
    class Batch {
      public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
    // Draws the gathered pictures, if any.
    void flush();

    float getR() const { return r; }
    float getG() const { return g; }
    float getB() const { return b; }
    float getAlpha() const { return alpha; }
    GLuint getFramebuffer() const { return framebuffer; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }

    // The framebuffer the last bindSelfBuffer bound (0 at start and after it was deleted).
    static GLuint boundFramebuffer();
    // The screen size copied from SysDef when a target was last made.
    static int screenWidth();
    static int screenHeight();

    // Strings held by the string-glyph cache, which is emptied when it holds 1000 or more
    // before a new string is added.
    static constexpr size_t kMaxCachedStrings = 1000;
    static size_t cachedStrings();

  private:
    void setGLColor(float red, float green, float blue, float opacity);
    // drawRegion's drawing once its texture is known.
    void drawTextureRegion(const std::shared_ptr<const Texture2D>& texture, int subX, int subY, int subW,
                           int subH, int flip, int toX, int toY);
    void drawShorts(GLenum mode, const int64_t* xy, int count) const;
    // Whether a fill of the four corners (as fillRect gives them to drawShorts) would draw
    // every pixel of the bound target.
    bool coversWholeTarget(const int64_t* corners) const;

    std::shared_ptr<Font> curFont;
    int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    float r = 0, g = 0, b = 0;
    float alpha = 0;
    GLuint framebuffer = 0;
    GLuint colorRenderbuffer = 0;
    int frameWidth = 0, frameHeight = 0;
    bool isScreen_ = false;
    bool drawable_ = true;
};
