/*
 * Makes GL textures from decoded pictures, picture files, blank sizes and rendered text, and draws
 * quads of them. Every factory reduces its source to pixel data in one pixel format and passes it
 * to initWithData, which maps the format to GL upload parameters, makes the GLTexture and records
 * the content size and the fraction of the texture it covers. Drawing first computes a quad's
 * vertices and texture coordinates with quadAt, then draws them with drawStrip, which picks the
 * blend function by format. Relative file paths are resolved against a bundle directory held in a
 * function-local static.
 */
#include "classes/engine/graphics/Texture2D.h"

#include <GLES/glext.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/gfx/PictureDecoder.h"
#include "platform/gfx/PlatformFont.h"

using platform::Console;

namespace {

// The shared draw buffers of drawAtPoint: one quad's four 2-component vertices.
GLfloat drawVertices[8];
GLfloat drawCoordinates[8];

std::string& bundleDir() {
    // Made on first use, so it is "." until setBundleDirectory replaces it.
    static std::string dir = ".";
    return dir;
}

struct Upload {
    GLenum format;
    GLenum type;
    bool compressed;
};

// Unknown formats return false and leave upload untouched; compressed entries have type 0 because
// a compressed upload takes no type.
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

}  // namespace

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
    if (upload.compressed) {
        // Two-bit formats take w*h/4 bytes, four-bit ones w*h/2; a 256 x 256 four-bit texture is
        // 32768 bytes.
        const GLsizei bytes = (pixelFormat == kTexture2DPixelFormat_RGB_PVRTC2 ||
                               pixelFormat == kTexture2DPixelFormat_RGBA_PVRTC2)
                                  ? static_cast<GLsizei>(pixelsWide * pixelsHigh / 4)
                                  : static_cast<GLsizei>(pixelsWide * pixelsHigh / 2);
        bool accepted = false;
        texture->_texture =
            platform::gfx::GLTexture::makeCompressed(pixelsWide, pixelsHigh, upload.format, bytes, data, accepted);
        // The texture is returned either way; only this message tells the cases apart.
        if (!accepted)
            Console::logf("Texture2D: compressed pixel format %d is not supported by this renderer", pixelFormat);
    } else {
        texture->_texture = platform::gfx::GLTexture::make(pixelsWide, pixelsHigh, upload.format, upload.type, data);
    }
    texture->_size = contentSize;
    texture->_format = pixelFormat;
    // The share of the texture the content covers, as a texture coordinate: content 100 wide in a
    // texture 128 wide gives 0.78125. A side of 0 gives 0 instead of a division by zero.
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
        // Refuses an empty path and any path that climbs out of the bundle directory once
        // normalised: "a/../../x" becomes "../x" and is refused.
        if (relative.empty() || *relative.begin() == "..") {
            Console::logf("initWithImagePath: Failed loading image at path \"%s\"", path.c_str());
            return nullptr;
        }
        full = std::filesystem::path(bundleDir()) / relative;
    }
    std::string error;
    // The decoder's reason is gathered but only the path is logged.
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
    // A size textureFits rejects gives null without allocating anything.
    if (!platform::gfx::textureFits("initWithSize", width, height)) return nullptr;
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
    // An empty coverage (too large, or nothing rendered) gives no texture.
    if (coverage.alpha.empty()) return nullptr;
    // The coverage's own width and height become the texture sides, while the requested box
    // becomes the content size.
    return initWithData(coverage.alpha.data(), kTexture2DPixelFormat_A8, coverage.width, coverage.height,
                        dimensions);
}

Texture2D::Coverage Texture2D::stringCoverage(std::u16string_view text, Size dimensions,
                                              const platform::PlatformFont& font) {
    if (!platform::gfx::textureFits("initWithString", dimensions.width, dimensions.height)) return {};
    // The engine only ever lays text out to the left, so alignment has no other form here.
    return platform::gfx::textCoverage(text, dimensions.width, dimensions.height, font);
}

void Texture2D::replacePixels(int x, int y, int width, int height, const void* data) {
    _texture->replace(x, y, width, height, data);
}

Texture2D::~Texture2D() = default;

void Texture2D::quadAt(float x, float y, int subX, int subY, int subW, int subH, int flip, GLfloat corners[8],
                       GLfloat texels[8]) const {
    _texture->quadAt(x, y, subX, subY, subW, subH, flip, corners, texels);
}

void Texture2D::drawStrip(const GLfloat* corners, const GLfloat* texels, GLsizei count) const {
    // RGBA8888 textures are blended with a source factor of one, all other formats with the source
    // alpha.
    if (_format == kTexture2DPixelFormat_RGBA8888)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _texture->drawStrip(corners, texels, count);
    // Restores the source-alpha blend, which the other formats leave set too, so every call ends
    // with that blend function.
    if (_format == kTexture2DPixelFormat_RGBA8888) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Texture2D::drawAtPoint(float x, float y, int subX, int subY, int subW, int subH, int flip) const {
    // A texture without a GL name draws nothing. Otherwise one quad is written into the shared
    // buffers, overwritten on every call, and drawn as a four-vertex strip.
    if (name() == 0) return;
    quadAt(x, y, subX, subY, subW, subH, flip, drawVertices, drawCoordinates);
    drawStrip(drawVertices, drawCoordinates, 4);
}
