// GLTexture: one OpenGL ES 1.1 texture, the one way textures are made, filled and drawn here
// (the engine's pictures and the screen compositor's views alike): its name, its size in texels
// and the GL format and type of its pixels. It is made with pixels or without, rectangles of it
// are replaced, and a sub-rectangle of it is placed at a point and drawn as a triangle strip.
// Uploads take rows tightly packed and leave the texture that was bound bound. Made and drawn
// on the GL context's thread; dropping it anywhere deletes its texture there (GLReleaseQueue.h).
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>

#include "platform/gfx/TextureSize.h"

namespace platform::gfx {

// Whether a box of width x height fits a texture: both sides, rounded up to powers of two, at
// most GLTexture::maxSide(), and no more than kMaxSizedTexturePixels in all. When it does not,
// the console says so ("<what>: size W x H refused").
bool textureFits(const char* what, double width, double height);

// How a texture is sampled. The minifying filter is always set (GL's default asks for
// mipmaps); the others stay at GL's defaults unless they are asked otherwise.
struct TextureSampling {
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    GLint wrap = GL_REPEAT;
};

class GLTexture {
  public:
    // A texture of width x height texels of `format` and `type`, filled from `pixels`, or left
    // undefined when they are null.
    static std::unique_ptr<GLTexture> make(uint32_t width, uint32_t height, GLenum format, GLenum type,
                                           const void* pixels, const TextureSampling& sampling = {});
    // A texture of `bytes` bytes of compressed pixels in `format`; `accepted` tells whether GL
    // took them (a renderer without the format refuses them and the texture stays empty).
    static std::unique_ptr<GLTexture> makeCompressed(uint32_t width, uint32_t height, GLenum format,
                                                     GLsizei bytes, const void* pixels, bool& accepted);
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    // Replaces a rectangle of texels with rows of `width` pixels of the texture's format and
    // type; a compressed texture is left as it is.
    void replace(int x, int y, int width, int height, const void* pixels);

    // The quad of sub-rectangle (subX, subY, subW, subH) placed with its top-left corner at
    // (x, y) in GL coordinates (y grows upwards), mirrored by the flip code: four corners in
    // triangle-strip order, the second and third truncated to whole pixels, and their texture
    // coordinates.
    void quadAt(float x, float y, int subX, int subY, int subW, int subH, int flip, GLfloat corners[8],
                GLfloat texels[8]) const;
    // Binds the texture and draws a triangle strip of `count` vertices from client arrays, the
    // current colour modulating it; the blending is the caller's.
    void drawStrip(const GLfloat* corners, const GLfloat* texels, GLsizei count) const;

    GLuint name() const { return name_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // The largest side GL takes, asked once (2048 when it does not say).
    static uint32_t maxSide();

  private:
    GLTexture(uint32_t width, uint32_t height, GLenum format, GLenum type, bool compressed);
    // Generates the name and binds it with the sampling set; returns what was bound before.
    GLint bindNew(const TextureSampling& sampling);

    GLuint name_ = 0;
    uint32_t width_;
    uint32_t height_;
    GLenum format_;
    GLenum type_;
    bool compressed_;
};

}  // namespace platform::gfx
