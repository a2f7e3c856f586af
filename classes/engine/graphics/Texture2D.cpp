#include "classes/engine/graphics/Texture2D.h"

#include <GLES/glext.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "classes/engine/graphics/PictureDecoder.h"
#include "classes/engine/graphics/PlatformFont.h"
#include "platform/foundation/Console.h"
#include "platform/gl/GLReleaseQueue.h"

using platform::Console;

namespace {

// The shared draw buffers of drawAtPoint: one quad's four 2-component vertices.
GLfloat drawVertices[8];
GLfloat drawCoordinates[8];

std::string& bundleDir() {
    static std::string dir = ".";
    return dir;
}

struct Upload {
    GLenum format;
    GLenum type;
    bool compressed;
};

bool uploadFor(int pixelFormat, Upload& upload) {
    switch (pixelFormat) {
        case kTexture2DPixelFormat_RGBA8888:
            upload = {GL_RGBA, GL_UNSIGNED_BYTE, false};
            return true;
        case kTexture2DPixelFormat_RGBA4444:
            upload = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false};
            return true;
        case kTexture2DPixelFormat_RGB5A1:
            upload = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false};
            return true;
        case kTexture2DPixelFormat_RGB565:
            upload = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
            return true;
        case kTexture2DPixelFormat_RGB888:
            upload = {GL_RGB, GL_UNSIGNED_BYTE, false};
            return true;
        case kTexture2DPixelFormat_L8:
            upload = {GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
            return true;
        case kTexture2DPixelFormat_A8:
            upload = {GL_ALPHA, GL_UNSIGNED_BYTE, false};
            return true;
        case kTexture2DPixelFormat_LA88:
            upload = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
            return true;
        case kTexture2DPixelFormat_RGB_PVRTC2:
            upload = {0x8C01, 0, true};
            return true;
        case kTexture2DPixelFormat_RGB_PVRTC4:
            upload = {0x8C00, 0, true};
            return true;
        case kTexture2DPixelFormat_RGBA_PVRTC2:
            upload = {0x8C03, 0, true};
            return true;
        case kTexture2DPixelFormat_RGBA_PVRTC4:
            upload = {0x8C02, 0, true};
            return true;
        default:
            return false;
    }
}

// Refuses sizes a script cannot sensibly ask for, with a message.
bool acceptableSize(const char* what, double width, double height) {
    const double maxSide = Texture2D::maxTextureSide();
    if (!(width >= 0) || !(height >= 0) || width > maxSide || height > maxSide ||
        textureSideFor(static_cast<uint32_t>(std::ceil(width))) > maxSide ||
        textureSideFor(static_cast<uint32_t>(std::ceil(height))) > maxSide ||
        static_cast<double>(textureSideFor(static_cast<uint32_t>(std::ceil(width)))) *
                textureSideFor(static_cast<uint32_t>(std::ceil(height))) >
            static_cast<double>(Texture2D::kMaxBlankPixels)) {
        Console::logf("%s: size %.0f x %.0f refused", what, width, height);
        return false;
    }
    return true;
}

}  // namespace

uint32_t Texture2D::maxTextureSide() {
    static GLint maxSide = 0;
    if (maxSide <= 0) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        if (maxSide <= 0) return 2048;
    }
    return static_cast<uint32_t>(maxSide);
}

void Texture2D::setBundleDirectory(const std::string& directory) {
    bundleDir() = directory;
}
std::string Texture2D::bundleDirectory() {
    return bundleDir();
}

std::unique_ptr<Texture2D> Texture2D::initWithData(const void* data, int pixelFormat, uint32_t pixelsWide,
                                                   uint32_t pixelsHigh, Size contentSize) {
    Upload upload{};
    if (!uploadFor(pixelFormat, upload)) {
        Console::logf("Texture2D: unknown pixel format %d", pixelFormat);
        return nullptr;
    }
    std::unique_ptr<Texture2D> texture(new Texture2D());
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &texture->_name);
    glBindTexture(GL_TEXTURE_2D, texture->_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows of 1- and 2-byte pixels need not be 4-byte aligned (narrow glyphs and pictures).
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei w = static_cast<GLsizei>(pixelsWide);
    const GLsizei h = static_cast<GLsizei>(pixelsHigh);
    if (upload.compressed) {
        const GLsizei bytes = (pixelFormat == kTexture2DPixelFormat_RGB_PVRTC2 ||
                               pixelFormat == kTexture2DPixelFormat_RGBA_PVRTC2)
                                  ? w * h / 4
                                  : w * h / 2;
        while (glGetError() != GL_NO_ERROR) {
        }
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, upload.format, w, h, 0, bytes, data);
        if (glGetError() != GL_NO_ERROR)
            Console::logf("Texture2D: compressed pixel format %d is not supported by this renderer",
                          pixelFormat);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(upload.format), w, h, 0, upload.format, upload.type,
                     data);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    texture->_size = contentSize;
    texture->_width = pixelsWide;
    texture->_height = pixelsHigh;
    texture->_format = pixelFormat;
    texture->_maxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0;
    texture->_maxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0;
    return texture;
}

std::unique_ptr<Texture2D> Texture2D::fromPicture(const platform::DecodedPicture& picture, bool fromFile) {
    const int format = choosePictureFormat(picture, fromFile);
    const PictureLayout layout =
        layoutPicture(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), true);
    std::vector<uint8_t> bitmap = pictureBitmap(picture, format, layout);
    return initWithData(bitmap.data(), format, layout.textureWidth, layout.textureHeight,
                        {layout.contentWidth, layout.contentHeight});
}

std::unique_ptr<Texture2D> Texture2D::initWithImagePath(const std::string& path) {
    std::filesystem::path full(path);
    if (!full.is_absolute()) {
        const std::filesystem::path relative = full.lexically_normal();
        if (relative.empty() || *relative.begin() == "..") {
            Console::logf("initWithImagePath: Failed loading image at path \"%s\"", path.c_str());
            return nullptr;
        }
        full = std::filesystem::path(bundleDir()) / relative;
    }
    std::string error;
    auto picture = platform::decodePictureFile(full.string(), {}, &error);
    if (!picture) {
        Console::logf("initWithImagePath: Failed loading image at path \"%s\"", path.c_str());
        return nullptr;
    }
    return fromPicture(*picture, true);
}

std::unique_ptr<Texture2D> Texture2D::initWithImage(const platform::DecodedPicture* picture) {
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0) {
        Console::log("Image is Null");
        return nullptr;
    }
    return fromPicture(*picture, false);
}

std::unique_ptr<Texture2D> Texture2D::initWithSize(int width, int height, bool isAlpha) {
    if (!acceptableSize("initWithSize", width, height)) return nullptr;
    const uint32_t texW = textureSideFor(static_cast<uint32_t>(width));
    const uint32_t texH = textureSideFor(static_cast<uint32_t>(height));
    const int format = isAlpha ? kTexture2DPixelFormat_RGBA8888 : kTexture2DPixelFormat_RGB888;
    // Cleared, so that what a target shows before it is drawn into is defined.
    std::vector<uint8_t> zeros(static_cast<size_t>(texW) * texH * static_cast<size_t>(bytesPerPixel(format)),
                               0);
    return initWithData(zeros.data(), format, texW, texH,
                        {static_cast<float>(width), static_cast<float>(height)});
}

std::unique_ptr<Texture2D> Texture2D::initWithString(std::u16string_view text, Size dimensions, TextAlignment,
                                                     const platform::PlatformFont* font) {
    if (font == nullptr) {
        Console::log("Invalid font");
        return nullptr;
    }
    Coverage coverage = stringCoverage(text, dimensions, *font);
    if (coverage.alpha.empty()) return nullptr;
    return initWithData(coverage.alpha.data(), kTexture2DPixelFormat_A8, coverage.width, coverage.height,
                        dimensions);
}

Texture2D::Coverage Texture2D::stringCoverage(std::u16string_view text, Size dimensions,
                                              const platform::PlatformFont& font) {
    Coverage coverage;
    if (!acceptableSize("initWithString", dimensions.width, dimensions.height)) return coverage;
    coverage.width = textureSideFor(static_cast<uint32_t>(std::ceil(dimensions.width)));
    coverage.height = textureSideFor(static_cast<uint32_t>(std::ceil(dimensions.height)));
    coverage.alpha.assign(static_cast<size_t>(coverage.width) * coverage.height, 0);
    // The engine only ever lays text out to the left, so alignment has no other form here.
    font.rasterize(text, static_cast<int>(std::ceil(dimensions.width)),
                   static_cast<int>(std::ceil(dimensions.height)), font.pixelSize() + 2,
                   coverage.alpha.data(), static_cast<int>(coverage.width));
    return coverage;
}

void Texture2D::replacePixels(int x, int y, int width, int height, const void* data) {
    Upload upload{};
    if (_name == 0 || !uploadFor(_format, upload) || upload.compressed) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, upload.format, upload.type, data);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

Texture2D::~Texture2D() {
    platform::releaseGLObject(platform::GLObjectKind::texture, _name);
}

void Texture2D::quadAt(float x, float y, int subX, int subY, int subW, int subH, int flip, GLfloat corners[8],
                       GLfloat texels[8]) const {
    textureCoordinates(subX, subY, subW, subH, flip, _width, _height, texels);
    const float right = x + static_cast<float>(subW);
    const float bottom = y - static_cast<float>(subH);
    corners[0] = x;
    corners[1] = y;
    corners[2] = std::trunc(right);
    corners[3] = std::trunc(y);
    corners[4] = std::trunc(x);
    corners[5] = std::trunc(bottom);
    corners[6] = right;
    corners[7] = bottom;
}

void Texture2D::drawStrip(const GLfloat* corners, const GLfloat* texels, GLsizei count) const {
    if (_format == kTexture2DPixelFormat_RGBA8888)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, _name);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texels);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    if (_format == kTexture2DPixelFormat_RGBA8888) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Texture2D::drawAtPoint(float x, float y, int subX, int subY, int subW, int subH, int flip) const {
    if (_name == 0) return;
    quadAt(x, y, subX, subY, subW, subH, flip, drawVertices, drawCoordinates);
    drawStrip(drawVertices, drawCoordinates, 4);
}
