/*
 * Wraps a Texture2D as a picture that can be drawn and drawn into, made by factory functions from
 * a file, a byte stream, a blank size or a string. Each factory hands a possibly null texture to
 * the private constructor, which then leaves the size at 0 x 0. getGraphics makes, on first use, a
 * Graphics target whose framebuffer has the texture as its colour attachment, and keeps it until
 * releaseGraphics or destruction.
 */
#include "classes/engine/graphics/Image.h"

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Texture2D.h"
#include "platform/foundation/Console.h"
#include "platform/gl/GLContext.h"

using platform::Console;

Image::Image(std::unique_ptr<Texture2D> texture) : tex(std::move(texture)) {
    if (tex) {
        // The content size, truncated to whole pixels, not the texture's possibly larger sides.
        width = static_cast<int>(tex->contentSize().width);
        height = static_cast<int>(tex->contentSize().height);
    }
}

Image::~Image() {
    // The target goes first: its framebuffer refers to the texture.
    g.reset();
}

std::shared_ptr<Image> Image::ImageWithFile(const std::string& path) {
    return std::shared_ptr<Image>(new Image(Texture2D::initWithImagePath(path)));
}

std::shared_ptr<Image> Image::ImageWithStream(OvDataInputStream& stream,
                                              const platform::PictureLimits& limits) {
    platform::BytesPtr bytes = stream.dis2ByteArray();
    std::optional<platform::DecodedPicture> picture;
    // With no bytes the picture stays empty and takes the same failure path as an undecodable one.
    if (bytes) picture = platform::decodePicture(bytes->data(), bytes->size(), limits);
    if (!picture) {
        Console::log("字节流构建图片错误！");
        return std::shared_ptr<Image>(new Image(nullptr));
    }
    // initWithImage can still give null, for a picture with a side of 0.
    return std::shared_ptr<Image>(new Image(Texture2D::initWithImage(&*picture)));
}

std::shared_ptr<Image> Image::ImageWithSize(int width, int height, bool isAlpha) {
    return std::shared_ptr<Image>(new Image(Texture2D::initWithSize(width, height, isAlpha)));
}

std::shared_ptr<Image> Image::ImageWithString(std::u16string_view text, Font& font) {
    const Texture2D::Size box{static_cast<float>(font.stringWidth(text)),
                              static_cast<float>(font.getHeight())};
    return std::shared_ptr<Image>(
        new Image(Texture2D::initWithString(text, box, TextAlignment::left, font.getPlatformFont())));
}

std::shared_ptr<Graphics> Image::getGraphics() {
    if (g) return g;
    const platform::OesFramebufferApi& fb = platform::oes();
    GLuint framebuffer = 0;
    GLenum status = 0;
    // Without framebuffer support, framebuffer and status stay 0, so the target below is reported
    // and made undrawable.
    if (fb.complete()) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        fb.genFramebuffers(1, &framebuffer);
        fb.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        // An image without texture attaches name 0, which the status check then rejects.
        fb.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                tex ? tex->name() : 0, 0);
        status = fb.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
        // What was bound stays bound, so the target in use keeps receiving its drawing.
        fb.bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
    }
    g = std::make_shared<Graphics>();
    // No renderbuffer: the texture itself holds the colour.
    g->setBuffer(framebuffer, 0, width, height);
    // Only stored, because this target is not bound now; it takes effect when the target is bound.
    g->setStoredClip(0, 0, width, height);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Console::logf("image target of %d x %d cannot be drawn into (framebuffer status %x)", width, height,
                      status);
        g->setDrawable(false);
    }
    return g;
}

void Image::releaseGraphics() {
    g.reset();
}
