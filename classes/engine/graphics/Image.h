// Image: a picture in a texture (Texture2D) that can itself be drawn into through a
// drawing target of its own (Graphics). An image whose picture could not be made has no
// texture, measures 0 x 0 and draws nothing. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/PictureDecoder.h"

class Font;
class Graphics;
class OvDataInputStream;
class Texture2D;

class Image {
  public:
    // A picture file (relative paths inside the bundle directory).
    static std::shared_ptr<Image> ImageWithFile(const std::string& path);
    // Every byte still available in the stream, decoded as a picture;
    // "字节流构建图片错误！" and an image without texture when they are not one.
    static std::shared_ptr<Image> ImageWithStream(OvDataInputStream& stream,
                                                  const platform::PictureLimits& limits = {});
    // A blank, cleared picture to draw into.
    static std::shared_ptr<Image> ImageWithSize(int width, int height, bool isAlpha);
    // Text in the font, box = the font's stringWidth of the text by its height.
    static std::shared_ptr<Image> ImageWithString(std::u16string_view text, Font& font);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const Texture2D* getTexture() const { return tex.get(); }
    // The texture shared, for drawing that outlasts this call (Graphics::Batch).
    const std::shared_ptr<const Texture2D>& sharedTexture() const { return tex; }

    // The image's own target, made on the first call and kept. When the texture cannot be
    // drawn into (no texture, or a format GL cannot render to) the target is reported on
    // the console and draws nothing.
    std::shared_ptr<Graphics> getGraphics();
    // Drops the target (its framebuffer is deleted); the next getGraphics makes a new one.
    void releaseGraphics();

  private:
    explicit Image(std::unique_ptr<Texture2D> texture);

    std::shared_ptr<Graphics> g;
    int width = 0;
    int height = 0;
    std::shared_ptr<const Texture2D> tex;
};
