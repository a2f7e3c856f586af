/*
 * Keeps the script's drawing state: named images, fonts cached by size, the current font, the
 * current target and the screen target. Each drawing call goes to the current target and does
 * nothing when there is none. setCurGraphics switches the target to an image's graphics and
 * resetCurGraphics switches it back to the screen, both through makeCurrent so that BaseRes
 * follows. drawStrRect lays out wrapped text with layoutTextBox inside a temporary clip, and the
 * binding table hands the dispatch adoptGameViewTarget along with its rows.
 */
#include "classes/engine/api/BasePaint.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/graphics/TextBoxLayout.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

namespace {

// Font sizes are clamped to this range before caching, so 0 becomes 1 and 5000 becomes 1024.
constexpr int32_t kMinFontSize = 1;
constexpr int32_t kMaxFontSize = 1024;

// images are keyed by the script's name (the path, for newImage); screenGraphics is the first
// target ever set; savedClip holds the clip that drawStrRect restores.
struct PaintState {
    std::unordered_map<std::u16string, std::shared_ptr<Image>> images;
    std::map<int32_t, std::shared_ptr<Font>> fontsBySize;
    std::shared_ptr<Font> curFont;
    std::shared_ptr<Graphics> curGraphics;
    std::shared_ptr<Graphics> screenGraphics;
    std::array<int32_t, 4> savedClip{};
};

PaintState& state() {
    static PaintState s;
    return s;
}

Image* imageNamed(const ScriptString* name) {
    if (!name) return nullptr;
    auto found = state().images.find(name->text());
    return found == state().images.end() ? nullptr : found->second.get();
}

bool isTaken(const ScriptString* name) {
    // A null name counts as taken, so the creators refuse it without a separate check.
    return name == nullptr || state().images.count(name->text()) != 0;
}

Graphics* target() {
    return state().curGraphics.get();
}

Ref<NSBaseArray> intArray(std::initializer_list<int32_t> values) {
    Ref<NSBaseArray> array = NSBaseArray::initWithInfo(NSBaseArray::Int, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        array->setValue(i++, v);
    return array;
}

// The current target follows the one given, for BasePaint and BaseRes alike.
void makeCurrent(std::shared_ptr<Graphics> g) {
    // BasePaint goes first, because its setGraphics records the first target as the screen.
    BasePaint::setGraphics(g);
    BaseRes::setGraphics(std::move(g));
}

// The bundle file a script's picture path names: split at the last "/", ".png" added
// unless the name already ends with it. Nullopt when missing or outside the bundle.
std::optional<std::filesystem::path> picturePath(std::u16string_view path) {
    // For example, "ui/btn" gives folder "ui/" and file "btn.png", while "logo.png" keeps its name
    // with no folder.
    const std::string utf8 = platform::utf8FromUtf16(path);
    const size_t slash = utf8.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : utf8.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    if (!file.ends_with(".png")) file += ".png";
    // The joined folder and file are checked before the lookup; a path that fails the check is
    // logged and refused.
    if (!OrvelAPI::bundlePath(folder + file)) {
        platform::Console::logf("newImage: the picture path \"%s\" leaves the bundle; refused", utf8.c_str());
        return std::nullopt;
    }
    return OrvelAPI::getLocalPath(file, folder);
}

// Until the game view hands over its screen target and font, the first script call
// adopts them: the game view's target (once it has laid out) and the default font.
void adoptGameViewTarget() {
    PaintState& s = state();
    // Runs only while no screen target exists; once one is set, later calls leave the current
    // target alone, including an image target chosen by setCurGraphics.
    if (!s.screenGraphics) {
        BaseView* view = BaseView::getInstance();
        if (view && view->getCurGraphicsShared()) makeCurrent(view->getCurGraphicsShared());
    }
    // The default font is adopted only while no current font is set.
    if (!s.curFont && SysDef::getFont()) BasePaint::setFont(SysDef::getFont());
}

}  // namespace

// --- Engine side ---------------------------------------------------------------

void BasePaint::setGraphics(std::shared_ptr<Graphics> g) {
    // The first target ever set becomes the screen target and stays so until reset; later targets,
    // such as images, change only the current one.
    if (!state().screenGraphics) state().screenGraphics = g;
    state().curGraphics = std::move(g);
}

void BasePaint::setFont(std::shared_ptr<Font> font) {
    // The font is remembered even without a target; setCurGraphics later gives it to image
    // targets.
    state().curFont = font;
    if (target()) target()->setFont(std::move(font));
}

const std::shared_ptr<Graphics>& BasePaint::getCurGraphics() {
    return state().curGraphics;
}

const std::shared_ptr<Graphics>& BasePaint::getScreenGraphics() {
    return state().screenGraphics;
}

const std::shared_ptr<Font>& BasePaint::getCurFont() {
    return state().curFont;
}

std::shared_ptr<Image> BasePaint::getImage(std::u16string_view name) {
    auto found = state().images.find(std::u16string(name));
    return found == state().images.end() ? nullptr : found->second;
}

void BasePaint::reset() {
    // Replacing the whole state drops the images, the cached fonts and both targets, and BaseRes
    // is told there is no target.
    state() = PaintState();
    BaseRes::setGraphics(nullptr);
}

// --- Script methods ------------------------------------------------------------

int32_t BasePaint::getFontHeight() {
    return state().curFont ? state().curFont->getHeight() : 0;
}

int32_t BasePaint::getStringWidth(const ScriptString* text) {
    if (!state().curFont || !text) return 0;
    return state().curFont->stringWidth(text->view());
}

void BasePaint::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (target()) target()->setClip(x, y, w, h);
}

Ref<NSBaseArray> BasePaint::getClip() {
    Graphics* g = target();
    // Four zeros without a target, in the order x, y, width, height.
    if (!g) return intArray({0, 0, 0, 0});
    return intArray({g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()});
}

void BasePaint::setColor(int32_t color) {
    if (target()) target()->setColor(color);
}

void BasePaint::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (target()) target()->drawRect(x, y, w, h);
}

void BasePaint::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (target()) target()->drawLine(x1, y1, x2, y2);
}

void BasePaint::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (target()) target()->fillRect(x, y, w, h);
}

void BasePaint::fillAlphaRect(int32_t rgb, int32_t alpha, int32_t x, int32_t y, int32_t w, int32_t h) {
    Graphics* g = target();
    if (!g) return;
    // For example, rgb 0x123456 with alpha 128 gives 0x80123456, and rgb's own top byte is
    // dropped. Afterwards the colour is set back to rgb exactly as given.
    const uint32_t withAlpha =
        (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(rgb) & 0xFFFFFFu);
    g->setColor(static_cast<int32_t>(withAlpha));
    g->fillRect(x, y, w, h);
    g->setColor(rgb);
}

void BasePaint::drawString(const ScriptString* text, int32_t x, int32_t y, int32_t /*anchor*/) {
    // The anchor is ignored; the text is drawn at x, y.
    if (target() && text) target()->drawString(text->view(), x, y);
}

int32_t BasePaint::drawStringRect(const ScriptString* text, int32_t startX, int32_t startY, int32_t boxX,
                                  int32_t boxY, int32_t boxW, int32_t boxH) {
    // Uses a line space of 2 and returns only the bottom of the last line.
    return drawStrRect(text, startX, startY, boxX, boxY, boxW, boxH, 2)[1];
}

std::array<int32_t, 2> BasePaint::drawStrRect(const ScriptString* text, int32_t startX, int32_t startY,
                                              int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH,
                                              int32_t lineSpace) {
    Graphics* g = target();
    Font* font = state().curFont.get();
    // Without a target or a font, nothing is drawn and the start point comes back unchanged.
    if (!g || !font) return {startX, startY};

    std::array<int32_t, 4>& saved = state().savedClip;
    saved = {g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()};
    // Clips to the box, 2 pixels short at the bottom, so a box height of 100 clips at 98.
    g->setClip(boxX, boxY, boxW, static_cast<int32_t>(static_cast<int64_t>(boxH) - 2));

    TextBoxMetrics metrics;
    metrics.fontHeight = font->getHeight();
    // The width of a sample full-width character becomes the layout's wide-character metric.
    metrics.wideCharWidth = font->charWidth("宽");
    metrics.stringWidth = [font](std::u16string_view s) { return font->stringWidth(s); };
    TextBox box;
    box.startX = startX;
    box.startY = startY;
    box.x = boxX;
    box.y = boxY;
    box.width = boxW;
    box.height = boxH;
    box.lineSpace = lineSpace;
    const TextBoxEnd end =
        layoutTextBox(text ? text->view() : std::u16string_view(), box, metrics,
                      [g](std::u16string_view run, int32_t x, int32_t y) { g->drawString(run, x, y); });

    // Restores the caller's clip, so drawing after this call is not cut to the box.
    g->setClip(saved[0], saved[1], saved[2], saved[3]);
    // Returns the end x and the bottom of the last line laid out.
    return {end.x, end.lineBottom};
}

void BasePaint::newImage(const ScriptString* path) {
    // A null or already loaded name does nothing, so repeated calls keep the first image.
    if (isTaken(path)) return;
    std::optional<std::filesystem::path> file = picturePath(path->view());
    std::shared_ptr<Image> image;
    if (file) {
        image = Image::ImageWithFile(file->string());
    } else {
        platform::Console::logf("newImage: no picture for \"%s\"", path->utf8().c_str());
        image = Image::ImageWithSize(0, 0, true);
    }
    state().images.emplace(path->text(), std::move(image));
}

bool BasePaint::createImage(const ScriptString* name, int32_t width, int32_t height, bool alpha) {
    // Returns true when the name is refused (null or taken) and false when the image was made.
    if (isTaken(name)) return true;
    state().images.emplace(name->text(), Image::ImageWithSize(width, height, alpha));
    return false;
}

bool BasePaint::createImage(const ScriptString* name, NSBaseArray* bytes) {
    if (isTaken(name) || bytes == nullptr) return true;
    platform::BytesPtr data = bytes->getData();
    // A null buffer is read as empty bytes.
    if (!data) data = platform::makeBytes();
    OvDataInputStream stream(data);
    state().images.emplace(name->text(), Image::ImageWithStream(stream));
    return false;
}

void BasePaint::setCurGraphics(const ScriptString* name) {
    Image* image = imageNamed(name);
    if (!image) return;
    // The image's graphics get the current font and bind their own buffer before becoming current.
    std::shared_ptr<Graphics> g = image->getGraphics();
    g->setFont(state().curFont);
    g->bindSelfBuffer();
    makeCurrent(std::move(g));
}

void BasePaint::resetCurGraphics() {
    std::shared_ptr<Graphics> screen = state().screenGraphics;
    // Nothing happens until a screen target exists.
    if (!screen) return;
    screen->bindSelfBuffer();
    makeCurrent(std::move(screen));
}

int32_t BasePaint::getImageWidth(const ScriptString* name) {
    Image* image = imageNamed(name);
    return image ? image->getWidth() : 0;
}

int32_t BasePaint::getImageHeight(const ScriptString* name) {
    Image* image = imageNamed(name);
    return image ? image->getHeight() : 0;
}

void BasePaint::clearImage(const ScriptString* name) {
    // Removing an image does not change the current target, because curGraphics holds its own
    // shared pointer to the Graphics.
    if (name) state().images.erase(name->text());
}

bool BasePaint::drawImage(const ScriptString* name, int32_t x, int32_t y, int32_t flip, int32_t anchor) {
    Image* image = imageNamed(name);
    // False only when the image is unknown; with no target it still answers true without drawing.
    if (!image) return false;
    if (target())
        target()->drawRegion(image, 0, 0, image->getWidth(), image->getHeight(), flip, x, y, anchor);
    return true;
}

bool BasePaint::drawImage(const ScriptString* name, int32_t subX, int32_t subY, int32_t subW, int32_t subH,
                          int32_t flip, int32_t x, int32_t y, int32_t anchor) {
    Image* image = imageNamed(name);
    if (!image) return false;
    if (target()) target()->drawRegion(image, subX, subY, subW, subH, flip, x, y, anchor);
    return true;
}

bool BasePaint::isImageExist(const ScriptString* name) {
    return imageNamed(name) != nullptr;
}

void BasePaint::setFont(int32_t /*style*/, int32_t size) {
    size = std::clamp(size, kMinFontSize, kMaxFontSize);
    // One Font is created per clamped size and kept for reuse; the style argument is not used.
    std::shared_ptr<Font>& font = state().fontsBySize[size];
    if (!font) font = Font::FontWithSize(size);
    setFont(font);
}

void BasePaint::resetDefaultFont() {
    // Goes through setFont(shared_ptr), so a null default font clears the current font.
    setFont(SysDef::getFont());
}

void BasePaint::clearGraphics(const ScriptString* name) {
    // Releases only the image's graphics; the image stays registered.
    if (Image* image = imageNamed(name)) image->releaseGraphics();
}

// --- Dispatch --------------------------------------------------------------------

namespace {

Ref<NSBaseArray> drawStrRectAsArray(const ScriptString* text, int32_t startX, int32_t startY, int32_t boxX,
                                    int32_t boxY, int32_t boxW, int32_t boxH, int32_t lineSpace) {
    // Turns drawStrRect's pair into a two-int script array.
    std::array<int32_t, 2> end = BasePaint::drawStrRect(text, startX, startY, boxX, boxY, boxW, boxH, lineSpace);
    return intArray({end[0], end[1]});
}

}  // namespace

NativeClassBindings BasePaint::nativeBindings() {
    using native::bind;
    using native::overload;
    using Name = const ScriptString*;
    using I = int32_t;
    // Codes run from 251 to 276 in order; overload picks the createImage, drawImage and setFont
    // variants by parameter list.
    static const NativeBinding rows[] = {
        bind(251, &getFontHeight),
        bind(252, &getStringWidth),
        bind(253, &setClip),
        bind(254, &getClip),
        bind(255, &setColor),
        bind(256, &drawRect),
        bind(257, &drawLine),
        bind(258, &fillRect),
        bind(259, &fillAlphaRect),
        bind(260, &drawString),
        bind(261, &drawStringRect),
        bind(262, &drawStrRectAsArray),
        bind(263, &newImage),
        bind(264, overload<Name, I, I, bool>(&createImage)),
        bind(265, overload<Name, NSBaseArray*>(&createImage)),
        bind(266, &setCurGraphics),
        bind(267, &resetCurGraphics),
        bind(268, &getImageWidth),
        bind(269, &getImageHeight),
        bind(270, &clearImage),
        bind(271, overload<Name, I, I, I, I>(&drawImage)),
        bind(272, overload<Name, I, I, I, I, I, I, I, I>(&drawImage)),
        bind(273, &isImageExist),
        bind(274, overload<I, I>(&setFont)),
        bind(275, &resetDefaultFont),
        bind(276, &clearGraphics),
    };
    return {rows, &adoptGameViewTarget};
}
