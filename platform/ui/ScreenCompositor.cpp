#include "platform/ui/ScreenCompositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Utf16.h"
#include "platform/gfx/GLTexture.h"
#include "platform/gfx/PlatformFont.h"
#include "platform/gfx/TextCoverage.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenCompositorPicture.h"
#include "platform/ui/ShownScale.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

struct ScreenCompositor::CachedText {
    std::weak_ptr<const View> label;
    std::string text;
    double fontSize = 0;
    bool bold = false;
    int width = 0, height = 0;
    // The lines the label shows, one below the other in the texture, lineHeight pixels apart.
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int textureWidth = 0;  // the label's width, or its widest line's when that is wider
    // The highlighted run (code points) it was made for.
    std::size_t runStart = 0, runLength = 0;
    // Per line, the run's left and right edges in pixels from the line's start (equal when
    // the run is not on that line).
    std::vector<std::pair<int, int>> runEdges;
    std::unique_ptr<gfx::GLTexture> texture;  // the lines' coverage (alpha only)
};

namespace {

PlatformFont::Weight weightOf(const Label& label) {
    return label.isBold() ? PlatformFont::Weight::bold : PlatformFont::Weight::regular;
}

// The UTF-16 index of a code point of the text (its end when past it).
std::size_t utf16IndexOfCodePoint(std::u16string_view text, std::size_t codePoint) {
    std::size_t index = 0;
    for (std::size_t n = 0; n < codePoint && index < text.size(); ++n) {
        const bool pair = text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size();
        index += pair ? 2 : 1;
    }
    return index;
}

bool visible(const View& view) {
    return !view.isHidden() && view.alpha() > 0.001;
}

// A piece of a label's text texture with its top-left corner at (x, top), placed as the
// engine places its pictures; the colour set is the text's (the texture is alpha only).
void drawTextPiece(const gfx::GLTexture& texture, float x, float top, int subX, int subY, int subW, int subH) {
    if (texture.name() == 0) return;
    GLfloat corners[8];
    GLfloat texels[8];
    texture.quadAt(x, top, subX, subY, subW, subH, 0, corners, texels);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    texture.drawStrip(corners, texels, 4);
}

// GL state the engine's drawing relies on, kept across the composition.
struct SavedState {
    GLint framebuffer = 0;
    GLint viewport[4] = {};
    GLint scissor[4] = {};
    SavedState() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
    }
    ~SavedState() {
        oes().bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glEnable(GL_SCISSOR_TEST);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
    }
};

}  // namespace

ScreenCompositor::ScreenCompositor(std::weak_ptr<View> gameView) : gameView_(std::move(gameView)) {}

ScreenCompositor::~ScreenCompositor() = default;

bool ScreenCompositor::hasViewsOverGame() const {
    const auto game = gameView_.lock();
    for (Window* window : Application::shared().unorderedWindows()) {
        if (!visible(*window)) continue;
        const bool holdsGame = game && game->isDescendantOf(window);
        if (!holdsGame) return true;
        // The game's window: anything besides the game view itself is over the frame.
        for (const View* view = game.get(); view != nullptr; view = view->superview()) {
            for (const auto& sub : view->subviews()) {
                if (visible(*sub) && sub.get() != game.get() && !game->isDescendantOf(sub.get())) return true;
            }
        }
    }
    return false;
}

bool ScreenCompositor::prepare(const ScreenFramebuffer& game) {
    if (!composite_ || composite_->width() != game.width() || composite_->height() != game.height()) {
        composite_.reset();
        frameTexture_.reset();
        composite_ = ScreenFramebuffer::create(game.width(), game.height());
        if (!composite_) return false;
        frameTexture_ = gfx::GLTexture::make(gfx::textureSideFor(static_cast<uint32_t>(game.width())),
                                             gfx::textureSideFor(static_cast<uint32_t>(game.height())), GL_RGBA,
                                             GL_UNSIGNED_BYTE, nullptr, {GL_NEAREST, GL_NEAREST});
    }
    return true;
}

const ScreenFramebuffer& ScreenCompositor::compose(const ScreenFramebuffer& game, double pixelsPerPoint) {
    if (!hasViewsOverGame()) return game;
    SavedState saved;
    if (!prepare(game)) return game;
    scale_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    setShownScale(scale_);
    screenH_ = game.height();
    const GLfloat w = static_cast<GLfloat>(game.width()), h = static_cast<GLfloat>(game.height());

    // The game's frame into the texture, then onto the compositor's screen.
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, game.framebuffer());
    glBindTexture(GL_TEXTURE_2D, frameTexture_->name());
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, game.width(), game.height());
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, composite_->framebuffer());
    glViewport(0, 0, game.width(), game.height());
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, w, 0, h, 0, 100);
    glMatrixMode(GL_MODELVIEW);

    const GLfloat s = w / static_cast<GLfloat>(frameTexture_->width());
    const GLfloat t = h / static_cast<GLfloat>(frameTexture_->height());
    const GLfloat vertices[8] = {0, 0, w, 0, 0, h, w, h};
    const GLfloat coordinates[8] = {0, 0, s, 0, 0, t, s, t};
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(1, 1, 1, 1);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Windows below the game's own lie under its frame and do not show.
    const std::vector<Window*> stack = Application::shared().windows();
    const auto gameView = gameView_.lock();
    auto first = stack.begin();
    for (auto it = stack.begin(); it != stack.end(); ++it) {
        if (gameView && gameView->isDescendantOf(*it)) first = it;
    }
    for (auto it = first; it != stack.end(); ++it) {
        if (visible(**it)) drawTree(**it, 1.0);
    }
    // The screen is opaque, whatever the blending did to its alpha.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Texts of labels that are gone.
    texts_.erase(
        std::remove_if(texts_.begin(), texts_.end(), [](const CachedText& c) { return c.label.expired(); }),
        texts_.end());
    releasePictures();
    return *composite_;
}

std::array<float, 2> ScreenCompositor::pixelCorner(double shownX, double shownY) const {
    // An edge that two views share reaches here through different offsets and turns, a
    // rounding error apart; within this of a half pixel it goes the same way for both.
    constexpr double kSlack = 1e-6;
    const auto snapped = [](double pixels) { return std::floor(pixels + 0.5 + kSlack); };
    return {static_cast<float>(snapped(shownX * scale_)),
            static_cast<float>(screenH_ - snapped(shownY * scale_))};
}

void ScreenCompositor::screenBox(const View& view, float box[4]) const {
    const Rect shown = view.convertRectToScreen(view.bounds());
    const auto [left, bottom] = pixelCorner(shown.minX(), shown.maxY());
    const auto [right, top] = pixelCorner(shown.maxX(), shown.minY());
    box[0] = left;
    box[1] = bottom;
    box[2] = right;
    box[3] = top;
}

void ScreenCompositor::drawTree(const View& view, double alpha) {
    if (!visible(view)) return;
    alpha *= view.alpha();
    const auto game = gameView_.lock();
    const bool clips = view.clipsToBounds() && &view != game.get();
    if (clips) beginClip(view);
    if (&view != game.get()) {
        const Color& c = view.backgroundColor();
        if (c.alpha > 0 && view.cornerRadius() > 0) fillRounded(view, c.red, c.green, c.blue, c.alpha * alpha);
        else if (c.alpha > 0) fill(view, c.red, c.green, c.blue, c.alpha * alpha);
        if (const auto* label = dynamic_cast<const Label*>(&view)) drawLabel(*label, alpha);
        if (const auto* bitmap = dynamic_cast<const BitmapView*>(&view)) drawBitmap(*bitmap, alpha);
        if (const auto* image = dynamic_cast<const ImageView*>(&view)) drawImage(*image, alpha);
        if (const auto* spinner = dynamic_cast<const ActivityIndicatorView*>(&view)) {
            if (spinner->isAnimating()) drawSpinner(*spinner, alpha);
        }
    }
    for (const auto& sub : view.subviews())
        drawTree(*sub, alpha);
    if (clips) endClip();
}

void ScreenCompositor::fill(const View& view, double red, double green, double blue, double alpha) {
    std::array<float, 4> box;
    screenBox(view, box.data());
    fillBox(box, red, green, blue, alpha);
}

void ScreenCompositor::fillBox(const std::array<float, 4>& box, double red, double green, double blue,
                               double alpha) {
    const GLfloat vertices[8] = {box[0], box[1], box[2], box[1], box[0], box[3], box[2], box[3]};
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(static_cast<GLfloat>(red), static_cast<GLfloat>(green), static_cast<GLfloat>(blue),
              static_cast<GLfloat>(alpha));
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

ScreenCompositor::CachedText& ScreenCompositor::textFor(const Label& label, int pixelWidth, int pixelHeight) {
    for (CachedText& cached : texts_) {
        if (cached.label.lock().get() == &label) {
            const auto run = label.textHighlight();
            if (cached.text != label.text() || cached.fontSize != label.fontSize() || cached.bold != label.isBold() ||
                cached.width != pixelWidth || cached.height != pixelHeight ||
                cached.runStart != (run ? run->start : 0) || cached.runLength != (run ? run->length : 0)) {
                cached.texture.reset();
            }
            if (cached.texture) return cached;
            texts_.erase(texts_.begin() + (&cached - texts_.data()));
            break;
        }
    }
    CachedText made;
    made.label = label.shared_from_this();
    made.text = label.text();
    made.fontSize = label.fontSize();
    made.bold = label.isBold();
    made.width = pixelWidth;
    made.height = pixelHeight;
    const int pixelSize = static_cast<int>(std::lround(label.fontSize() * scale_));
    const auto font = PlatformFont::withSize(pixelSize, weightOf(label));
    const auto pointFont = PlatformFont::withSize(static_cast<int>(std::lround(label.fontSize())), weightOf(label));
    const std::u16string text = utf16FromUtf8Lossy(label.text());
    if (font && pointFont && pixelWidth > 0 && pixelHeight > 0) {
        // The lines that fit the label (the first one at least), drawn one below the other.
        // They break where the label's layout measured them (wrapText, in points): at the
        // screen's scale a glyph's rounded advance differs, and a label sized to its text
        // would otherwise lose its last letters to a line of their own.
        made.lineHeight = pixelSize + 2;
        made.lines = breakLines(text, *pointFont, label.bounds().width());
        const std::size_t fitting = std::max(1, pixelHeight / made.lineHeight);
        if (made.lines.size() > fitting) made.lines.resize(fitting);
        std::u16string shown;
        double widest = pixelWidth;
        for (TextLine& line : made.lines) {
            line.width = font->measure(line.text);
            widest = std::max(widest, std::ceil(line.width));
            if (&line != &made.lines.front()) shown += u'\n';
            shown += line.text;
        }
        // A line a little wider in pixels than its label passes the label's right edge.
        made.textureWidth = static_cast<int>(widest);
        const int textureHeight = made.lineHeight * static_cast<int>(made.lines.size());
        if (gfx::textureFits("label", made.textureWidth, textureHeight)) {
            const gfx::TextCoverage coverage = gfx::textCoverage(shown, made.textureWidth, textureHeight, *font);
            made.texture = gfx::GLTexture::make(coverage.width, coverage.height, GL_ALPHA, GL_UNSIGNED_BYTE,
                                                coverage.alpha.data());
        }
        made.runEdges.assign(made.lines.size(), {0, 0});
        if (const auto run = label.textHighlight(); run && run->length > 0) {
            made.runStart = run->start;
            made.runLength = run->length;
            const std::size_t runFrom = utf16IndexOfCodePoint(text, run->start);
            const std::size_t runTo = utf16IndexOfCodePoint(text, run->start + run->length);
            for (std::size_t n = 0; n < made.lines.size(); ++n) {
                const TextLine& line = made.lines[n];
                const std::size_t from = std::clamp(runFrom, line.start, line.end);
                const std::size_t to = std::clamp(runTo, line.start, line.end);
                if (to <= from) continue;
                const std::u16string_view inLine(line.text);
                made.runEdges[n] = {static_cast<int>(font->measure(inLine.substr(0, from - line.start))),
                                    static_cast<int>(font->measure(inLine.substr(0, to - line.start)))};
            }
        }
    }
    texts_.push_back(std::move(made));
    return texts_.back();
}

void ScreenCompositor::drawLabel(const Label& label, double alpha) {
    if (label.text().empty()) return;
    float box[4];
    screenBox(label, box);
    const int w = static_cast<int>(box[2] - box[0]), h = static_cast<int>(box[3] - box[1]);
    CachedText& text = textFor(label, w, h);
    if (!text.texture || text.lines.empty()) return;
    const Color& c = label.textColor();
    const auto run = label.textHighlight();
    // Each line centred across the label, the lines together centred down it (a line taller
    // than the label shows its top).
    const int line = std::min(h, text.lineHeight);
    const int block = std::min(h, text.lineHeight * static_cast<int>(text.lines.size()));
    const float blockTop = box[3] - static_cast<float>((h - block) / 2);
    for (std::size_t n = 0; n < text.lines.size(); ++n) {
        const TextLine& shown = text.lines[n];
        const int offset = std::max(0, (w - static_cast<int>(shown.width)) / 2);
        const float x = box[0] + static_cast<float>(offset);
        const int lineWidth = std::max(w - offset, static_cast<int>(std::ceil(shown.width)));
        const int row = static_cast<int>(n) * text.lineHeight;
        const float top = blockTop - static_cast<float>(row);
        // The part of the highlighted run on this line (measured when the texture was made).
        const auto [left, right] = run ? text.runEdges[n] : std::pair{0, 0};
        glColor4f(static_cast<GLfloat>(c.red), static_cast<GLfloat>(c.green), static_cast<GLfloat>(c.blue),
                  static_cast<GLfloat>(c.alpha * alpha));
        if (right <= left) {
            drawTextPiece(*text.texture, x, top, 0, row, lineWidth, line);
            continue;
        }
        // The line in three pieces: before the run, the run in its colour, after it.
        drawTextPiece(*text.texture, x, top, 0, row, left, line);
        drawTextPiece(*text.texture, x + static_cast<float>(right), top, right, row, lineWidth - right, line);
        const Color& r = run->color;
        glColor4f(static_cast<GLfloat>(r.red), static_cast<GLfloat>(r.green), static_cast<GLfloat>(r.blue),
                  static_cast<GLfloat>(r.alpha * alpha));
        drawTextPiece(*text.texture, x + static_cast<float>(left), top, left, row, right - left, line);
        if (run->underline) {
            // A thick underline along the bottom of the line.
            const float thickness = std::max(2.0f, std::round(static_cast<float>(scale_) * 1.5f));
            const float bottom = top - static_cast<float>(line);
            fillBox({x + static_cast<float>(left), bottom, x + static_cast<float>(right), bottom + thickness}, r.red,
                    r.green, r.blue, r.alpha * alpha);
        }
    }
    glColor4f(1, 1, 1, 1);
}

void ScreenCompositor::drawSpinner(const View& spinner, double alpha) {
    // Twelve spokes, one bright one turning once a second.
    float box[4];
    screenBox(spinner, box);
    const float cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    const float radius = std::min(box[2] - box[0], box[3] - box[1]) / 2;
    const double turn = std::fmod(toSeconds(Clock::current().now()), 1.0);
    const int lead = static_cast<int>(turn * 12);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < 12; ++i) {
        const double angle = -i * M_PI / 6;  // clockwise on the screen
        const float dx = static_cast<float>(std::cos(angle)), dy = static_cast<float>(std::sin(angle));
        const int age = (lead - i + 12) % 12;
        const float dot = radius * 0.16f;
        const float px = cx + dx * radius * 0.7f, py = cy + dy * radius * 0.7f;
        const GLfloat vertices[8] = {px - dot, py - dot, px + dot, py - dot,
                                     px - dot, py + dot, px + dot, py + dot};
        glColor4f(1, 1, 1, static_cast<GLfloat>(alpha * (1.0 - age / 14.0)));
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace platform::ui
