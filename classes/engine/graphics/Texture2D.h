// Texture2D: one OpenGL ES 1.1 texture of power-of-two size (platform/gfx/GLTexture.h) with
// the facts needed to draw it: its pixel format (TexturePixels.h), its size in texture pixels
// and the size of the picture it holds. Made from a picture file, decoded picture bytes, a
// blank size or a string; drawn in exactly one way: a sub-rectangle placed at a point,
// optionally mirrored. Main thread only (the GL context's thread); deleting it elsewhere is
// queued.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes/engine/graphics/TexturePixels.h"
#include "platform/gfx/GLTexture.h"
#include "platform/gfx/TextCoverage.h"

namespace platform {
struct DecodedPicture;
class PlatformFont;
}  // namespace platform

enum class TextAlignment { left, center, right };

class Texture2D {
  public:
    struct Size {
        float width = 0;
        float height = 0;
    };

    // The constructor every other one ends in: uploads data (or nothing when null) with the
    // format's GL format and type. Null for an unknown format code.
    static std::unique_ptr<Texture2D> initWithData(const void* data, int pixelFormat, uint32_t pixelsWide,
                                                   uint32_t pixelsHigh, Size contentSize);
    // A picture file; a path that is not absolute is taken inside the bundle directory
    // and may not leave it. Format chosen by the picture's colours; halved above 2048.
    static std::unique_ptr<Texture2D> initWithImagePath(const std::string& path);
    // A decoded picture (bytes from a stream): format 1 with alpha, 4 without.
    static std::unique_ptr<Texture2D> initWithImage(const platform::DecodedPicture* picture);
    // A blank, cleared texture for drawing into: format 1 with alpha, 5 without.
    static std::unique_ptr<Texture2D> initWithSize(int width, int height, bool isAlpha);
    // Text rasterised as coverage into an alpha-only texture (format 7) of the box size.
    static std::unique_ptr<Texture2D> initWithString(std::u16string_view text, Size dimensions,
                                                     TextAlignment alignment,
                                                     const platform::PlatformFont* font);

    // The alpha coverage initWithString uploads: the box rounded up to power-of-two sides,
    // the text at its top left; rows of `width` bytes. Empty, after a message, for a box
    // that cannot be a texture. The font must not be null.
    using Coverage = platform::gfx::TextCoverage;
    static Coverage stringCoverage(std::u16string_view text, Size dimensions,
                                   const platform::PlatformFont& font);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Draws sub-rectangle (subX, subY, subW, subH) of the picture with its top-left corner
    // at (x, y) in GL coordinates (y grows upwards). Flip 0 none, 1 upside down, 2 left to
    // right, 3 both; other codes draw as 0.
    void drawAtPoint(float x, float y, int subX, int subY, int subW, int subH, int flip) const;
    // drawAtPoint's quad: four corners (x, y) in triangle-strip order and their texture
    // coordinates.
    void quadAt(float x, float y, int subX, int subY, int subW, int subH, int flip, GLfloat corners[8],
                GLfloat texels[8]) const;
    // Draws a triangle strip of `count` vertices of this texture from client arrays, blended
    // as its pixel format needs (premultiplied alpha for RGBA8888).
    void drawStrip(const GLfloat* corners, const GLfloat* texels, GLsizei count) const;

    // Replaces a rectangle of texture pixels (rows of `width` pixels in this texture's
    // format, tightly packed); uncompressed formats only.
    void replacePixels(int x, int y, int width, int height, const void* data);

    GLuint name() const { return _texture->name(); }
    Size contentSize() const { return _size; }
    uint32_t pixelsWide() const { return _texture->width(); }
    uint32_t pixelsHigh() const { return _texture->height(); }
    int pixelFormat() const { return _format; }
    float maxS() const { return _maxS; }
    float maxT() const { return _maxT; }

    // Where relative picture paths are looked up (the application bundle); "." by default.
    static void setBundleDirectory(const std::string& directory);
    static std::string bundleDirectory();

    // Largest texture side that blank and text textures may ask for; larger requests are
    // refused.
    static uint32_t maxTextureSide() { return platform::gfx::GLTexture::maxSide(); }

  private:
    Texture2D() = default;
    static std::unique_ptr<Texture2D> fromPicture(const platform::DecodedPicture& picture, bool fromFile);

    // The GL texture: its name and its size in texture pixels.
    std::unique_ptr<platform::gfx::GLTexture> _texture;
    Size _size;
    int _format = 0;
    float _maxS = 0;
    float _maxT = 0;
};
