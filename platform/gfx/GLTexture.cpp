/*
 * Makes, uploads and draws 2D textures on OpenGL ES 1.1. textureFits and maxSide decide whether a
 * size can be made, and maxSide asks GL only once. make and makeCompressed build through the
 * private constructor and bindNew, upload the pixels, then bind again whatever was bound before;
 * replace restores the binding the same way. quadAt fills the vertex and texel arrays that
 * drawStrip draws, and the destructor hands the name to the GL release queue.
 */
#include "platform/gfx/GLTexture.h"

#include <cmath>

#include "platform/foundation/Console.h"
#include "platform/gl/GLReleaseQueue.h"

namespace platform::gfx {

bool textureFits(const char* what, double width, double height) {
    const double maxSide = GLTexture::maxSide();
    // Negated comparisons also refuse NaN. The raw sides are checked before the uint32_t casts so
    // that those casts stay in range, and the pixel product is taken in double so that it cannot
    // overflow.
    if (!(width >= 0) || !(height >= 0) || width > maxSide || height > maxSide ||
        textureSideFor(static_cast<uint32_t>(std::ceil(width))) > maxSide ||
        textureSideFor(static_cast<uint32_t>(std::ceil(height))) > maxSide ||
        static_cast<double>(textureSideFor(static_cast<uint32_t>(std::ceil(width)))) *
                textureSideFor(static_cast<uint32_t>(std::ceil(height))) >
            static_cast<double>(kMaxSizedTexturePixels)) {
        Console::logf("%s: size %.0f x %.0f refused", what, width, height);
        return false;
    }
    return true;
}

uint32_t GLTexture::maxSide() {
    // Zero means GL has not been asked yet. The 2048 fallback is not cached, so a later call asks
    // again.
    static GLint maxSide = 0;
    if (maxSide <= 0) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        if (maxSide <= 0) return 2048;
    }
    return static_cast<uint32_t>(maxSide);
}

GLTexture::GLTexture(uint32_t width, uint32_t height, GLenum format, GLenum type, bool compressed)
    : width_(width), height_(height), format_(format), type_(type), compressed_(compressed) {}

GLTexture::~GLTexture() {
    releaseGLObject(GLObjectKind::texture, name_);
}

GLint GLTexture::bindNew(const TextureSampling& sampling) {
    GLint previous = 0;
    // The caller's binding is saved here and restored after the upload.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling.minFilter);
    // The magnifying filter and the wrap mode are set only when they differ from GL's defaults.
    if (sampling.magFilter != GL_LINEAR) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling.magFilter);
    if (sampling.wrap != GL_REPEAT) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampling.wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampling.wrap);
    }
    // Rows of 1- and 2-byte pixels need not be 4-byte aligned (narrow glyphs and pictures).
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return previous;
}

std::unique_ptr<GLTexture> GLTexture::make(uint32_t width, uint32_t height, GLenum format, GLenum type,
                                           const void* pixels, const TextureSampling& sampling) {
    std::unique_ptr<GLTexture> texture(new GLTexture(width, height, format, type, false));
    const GLint previous = texture->bindNew(sampling);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, type, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

std::unique_ptr<GLTexture> GLTexture::makeCompressed(uint32_t width, uint32_t height, GLenum format,
                                                     GLsizei bytes, const void* pixels, bool& accepted) {
    std::unique_ptr<GLTexture> texture(new GLTexture(width, height, format, 0, true));
    const GLint previous = texture->bindNew({});
    // Pending errors are drained so that the check after the upload sees only this call's error.
    while (glGetError() != GL_NO_ERROR) {
    }
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                           bytes, pixels);
    // The texture is returned even when it is refused: it has a name but no image.
    accepted = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

void GLTexture::replace(int x, int y, int width, int height, const void* pixels) {
    if (name_ == 0 || compressed_) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    // This is set again because other uploads share the unpack state and may have changed it since
    // make.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format_, type_, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void GLTexture::quadAt(float x, float y, int subX, int subY, int subW, int subH, int flip, GLfloat corners[8],
                       GLfloat texels[8]) const {
    textureCoordinates(subX, subY, subW, subH, flip, width_, height_, texels);
    const float right = x + static_cast<float>(subW);
    const float bottom = y - static_cast<float>(subH);
    corners[0] = x;
    corners[1] = y;
    // Corner order: top-left, top-right, bottom-left, bottom-right. For example, x=10.5, y=20.5,
    // subW=4, subH=3 gives (10.5,20.5), (14,20), (10,17), (14.5,17.5).
    corners[2] = std::trunc(right);
    corners[3] = std::trunc(y);
    corners[4] = std::trunc(x);
    corners[5] = std::trunc(bottom);
    corners[6] = right;
    corners[7] = bottom;
}

void GLTexture::drawStrip(const GLfloat* corners, const GLfloat* texels, GLsizei count) const {
    // Unlike the uploads, drawing leaves this texture bound.
    glBindTexture(GL_TEXTURE_2D, name_);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texels);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}

}  // namespace platform::gfx
