/*
 * Keeps one Font per point size in a process-wide map, and caches per font the pictures, atlas
 * glyphs and widths built from its platform font. getCharGlyph sizes each glyph from stringWidth
 * and the font height before placing it on the atlas.
 */
#include "classes/engine/graphics/Font.h"

#include "classes/engine/graphics/Image.h"
#include "platform/foundation/Utf16.h"
#include "platform/gfx/PlatformFont.h"

namespace {

std::map<int, std::shared_ptr<Font>>& fontsBySize() {
    static std::map<int, std::shared_ptr<Font>> fonts;
    return fonts;
}

}  // namespace

std::shared_ptr<Font> Font::FontWithSize(int size) {
    auto& fonts = fontsBySize();
    auto found = fonts.find(size);
    if (found != fonts.end()) return found->second;
    // Built with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<Font> font(new Font(size));
    fonts.emplace(size, font);
    return font;
}

Font::Font(int size) : height(size + 2), size_(size), font(platform::PlatformFont::withSize(size)) {}

Font::~Font() = default;

std::shared_ptr<Image> Font::getCharImage(std::u16string_view text) {
    std::u16string key(text);
    auto found = fontImages.find(key);
    if (found != fontImages.end()) return found->second;
    std::shared_ptr<Image> image = Image::ImageWithString(text, *this);
    fontImages.emplace(std::move(key), image);
    return image;
}

std::optional<GlyphAtlas::Glyph> Font::getCharGlyph(char16_t unit) {
    if (!font) return std::nullopt;
    // A unit asked for before returns its kept answer, which may be none, so a glyph that did not
    // fit is not tried again.
    if (const std::optional<GlyphAtlas::Glyph>* placed = atlas.find(unit)) return *placed;
    return atlas.add(unit, stringWidth(std::u16string_view(&unit, 1)), height, *font);
}

int Font::unicharWidth(char16_t unit) {
    if (!font) return 0;
    return static_cast<int>(font->advance(unit));
}

int Font::charWidth(std::string_view utf8) {
    if (!font) return 0;
    return static_cast<int>(font->measure(platform::utf16FromUtf8Lossy(utf8)));
}

int Font::stringWidth(std::u16string_view text) {
    if (text.empty()) return 0;
    std::u16string key(text);
    auto found = stringWidths.find(key);
    if (found != stringWidths.end()) return found->second;
    int width = 0;
    for (char16_t unit : text)
        width += unicharWidth(unit);
    stringWidths.emplace(std::move(key), width);
    // Clearing after the insert means the 201st distinct string empties the cache, its own width
    // included.
    if (stringWidths.size() > kMaxStringWidths) stringWidths.clear();
    return width;
}
